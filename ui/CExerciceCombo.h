#pragma once
// CExerciceCombo: the fiscal years of one folder in an owner-drawn icon combo box, each with the fiscal-year
// icon; item data = the fiscal-year index. Fill selects the last fiscal year. Selecting
// notifies nobody.
//
//     CExerciceCombo combo;
//     combo.Fill(descriptorPath);
//     const int exercice = combo.GetExercice();   // -1: none

#include "outside/qelcomctrl/CIconCombo.h"

class CExerciceCombo : public CIconCombo {
public:
    // Rebuilds the list from the folder of descriptor `path`; empty for no folder.
    void Fill(const char* path);
    // The index of the selected fiscal year, or -1.
    int GetExercice() const;
    // Selects the fiscal year; clears the selection when it is not listed.
    void SetExercice(int exercice);
};
