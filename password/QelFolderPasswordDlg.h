#pragma once
// QelFolderPasswordDlg: the modal dialog (template 28003) that asks for a folder's password.
//
// The caption is the text bound to the password (the folder's company name), the prompt a
// string resource. OK closes the dialog only when the typed text is the password, or a
// maintenance password valid for "LostFolderPassword"; a wrong entry empties the field and
// beeps, as often as the user tries. Cancel closes it whatever the field holds.
//
//     QelFolderPasswordDlg dlg(this);            // prompt 64388
//     folder.GetPassword(dlg.m_password);
//     if (dlg.DoModal() == IDOK) ...             // the user knew the password

#include "outside/rizar32/CCryptPassword.h"
#include "platform/window/CDialog.h"
#include "platform/window/CEdit.h"
#include "platform/window/CStatic.h"

class QelFolderPasswordDlg : public CDialog {
public:
    static constexpr UINT kTemplateId = 28003;
    static constexpr UINT kOpenPrompt = 64388;
    // The purpose of the maintenance passwords that stand in for a lost folder password.
    static constexpr const char* kMaintenancePurpose = "LostFolderPassword";

    explicit QelFolderPasswordDlg(CWnd* parent = nullptr, UINT promptId = kOpenPrompt);
    ~QelFolderPasswordDlg() override;

    UINT GetPromptId() const { return m_promptId; }

    // The password to compare with, and the text it is bound to; set before DoModal.
    CCryptPassword m_password;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
    // Whether the typed text opens the folder.
    virtual BOOL IsValidPassword(const Chaine& typed) const;

private:
    CStatic m_prompt;
    CEdit m_edit;
    UINT m_promptId;
};
