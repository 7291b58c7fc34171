#include "ui/ExerciceItems.h"

#include "folder/QelFolder.h"
#include "platform/window/CComboBox.h"

namespace ExerciceItems {

namespace {
constexpr int kScanLimit = 999;
}  // namespace

std::vector<std::pair<int, Chaine>> Read(const char* path) {
    std::vector<std::pair<int, Chaine>> found;
    if (path == nullptr || *path == '\0') {
        return found;
    }
    const QelFolder folder(path);
    Chaine software;
    if (!folder.GetSoftware(software)) {
        return found;
    }
    const int count = folder.GetExercicesCount(software);
    for (int i = 0; i < kScanLimit && static_cast<int>(found.size()) < count; ++i) {
        Chaine name;
        if (folder.GetExerciceName(name, i)) {
            found.emplace_back(i, name);
        }
    }
    return found;
}

int Selected(const CComboBox& combo) {
    const int selected = combo.GetCurSel();
    return selected < 0 ? -1 : static_cast<int>(combo.GetItemData(selected));
}

void Select(CComboBox& combo, int exercice) {
    for (int i = 0; i < combo.GetCount(); ++i) {
        if (static_cast<int>(combo.GetItemData(i)) == exercice) {
            combo.SetCurSel(i);
            return;
        }
    }
    combo.SetCurSel(-1);
}

}  // namespace ExerciceItems
