#pragma once
// What the command-line tool prints: results on standard output, messages and errors as lines
// on standard error ("qelfolder: <text>"), both in UTF-8 from the string resources of the current
// language. With --json, standard output holds one document instead (CliReport), and the results
// printed here go into its "message".

#include <string>

#include "foundation/Chaine.h"

namespace CliOutput {

// Exit statuses of the tool. The table is public (docs/qelfolder.md and scripts rely on it):
// a new status is appended with the next number, an existing one is never renumbered.
enum Status : int {
    kOk = 0,          // done; or the answer is yes (need-backup, password check)
    kNo = 1,          // the answer is no: no backup due, wrong password
    kUsage = 2,       // bad arguments; nothing was done
    kFailed = 3,      // the folder is missing or the operation failed; nothing was changed
    kInUse = 4,       // a file of the folder is in use elsewhere; nothing was changed
    kCancelled = 5,   // cancelled by the user (Ctrl-C, No); what was done is undone
    kTwoPlaces = 6,   // a failed copy or move could not be undone entirely: files are left in
                      // the source and the destination (none deleted)
    kRolledBack = 7,  // recover: a copy or move interrupted by a crash was rolled back
};

// The stable English name of a status ("ok", "in-use", ...), as --json reports it.
const char* StatusName(int status);

// A command's --help was answered: no exit status of its own (the tool exits with kOk).
constexpr int kHelpShown = 256;

// How much the tool says, from -q/--quiet, -v/--verbose and --json.
struct Mode {
    bool quiet = false;     // no result lines, only errors
    bool verbose = false;   // notes on what the tool does (Note)
    bool json = false;      // one document on standard output (CliReport)
    bool progress = false;  // a progress line even when standard error is no terminal
};
Mode& CurrentMode();
// Takes a flag every command accepts (-q, --quiet, -v, --verbose, --json, --progress); false
// when `arg` is none of them.
bool TakeCommonFlag(const std::string& arg);

// A text as one line: line breaks and tabs become spaces, runs of spaces one.
Chaine OneLine(const Chaine& text);

// A result line on standard output (the last one is the document's message with --json).
void Print(const Chaine& text);
// Whether a result line goes anywhere (not with -q, unless --json keeps it as the message).
bool PrintsResults();
// A resource's text is only made when it goes somewhere: loading one reads the user's language
// from the settings database, which a quiet run need not open at all.
template <class... Args>
void PrintResource(unsigned id, const Args&... args) {
    if (PrintsResults()) {
        Print(Chaine::FormatResource(id, args...));
    }
}

// Text the user asked for (help, version): printed even with -q.
void PrintAsked(const Chaine& text);
// 0 when everything printed on standard output was written (it is flushed here), else the
// errno of the first failure.
int StdoutError();

// One line on standard error; returns `status`, so that commands can `return Fail(...)`.
int Fail(int status, const Chaine& text);
template <class... Args>
int FailResource(int status, unsigned id, const Args&... args) {
    return Fail(status, Chaine::FormatResource(id, args...));
}

// The same with a message already in UTF-8 (one that the code page cannot hold).
int FailUtf8(int status, const std::string& utf8);

// A line on standard error with -v only.
void Note(const Chaine& text);
template <class... Args>
void NoteResource(unsigned id, const Args&... args) {
    if (CurrentMode().verbose) {
        Note(Chaine::FormatResource(id, args...));
    }
}
// A warning on standard error, unless -q or --json: the command still succeeded.
void Warn(const Chaine& text);
void WarnUtf8(const std::string& utf8);
// Warns when the open-folder dialog's character check would refuse the folder of `descriptor`,
// so that the user learns it before a program refuses the folder.
void WarnIfDialogRefuses(const Chaine& descriptor);

// The last result or error line (UTF-8), for the document of --json.
const std::string& LastMessage();

// The cause of a failed system call (an errno value) in the user's language.
Chaine Cause(int error);

// A family path as the user reads it here: "/" between components.
Chaine Shown(Chaine path);

// The path as the user typed it (UTF-8 on this platform) as a family path, and back.
Chaine FromArg(const std::string& arg);
std::string ToArg(const Chaine& path);

}  // namespace CliOutput
