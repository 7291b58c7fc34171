#include "platform/window/CButton.h"

#include "platform/window/CDialog.h"
#include "platform/window/WindowStyle.h"

void CButton::SetCheck(int state) {
    m_check = state;
    Changed(Change::kChecks);
}

void CButton::UserClick() {
    if (!IsWindowEnabled()) {
        return;
    }
    if ((GetStyle() & Style::kCheckBox) != 0) {
        SetCheck(m_check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    }
    if (auto* dialog = dynamic_cast<CDialog*>(GetParent())) {
        dialog->ClickButton(GetDlgCtrlID());
    } else {
        NotifyOwner(BN_CLICKED);
    }
}
