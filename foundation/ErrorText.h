#pragma once
// The text of a platform error code (a Windows error code, as the operating-system layer
// reports failures), in the current resource language.
//
// The library carries its own texts for the codes that the layer reports, as string resources
// 61000 + code (codes below 2000, so 61000-62999); any other code gives string 64012
// "Erreur Windows : %d" formatted with the code.

#include "foundation/Chaine.h"

constexpr unsigned kErrorTextBase = 61000;
constexpr unsigned kErrorTextCodes = 2000;  // codes with a text of their own are below this

Chaine ErrorText(unsigned code);
