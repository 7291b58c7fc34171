#pragma once
// QelDelWindowDelegate: the applications' side of a folder deletion (QelDelDelegate): message
// boxes for the questions and the outcome, the folder password dialog (no parent) and the
// fiscal-year choice dialog (CDlgChoixExercices), all modal on the user-interface thread.

#include "operations/QelDelDelegate.h"

class QelDelWindowDelegate : public QelDelDelegate {
public:
    // A message box: the warning icon for kInUse, the error icon otherwise.
    void ShowError(int code, const Chaine& file, const Chaine& description = Chaine()) override;
    // Yes/No, the question icon.
    bool Confirm(const Chaine& question) override;
    bool AskPassword(const CCryptPassword& password, unsigned promptId) override;
    // The information icon.
    void ShowDone(const Chaine& text) override;
    bool ChooseExercices(const QelFolder& folder, const Chaine& shortName,
                         PTableau<unsigned int>& chosen) override;
};
