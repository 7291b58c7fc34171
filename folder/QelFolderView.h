#pragma once
// What a QelFolder::DescriptorView shares among the folder's members while it lives (internal
// to the folder module).

#include <utility>
#include <vector>

#include "folder/QelFolder.h"
#include "foundation/Chaine.h"

class QelFolderParams;

struct QelFolder::View {
    QelFolderParams* params = nullptr;  // the one reading of the descriptor
    Chaine dictionaryName;              // a plain "*.dic" name to look for first, or empty
    // Per prefix, the names of the fiscal-year directories found, once listed.
    std::vector<std::pair<Chaine, std::vector<Chaine>>> exercices;
};
