#pragma once
// A push button or check box. A click goes to the parent dialog (CDialog::ClickButton).

#include "platform/window/CWnd.h"

class CButton : public CWnd {
public:
    Kind GetKind() const override { return Kind::kButton; }
    int GetCheck() const { return m_check; }
    void SetCheck(int state);
    // The user clicked: a check box toggles, then the parent dialog handles the click.
    void UserClick();

private:
    int m_check = BST_UNCHECKED;
};
