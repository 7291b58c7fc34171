#pragma once
// CRestrictedAccessDlg: asks for the maintenance password of a purpose (template 29001). OK
// closes only on a password valid for the purpose; a wrong one empties the field and beeps.

#include "foundation/Chaine.h"
#include "platform/window/CDialog.h"
#include "platform/window/CEdit.h"

class CRestrictedAccessDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 29001;
    static constexpr int kPasswordEdit = 29003;

    explicit CRestrictedAccessDlg(const char* purpose, CWnd* parent = nullptr);

    // True when a maintenance password is configured for the purpose.
    static bool IsConfigured(const char* purpose);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

private:
    Chaine m_purpose;
    CEdit m_password;
};
