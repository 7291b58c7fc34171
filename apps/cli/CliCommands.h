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
// What a command that works on `directory` does first: a dead copy or move of it is rolled back
// (noted when `quiet` is false, `rolledBack` telling it); kOk to go on, else the status of the
// message printed (in use for a run that goes on, failed for a damaged journal or a failed roll-back).
int RecoverFirst(const Chaine& directory, bool quiet, bool* rolledBack = nullptr);
int Delete(const CliContext& context, int argc, char** argv, int first);
// Backups (CmdBackup.cpp).
int Backup(const CliContext& context, int argc, char** argv, int first);
int NeedBackup(const CliContext& context, int argc, char** argv, int first);
int Restore(const CliContext& context, int argc, char** argv, int first);
// Administration (CmdAdmin.cpp).
int MaintenancePassword(const CliContext& context, int argc, char** argv, int first);
int Sample(const CliContext& context, int argc, char** argv, int first);

}  // namespace CliCommands
