#pragma once
// DeleteScenario: the maintenance function that lets every version of the application open a
// folder again. After a maintenance password valid for "ResetFolderPassword", the user picks a
// folder (of the descriptor extension given) in the open-folder dialog and its [Scenario]
// section is removed; a message tells whether that worked. A refused access or a cancelled
// dialog changes and shows nothing.

#include "foundation/Chaine.h"

void DeleteScenario(const Chaine& extension);
