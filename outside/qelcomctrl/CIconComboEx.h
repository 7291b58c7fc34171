#pragma once
// CIconComboEx: the icon combo box on the extended combo box: each item's icon goes into the
// control's own image list.

#include "outside/qelcomctrl/QelComboBoxEx.h"
#include "platform/window/CImageList.h"
#include "platform/window/QelIcon.h"

class CIconComboEx : public QelComboBoxEx {
public:
    CIconComboEx();

    // Appends an item with an icon (null: no picture). The new index, or CB_ERR.
    int AddString(const Chaine& text, const QelIcon& icon);
    int AddString(const Chaine& text, UINT iconId);
    using CComboBox::AddString;
    void Reset() { ResetItems(); }
    int Select(int index) { return SetCurSel(index); }
    int Delete(int index) { return DeleteItem(index); }

private:
    CImageList m_icons;
};
