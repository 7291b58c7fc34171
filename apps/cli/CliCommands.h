#pragma once
// The commands of the command-line tool. Each parses its own arguments (argv[first..argc)),
// prints its result or a one-line error, and returns the exit status (CliOutput::Status).

#include "apps/cli/CliContext.h"

namespace CliCommands {

using Command = int (*)(const CliContext& context, int argc, char** argv, int first);

// Folder contents (CmdFolder.cpp).
int Create(const CliContext& context, int argc, char** argv, int first);
int Info(const CliContext& context, int argc, char** argv, int first);
int Rename(const CliContext& context, int argc, char** argv, int first);
int Password(const CliContext& context, int argc, char** argv, int first);
int Exercice(const CliContext& context, int argc, char** argv, int first);
// The catalogue (CmdList.cpp).
int List(const CliContext& context, int argc, char** argv, int first);
// Copy, move and deletion (CmdOperations.cpp).
int Copy(const CliContext& context, int argc, char** argv, int first);
int Move(const CliContext& context, int argc, char** argv, int first);
// Rolls back a copy or move that a crash interrupted.
int Recover(const CliContext& context, int argc, char** argv, int first);
int Delete(const CliContext& context, int argc, char** argv, int first);
// Backups (CmdBackup.cpp).
int Backup(const CliContext& context, int argc, char** argv, int first);
int NeedBackup(const CliContext& context, int argc, char** argv, int first);
int Restore(const CliContext& context, int argc, char** argv, int first);
// Administration (CmdAdmin.cpp).
int MaintenancePassword(const CliContext& context, int argc, char** argv, int first);
int Sample(const CliContext& context, int argc, char** argv, int first);

}  // namespace CliCommands
