#pragma once
// CliPrompter: the user of the library's dialogs and message boxes in the command-line tool.
//
// Message boxes print their text as one line (information on standard output, the rest on
// standard error); questions are asked at the terminal. Password
// dialogs (folder password, maintenance password) read the secret from the terminal without echo,
// or from standard input, three tries at most. Ctrl-C, once the interrupt handler is installed,
// cancels a pumped dialog, and its engine undoes what it did. (Copies and moves report to
// CliCopyDelegate, deletions to CliDeleteDelegate instead.)

#include <functional>

#include "platform/window/Prompter.h"
#include "platform/window/TerminalPrompter.h"

class CliPrompter : public Prompter {
public:
    CliPrompter();

    // Ctrl-C (SIGINT), SIGTERM and SIGHUP stop a running copy or move, which is undone, instead of
    // ending the process, from now on.
    static void CatchInterrupt();
    // Whether one of those signals came since CatchInterrupt.
    static bool Interrupted();

    // A question on one line of standard error, answered at the terminal (or yes without asking
    // when `assumeYes`); true for yes.
    static bool AskYesNo(const Chaine& question, bool assumeYes);
    // Reads a secret after `prompt` until `accept` takes it: three tries at the terminal, one
    // from a script; each refusal is said. False when none was accepted.
    static bool AskSecret(const Chaine& prompt, const std::function<bool(const Chaine&)>& accept);

    int MessageBox(const Chaine& text, const Chaine& caption, UINT type) override;
    void RunModal(CDialog& dialog) override;
    void Pump(CDialog& dialog) override;
    void Beep(UINT type) override;

private:
    void AskPassword(CDialog& dialog);

    TerminalPrompter m_terminal;
    bool m_cancelling = false;
};
