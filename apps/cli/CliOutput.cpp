#include "apps/cli/CliOutput.h"

#include <cstdio>

#include "platform/NativePath.h"

namespace CliOutput {

Chaine OneLine(const Chaine& text) {
    Chaine line;
    bool space = false;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n' || c == '\t' || c == ' ') {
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
    std::printf("%s\n", text.ToUtf8().c_str());
    std::fflush(stdout);
}

int Fail(int status, const Chaine& text) {
    std::fflush(stdout);
    std::fprintf(stderr, "qelfolder: %s\n", OneLine(text).ToUtf8().c_str());
    return status;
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
