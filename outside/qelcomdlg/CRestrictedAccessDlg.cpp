#include "outside/qelcomdlg/CRestrictedAccessDlg.h"

#include "outside/qeltools/MaintenancePassword.h"
#include "platform/window/CDataExchange.h"
#include "platform/window/QelMessageBox.h"

CRestrictedAccessDlg::CRestrictedAccessDlg(const char* purpose, CWnd* parent)
    : CDialog(kTemplate, parent), m_purpose(purpose) {}

bool CRestrictedAccessDlg::IsConfigured(const char* purpose) {
    return HasMaintenancePassword(purpose);
}

void CRestrictedAccessDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kPasswordEdit, m_password);
}

void CRestrictedAccessDlg::OnOK() {
    const Chaine typed = m_password.GetWindowText();
    if (!IsValidMaintenancePassword(typed, m_purpose)) {
        m_password.SetWindowText(Chaine());
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    EndDialog(IDOK);
}
