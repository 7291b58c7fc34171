#include "operations/QelCopyFolderDlg.h"

#include "foundation/ErrorText.h"
#include "foundation/QelPath.h"
#include "platform/window/CDataExchange.h"
#include "platform/window/QelIcon.h"
#include "platform/window/QelMessageBox.h"

namespace {

constexpr unsigned kInUseMessage = 64422;
constexpr unsigned kErrorMessage = 28019;
constexpr unsigned kCancelQuestion = 64408;
constexpr unsigned kCopyTitle = 64409;

// The resource text that describes one of the engine's own codes (0 or less).
unsigned DescriptionOf(int code) {
    switch (code) {
        case -10:
        case -2:
            return 64418;
        case -1:
            return 64419;
        case -3:
            return 64420;
        case -4:
            return 64421;
        default:
            return 0;
    }
}

}  // namespace

QelCopyFolderDlg::QelCopyFolderDlg(CWnd* parent) : CDialog(IDD, parent) {
    m_LargeFont.CreatePointFont(160, "Arial");
    m_SmallFont.CreatePointFont(110, "Arial");
}

QelCopyFolderDlg::~QelCopyFolderDlg() {
    DestroyWindow();  // before the controls it holds go
}

void QelCopyFolderDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kStatus, m_Action);
    DDX_Control(dx, kDestApplication, m_DestApp);
    DDX_Control(dx, kSourceApplication, m_SourceApp);
    DDX_Control(dx, kDestIcon, m_DestIcon);
    DDX_Control(dx, kSourceIcon, m_SourceIcon);
    DDX_Control(dx, kDestPath, m_DestPath);
    DDX_Control(dx, kSourcePath, m_SourcePath);
    DDX_Control(dx, kDestCompany, m_DestRaison);
    DDX_Control(dx, kSourceCompany, m_SourceRaison);
    DDX_Control(dx, kProgress, m_Progress);
    DDX_Text(dx, kSourceApplication, m_sSourceApp);
    DDX_Text(dx, kDestApplication, m_sDestApp);
    DDX_Text(dx, kSourceCompany, m_sSourceRaison);
    DDX_Text(dx, kDestCompany, m_sDestRaison);
    DDX_Text(dx, kSourcePath, m_sSourcePath);
    DDX_Text(dx, kDestPath, m_sDestPath);
}

bool QelCopyFolderDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bCancelled = false;
    m_SourcePath.SetWindowText(QelPath::ForDisplay(m_sSourcePath));
    m_DestPath.SetWindowText(QelPath::ForDisplay(m_sDestPath));
    m_SourceRaison.SetFont(&m_LargeFont);
    m_DestRaison.SetFont(&m_LargeFont);
    m_SourceApp.SetFont(&m_SmallFont);
    m_DestApp.SetFont(&m_SmallFont);
    if (!m_bMove) {
        SetWindowText(Chaine::Load(kCopyTitle));
    }
    CenterWindow();
    // Each side shows the document icon of its application, decided by the descriptor's name.
    m_SourceIcon.SetIcon(QelIcon::FileType(m_sSourcePath));
    m_DestIcon.SetIcon(QelIcon::FileType(m_sDestPath));
    return true;
}

void QelCopyFolderDlg::OnCancel() {
    if (!m_bCancelled && QelMessageBox(kCancelQuestion, MB_YESNO | MB_ICONQUESTION, this) != IDYES) {
        return;
    }
    m_bCancelled = true;
    if (m_bModal) {
        EndDialog(IDCANCEL);
    }
}

INT_PTR QelCopyFolderDlg::DoModal() {
    m_bModal = true;
    const INT_PTR result = CDialog::DoModal();
    m_bModal = false;
    return result;
}

void QelCopyFolderDlg::SetRange(int lower, int upper) {
    m_Progress.SetRange(lower, upper);
}

void QelCopyFolderDlg::ShowBusy() {
    m_Progress.SetMarquee(true);
}

bool QelCopyFolderDlg::Pump() {
    PumpMessages();
    return !m_bCancelled;
}

bool QelCopyFolderDlg::Progress(int position, const Chaine& text) {
    m_Progress.SetPos(position);
    if (!text.IsEmpty()) {
        m_Action.SetWindowText(QelPath::ForDisplay(text));
    }
    m_Progress.UpdateWindow();
    return Pump();
}

bool QelCopyFolderDlg::ShowAction(const Chaine& text) {
    m_Action.SetWindowText(QelPath::ForDisplay(text));  // a step and the path it works on
    m_Action.UpdateWindow();
    return Pump();
}

void QelCopyFolderDlg::Show() {
    ShowWindow(SW_SHOW);
    UpdateWindow();
}

void QelCopyFolderDlg::ShowError(int code, const Chaine& file, const Chaine& given) {
    QelMessageBox(ErrorMessage(code, file, given), MB_OK | MB_ICONERROR, this);
}

Chaine QelCopyFolderDlg::ErrorMessage(int code, const Chaine& file, const Chaine& given) {
    if (code == 32 && given.IsEmpty()) {
        return Chaine::Load(kInUseMessage);
    }
    Chaine description = given;
    if (!description.IsEmpty()) {
        description += "\r\n";
    } else if (code <= 0) {
        const unsigned id = DescriptionOf(code);
        description = id != 0 ? Chaine::Load(id) : Chaine();
        description += "\r\n";
    } else {
        // The platform's texts take the file as their first insert.
        description = ErrorText(static_cast<unsigned>(code));
        description.Replace("%1", QelPath::ForDisplay(file).View());
    }
    return Chaine::FormatResource(kErrorMessage, description, code, QelPath::ForDisplay(file));
}
