#pragma once
// What the command-line tool prints: results on standard output, errors as one line on standard
// error ("qelfolder: <text>"), both in UTF-8 from the string resources of the current language.

#include "foundation/Chaine.h"

namespace CliOutput {

// Exit statuses of the tool.
enum Status : int {
    kOk = 0,         // done; or the answer is yes (need-backup, password check)
    kNo = 1,         // the answer is no: no backup due, wrong password
    kUsage = 2,      // bad arguments; nothing was done
    kFailed = 3,     // the folder is missing or the operation failed; nothing was changed
    kInUse = 4,      // a file of the folder is in use elsewhere; nothing was changed
    kCancelled = 5,  // cancelled by the user (Ctrl-C, No); what was done is undone
};

// A text as one line: line breaks and tabs become spaces, runs of spaces one.
Chaine OneLine(const Chaine& text);

// A line on standard output.
void Print(const Chaine& text);
template <class... Args>
void PrintResource(unsigned id, const Args&... args) {
    Print(Chaine::FormatResource(id, args...));
}

// One line on standard error; returns `status`, so that commands can `return Fail(...)`.
int Fail(int status, const Chaine& text);
template <class... Args>
int FailResource(int status, unsigned id, const Args&... args) {
    return Fail(status, Chaine::FormatResource(id, args...));
}

// A family path as the user reads it here: "/" between components.
Chaine Shown(Chaine path);

// The path as the user typed it (UTF-8 on this platform) as a family path, and back.
Chaine FromArg(const std::string& arg);
std::string ToArg(const Chaine& path);

}  // namespace CliOutput
