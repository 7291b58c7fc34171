#include "ui/CExerciceComboEx.h"

#include "ui/ExerciceItems.h"

void CExerciceComboEx::Fill(const char* path) {
    ExerciceItems::Fill(*this, path);
}

int CExerciceComboEx::GetExercice() const {
    return ExerciceItems::Selected(*this);
}

void CExerciceComboEx::SetExercice(int exercice) {
    ExerciceItems::Select(*this, exercice);
}
