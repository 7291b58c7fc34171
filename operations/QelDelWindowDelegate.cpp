/*
 * Answers the deletion's questions with modal dialogs and message boxes, each call returning only
 * once the user has closed its window.
 */
#include "operations/QelDelWindowDelegate.h"

#include "operations/CDlgChoixExercices.h"
#include "password/QelFolderPasswordDlg.h"
#include "platform/window/QelMessageBox.h"

void QelDelWindowDelegate::ShowError(int code, const Chaine&, const Chaine& description) {
    // The code only selects the icon; the text comes entirely from the description.
    QelMessageBox(description, MB_OK | (code == kInUse ? MB_ICONWARNING : MB_ICONERROR));
}

bool QelDelWindowDelegate::Confirm(const Chaine& question) {
    // Anything but Yes counts as a refusal.
    return QelMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool QelDelWindowDelegate::AskPassword(const CCryptPassword& password, unsigned promptId) {
    QelFolderPasswordDlg dlg(nullptr, promptId);
    dlg.m_password = password;
    return dlg.DoModal() == IDOK;
}

void QelDelWindowDelegate::ShowDone(const Chaine& text) {
    QelMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

bool QelDelWindowDelegate::ChooseExercices(const QelFolder& folder, const Chaine& shortName,
                                           PTableau<unsigned int>& chosen) {
    CDlgChoixExercices dlg(&folder, shortName, nullptr);
    if (dlg.DoModal() != IDOK) {
        // On cancel the caller's `chosen` is left untouched.
        return false;
    }
    // Copied out before the dialog object, which owns the selection, is destroyed.
    chosen = dlg.m_SelectedExercices;
    return true;
}
