#include "platform/window/CFileDialog.h"

#include <algorithm>

#include "foundation/QelPath.h"
#include "platform/QelPathOnDisk.h"
#include "platform/window/QelMessageBox.h"
#include "platform/window/WindowBackend.h"

namespace {

// The standard part's own messages.
constexpr UINT kFileNotFound = 63105;
constexpr UINT kPathNotFound = 63106;

bool HasWildcard(const Chaine& text) {
    return text.FindOneOf("*?") >= 0;
}

Chaine WithSeparator(Chaine folder) {
    if (!folder.IsEmpty() && !QelPath::IsSeparator(folder[folder.GetLength() - 1])) {
        folder += '/';
    }
    return folder;
}

// The field's text as the dialog reads it: blanks around it and one pair of quotes dropped.
Chaine Cleaned(Chaine text) {
    text.Trim();
    if (text.GetLength() >= 2 && text[0] == '"' && text[text.GetLength() - 1] == '"') {
        text = text.Mid(1, text.GetLength() - 2);
    }
    return text;
}

}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent)
    : CDialog(0, parent), m_openFileDialog(openFileDialog) {
    m_ofn.Flags = flags;
    m_ofn.lpstrDefExt = Chaine::ViewOf(defaultExtension);
    m_ofn.lpstrFile = Chaine::ViewOf(fileName);
    // MFC's form of the filter: pairs joined by "|", ended by "||".
    Chaine bars(Chaine::ViewOf(filter));
    bars.Replace('|', '\0');
    m_ofn.lpstrFilter = bars;
}

CFileDialog::~CFileDialog() {
    m_peer.reset();
}

INT_PTR CFileDialog::DoModal() {
    if ((m_ofn.Flags & OFN_ENABLETEMPLATE) == 0 || m_ofn.templateId == 0) {
        return -1;
    }
    m_chosen.Empty();
    SetTemplateId(m_ofn.templateId);
    const INT_PTR result = CDialog::DoModal();
    if (result == IDOK) {
        m_ofn.lpstrFile = m_chosen;
    } else {
        m_chosen.Empty();
    }
    return result;
}

std::vector<CFileDialog::FileType> CFileDialog::GetFileTypes() const {
    std::vector<FileType> types;
    const std::string_view all = m_ofn.lpstrFilter.View();
    std::size_t at = 0;
    const auto next = [&]() {
        const std::size_t end = std::min(all.find('\0', at), all.size());
        const Chaine part(all.substr(at, end - at));
        at = end + 1;
        return part;
    };
    while (at < all.size()) {
        Chaine label = next();
        if (label.IsEmpty()) {
            break;
        }
        Chaine patterns = at < all.size() ? next() : Chaine();
        types.push_back({label, patterns});
    }
    return types;
}

bool CFileDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    const std::vector<FileType> types = GetFileTypes();
    m_typeIndex = std::clamp(m_ofn.nFilterIndex - 1, 0, std::max(0, static_cast<int>(types.size()) - 1));
    m_patterns =
        types.empty() ? std::vector<Chaine>{"*.*"} : FileList::SplitPatterns(types[m_typeIndex].patterns);
    Chaine start = m_ofn.lpstrInitialDir;
    if (start.IsEmpty() || !QelPath::DirectoryExists(start)) {
        start = QelPath::ExpandEnvironment("%HOME%");
    }
    m_folder = WithSeparator(start);
    m_field = m_ofn.lpstrFile;
    m_selected = -1;
    m_list.Load(m_folder, m_patterns);
    m_peer = WindowBackend::Current().CreateFileDialogPeer(*this);
    Sync(FileDialogChange::kAll);
    return true;
}

void CFileDialog::DestroyWindow() {
    m_peer.reset();
    CDialog::DestroyWindow();
}

void CFileDialog::Sync(unsigned changes) {
    if (m_peer) {
        m_peer->Sync(changes);
    }
}

Chaine CFileDialog::Resolve(const Chaine& text) const {
    Chaine path = m_folder;
    QelPath::Combine(path, text);
    return path;
}

Chaine CFileDialog::GetPathName() const {
    if (!HasWindow()) {
        return m_chosen;
    }
    const Chaine text = Cleaned(m_field);
    return text.IsEmpty() ? Chaine() : Resolve(text);
}

Chaine CFileDialog::GetFileName() const {
    return QelPath::FileName(GetPathName());
}

void CFileDialog::SetControlText(int id, const Chaine& text) {
    if (id == kFileDialogFileName) {
        m_field = text;
        Sync(FileDialogChange::kFileName);
    }
}

Chaine CFileDialog::GetControlText(int id) const {
    return id == kFileDialogFileName ? m_field : Chaine();
}

Chaine CFileDialog::GetFileListText(int index) const {
    return index >= 0 && index < m_list.Count() ? m_list.Items()[static_cast<std::size_t>(index)].name
                                                : Chaine();
}

bool CFileDialog::IsFileListDirectory(int index) const {
    return index >= 0 && index < m_list.Count() && m_list.Items()[static_cast<std::size_t>(index)].directory;
}

bool CFileDialog::SelectFileListItem(int index) {
    if (index < -1 || index >= m_list.Count()) {
        return false;
    }
    m_selected = index;
    unsigned changes = FileDialogChange::kSelection;
    if (index >= 0 && !IsFileListDirectory(index)) {
        m_field = GetFileListText(index);
        changes |= FileDialogChange::kFileName;
    }
    Sync(changes);
    OnFileNameChange();
    return true;
}

void CFileDialog::UserSetFileName(const Chaine& text) {
    m_field = text;
}

void CFileDialog::UserOpenFileListItem(int index) {
    if (index < 0 || index >= m_list.Count()) {
        return;
    }
    const Chaine path = Resolve(GetFileListText(index));
    if (IsFileListDirectory(index)) {
        Enter(path);
    } else {
        m_field = GetFileListText(index);
        Sync(FileDialogChange::kFileName);
        ChooseFile(path);
    }
}

void CFileDialog::UserBrowse(const Chaine& folder) {
    if (QelPath::DirectoryExists(folder)) {
        Enter(folder);
    }
}

void CFileDialog::UserSelectFileType(int index) {
    const std::vector<FileType> types = GetFileTypes();
    if (index < 0 || index >= static_cast<int>(types.size())) {
        return;
    }
    m_typeIndex = index;
    m_patterns = FileList::SplitPatterns(types[static_cast<std::size_t>(index)].patterns);
    m_list.Load(m_folder, m_patterns);
    m_selected = -1;
    Sync(FileDialogChange::kFolder | FileDialogChange::kFilters | FileDialogChange::kSelection);
    OnTypeChange();
}

void CFileDialog::Enter(const Chaine& folder) {
    m_folder = WithSeparator(QelPath::Normalize(folder));
    m_list.Load(m_folder, m_patterns);
    m_selected = -1;
    Sync(FileDialogChange::kFolder | FileDialogChange::kSelection | FileDialogChange::kFileName);
    OnFolderChange();
}

void CFileDialog::ShowError(UINT stringId, const Chaine& path) {
    QelMessageBox(Chaine::FormatResource(stringId, path), MB_OK | MB_ICONWARNING, this, GetWindowText());
}

void CFileDialog::ChooseFile(const Chaine& path) {
    if ((m_ofn.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) != 0 &&
        !QelPath::DirectoryExists(QelPath::DirectoryPart(path))) {
        ShowError(kPathNotFound, path);
        return;
    }
    if ((m_ofn.Flags & OFN_FILEMUSTEXIST) != 0 && !QelPath::FileExists(path)) {
        ShowError(kFileNotFound, path);
        return;
    }
    if (OnFileNameOK()) {
        return;
    }
    m_chosen = path;
    EndDialog(IDOK);
}

void CFileDialog::OnOK() {
    Chaine text = Cleaned(m_field);
    if (text.IsEmpty()) {
        if (IsFileListDirectory(m_selected)) {
            Enter(Resolve(GetFileListText(m_selected)));
        }
        return;
    }
    if (HasWildcard(text)) {
        // "folder\*.abc;*.xyz": the folder (when given) and the patterns to show in it.
        const Chaine folderPart = QelPath::DirectoryPart(text);
        const Chaine target = folderPart.IsEmpty() ? m_folder : Resolve(folderPart);
        if (!QelPath::DirectoryExists(target)) {
            ShowError(kPathNotFound, target);
            return;
        }
        m_patterns = FileList::SplitPatterns(text.Mid(folderPart.GetLength()));
        m_field = text.Mid(folderPart.GetLength());
        Enter(target);
        return;
    }
    const Chaine path = Resolve(text);
    if (QelPath::DirectoryExists(path)) {
        m_field.Empty();
        Enter(path);
        return;
    }
    ChooseFile(path);
}

BOOL CFileDialog::OnFileNameOK() {
    return 0;
}
