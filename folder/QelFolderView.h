#pragma once
// What a QelFolder::DescriptorView shares among the folder's members while it lives (internal
// to the folder module).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "folder/QelFolder.h"
#include "foundation/Chaine.h"

class QelFolderParams;

// A fiscal-year directory that a view found, with the bytes of the dictionary that proved it
// when the view's dictionary name was read there (until they are taken).
struct QelViewExercice {
    Chaine name;
    std::optional<std::string> dictionary;
};
// Per prefix, the fiscal-year directories found, once listed.
using QelViewExercices = std::vector<std::pair<Chaine, std::vector<QelViewExercice>>>;

struct QelFolder::View {
    QelFolderParams* params = nullptr;  // the one reading of the descriptor
    Chaine dictionaryName;              // a plain "*.dic" name to look for first, or empty
    QelViewExercices exercices;
};
