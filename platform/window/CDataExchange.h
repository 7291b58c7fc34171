#pragma once
// Data exchange between a dialog's members and its controls (DoDataExchange).

#include "foundation/Chaine.h"
#include "platform/window/WinTypes.h"

class CDialog;
class CWnd;

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, bool saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

    CDialog* m_pDlgWnd;
    bool m_bSaveAndValidate;  // true: controls to members; false: members to controls
    bool m_failed = false;    // set by a failed exchange: UpdateData then returns false
};

// Binds `control` to template control `id` the first time (later calls do nothing).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// Exchanges `value` with the text of control `id`.
void DDX_Text(CDataExchange* dx, int id, Chaine& value);
