#include "ui/QelFolderDialog.h"

#include "catalogue/QelFoldersArray.h"
#include "folder/QelFolder.h"
#include "foundation/QelAppVariables.h"
#include "foundation/QelPath.h"
#include "outside/qeltools/QelHostedOptions.h"
#include "outside/rizar32/CCryptPassword.h"
#include "outside/rizar32/QelFileFunctions.h"
#include "outside/rizar32/QelStandardPaths.h"
#include "password/QelFolderPasswordDlg.h"
#include "platform/NativePath.h"
#include "platform/QelCopyFolderRecovery.h"
#include "platform/QelPathOnDisk.h"
#include "platform/window/QelMessageBox.h"
#include "ui/PathCharacterCheck.h"

namespace {

constexpr UINT kFilterOneApp = 28042;   // "Dossiers %s"
constexpr UINT kFilterAllApps = 28044;  // "Tous les dossiers compatibles|"
constexpr UINT kBadCharacter = 64404;   // the path holds a character that is not allowed
constexpr UINT kRecordUnreadable = 64401;
constexpr UINT kJournalAlive = 30162;    // a copy or move of the folder goes on elsewhere
constexpr UINT kJournalDamaged = 30163;  // its journal cannot be read whole
constexpr UINT kJournalFailed = 30164;   // the roll-back of a dead one failed
constexpr DWORD kFolderListFilter =
    QelFoldersArray::FilterValidPath | QelFoldersArray::FilterLastDicoCompatible;

Chaine WithoutLeadingDot(const char* extension) {
    Chaine e(Chaine::ViewOf(extension));
    return e.StartsWith(".") ? e.Mid(1) : e;
}

// RAII for the synchronising flag of one step.
class Synchronising {
public:
    explicit Synchronising(int& flag) : m_flag(flag) { m_flag = 1; }
    ~Synchronising() { m_flag = 0; }
    Synchronising(const Synchronising&) = delete;
    Synchronising& operator=(const Synchronising&) = delete;

private:
    int& m_flag;
};

}  // namespace

QelFolderDialog::QelFolderDialog(DWORD flags, const char* extension, const char* shortName,
                                 const char* description, CWnd* parent)
    : CFileDialog(1, nullptr, nullptr, kFileDialogFlags, nullptr, parent), m_flags(flags) {
    const Chaine shortNameText(Chaine::ViewOf(shortName));
    m_folderCombo.SetShortName(shortNameText, false);
    Chaine descriptionText(Chaine::ViewOf(description));
    if (descriptionText.IsEmpty()) {
        descriptionText = shortNameText.EqualsNoCase(QelAppVariables::ShortName().View())
                              ? QelAppVariables::Name()
                              : shortNameText;
    }
    AppendApp(shortNameText, descriptionText, extension);
    CommonConstruct();
}

QelFolderDialog::~QelFolderDialog() {
    m_folderCombo.Exit();
}

void QelFolderDialog::CommonConstruct() {
    m_initialDir = SpecialQelPath::Get(SpecialQelPath::kDefaultFolders, SpecialQelPath::kActionCreate);
    if (IsFileExist(m_initialDir) != 0) {
        m_ofn.lpstrInitialDir = m_initialDir;
    }
    m_ofn.templateId = (m_flags & kExerciceChoice) != 0 ? kFolderExercicePanel : kFolderPanel;
    ResetFilter();
    m_synchronising = 0;
    m_exercice = -1;
}

void QelFolderDialog::AppendApp(const char* shortName, const char* description, const char* extension) {
    m_apps.Add({Chaine(Chaine::ViewOf(shortName)), Chaine(Chaine::ViewOf(description)),
                WithoutLeadingDot(extension)});
}

void QelFolderDialog::AddCompatibleApp(const char* shortName, const char* description,
                                       const char* extension) {
    AppendApp(shortName, description, extension);
    ResetFilter();
}

bool QelFolderDialog::IsSupportedApp(const char* shortName) const {
    const std::string_view name = Chaine::ViewOf(shortName);
    for (int i = 0; i < m_apps.GetSize(); ++i) {
        if (m_apps[i].shortName.EqualsNoCase(name)) {
            return true;
        }
    }
    return false;
}

void QelFolderDialog::AddAppFilter(const char* description, const char* extension) {
    const Chaine e = WithoutLeadingDot(extension);
    m_filter +=
        Chaine::Format("%s (*.%s)|*.%s|", Chaine(Chaine::ViewOf(description)).c_str(), e.c_str(), e.c_str());
}

void QelFolderDialog::ResetFilter() {
    m_filter.Empty();
    m_patternList.Empty();
    if (m_apps.GetSize() == 0) {
        m_apps.Add({});
    }
    if (m_apps.GetSize() == 1) {
        AddAppFilter(Chaine::FormatResource(kFilterOneApp, m_apps[0].description), m_apps[0].extension);
    } else {
        for (int i = 0; i < m_apps.GetSize(); ++i) {
            if (i > 0) {
                m_patternList += ';';
            }
            m_patternList += "*." + m_apps[i].extension;
        }
        m_filter = Chaine::Load(kFilterAllApps) + m_patternList + "|";
        for (int i = 0; i < m_apps.GetSize(); ++i) {
            AddAppFilter(Chaine::FormatResource(kFilterOneApp, m_apps[i].description), m_apps[i].extension);
        }
    }
    m_filter += '|';
    m_filter.Replace('|', '\0');
    m_ofn.lpstrFilter = m_filter;
}

Chaine QelFolderDialog::GetFilterText() const {
    Chaine bars = m_filter;
    bars.Replace('\0', '|');
    return bars;
}

void QelFolderDialog::FillFolderList() {
    m_folderCombo.SetDynFoldersFilters(kFolderListFilter, true);
}

bool QelFolderDialog::HasExerciceCombo() const {
    return (m_flags & kExerciceChoice) != 0 && m_exerciceCombo.HasWindow();
}

bool QelFolderDialog::OnInitDialog() {
    CFileDialog::OnInitDialog();
    m_folderCombo.SubclassDlgItem(kFolderComboId, this);
    if (GetDlgItem(kExerciceComboId) != nullptr) {
        m_exerciceCombo.SubclassDlgItem(kExerciceComboId, this);
    }
    const Synchronising step(m_synchronising);
    FillFolderList();
    m_folderCombo.SelectByPath(GetPathName());
    return true;
}

bool QelFolderDialog::OnCommand(UINT id, UINT code, CWnd* from) {
    if (code == CBN_SELCHANGE && id == static_cast<UINT>(kFolderComboId)) {
        OnSelChangeFolderList();
        return true;
    }
    if (code == CBN_SELCHANGE && id == static_cast<UINT>(kExerciceComboId)) {
        OnSelChangeExercice();
        return true;
    }
    return CFileDialog::OnCommand(id, code, from);
}

void QelFolderDialog::OnDestroy() {
    CFileDialog::OnDestroy();
    m_folderCombo.Exit();
}

void QelFolderDialog::OnSelChangeFolderList() {
    if (m_synchronising != 0) {
        return;
    }
    m_synchronising = 1;
    const Chaine path(Chaine::ViewOf(m_folderCombo.GetSelectedPath()));
    if (path.IsEmpty()) {
        m_synchronising = 0;
        return;
    }
    // Into the folder's directory, showing only the compatible descriptors.
    SetControlText(kFileDialogFileName, QelPath::DirectoryPart(path) + m_patternList);
    ClickButton(IDOK);
    const Chaine fileName = QelPath::FileName(path);
    SetControlText(kFileDialogFileName, fileName);
    for (int i = 0; i < GetFileListCount(); ++i) {
        if (GetFileListText(i).EqualsNoCase(fileName.View())) {
            SelectFileListItem(i);
            break;
        }
    }
    m_synchronising = 0;
}

void QelFolderDialog::OnSelChangeExercice() {
    GetExercice();
}

void QelFolderDialog::OnFileNameChange() {
    CFileDialog::OnFileNameChange();
    OnUpdate();
}

void QelFolderDialog::OnFolderChange() {
    CFileDialog::OnFolderChange();
    OnUpdate();
}

void QelFolderDialog::OnUpdate() {
    const Chaine path = GetPathName();
    const bool noFile =
        m_synchronising != 0 || path.IsEmpty() || path.Find('*') >= 0 || !QelPath::FileExists(path);
    if (noFile) {
        {
            const Synchronising step(m_synchronising);
            m_folderCombo.SelectByPath(Chaine());
        }
        if (HasExerciceCombo()) {
            m_exerciceCombo.ResetContent();
            OnSelChangeExercice();
        }
    } else {
        {
            const Synchronising step(m_synchronising);
            m_folderCombo.SelectByPath(path);
        }
        if (HasExerciceCombo()) {
            m_exerciceCombo.ResetContent();
            const Chaine extension = QelPath::Extension(path);
            for (int i = 0; i < m_apps.GetSize(); ++i) {
                if (m_apps[i].extension.EqualsNoCase(extension.View())) {
                    m_exerciceCombo.Fill(path);
                    break;
                }
            }
            OnSelChangeExercice();
        }
    }
    if (HasExerciceCombo()) {
        m_exerciceCombo.EnableWindow(m_exerciceCombo.GetCount() > 0);
    }
    m_lastPath = path;
}

BOOL QelFolderDialog::OnFileNameOK() {
    if ((m_flags & kExerciceChoice) != 0 && GetPathName().CompareNoCase(m_lastPath.View()) != 0) {
        // A path typed rather than chosen: show its fiscal years first, a second OK confirms.
        OnUpdate();
        return 1;
    }
    if ((m_flags & kNoCharacterCheck) == 0 && !CheckSpaces()) {
        return 1;
    }
    if (!RecoverFolder()) {
        return 1;
    }
    if ((m_flags & kPasswordCheck) != 0 && !CheckPassword()) {
        return 1;
    }
    return CFileDialog::OnFileNameOK();
}

int QelFolderDialog::GetExercice() {
    if (HasWindow()) {
        m_exercice = m_exerciceCombo.GetExercice();
    }
    return m_exercice;
}

bool QelFolderDialog::CheckSpaces() const {
    const Chaine path = GetPathName();
    const Chaine name = PathCharacterCheck::FirstRefused(path);
    if (name.IsEmpty()) {
        return true;
    }
    QelMessageBox(Chaine::FormatResource(kBadCharacter, QelPath::ForDisplay(path), name),
                  MB_OK | MB_ICONERROR, const_cast<QelFolderDialog*>(this));
    return false;
}

bool QelFolderDialog::RecoverFolder() const {
    const Chaine path = GetPathName();
    if (path.IsEmpty()) {
        return true;
    }
    const Chaine folderDir = QelPath::ParentDirectory(path);
    using QelCopyFolderRecovery::Outcome;
    const QelCopyFolderRecovery::Result result =
        QelCopyFolderRecovery::Recover(NativePath::ToNative(folderDir));
    const Chaine journal = QelPath::ForDisplay(NativePath::FromNativeName(result.journal));
    Chaine message;
    switch (result.outcome) {
        case Outcome::Nothing:
        case Outcome::RolledBack:
            return true;
        case Outcome::Alive:
            message = Chaine::FormatResource(kJournalAlive, QelPath::ForDisplay(folderDir));
            break;
        case Outcome::Damaged:
            message = Chaine::FormatResource(kJournalDamaged, journal);
            break;
        case Outcome::Failed:
            message = Chaine::FormatResource(kJournalFailed, QelPath::ForDisplay(folderDir),
                                             Chaine::FromUtf8(result.detail));
            break;
    }
    QelMessageBox(message, MB_OK | MB_ICONERROR, const_cast<QelFolderDialog*>(this));
    return false;
}

bool QelFolderDialog::CheckPassword() const {
    const Chaine path = GetPathName();
    if (path.IsEmpty()) {
        return false;
    }
    auto* self = const_cast<QelFolderDialog*>(this);
    const QelFolder folder(path);
    Chaine raisonSociale;
    CCryptPassword password;
    if (folder.GetRaisonSociale(raisonSociale) == 0 || folder.GetPassword(password) == 0) {
        QelMessageBox(Chaine::FormatResource(kRecordUnreadable, folder.GetLastError()), MB_OK | MB_ICONERROR,
                      self);
        return false;
    }
    if (QelHostedOptions::Instance().IsHosted() || password.Exists() == 0) {
        return true;
    }
    QelFolderPasswordDlg prompt(self, QelFolderPasswordDlg::kOpenPrompt);
    prompt.m_password = password;
    return prompt.DoModal() == IDOK;
}
