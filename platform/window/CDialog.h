#pragma once
// CDialog: a dialog built from a template (resources/dialogs/<id>.dlg), run modally (DoModal)
// or shown modeless (Create). Derived dialogs bind their members in DoDataExchange and override
// OnInitDialog, OnOK and OnCancel. The backend decides what a modal run is: Qt runs an event
// loop, the headless backend hands the dialog to its prompter, which acts as the user.

#include <optional>

#include "platform/window/CWnd.h"
#include "platform/window/DialogTemplate.h"

class CDataExchange;

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    Kind GetKind() const override { return Kind::kDialog; }
    UINT GetTemplateId() const { return m_templateId; }
    // The parsed template, once the window has been built.
    const DialogTemplate* GetTemplate() const { return m_template ? &*m_template : nullptr; }

    // Builds the window and its controls, runs OnInitDialog and the modal run of the backend,
    // destroys the window. IDOK, IDCANCEL (or what EndDialog was given); -1 when the template
    // cannot be loaded.
    virtual INT_PTR DoModal();
    bool IsModal() const { return m_modal; }

    // Builds the window modeless (templateId 0: the constructor's). Shown at once when the
    // template says so, else at ShowWindow. False when the template cannot be loaded.
    bool Create(UINT templateId = 0, CWnd* parent = nullptr);

    // Ends a modal run with `result` (a modeless dialog just records it).
    void EndDialog(int result);
    bool IsEnded() const { return m_ended; }
    int GetResult() const { return m_result; }

    // Members to controls (false) or controls to members (true).
    bool UpdateData(bool saveAndValidate = true);
    void SetDlgItemText(int id, const Chaine& text);
    Chaine GetDlgItemText(int id) const;

    // Lets the backend process what is pending for this dialog (repaint, clicks) while an
    // operation runs on the user-interface thread. Input to other windows of the application
    // waits until the operation ends.
    void PumpMessages();

    // A button of the dialog was clicked (by the user, a backend or a scripted user): IDOK
    // runs OnOK, IDCANCEL runs OnCancel, other ids go to OnCommand.
    void ClickButton(int id);

    // The parent given at construction or Create.
    CWnd* GetDialogParent() const { return m_dialogParent; }

    void DestroyWindow() override;
    bool OnCommand(UINT id, UINT code, CWnd* from) override;

protected:
    // The template of the next DoModal or Create, for dialogs that learn it after construction.
    void SetTemplateId(UINT templateId) { m_templateId = templateId; }
    virtual void DoDataExchange(CDataExchange* dx);
    // Runs UpdateData(false). The result says whether the backend sets the initial focus.
    virtual bool OnInitDialog();
    // Runs once OnInitDialog of the most derived dialog has returned, before the dialog shows.
    virtual void OnInitDone() {}
    // UpdateData(true), then EndDialog(IDOK) when it succeeded.
    virtual void OnOK();
    virtual void OnCancel();  // EndDialog(IDCANCEL)

private:
    bool Build(UINT templateId, CWnd* parent);

    UINT m_templateId;
    CWnd* m_dialogParent;
    std::optional<DialogTemplate> m_template;
    CFont m_templateFont;
    bool m_modal = false;
    bool m_ended = false;
    int m_result = 0;
};
