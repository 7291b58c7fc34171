// The template directories ("Modeles" and its "WinGen") of a folder or of one of its fiscal years.

#include "folder/QelFolder.h"
#include "foundation/QelAppVariables.h"
#include "foundation/QelPath.h"

namespace {

constexpr const char* kModeles = "Modeles";
constexpr const char* kWinGen = "WinGen";

// The WinGen directory lies inside the Modeles one; an empty base stays empty.
Chaine WithSpecialLeaf(QelFolder::PathID id, Chaine modeles) {
    if (id != QelFolder::PathModeles && !modeles.IsEmpty()) {
        QelPath::Combine(modeles, kWinGen);
    }
    return modeles;
}

}  // namespace

Chaine QelFolder::GetSpecialPath(PathID id, const Chaine& name) const {
    Chaine path;
    if (GetFolderDirPath(path) == 0) {
        return Chaine();
    }
    QelPath::Combine(path, kModeles);
    // The name becomes one plain component: no separator, no "..", no device name.
    QelPath::Combine(path, QelPath::SanitizeFileName(name, true));
    return WithSpecialLeaf(id, path);
}

Chaine QelFolder::GetSpecialPath(PathID id, int exercice, const Chaine& /*name*/) const {
    if (exercice < 0) {
        return GetSpecialPath(id, QelAppVariables::Name());
    }
    Chaine path;
    if (GetExerciceDirPath(QelAppVariables::ShortName(), path, exercice) == 0) {
        return Chaine();
    }
    QelPath::Combine(path, kModeles);
    return WithSpecialLeaf(id, path);
}

bool QelFolder::GetSpecialPath(PathID id, Chaine& out, const Chaine& name) const {
    out = GetSpecialPath(id, name);
    return !out.IsEmpty();
}

bool QelFolder::GetSpecialPath(PathID id, int exercice, Chaine& out, const Chaine& name) const {
    out = GetSpecialPath(id, exercice, name);
    return !out.IsEmpty();
}
