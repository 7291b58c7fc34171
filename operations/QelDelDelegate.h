#pragma once
// QelDelDelegate: the user's side of a folder deletion (QelDelExercices::Delete): the job
// delegate's questions and messages, and the choice of the fiscal years that are to go.
//
// The deletion asks for the folder's password (AskPassword), the fiscal years (ChooseExercices,
// when the folder has other than exactly one), then confirmation (Confirm); it reports what it
// moves to the trash (SetRange, ShowAction, Progress: a deletion is not undone, so it does not
// stop midway) and ends with ShowDone or ShowError. ShowError's code is kInUse when a file of
// what would go is held open elsewhere (nothing was deleted), else kFailed; the description is
// the message to show, and `file` names the file at fault when there is one.

#include "foundation/PTableau.h"
#include "operations/QelJobDelegate.h"

class QelFolder;

class QelDelDelegate : public QelJobDelegate {
public:
    static constexpr int kInUse = 32;  // ERROR_SHARING_VIOLATION
    static constexpr int kFailed = -1;

    // The fiscal years of `shortName` in `folder` that the user wants deleted, in `chosen`
    // (empty: none); false when the user cancelled.
    virtual bool ChooseExercices(const QelFolder& folder, const Chaine& shortName,
                                 PTableau<unsigned int>& chosen) = 0;

    // A deletion has no window to keep alive and is not cancelled midway: these do nothing.
    void SetRange(int, int) override {}
    bool Progress(int, const Chaine&) override { return true; }
    bool ShowAction(const Chaine&) override { return true; }
    bool IsCancelled() const override { return false; }
};
