#include "apps/cli/CliSecret.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

#include "apps/cli/CliOutput.h"
#include "apps/cli/CliStrings.h"
#include "platform/CodePageRefusal.h"

namespace CliSecret {

namespace {

// While a secret is typed, a signal that ends the tool (Ctrl-C, SIGTERM, a closed terminal)
// gives the terminal its echo back and exits with the "cancelled" status: nothing has been done
// yet that would need undoing.
class PromptSignals {
public:
    PromptSignals() {
        const std::string text =
            "\n" + CliOutput::OneLine(Chaine::Load(CliStrings::kCancelled)).ToUtf8() + "\n";
        s_length = text.copy(s_message, sizeof s_message - 1);
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            sigaction(kSignals[i], &action, &m_previous[i]);
        }
    }
    ~PromptSignals() {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            sigaction(kSignals[i], &m_previous[i], nullptr);
        }
        s_saved = nullptr;
    }
    PromptSignals(const PromptSignals&) = delete;
    PromptSignals& operator=(const PromptSignals&) = delete;

    // The terminal mode a signal puts back from now on (it must stay alive while the handlers do).
    void Restores(const termios* saved) { s_saved = saved; }

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

    static void OnSignal(int) {
        // Only async-signal-safe calls here.
        if (s_saved != nullptr) {
            tcsetattr(STDIN_FILENO, TCSANOW, s_saved);
        }
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, s_message, s_length);
        ::_exit(CliOutput::kCancelled);
    }

    static inline const termios* s_saved = nullptr;
    static inline char s_message[512] = {};
    static inline std::size_t s_length = 0;
    struct sigaction m_previous[std::size(kSignals)] = {};
};

// Whether the last Read refused its line (and said so).
thread_local bool t_refused = false;

}  // namespace

bool Interactive() {
    return isatty(STDIN_FILENO) != 0;
}

int FailUnread() {
    return t_refused ? CliOutput::kUsage : CliOutput::FailResource(CliOutput::kUsage, CliStrings::kNoInput);
}

bool Read(unsigned promptId, Chaine& secret) {
    return Read(Chaine::Load(promptId), secret);
}

bool Read(const Chaine& prompt, Chaine& secret) {
    t_refused = false;
    std::string line;
    int c = 0;
    {
        // The handlers are in place before the echo goes off and until it is back on: a signal
        // in between would end the tool with the terminal left silent.
        termios saved{};
        PromptSignals signals;
        bool quiet = false;
        if (Interactive()) {
            std::fprintf(stderr, "%s ", CliOutput::OneLine(prompt).ToUtf8().c_str());
            std::fflush(stderr);
            if (tcgetattr(STDIN_FILENO, &saved) == 0) {
                signals.Restores(&saved);
                termios noEcho = saved;
                noEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO);
                quiet = tcsetattr(STDIN_FILENO, TCSANOW, &noEcho) == 0;
            }
        }
        while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
            line += static_cast<char>(c);
        }
        if (quiet) {
            tcsetattr(STDIN_FILENO, TCSANOW, &saved);
            std::fputc('\n', stderr);
        }
    }
    if (c == EOF && line.empty()) {
        return false;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // A secret with no exact Windows-1252 form is refused: converted with '?' it would accept
    // any other text of as many characters.
    std::optional<Chaine> exact = Chaine::FromUtf8Exact(line);
    std::fill(line.begin(), line.end(), '\0');
    if (!exact) {
        CliOutput::FailResource(CliOutput::kUsage, CodePageRefusal::kPasswordRefused);
        t_refused = true;
        return false;
    }
    secret = std::move(*exact);
    return true;
}

bool ReadNew(unsigned promptId, Chaine& secret) {
    if (!Read(promptId, secret)) {
        FailUnread();
        return false;
    }
    if (!Interactive()) {
        return true;
    }
    Chaine again;
    if (!Read(CliStrings::kConfirmPassword, again)) {
        return false;
    }
    if (again != secret) {
        CliOutput::FailResource(CliOutput::kUsage, CliStrings::kPasswordsDiffer);
        return false;
    }
    return true;
}

}  // namespace CliSecret
