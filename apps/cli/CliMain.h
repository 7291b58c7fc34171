#pragma once
// The tool's main: the global options, the command's dispatch, the --json document and the
// final check of standard output. main() and the test host call it.
//
//     qelfolder [-h|--help] [--version] [-q] [-v] [--json] [--progress]
//               [--app SHORT] [--ext EXT] [--app-name NAME] [--lang fr|de] COMMAND ARGUMENTS...

namespace CliMain {

// Runs the tool; the result is the exit status (CliOutput::Status).
int Run(int argc, char** argv);

}  // namespace CliMain
