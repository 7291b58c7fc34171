#include "outside/qelcomdlg/CanEnterRestrictedAccess.h"

#include "outside/qelcomdlg/CRestrictedAccessDlg.h"

bool CanEnterRestrictedAccess(const char* purpose, DWORD reserved, CWnd* parent) {
    if (purpose == nullptr || *purpose == '\0' || reserved != 0 ||
        !CRestrictedAccessDlg::IsConfigured(purpose)) {
        return false;
    }
    CRestrictedAccessDlg dialog(purpose, parent);
    return dialog.DoModal() == IDOK;
}
