#include "platform/window/CDataExchange.h"

#include <cstdio>

#include "platform/window/CDialog.h"

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    if (control.HasWindow()) {
        return;
    }
    if (!control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd)) {
        std::fprintf(stderr, "qelfolder: dialog %u has no control %d to bind\n",
                     dx->m_pDlgWnd->GetTemplateId(), id);
        dx->m_failed = true;
    }
}

void DDX_Text(CDataExchange* dx, int id, Chaine& value) {
    CWnd* item = dx->m_pDlgWnd->GetDlgItem(id);
    if (item == nullptr) {
        dx->m_failed = true;
        return;
    }
    if (dx->m_bSaveAndValidate) {
        value = item->GetWindowText();
    } else {
        item->SetWindowText(value);
    }
}
