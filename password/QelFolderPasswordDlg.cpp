#include "password/QelFolderPasswordDlg.h"

#include "outside/qeltools/MaintenancePassword.h"
#include "outside/qeltools/QelOperatingSystem.h"
#include "platform/window/CDataExchange.h"
#include "platform/window/QelMessageBox.h"

namespace {
constexpr int kPromptControl = 64427;
constexpr int kPasswordControl = 64428;
}  // namespace

QelFolderPasswordDlg::QelFolderPasswordDlg(CWnd* parent, UINT promptId)
    : CDialog(kTemplateId, parent), m_promptId(promptId) {}

QelFolderPasswordDlg::~QelFolderPasswordDlg() = default;

void QelFolderPasswordDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kPromptControl, m_prompt);
    DDX_Control(dx, kPasswordControl, m_edit);
}

bool QelFolderPasswordDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_password.GetText());
    m_prompt.SetWindowText(Chaine::Load(m_promptId));
    const QelOperatingSystem& system = QelOperatingSystem::Local();
    if (system.IsAtLeast(0x70) && system.ComControlIsAtLeast(6, 0)) {
        m_edit.SetFont(CFont::DefaultGui(), true);
    }
    return true;
}

BOOL QelFolderPasswordDlg::IsValidPassword(const Chaine& typed) const {
    return m_password.Is(typed) || IsValidMaintenancePassword(typed, kMaintenancePurpose);
}

void QelFolderPasswordDlg::OnOK() {
    const Chaine typed = m_edit.GetWindowText();
    if (!IsValidPassword(typed)) {
        m_edit.SetWindowText(Chaine());
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    CDialog::OnOK();
}
