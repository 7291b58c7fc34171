#include "platform/window/TerminalPrompter.h"

#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/CodePageRefusal.h"
#include "platform/window/CButton.h"
#include "platform/window/CDialog.h"
#include "platform/window/CEdit.h"
#include "platform/window/CProgressCtrl.h"
#include "platform/window/CStatic.h"

namespace {

// Turns terminal echo off for the lifetime of the object (password fields).
class NoEcho {
public:
    explicit NoEcho(int fd) : m_fd(fd) {
        if (isatty(fd) && tcgetattr(fd, &m_saved) == 0) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            m_active = tcsetattr(fd, TCSANOW, &quiet) == 0;
        }
    }
    ~NoEcho() {
        if (m_active) {
            tcsetattr(m_fd, TCSANOW, &m_saved);
        }
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;

private:
    int m_fd;
    termios m_saved{};
    bool m_active = false;
};

bool IsYes(const Chaine& answer) {
    const char c = answer.IsEmpty() ? '\0' : answer[0];
    return c == 'o' || c == 'O' || c == 'y' || c == 'Y' || c == 'j' || c == 'J';
}

// The label of a button, without its '&'.
std::string Label(const CWnd& w) {
    Chaine text = w.GetWindowText();
    text.Remove('&');
    return text.ToUtf8();
}

}  // namespace

bool TerminalPrompter::ReadLine(Chaine& line, bool masked) {
    std::string text;
    {
        std::unique_ptr<NoEcho> quiet = masked ? std::make_unique<NoEcho>(fileno(m_in)) : nullptr;
        int c = 0;
        while ((c = std::fgetc(m_in)) != EOF && c != '\n') {
            text += static_cast<char>(c);
        }
        if (c == EOF && text.empty()) {
            return false;
        }
    }
    if (masked) {
        std::fputc('\n', m_out);
    }
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    // Text with no exact Windows-1252 form is refused, as if nothing had been typed: converted
    // with '?' a password would accept any other of as many characters.
    std::optional<Chaine> exact = Chaine::FromUtf8Exact(text);
    if (!exact) {
        const std::string refusal = masked ? Chaine::Load(CodePageRefusal::kPasswordRefused).ToUtf8()
                                           : CodePageRefusal::Message(text);
        std::fprintf(m_out, "%s\n", refusal.c_str());
        return false;
    }
    line = std::move(*exact);
    return true;
}

int TerminalPrompter::MessageBox(const Chaine& text, const Chaine& caption, UINT type) {
    std::fprintf(m_out, "\n[%s]\n%s\n", caption.ToUtf8().c_str(), text.ToUtf8().c_str());
    Chaine answer;
    switch (type & MB_TYPEMASK) {
        case MB_YESNO:
            std::fprintf(m_out, "(o/n) ? ");
            std::fflush(m_out);
            return ReadLine(answer, false) && IsYes(answer) ? IDYES : IDNO;
        case MB_OK:
            return IDOK;
        default:
            std::fprintf(m_out, "(o/n) ? ");
            std::fflush(m_out);
            return ReadLine(answer, false) && IsYes(answer) ? IDOK : IDCANCEL;
    }
}

void TerminalPrompter::RunModal(CDialog& dialog) {
    while (!dialog.IsEnded()) {
        std::fprintf(m_out, "\n== %s ==\n", dialog.GetWindowText().ToUtf8().c_str());
        for (const CWnd* child : dialog.Children()) {
            if (child->GetKind() == CWnd::Kind::kStatic && !child->GetWindowText().IsEmpty()) {
                std::fprintf(m_out, "%s\n", child->GetWindowText().ToUtf8().c_str());
            }
        }
        for (CWnd* child : dialog.Children()) {
            auto* edit = dynamic_cast<CEdit*>(child);
            if (edit == nullptr || edit->IsReadOnly() || !edit->IsWindowEnabled()) {
                continue;
            }
            std::fprintf(m_out, "> ");
            std::fflush(m_out);
            Chaine value;
            if (!ReadLine(value, edit->IsPassword())) {
                dialog.EndDialog(IDCANCEL);
                return;
            }
            edit->UserSetText(value);
        }
        const CWnd* ok = dialog.GetDlgItem(IDOK);
        const CWnd* cancel = dialog.GetDlgItem(IDCANCEL);
        std::fprintf(m_out, "%s (o) / %s (n) ? ", ok != nullptr ? Label(*ok).c_str() : "OK",
                     cancel != nullptr ? Label(*cancel).c_str() : "Annuler");
        std::fflush(m_out);
        Chaine answer;
        if (!ReadLine(answer, false)) {
            dialog.EndDialog(IDCANCEL);
            return;
        }
        dialog.ClickButton(IsYes(answer) ? IDOK : IDCANCEL);
    }
}

void TerminalPrompter::Pump(CDialog& dialog) {
    if (m_tenths.find(&dialog) == m_tenths.end()) {
        // A new dialog (or one built again at the same address): nothing of it shown yet.
        std::erase_if(m_shown, [&dialog](const auto& e) { return e.first.first == &dialog; });
        m_tenths[&dialog] = -1;
    }
    for (const CWnd* child : dialog.Children()) {
        if (const auto* bar = dynamic_cast<const CProgressCtrl*>(child)) {
            int lower = 0, upper = 0;
            bar->GetRange(lower, upper);
            const int tenth = upper > lower ? (bar->GetPos() - lower) * 10 / (upper - lower) : 0;
            if (tenth != m_tenths[&dialog]) {
                m_tenths[&dialog] = tenth;
                std::fprintf(m_out, "[%d %%]\n", tenth * 10);
            }
            continue;
        }
        if (child->GetKind() != CWnd::Kind::kStatic && child->GetKind() != CWnd::Kind::kEdit) {
            continue;
        }
        Chaine& shown = m_shown[{&dialog, child->GetDlgCtrlID()}];
        const Chaine text = child->GetWindowText();
        if (text != shown) {
            shown = text;
            if (!text.IsEmpty()) {
                std::fprintf(m_out, "%s\n", text.ToUtf8().c_str());
            }
        }
    }
    std::fflush(m_out);
}

void TerminalPrompter::Beep(UINT) {
    std::fputc('\a', m_out);
    std::fflush(m_out);
}
