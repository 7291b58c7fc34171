#pragma once
// The character check of the open-folder dialog (CheckSpaces): the folder's programs cannot take
// a path that holds a blank, a line end, a quote or a Windows-1252 letter with a diaeresis. The
// short form of the path is examined, so a long name passes wherever the file system gives it a
// short alternate name; this platform has none.

#include "foundation/Chaine.h"

namespace PathCharacterCheck {

// The first such character of `path` as the dialog names it ("<espace>", "<tabulation>",
// "<retour chariot>", or the character in quotes: 'ö'); empty when the path passes.
Chaine FirstRefused(const Chaine& path);

}  // namespace PathCharacterCheck
