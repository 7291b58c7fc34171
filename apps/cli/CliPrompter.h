#pragma once
// CliPrompter: the user of the library's dialogs and message boxes in the command-line tool.
//
// Message boxes print their text as one line (information on standard output, the rest on
// standard error); questions are asked at the terminal, or answered yes with --yes. Password
// dialogs (folder password, maintenance password) read the secret from the terminal without echo,
// or from standard input, three tries at most. The fiscal-year choice ticks the fiscal years the
// command names. A pumped dialog (copy and move) draws a progress bar; Ctrl-C, once the
// interrupt handler is installed, cancels it, and the engine undoes what it did.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "apps/cli/CliProgress.h"
#include "platform/window/Prompter.h"
#include "platform/window/TerminalPrompter.h"

class CliPrompter : public Prompter {
public:
    CliPrompter();
    ~CliPrompter() override;

    // Questions are answered yes without asking.
    void SetAssumeYes(bool yes) { m_assumeYes = yes; }
    // The fiscal years ticked in the fiscal-year choice (empty: all of them).
    void SetExercices(std::set<int> exercices) { m_exercices = std::move(exercices); }

    // Ctrl-C (SIGINT), SIGTERM and SIGHUP stop a running copy or move, which is undone, instead of
    // ending the process, from now on.
    static void CatchInterrupt();
    // Whether one of those signals came since CatchInterrupt.
    static bool Interrupted();

    // Whether a message box with the error or warning icon was shown.
    bool ShowedError() const { return m_showedError; }
    // The folder directory a copy or move is about to process (UTF-8, as its objects are named
    // in the progress window's status line) and its bytes, for the progress line.
    void SetProgressWork(std::string source, std::uint64_t bytes) {
        m_progressSource = std::move(source);
        m_progressBytes = bytes;
        m_progressOver = false;
    }
    // Ends the progress line; only a run that succeeded is shown complete.
    void EndProgress(bool succeeded = false);

    int MessageBox(const Chaine& text, const Chaine& caption, UINT type) override;
    void RunModal(CDialog& dialog) override;
    void Pump(CDialog& dialog) override;
    void Beep(UINT type) override;

private:
    void AskPassword(CDialog& dialog);
    void TickExercices(CDialog& dialog);
    void DrawProgress(CDialog& dialog);

    TerminalPrompter m_terminal;
    std::set<int> m_exercices;
    bool m_assumeYes = false;
    bool m_cancelling = false;
    bool m_showedError = false;
    std::unique_ptr<CliProgress> m_progress;
    std::string m_progressSource;
    std::uint64_t m_progressBytes = 0;
    std::uint64_t m_bytesDone = 0;
    std::uint64_t m_currentBytes = 0;
    int m_position = -1;
    std::string m_current;        // the file being processed
    bool m_progressOver = false;  // ended (by an error, say): what the run still does is undoing
};
