#include "ui/CExerciceCombo.h"

#include "ui/ExerciceItems.h"

void CExerciceCombo::Fill(const char* path) {
    ExerciceItems::Fill(*this, path);
}

int CExerciceCombo::GetExercice() const {
    return ExerciceItems::Selected(*this);
}

void CExerciceCombo::SetExercice(int exercice) {
    ExerciceItems::Select(*this, exercice);
}
