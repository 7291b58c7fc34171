#include "apps/cli/CliSecret.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "apps/cli/CliOutput.h"
#include "apps/cli/CliStrings.h"
#include "platform/CodePageRefusal.h"

namespace CliSecret {

bool Interactive() {
    return isatty(STDIN_FILENO) != 0;
}

bool Read(unsigned promptId, Chaine& secret) {
    return Read(Chaine::Load(promptId), secret);
}

bool Read(const Chaine& prompt, Chaine& secret) {
    const bool tty = Interactive();
    termios saved{};
    bool quiet = false;
    if (tty) {
        std::fprintf(stderr, "%s ", CliOutput::OneLine(prompt).ToUtf8().c_str());
        std::fflush(stderr);
        if (tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios noEcho = saved;
            noEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            quiet = tcsetattr(STDIN_FILENO, TCSANOW, &noEcho) == 0;
        }
    }
    std::string line;
    int c = 0;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
        line += static_cast<char>(c);
    }
    if (quiet) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputc('\n', stderr);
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
        return false;
    }
    secret = std::move(*exact);
    return true;
}

bool ReadNew(unsigned promptId, Chaine& secret) {
    if (!Read(promptId, secret)) {
        CliOutput::FailResource(CliOutput::kUsage, CliStrings::kNoInput);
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
