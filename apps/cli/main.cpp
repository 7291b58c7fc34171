// qelfolder: the command-line tool of the folder library, for administrators and scripts.
//
//     qelfolder [--app SHORT] [--ext EXT] [--app-name NAME] [--lang fr|de] COMMAND ARGUMENTS...
//
// Messages follow the library's language; the exit status is CliOutput::Status.
#include "apps/cli/CliMain.h"

int main(int argc, char** argv) {
    return CliMain::Run(argc, argv);
}
