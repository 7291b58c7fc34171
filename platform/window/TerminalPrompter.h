#pragma once
// A Prompter on the terminal for the command-line tool: message boxes print their text and read
// the answer; a modal dialog lists its texts and asks for each editable field (masked for
// password fields), then for OK or Cancel. End of input answers Cancel / No. A pumped dialog
// (an operation's progress) prints each text that changed and its progress in steps of 10 %.

#include <cstdio>
#include <map>
#include <utility>

#include "platform/window/Prompter.h"

class TerminalPrompter : public Prompter {
public:
    // Reads from `in`, writes to `out` (stdin and stderr by default).
    explicit TerminalPrompter(std::FILE* in = stdin, std::FILE* out = stderr) : m_in(in), m_out(out) {}

    int MessageBox(const Chaine& text, const Chaine& caption, UINT type) override;
    void RunModal(CDialog& dialog) override;
    void Pump(CDialog& dialog) override;
    void Beep(UINT type) override;

private:
    // One line of input (without its end), false at end of input.
    bool ReadLine(Chaine& line, bool masked);

    std::FILE* m_in;
    std::FILE* m_out;
    // What the last pumps printed: texts by (dialog, control id), and the tenth of progress.
    std::map<std::pair<const CDialog*, int>, Chaine> m_shown;
    std::map<const CDialog*, int> m_tenths;
};
