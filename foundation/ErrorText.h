#pragma once
// The text of a platform error code (a Windows error code, as the operating-system layer
// reports failures), in the current resource language.
//
// The library carries its own texts for the codes that the layer reports, as string resources
// 61000 + code (codes below 1000); any other code gives string 64012 "Erreur Windows : %d"
// formatted with the code.

#include "foundation/Chaine.h"

constexpr unsigned kErrorTextBase = 61000;

Chaine ErrorText(unsigned code);
