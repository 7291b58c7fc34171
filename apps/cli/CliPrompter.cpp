/*
 * Plays the user for library dialogs when there is no window: message boxes become printed lines
 * or yes/no questions, password dialogs are filled in and their OK button clicked from code, and
 * other dialogs go to m_terminal. The signal handler only raises g_interrupted; Pump polls it and,
 * the first time it sees it, sets m_cancelling and clicks Cancel, after which MessageBox agrees to
 * questions without asking. CatchInterrupt must have run for a signal to be noticed this way.
 */
#include "apps/cli/CliPrompter.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "apps/cli/CliOutput.h"
#include "apps/cli/CliSecret.h"
#include "apps/cli/CliStrings.h"
#include "platform/window/CDialog.h"
#include "platform/window/CEdit.h"

namespace {

// Nothing sets this back to 0, so one interrupt stays visible for the rest of the process.
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int) {
    g_interrupted = 1;
}

constexpr int kPasswordTries = 3;

// Only the first character counts, so "oui", "Yes" and "ja" are all a yes; an empty line is a no.
bool IsYes(const Chaine& answer) {
    const char c = answer.IsEmpty() ? '\0' : answer[0];
    return c == 'o' || c == 'O' || c == 'y' || c == 'Y' || c == 'j' || c == 'J';
}

// A plain line of standard input; false at its end.
bool ReadAnswer(Chaine& answer) {
    std::string line;
    int c = 0;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
        line += static_cast<char>(c);
    }
    answer = Chaine::FromUtf8(line);
    // A last line without a newline still counts: "y" followed by end of input leaves c at EOF but
    // the line non-empty. Only end of input with nothing before it gives false.
    return c != EOF || !line.empty();
}

// Skips disabled password fields, so a dialog that has no enabled one is run by m_terminal
// instead.
CEdit* PasswordField(CDialog& dialog) {
    for (CWnd* child : dialog.Children()) {
        auto* edit = dynamic_cast<CEdit*>(child);
        if (edit != nullptr && edit->IsPassword() && edit->IsWindowEnabled()) {
            return edit;
        }
    }
    return nullptr;
}

// The dialog's own prompt: its longest static text.
Chaine PromptOf(const CDialog& dialog) {
    Chaine prompt;
    for (const CWnd* child : dialog.Children()) {
        // The comparison is strict: of two texts of equal length the earlier child wins.
        if (child->GetKind() == CWnd::Kind::kStatic &&
            child->GetWindowText().GetLength() > prompt.GetLength()) {
            prompt = child->GetWindowText();
        }
    }
    return prompt;
}

}  // namespace

CliPrompter::CliPrompter() = default;

void CliPrompter::CatchInterrupt() {
    // The flags stay 0, so SA_RESTART is off and a blocking call may come back with EINTR after a
    // signal.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Ctrl-C, a kill's default signal and a closed terminal all undo the run the same way.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

bool CliPrompter::Interrupted() {
    return g_interrupted != 0;
}

int CliPrompter::MessageBox(const Chaine& text, const Chaine&, UINT type) {
    const UINT icon = type & MB_ICONMASK;
    const UINT buttons = type & MB_TYPEMASK;
    if (buttons == MB_OK) {
        if (icon == MB_ICONERROR || icon == MB_ICONWARNING) {
            CliOutput::Fail(CliOutput::kFailed, CliOutput::Shown(text));  // paths with "/" here
        } else {
            CliOutput::Print(CliOutput::OneLine(text));
        }
        return IDOK;
    }
    const int yes = buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
    // A refusal maps to the button the box really has: IDNO for MB_YESNO, IDCANCEL for
    // MB_YESNOCANCEL and the OK/Cancel kind.
    const int no = buttons == MB_YESNO ? IDNO : IDCANCEL;
    if (m_cancelling) {
        return yes;  // the confirmation of the cancel that Ctrl-C asked for
    }
    return AskYesNo(text, false) ? yes : no;
}

bool CliPrompter::AskYesNo(const Chaine& question, bool assumeYes) {
    std::fprintf(stderr, "%s", CliOutput::OneLine(question).ToUtf8().c_str());
    if (assumeYes) {
        std::fprintf(stderr, " %s\n", Chaine::Load(CliStrings::kAnswerYes).ToUtf8().c_str());
        return true;
    }
    std::fprintf(stderr, " %s ", Chaine::Load(CliStrings::kAskYesNo).ToUtf8().c_str());
    std::fflush(stderr);
    Chaine answer;
    // End of input counts as a no, so a script that runs out of lines never agrees by accident.
    return ReadAnswer(answer) && IsYes(answer);
}

bool CliPrompter::AskSecret(const Chaine& prompt, const std::function<bool(const Chaine&)>& accept) {
    for (int attempt = 0; attempt < kPasswordTries; ++attempt) {
        Chaine typed;
        if (!CliSecret::Read(prompt, typed)) {
            return false;
        }
        if (accept(typed)) {
            return true;
        }
        CliOutput::FailResource(CliOutput::kNo, CliStrings::kWrongPassword);
        if (!CliSecret::Interactive()) {
            return false;  // a script gets one try: a wrong line would be taken for the next answer
        }
    }
    return false;
}

void CliPrompter::RunModal(CDialog& dialog) {
    if (PasswordField(dialog) != nullptr) {
        AskPassword(dialog);
    } else {
        m_terminal.RunModal(dialog);
    }
}

void CliPrompter::AskPassword(CDialog& dialog) {
    CEdit* field = PasswordField(dialog);
    const Chaine prompt = PromptOf(dialog);
    AskSecret(prompt.IsEmpty() ? Chaine::Load(CliStrings::kPasswordPrompt) : prompt,
              [&](const Chaine& typed) {
                  field->UserSetText(typed);
                  dialog.ClickButton(IDOK);
                  // A dialog still open after OK has refused the password, and false makes
                  // AskSecret try again.
                  return dialog.IsEnded();
              });
    // Without an accepted password the dialog is still open and has to be ended here, as a cancel.
    if (!dialog.IsEnded()) {
        dialog.EndDialog(IDCANCEL);
    }
}

void CliPrompter::Pump(CDialog& dialog) {
    if (Interrupted() && !m_cancelling) {
        // Set before the click, because a confirmation box raised by it comes back to MessageBox,
        // which reads this flag. It also keeps later pumps from clicking again.
        m_cancelling = true;
        CliOutput::Fail(CliOutput::kCancelled, Chaine::Load(CliStrings::kCancelling));
        dialog.ClickButton(IDCANCEL);
        return;
    }
    m_terminal.Pump(dialog);
}

void CliPrompter::Beep(UINT) {}
