/*
 * Turns button clicks into library operations on a folder and reports outcomes in the status box.
 * OnCommand is the entry point: it mirrors the selection between list and combo and calls one
 * operation per button. Copy, move and delete take their folder from Chosen, Backup prefers the
 * ticked ones and falls back on Chosen, and Open asks through its own dialog. The folder controls
 * are filled in OnInitDialog and left with Exit in OnDestroy.
 */
#include "apps/demo/DemoMainDlg.h"

#include "apps/demo/DemoApp.h"
#include "apps/demo/DemoStrings.h"
#include "catalogue/QelDynFolders.h"
#include "folder/QelFolder.h"
#include "foundation/QelPath.h"
#include "operations/QelCopyFolder.h"
#include "operations/QelDelExercices.h"
#include "outside/qeltools/MaintenancePassword.h"
#include "outside/qeltools/RecurseCreateDirectory.h"
#include "outside/rizar32/QelStandardPaths.h"
#include "platform/QelPathOnDisk.h"
#include "platform/QelSettings.h"
#include "platform/window/CDataExchange.h"
#include "platform/window/QelMessageBox.h"
#include "ui/DeleteScenario.h"
#include "ui/QelFolderDialog.h"

namespace {

constexpr unsigned kBackupDueDays = 7;
constexpr const char* kScenarioPurpose = "ResetFolderPassword";

Chaine CompanyOf(const QelFolder& folder) {
    Chaine name;
    folder.GetRaisonSociale(name);
    return name;
}

}  // namespace

DemoMainDlg::DemoMainDlg(const Chaine& welcome, CWnd* parent) : CDialog(IDD, parent), m_welcome(welcome) {}

DemoMainDlg::~DemoMainDlg() = default;

// OnInitDialog and the operations use these four members as live controls, so a new control of the
// template needs its line here before it can be used.
void DemoMainDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kFolderCombo, m_combo);
    DDX_Control(dx, kFolderList, m_list);
    DDX_Control(dx, kFolderChecks, m_checks);
    DDX_Control(dx, kStatus, m_status);
}

bool DemoMainDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Folders deleted or moved away stay in the catalogue as unusable entries: not listed here.
    m_list.SetDynFoldersFilters(QelFoldersArray::FilterValidPath, false);
    m_checks.SetDynFoldersFilters(QelFoldersArray::FilterValidPath, false);
    // The filters are in place before the first Fill, so both lists start out without the unusable
    // entries. The combo gets no filter here.
    m_combo.Fill();
    m_list.Fill();
    m_checks.Fill();
    SetStatus(m_welcome.IsEmpty() ? Chaine::Load(DemoStrings::kDemoWelcome) : m_welcome);
    return true;
}

void DemoMainDlg::OnDestroy() {
    m_combo.Exit();
    m_list.Exit();
    m_checks.Exit();
    CDialog::OnDestroy();
}

bool DemoMainDlg::OnCommand(UINT id, UINT code, CWnd* from) {
    if (id == kFolderList && code == LBN_SELCHANGE) {
        m_combo.SelectByPath(m_list.GetSelectedPath() != nullptr ? m_list.GetSelectedPath() : "");
        return true;
    }
    if (id == kFolderCombo && code == CBN_SELCHANGE) {
        m_list.SelectByPath(m_combo.GetSelectedPath() != nullptr ? m_combo.GetSelectedPath() : "");
        return true;
    }
    // Below this point only button clicks count. Other notifications, such as those of the check
    // list, go to the base class, so the switch needs to look at the id alone.
    if (code != BN_CLICKED) {
        return CDialog::OnCommand(id, code, from);
    }
    switch (id) {
        case kOpen:
            Open(false);
            return true;
        case kOpenWithExercice:
            Open(true);
            return true;
        case kCopy:
            CopyOrMove(false);
            return true;
        case kMove:
            CopyOrMove(true);
            return true;
        case kDelete:
            Delete();
            return true;
        case kBackup:
            Backup();
            return true;
        case kResetScenario:
            ResetScenario();
            return true;
        case kQuit:
            // Ends the dialog directly and not through OnCancel, which is where the quit question
            // is asked.
            EndDialog(IDCANCEL);
            return true;
        default:
            return CDialog::OnCommand(id, code, from);
    }
}

// The list has priority, and the combo is asked only when the list has no selection. Ticks in the
// check list play no part here; Backup reads them itself.
Chaine DemoMainDlg::SelectedPath() const {
    if (const char* path = m_list.GetSelectedPath()) {
        return path;
    }
    if (const char* path = m_combo.GetSelectedPath()) {
        return path;
    }
    return Chaine();
}

// Overwrites path in both cases: after false it is empty and the message has already been shown,
// so callers just return.
bool DemoMainDlg::Chosen(Chaine& path) {
    path = SelectedPath();
    if (path.IsEmpty()) {
        QelMessageBox(DemoStrings::kDemoNoSelection, MB_OK | MB_ICONINFORMATION, this);
        return false;
    }
    return true;
}

void DemoMainDlg::SetStatus(const Chaine& text) {
    m_status.SetWindowText(text);
}

// Tries names until one is free and creates nothing itself. With Martin-copie and Martin-copie-2
// present, the loop tries 2, then 3, and returns Martin-copie-3.
Chaine DemoMainDlg::FreeDirectory(const Chaine& parent, const Chaine& name) {
    Chaine candidate = QelPath::Join(parent, name);
    for (int n = 2; QelPath::Exists(candidate); ++n) {
        candidate = QelPath::Join(parent, name + "-" + Chaine::FromInt(n));
    }
    return candidate;
}

void DemoMainDlg::Open(bool withExercice) {
    const DWORD flags = withExercice ? QelFolderDialog::kExerciceChoice | QelFolderDialog::kPasswordCheck : 0;
    QelFolderDialog dlg(flags, DemoApp::kExtension, DemoApp::kShortName, nullptr, this);
    // An OK with no path is treated like a cancel: nothing is opened or recorded.
    if (dlg.DoModal() != IDOK || dlg.GetPathName().IsEmpty()) {
        return;
    }
    QelFolder folder(dlg.GetPathName());
    // -1 stands for no fiscal year: it goes into SetMRU as such and keeps the default text in
    // exerciceName below.
    const int exercice = withExercice ? dlg.GetExercice() : -1;
    folder.SetLastOpenDate();
    QelDynFolders::Default(DemoApp::kShortName).SetMRU(folder, exercice);
    Chaine exerciceName = Chaine::Load(DemoStrings::kDemoNoExercice);
    if (exercice >= 0) {
        folder.GetExerciceName(exerciceName, exercice);
    }
    Chaine text = Chaine::FormatResource(DemoStrings::kDemoOpened, CompanyOf(folder),
                                         QelPath::ForDisplay(folder.GetIniPath()), exerciceName);
    if (folder.NeedBackup(kBackupDueDays)) {
        text += "\n" + Chaine::Load(DemoStrings::kDemoBackupDue);
    }
    m_list.SelectByPath(folder.GetIniPath());
    m_combo.SelectByPath(folder.GetIniPath());
    SetStatus(text);
}

void DemoMainDlg::CopyOrMove(bool move) {
    Chaine path;
    if (!Chosen(path)) {
        return;
    }
    const QelFolder source(path);
    const Chaine folders =
        SpecialQelPath::Get(SpecialQelPath::kDefaultFolders, SpecialQelPath::kActionCreate);
    const Chaine name = QelPath::FileTitle(path);
    // For the title Martin, a move goes to Archives/Martin and a copy to Martin-copie, both under
    // the default folders directory; FreeDirectory adds a number if the name is taken.
    const Chaine directory = move ? FreeDirectory(QelPath::Join(folders, "Archives"), name)
                                  : FreeDirectory(folders, name + "-copie");
    Chaine destination;
    QelFolder::MakeIniPath(directory, DemoApp::kExtension, destination);
    QelCopyFolder engine(this);
    // When SetSource answers false the method ends before a destination is set, and the status box
    // keeps its former text.
    if (!engine.SetSource(source, DemoApp::Name())) {
        return;
    }
    engine.SetDest(QelFolder(destination), false, DemoApp::kShortName, DemoApp::Name());
    const bool done = move ? engine.Move() : engine.Copy();
    SetStatus(done ? Chaine::FormatResource(move ? DemoStrings::kDemoMoved : DemoStrings::kDemoCopied,
                                            QelPath::ForDisplay(destination))
                   : Chaine::Load(DemoStrings::kDemoCancelled));
}

void DemoMainDlg::Delete() {
    Chaine path;
    if (!Chosen(path)) {
        return;
    }
    const QelFolder folder(path);
    const Chaine company = CompanyOf(folder);  // before it goes
    switch (QelDelExercices(&folder).Delete()) {
        case DeletionFolder:
            SetStatus(Chaine::FormatResource(DemoStrings::kDemoDeletedFolder, company));
            break;
        case DeletionExercices:
            SetStatus(Chaine::FormatResource(DemoStrings::kDemoDeletedExercices, company));
            break;
        case DeletionInUse:
            SetStatus(Chaine::FormatResource(DemoStrings::kDemoDeleteInUse, company));
            break;
        case DeletionError:
            SetStatus(Chaine::FormatResource(DemoStrings::kDemoDeleteFailed, company));
            break;
        case DeletionNone:
            SetStatus(Chaine::Load(DemoStrings::kDemoCancelled));
            break;
    }
}

void DemoMainDlg::OnCancel() {
    // Any answer but yes leaves the window open, as the base class is not called.
    if (QelMessageBox(DemoStrings::kDemoQuitQuestion, MB_YESNO | MB_ICONQUESTION, this) == IDYES) {
        CDialog::OnCancel();
    }
}

void DemoMainDlg::Backup() {
    QelFolderCheckListBox::Paths paths = m_checks.GetSelectedPaths();
    if (paths.GetSize() == 0) {
        Chaine path;
        if (!Chosen(path)) {
            return;
        }
        paths.Add(path);
    }
    const Chaine folders =
        SpecialQelPath::Get(SpecialQelPath::kDefaultFolders, SpecialQelPath::kActionCreate);
    // A sibling of the default folders directory, so the archives do not land among the folders
    // themselves.
    const Chaine backups = QelPath::Join(QelPath::ParentDirectory(folders), "Sauvegardes");
    Chaine text;
    for (int i = 0; i < paths.GetSize(); ++i) {
        QelFolder folder(paths[i]);
        Chaine shortName;
        folder.GetSoftware(shortName);
        // The last year's number ends up in the archive name: the title Martin with last year 2
        // gives Martin-2.zip.
        const int last = folder.GetLastExercice(shortName);
        const Chaine archive =
            QelPath::Join(backups, QelPath::FileTitle(paths[i]) + "-" + Chaine::FromInt(last) + ".zip");
        // If the directory cannot be made, no backup is attempted and -1 goes into the failure
        // text. The loop goes on in either case, so one failed folder does not keep the others
        // from being saved, and each gets its own line.
        const int result =
            RecurseCreateDirectory(backups) ? folder.BackupExercice(archive, Chaine(), -1) : -1;
        text += (result == 0
                     ? Chaine::FormatResource(DemoStrings::kDemoBackupDone, QelPath::ForDisplay(archive))
                     : Chaine::FormatResource(DemoStrings::kDemoBackupFailed, CompanyOf(folder), result)) +
                "\n";
    }
    SetStatus(text);
}

void DemoMainDlg::ResetScenario() {
    if (!HasMaintenancePassword(kScenarioPurpose)) {
        QelMessageBox(DemoStrings::kDemoNoMaintenance, MB_OK | MB_ICONINFORMATION, this);
        return;
    }
    // Only the extension is passed; the folder selected in this window is not.
    DeleteScenario(DemoApp::kExtension);
}
