#pragma once
// QelCopyFolderDlg: the progress window of a folder copy or move (template 28020): where the
// folder comes from and where it goes (company, application, descriptor path and the file-type
// icon of each side), a status line, a progress bar and Cancel.
//
// The engine runs on the user-interface thread and keeps the window alive through Progress and
// ShowAction, which pump its pending messages; a Cancel that the user confirms (message 64408)
// sets a flag that both then report. ShowError turns the engine's error codes into message
// boxes, with or without the window. In the headless backend the pumping goes to the
// prompter, which reads the status line and the bar (a progress line on the terminal).

#include "foundation/Chaine.h"
#include "operations/QelJobDelegate.h"
#include "outside/qelcomctrl/QelGradientProgressCtrl.h"
#include "platform/window/CDialog.h"
#include "platform/window/CEdit.h"
#include "platform/window/CFont.h"
#include "platform/window/CStatic.h"

class QelCopyFolderDlg : public CDialog, public QelJobDelegate {
public:
    enum { IDD = 28020 };
    // Control ids of template 28020.
    enum {
        kProgress = 64436,
        kStatus = 64438,
        kSourcePath = 64440,
        kDestPath = 64441,
        kSourceCompany = 64442,
        kDestCompany = 64443,
        kSourceIcon = 64444,
        kDestIcon = 64445,
        kSourceApplication = 64446,
        kDestApplication = 64447,
    };

    explicit QelCopyFolderDlg(CWnd* parent = nullptr);
    ~QelCopyFolderDlg() override;

    void SetRange(int lower, int upper) override;
    void Show() override;
    // The bar moves on its own until the next Progress: locking thousands of files takes a
    // while before the first object is processed.
    void ShowBusy() override;
    // Moves the bar; a non-empty text becomes the status line. False once cancelled.
    bool Progress(int position, const Chaine& text) override;
    // The status line becomes the text. False once cancelled.
    bool ShowAction(const Chaine& text) override;
    // The message box of ErrorMessage.
    void ShowError(int code, const Chaine& file, const Chaine& description = Chaine()) override;
    bool IsCancelled() const override { return m_bCancelled; }

    // The message of an engine error code about `file` (64422 alone for 32, else 28019). A
    // non-empty description takes the place of the code's own text (and of 64422).
    static Chaine ErrorMessage(int code, const Chaine& file, const Chaine& description);

    INT_PTR DoModal() override;

    bool m_bMove = false;  // set before the window is made
    CStatic m_Action;
    CStatic m_DestApp;
    CStatic m_SourceApp;
    CStatic m_DestIcon;
    CStatic m_SourceIcon;
    CEdit m_DestPath;
    CEdit m_SourcePath;
    CStatic m_DestRaison;
    CStatic m_SourceRaison;
    Chaine m_sSourceApp;
    Chaine m_sDestApp;
    Chaine m_sSourceRaison;
    Chaine m_sDestRaison;
    Chaine m_sSourcePath;
    Chaine m_sDestPath;
    QelGradientProgressCtrl m_Progress;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool OnInitDialog() override;
    // Asks once (64408); a confirmed cancel sets the flag and ends only a modal run.
    void OnCancel() override;

private:
    // Lets the window process what is pending; false once cancelled.
    bool Pump();

    bool m_bModal = false;
    bool m_bCancelled = false;
    CFont m_LargeFont;
    CFont m_SmallFont;
};
