#pragma once
// QelFolderComboEx: the folder combo box on the extended combo box (see QelFolderComboBase for
// the list and how it follows the catalogue). Unlike QelFolderCombo it tells its owner of every
// selection it sets (a fill that selects an item, SelectByKey, SelectByPath) with
// CBN_SELCHANGE, and draws no text in an empty selection field.

#include "outside/qelcomctrl/CIconComboEx.h"
#include "ui/QelFolderComboBase.h"

extern template class QelFolderComboBase<CIconComboEx>;

class QelFolderComboEx : public QelFolderComboBase<CIconComboEx> {
public:
    QelFolderComboEx();
    ~QelFolderComboEx() override;

protected:
    void OnSelectionSet() override;
};
