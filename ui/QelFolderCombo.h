#pragma once
// QelFolderCombo: the owner-drawn combo box of an application's folders (see
// QelFolderComboBase for the list and how it follows the catalogue).
//
// The list is drawn in bold from the first fill on. An empty selection field shows, in gray
// italics, "Aucun dossier n'a été trouvé" when the list is empty and "Sélectionnez un dossier"
// otherwise. Selecting in code notifies nobody.
//
//     QelFolderCombo combo;
//     combo.SubclassDlgItem(IDC_FOLDERS, &dialog);
//     combo.AddFolderAll(true, false);
//     combo.Fill();
//     ...
//     combo.Exit();   // in the owner's OnDestroy

#include "outside/qelcomctrl/CIconCombo.h"
#include "ui/QelFolderComboBase.h"

extern template class QelFolderComboBase<CIconCombo>;

class QelFolderCombo : public QelFolderComboBase<CIconCombo> {
public:
    QelFolderCombo();
    ~QelFolderCombo() override;

    void DrawItem(DRAWITEMSTRUCT* item) override;

protected:
    // The gray text of an empty selection field.
    virtual Chaine GetNoItemText() const;

private:
    void DrawGrayText(CDC* dc, const CRect& rect, const Chaine& text);
};
