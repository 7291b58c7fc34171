#pragma once
// ExerciceItems: the fiscal years of a folder as the fiscal-year combo boxes list them, and the
// selection by fiscal-year index that both combo boxes share.

#include <utility>
#include <vector>

#include "foundation/Chaine.h"
#include "platform/window/WinTypes.h"

class CComboBox;

namespace ExerciceItems {

// The icon of a fiscal year in the lists.
constexpr unsigned kExerciceIcon = 28009;

// (index, display name) of each fiscal year of the folder of descriptor `path`, in index order:
// indexes 0 to 998, at most as many as the folder counts. Empty for a path that names no folder
// or a folder without fiscal years.
std::vector<std::pair<int, Chaine>> Read(const char* path);

// Rebuilds a fiscal-year combo box (CExerciceCombo, CExerciceComboEx) from Read and selects the
// last item. Combo offers Reset and AddString(text, icon id).
template <class Combo>
void Fill(Combo& combo, const char* path) {
    combo.Reset();
    int last = -1;
    for (const auto& [index, name] : Read(path)) {
        const int item = combo.AddString(name, kExerciceIcon);
        if (item >= 0) {
            combo.SetItemData(item, static_cast<DWORD_PTR>(index));
            last = item;
        }
    }
    if (last >= 0) {
        combo.SetCurSel(last);
    }
}

// The index of the selected item; -1 when nothing is selected.
int Selected(const CComboBox& combo);
// Selects the first item of the index; clears the selection when there is none.
void Select(CComboBox& combo, int exercice);

}  // namespace ExerciceItems
