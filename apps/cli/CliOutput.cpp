/*
 * Sends results to standard output and errors, notes and warnings to standard error, with the
 * flags in CurrentMode deciding which lines go out. Print, PrintAsked and the Fail functions also
 * keep their text as the last message, even when the mode holds the line back, so that the --json
 * document can carry it. A failed write to standard output is remembered in g_stdoutError until
 * StdoutError reports it.
 */
#include "apps/cli/CliOutput.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "apps/cli/CliStrings.h"
#include "platform/NativePath.h"
#include "ui/PathCharacterCheck.h"

namespace CliOutput {

namespace {

std::string g_lastMessage;  // UTF-8
// The errno of the first failed write to standard output; a later failure does not replace it.
int g_stdoutError = 0;

void Write(const Chaine& text) {
    std::printf("%s\n", text.ToUtf8().c_str());
    // Flushing after each line makes a full disk or closed pipe show up here, while errno still
    // belongs to it. EIO stands in for an errno of 0, which would read as success.
    if (std::fflush(stdout) != 0 && g_stdoutError == 0) {
        g_stdoutError = errno != 0 ? errno : EIO;
    }
}

}  // namespace

const char* StatusName(int status) {
    // Indexed by the status number, so the order must follow the Status enum. A number outside the
    // table, such as kHelpShown (256), gives "unknown".
    static constexpr const char* kNames[] = {"ok",     "no",        "usage",      "failed",
                                             "in-use", "cancelled", "two-places", "rolled-back"};
    return status >= 0 && status < static_cast<int>(std::size(kNames)) ? kNames[status] : "unknown";
}

Mode& CurrentMode() {
    static Mode mode;
    return mode;
}

bool TakeCommonFlag(const std::string& arg) {
    Mode& mode = CurrentMode();
    if (arg == "-q" || arg == "--quiet") {
        mode.quiet = true;
    } else if (arg == "-v" || arg == "--verbose") {
        mode.verbose = true;
    } else if (arg == "--json") {
        mode.json = true;
    } else if (arg == "--progress") {
        mode.progress = true;
    } else {
        return false;
    }
    return true;
}

Chaine OneLine(const Chaine& text) {
    Chaine line;
    bool space = false;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n' || c == '\t' || c == ' ') {
            // The space is only owed here and is written before the next visible character, so
            // blanks at either end vanish: " a \n b " becomes "a b".
            space = !line.IsEmpty();
            continue;
        }
        if (space) {
            line += ' ';
            space = false;
        }
        line += c;
    }
    return line;
}

void Print(const Chaine& text) {
    g_lastMessage = OneLine(text).ToUtf8();
    if (!CurrentMode().quiet && !CurrentMode().json) {
        Write(text);
    }
}

bool PrintsResults() {
    return !CurrentMode().quiet || CurrentMode().json;
}

void PrintAsked(const Chaine& text) {
    g_lastMessage = OneLine(text).ToUtf8();
    if (!CurrentMode().json) {
        Write(text);
    }
}

int StdoutError() {
    // Cleared so that an errno left by some earlier, unrelated call is not reported as the cause.
    // ferror also catches a write that failed before this flush.
    errno = 0;
    if ((std::fflush(stdout) != 0 || std::ferror(stdout) != 0) && g_stdoutError == 0) {
        g_stdoutError = errno != 0 ? errno : EIO;
    }
    return g_stdoutError;
}

int Fail(int status, const Chaine& text) {
    return FailUtf8(status, OneLine(text).ToUtf8());
}

int FailUtf8(int status, const std::string& utf8) {
    g_lastMessage = utf8;
    if (!CurrentMode().json) {
        // Results still buffered go out before the error, which keeps the two in order when both
        // streams end up in the same place.
        std::fflush(stdout);
    }
    std::fprintf(stderr, "qelfolder: %s\n", utf8.c_str());
    return status;
}

void Note(const Chaine& text) {
    if (CurrentMode().verbose) {
        std::fprintf(stderr, "qelfolder: %s\n", OneLine(text).ToUtf8().c_str());
    }
}

void Warn(const Chaine& text) {
    WarnUtf8(OneLine(text).ToUtf8());
}

void WarnUtf8(const std::string& utf8) {
    if (!CurrentMode().quiet && !CurrentMode().json) {
        std::fflush(stdout);
        std::fprintf(stderr, "qelfolder: %s\n", utf8.c_str());
    }
}

void WarnIfDialogRefuses(const Chaine& descriptor) {
    // The programs open the folder by its full path: the directories above it count too.
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(ToArg(descriptor), ec);
    // When no absolute path can be made, the descriptor is checked as given. Normalizing removes
    // "." and ".." by text alone, so those components are not checked as names.
    const Chaine path = ec ? descriptor : FromArg(full.lexically_normal().string());
    const Chaine name = PathCharacterCheck::FirstRefused(path);
    if (!name.IsEmpty()) {
        Warn(Chaine::FormatResource(CliStrings::kPathRefusedByDialog, name, Shown(path)));
    }
}

const std::string& LastMessage() {
    return g_lastMessage;
}

Chaine Cause(int error) {
    switch (error) {
        case ENOSPC:
            return Chaine::Load(CliStrings::kCauseNoSpace);
        case EDQUOT:
            return Chaine::Load(CliStrings::kCauseQuota);
        case EACCES:
        case EPERM:
            return Chaine::Load(CliStrings::kCauseDenied);
        case ENOENT:
        case ENOTDIR:
            return Chaine::Load(CliStrings::kCauseMissing);
        case EROFS:
            return Chaine::Load(CliStrings::kCauseReadOnly);
        case EIO:
            return Chaine::Load(CliStrings::kCauseIo);
        default:
            return Chaine::FormatResource(CliStrings::kCauseOther, error);
    }
}

Chaine Shown(Chaine path) {
    path.Replace('\\', '/');
    return path;
}

Chaine FromArg(const std::string& arg) {
    return NativePath::FromNative(arg);
}

std::string ToArg(const Chaine& path) {
    return NativePath::ToNative(path);
}

}  // namespace CliOutput
