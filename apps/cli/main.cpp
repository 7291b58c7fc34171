// qelfolder: the command-line tool of the folder library, for administrators and scripts.
//
//     qelfolder [--app SHORT] [--ext EXT] [--app-name NAME] [--lang fr|de] COMMAND ARGUMENTS...
//
// Messages follow the library's language; the exit status is CliOutput::Status.
#include <csignal>

#include "apps/cli/CliMain.h"

int main(int argc, char** argv) {
    // A reader that went away (`qelfolder copy A B | head -1`) must not end a run half-way: a
    // write to it fails instead, and the run goes on.
    std::signal(SIGPIPE, SIG_IGN);
    return CliMain::Run(argc, argv);
}
