#pragma once
// A list box whose items carry a tick mark (unchecked, checked, indeterminate). A tick changed by
// the user (UserSetCheck) sends CLBN_CHKCHANGE to the owner; SetCheck in code notifies nobody.

#include "platform/window/CListBox.h"

class CCheckListBox : public CListBox {
public:
    Kind GetKind() const override { return Kind::kCheckListBox; }

    int GetCheck(int index) const;  // the state, or LB_ERR for an index out of range
    void SetCheck(int index, int state);

    // --- User actions ---
    void UserSetCheck(int index, int state);
};
