#pragma once
// CliContext: what every command of the command-line tool works with: the application it acts
// for (short name, descriptor extension, display name; --app, --ext, --app-name) and the user's
// stand-in for the library's dialogs.

#include <string>

#include "apps/cli/CliPrompter.h"
#include "foundation/Chaine.h"

class QelFolder;

struct CliContext {
    Chaine shortName = "Alpha";
    Chaine extension = "qel";
    Chaine appName = "Alpha Comptabilit\xE9";
    CliPrompter* prompter = nullptr;

    // The descriptor of a folder argument: a descriptor file, or a folder directory holding the
    // descriptor of this application. Prints the error and gives false when there is none.
    bool ResolveFolder(const std::string& arg, Chaine& descriptor) const;
    // The descriptor a folder directory gets for this application (nothing tested on disk).
    Chaine DescriptorIn(const std::string& directoryArg) const;
};

// What this run makes is kept from the group or others as far as `path` (a folder directory or a
// backup archive) is: a private folder's copy, backup and restore stay private. Only tightens
// the process's umask.
void KeepPrivacyOf(const Chaine& path);

// CliOutput::kInUse with its message when the descriptor or the company record of the folder is
// held by another program, else CliOutput::kOk.
int CheckNotInUse(const QelFolder& folder);
// The error of a failed company-record read: the folder in use, or the engine's status.
int InfosReadFailure(const QelFolder& folder);
