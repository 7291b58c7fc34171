/*
 * Works out what a copy or move of a folder touches: the map from source entries to destination
 * names, the ordered list of objects below them and the destination path of each. The map comes
 * first, since GetSourceObjects walks its keys and DestPathOf looks up the first component of each
 * object in it. NoteRunDests then keeps the destinations, so it has to run once the map no longer
 * changes. Scans that fail record a code and a path through SetLastError and return false. The
 * public Copy and Move only choose the move flag and the delegate before they hand over to Do.
 */
#include "operations/QelCopyFolder.h"

#include <sys/stat.h>

#include <algorithm>

#include "foundation/CaseFolding.h"
#include "foundation/QelAppVariables.h"
#include "foundation/QelPath.h"
#include "operations/QelCopyFolderDlg.h"
#include "operations/QelCopyFolderJournal.h"
#include "operations/QelJobDelegate.h"
#include "outside/rizar32/FileIterator.h"
#include "outside/rizar32/QelIniFile.h"
#include "platform/LastError.h"
#include "platform/NativePath.h"
#include "platform/NativeStat.h"
#include "platform/QelFile.h"
#include "platform/QelPathOnDisk.h"

namespace {

// Every occurrence of `what` in `text` (ignoring case) replaced by `with`.
Chaine ReplaceNoCase(const Chaine& text, const Chaine& what, const Chaine& with) {
    // An empty `what` would match at each position without moving i forward, and the loop would
    // not end.
    if (what.IsEmpty()) {
        return text;
    }
    const std::string_view in = text.View();
    const std::size_t n = static_cast<std::size_t>(what.GetLength());
    Chaine out;
    std::size_t i = 0;
    while (i < in.size()) {
        // The length test keeps substr from comparing a shortened tail. "ALPHA.001" with `what`
        // "Alpha" and `with` "Beta" gives "Beta.001"; bytes that do not start a match are copied
        // one by one.
        if (in.size() - i >= n && CaseFolding::Equals(in.substr(i, n), what.View())) {
            out += with;
            i += n;
        } else {
            out += in[i];
            ++i;
        }
    }
    return out;
}

// How `name` is spelled in `directory` (found ignoring case); `name` itself when it is not there.
Chaine OnDiskName(const Chaine& directory, const Chaine& name) {
    const std::string found =
        NativePath::FindNoCase(NativePath::ToNative(directory), NativePath::AsWritten(name));
    return found.empty() ? name : NativePath::FromNativeName(found);
}

// A path with each of its existing components spelled as on disk.
Chaine OnDiskPath(const Chaine& path) {
    const std::string native = NativePath::ToNative(path);
    return native.empty() ? path : NativePath::FromNativeName(native);
}

}  // namespace

QelCopyFolder::QelCopyFolder(CWnd* parent) : m_pParentWnd(parent) {}

QelCopyFolder::QelCopyFolder(const QelCopyFolder& other) = default;
QelCopyFolder& QelCopyFolder::operator=(const QelCopyFolder& other) = default;
QelCopyFolder::~QelCopyFolder() = default;

bool QelCopyFolder::SetSource(const QelFolder& folder, const Chaine& applicationName) {
    SetLastError(0, Chaine(), nullptr);
    const Chaine descriptor = folder.GetIniPath();
    // Checked before anything is assigned, so a refused source leaves the earlier one in place.
    if (!QelPath::FileExists(descriptor)) {
        SetLastError(-10, descriptor, nullptr);
        return false;
    }
    m_SourceFolder = folder;
    m_sSourceAppName = applicationName.IsEmpty() ? QelAppVariables::Name() : applicationName;
    return true;
}

void QelCopyFolder::SetDest(const QelFolder& folder, bool overwrite, const Chaine& destShortName,
                            const Chaine& destLabel) {
    SetLastError(0, Chaine(), nullptr);
    m_sDestShortName = destShortName;
    m_sDestAppLabel = destLabel;
    m_DestFolder = folder;
    m_bOverwrite = overwrite;
}

void QelCopyFolder::AddExtraSourceName(const Chaine& sourceName, const Chaine& destName) {
    m_ExtraSourceNames.Set(sourceName, destName.IsEmpty() ? sourceName : destName);
}

void QelCopyFolder::AddExtraSourceNames(FDictionnaryNoCase<Chaine>& names) {
    for (const auto& [source, dest] : names) {
        m_ExtraSourceNames.Set(source, dest);
    }
}

bool QelCopyFolder::Copy() {
    return Do(false);
}

bool QelCopyFolder::Move() {
    return Do(true);
}

bool QelCopyFolder::Copy(QelJobDelegate& delegate) {
    RunLabels labels;
    // The labels are dropped here; CheckRun is called for its checks, and Do is not reached when
    // they fail.
    return CheckRun(&delegate, labels) && Do(false, &delegate);
}

bool QelCopyFolder::Move(QelJobDelegate& delegate) {
    RunLabels labels;
    return CheckRun(&delegate, labels) && Do(true, &delegate);
}

Chaine QelCopyFolder::GetSourceShortName() {
    // During a run the name read at its start is used, so that each step derives the same entry
    // names; otherwise the folder is asked.
    if (m_runSourceShort) {
        return *m_runSourceShort;
    }
    Chaine name;
    m_SourceFolder.GetSoftware(name);
    return name;
}

bool QelCopyFolder::ReadSourceShortName(QelJobDelegate* dialog) {
    const Chaine descriptor = m_SourceFolder.GetIniPath();
    QelIniFile ini;
    if (!ini.Open(descriptor, true)) {
        // An open that fails without a code of its own is reported as access denied, since a last
        // error of 0 would read as no error.
        SetLastError(ini.GetLastError() != 0 ? ini.GetLastError() : static_cast<int>(ERROR_ACCESS_DENIED),
                     descriptor, dialog);
        return false;
    }
    m_runSourceShort = ini.GetPrivateProfileStringA("General", "Application", "");
    return true;
}

// The first name that is not empty wins: the destination folder's own, then the one given to
// SetDest, then the source's, which leaves the entries' names unchanged.
Chaine QelCopyFolder::GetDestShortName() {
    Chaine name;
    m_DestFolder.GetSoftware(name);
    if (name.IsEmpty()) {
        name = m_sDestShortName;
    }
    if (name.IsEmpty()) {
        name = GetSourceShortName();
    }
    return name;
}

// Cuts by length alone, without comparing, so the caller must pass a path that begins with root.
// "C:\Data\Alpha\Infos.btr" less "C:\Data\Alpha" leaves "\Infos.btr", and then "Infos.btr"; a root
// that ends in a backslash gives the same result. The root itself gives an empty string.
Chaine QelCopyFolder::GetSubPath(const Chaine& path, const Chaine& root) {
    if (path.IsEmpty()) {
        return path;
    }
    Chaine sub = path.Mid(root.GetLength());
    if (!sub.IsEmpty() && sub[0] == '\\') {
        sub = sub.Mid(1);
    }
    return sub;
}

bool QelCopyFolder::GetSourceNames(const Chaine& directory, const Chaine& pattern,
                                   FDictionnaryNoCase<Chaine>& result) {
    FileIterator it;
    it.AddNameInclude(pattern);
    // Lock files are never part of a folder, below its entries ("*.*") or among them.
    it.AddNameExclude("*.lkf");
    it.AddNameExclude("*.lck");
    it.AddNameExclude("*.qeljournal");  // a run's journal or a move's marker
    it.IncludeFolders(true);
    // Names of the folder directory itself: what lies deeper follows its directory (and is
    // walked with it), and what lies below other directories is no part of the folder.
    it.EnterFolders(false);
    it.SetRoot(directory);
    const std::vector<Chaine> found = it.GetFiles();
    if (!ListedAll(it)) {
        return false;
    }
    for (const Chaine& path : found) {
        const Chaine relative = GetSubPath(path, directory);
        if (relative.IsEmpty()) {
            continue;
        }
        // The names of a folder's entries ignore case, as on Windows: two entries that differ
        // only in case cannot both be one of them, and neither may be dropped.
        const int at = result.Find(relative);
        if (at >= 0 && result.GetKeyAt(at) != relative) {
            SetLastError(static_cast<int>(ERROR_FILE_EXISTS),
                         QelPath::Join(directory, result.GetKeyAt(at)) + "/" + path, nullptr);
            return false;
        }
        result.Set(relative, relative);
    }
    return true;
}

bool QelCopyFolder::ListedAll(const FileIterator& it) {
    if (it.Error() != 0) {
        SetLastError(static_cast<int>(it.Error()), it.ErrorPath(), nullptr);
        return false;
    }
    if (!it.SpecialPath().IsEmpty()) {
        SetLastError(static_cast<int>(kSpecialFileError), it.SpecialPath(), nullptr);
        return false;
    }
    return true;
}

// Later entries replace earlier ones of the same name, so the order of the steps decides: the
// "*.qel" scan, then the application's renamed entries, then the descriptor, and last the caller's
// extra names, which override all the others.
bool QelCopyFolder::GetSourceNames(FDictionnaryNoCase<Chaine>& names) {
    Chaine sourceDir;
    m_SourceFolder.GetFolderDirPath(sourceDir);
    names.Set(QelPath::FileName(m_SourceFolder.GetIniPath()), QelPath::FileName(m_DestFolder.GetIniPath()));
    // The company record keeps its spelling ("Infos.btr") at the destination.
    const Chaine infos = OnDiskName(sourceDir, "infos.btr");
    names.Set(infos, infos);
    if (!GetSourceNames(sourceDir, "*.qel", names)) {
        return false;
    }
    const Chaine sourceShort = GetSourceShortName();
    const Chaine destShort = GetDestShortName();
    // Gathered in a map of its own because only these entries are renamed: from "Alpha" to "Beta",
    // "Alpha.001" becomes "Beta.001", while another "*.qel" file keeps its name.
    FDictionnaryNoCase<Chaine> application;
    if (!GetSourceNames(sourceDir, sourceShort + ".*", application)) {
        return false;
    }
    for (const auto& [key, value] : application) {
        names.Set(key, ReplaceNoCase(value, sourceShort, destShort));
    }
    // The scans above meet the source descriptor when its extension is "qel" or its name starts
    // with the short name (a directory named after the application): it still goes under the
    // destination's name, or the destination would keep an empty descriptor.
    names.Set(QelPath::FileName(m_SourceFolder.GetIniPath()), QelPath::FileName(m_DestFolder.GetIniPath()));
    for (const auto& [key, value] : m_ExtraSourceNames) {
        names.Set(key, value);
    }
    return true;
}

// Adds one element to `seen` for each object added, so that the same index describes the same
// object in both lists. Each entry is added before the walk of what lies below it, so a directory
// is there before its contents.
bool QelCopyFolder::GetSourceObjects(FDictionnaryNoCase<Chaine>& names, PTableau<Chaine>& objects,
                                     std::vector<Seen>* seen) {
    Chaine sourceDir;
    m_SourceFolder.GetFolderDirPath(sourceDir);
    for (const auto& entry : names) {
        const Chaine path = QelPath::Join(sourceDir, entry.first);
        objects.Add(path);
        if (seen != nullptr) {
            seen->push_back(Seen::Named);
        }
        std::string native;
        struct stat status {};
        if (StatNative(path, native, status, true) && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
            SetLastError(static_cast<int>(kSpecialFileError), path, nullptr);
            return false;
        }
        if (!S_ISDIR(status.st_mode)) {
            continue;  // a file, or a name of the folder that is missing
        }
        // EnterFolders is not turned off here, unlike in the scan of the folder directory, because
        // everything below an entry belongs to it.
        FileIterator it;
        it.AddNameInclude("*.*");
        it.AddNameExclude("*.lkf");
        it.AddNameExclude("*.lck");
        it.IncludeFolders(true);
        it.SetRoot(path);
        for (bool found = it.GetFirst(); found; found = it.GetNext()) {
            objects.Add(it.PathName());
            if (seen != nullptr) {
                // A link is tested first and only counts as named, so that it is looked at again
                // later instead of being taken for a plain file or directory.
                seen->push_back(it.IsLink() ? Seen::Named : it.IsFolder() ? Seen::Directory : Seen::File);
            }
        }
        if (!ListedAll(it)) {
            return false;
        }
    }
    return true;
}

Chaine QelCopyFolder::GetDestPathName(const Chaine& object, FDictionnaryNoCase<Chaine>& names) {
    if (const auto found = m_runDests.find(object); found != m_runDests.end()) {
        return found->second;
    }
    return DestPathOf(object, names);
}

void QelCopyFolder::NoteRunDests(const PTableau<Chaine>& objects, FDictionnaryNoCase<Chaine>& names) {
    // emplace does not replace an existing key, so without this a destination from an earlier run
    // would survive.
    m_runDests.clear();
    m_runDests.reserve(static_cast<std::size_t>(objects.GetSize()));
    for (const Chaine& object : objects) {
        m_runDests.emplace(object, DestPathOf(object, names));
    }
}

// Renames only the first component and keeps the rest: with "Alpha.001" mapped to "Beta.001", the
// object "Alpha.001\Sub\x.btr" goes to "Beta.001\Sub\x.btr" in the destination directory. An entry
// without a backslash has no tail.
Chaine QelCopyFolder::DestPathOf(const Chaine& object, FDictionnaryNoCase<Chaine>& names) {
    Chaine sourceDir;
    m_SourceFolder.GetFolderDirPath(sourceDir);
    const Chaine relative = GetSubPath(object, sourceDir);
    const int cut = relative.Find('\\');
    const Chaine head = cut < 0 ? relative : relative.Left(cut);
    const Chaine tail = cut < 0 ? Chaine() : relative.Mid(cut + 1);
    const Chaine* value = names.FindValue(head);
    if (value == nullptr) {
        return Chaine();
    }
    Chaine destDir;
    m_DestFolder.GetFolderDirPath(destDir);
    Chaine dest = QelPath::Join(destDir, *value);
    if (!tail.IsEmpty()) {
        dest = QelPath::Join(dest, tail);
    }
    return dest;
}

// Treats the two separators as equal but compares case exactly, so "a/b" equals "a\b" but not
// "A\b".
bool QelCopyFolder::SamePath(const Chaine& a, const Chaine& b) {
    const auto separator = [](char c) { return c == '/' ? '\\' : c; };
    return std::ranges::equal(a.View(), b.View(), {}, separator, separator);
}

void QelCopyFolder::SpellAsOnDisk() {
    const Chaine source = OnDiskPath(m_SourceFolder.GetIniPath());
    Chaine dest = OnDiskPath(m_DestFolder.GetIniPath());
    // Another application's folder in the same directory, reached another way: one spelling, so
    // that the files both share are locked once.
    if (SameDirectory(QelPath::DirectoryPart(source), QelPath::DirectoryPart(dest))) {
        // No separator is added between the two parts, so this relies on DirectoryPart keeping its
        // own at the end.
        dest = QelPath::DirectoryPart(source) + QelPath::FileName(dest);
    }
    m_SourceFolder = QelFolder(source);
    m_DestFolder = QelFolder(dest);
}

// Changes only the values, the destination names; the keys must keep the source's spelling because
// they lead to the source files.
void QelCopyFolder::SpellAsAtDestination(FDictionnaryNoCase<Chaine>& names) {
    Chaine destDir;
    m_DestFolder.GetFolderDirPath(destDir);
    if (!QelPath::DirectoryExists(destDir)) {
        return;
    }
    for (int i = 0; i < names.GetSize(); ++i) {
        Chaine& value = names.GetValueAt(i);
        // OnDiskName looks up a single name in one directory, so a value that holds a separator is
        // left as given.
        if (value.FindOneOf("\\/") < 0) {
            value = OnDiskName(destDir, value);
        }
    }
}

// The textual comparison comes first and spares the two file lookups. Otherwise both paths must
// exist, and device and inode must both match, as an inode number is only unique within its file
// system.
bool QelCopyFolder::SameDirectory(const Chaine& a, const Chaine& b) {
    if (SamePath(a, b)) {
        return true;
    }
    std::string native;
    struct stat left {};
    struct stat right {};
    // A bare descriptor name lies in the current directory.
    return StatNative(a.IsEmpty() ? Chaine(".") : a, native, left, true) &&
           StatNative(b.IsEmpty() ? Chaine(".") : b, native, right, true) && left.st_dev == right.st_dev &&
           left.st_ino == right.st_ino;
}

// Records the error before showing it. Code 0 with an empty path clears the last error, and a null
// dialog records without showing.
void QelCopyFolder::SetLastError(int code, const Chaine& file, QelJobDelegate* dialog) {
    m_nLastError = code;
    m_sLastErrorFile = file;
    if (dialog != nullptr) {
        dialog->ShowError(code, file);
    }
}
