#pragma once
// Secrets typed by the user: from the terminal without echo when standard input is one, else one
// line of standard input (scripts pipe them in). Never taken from the command line, where other
// users of the machine could read them.

#include "foundation/Chaine.h"

namespace CliSecret {

// Shows the prompt (string resource) on the terminal and reads one line; false at end of input,
// and when the line has no exact Windows-1252 form (refused with a message that does not show it).
bool Read(unsigned promptId, Chaine& secret);
bool Read(const Chaine& prompt, Chaine& secret);
// A new secret: on a terminal typed twice, which must agree; false at end of input or when the
// two differ (the error is printed either way).
bool ReadNew(unsigned promptId, Chaine& secret);
// The failure of a Read that gave false: "no input", unless the line was refused (its message is
// out already). Returns the usage status.
int FailUnread();
// Whether standard input is a terminal.
bool Interactive();

}  // namespace CliSecret
