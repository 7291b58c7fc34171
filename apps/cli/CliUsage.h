#pragma once
// The usage texts of the tool: the whole of it (help, --help) and one command's (help COMMAND,
// COMMAND --help), both from the usage string resource, so that there is one text to translate.

#include "foundation/Chaine.h"

namespace CliUsage {

// The usage of the tool with every command.
Chaine All();
// The general syntax line and the line of `command`; empty when there is no such command.
Chaine Of(const char* command);

}  // namespace CliUsage
