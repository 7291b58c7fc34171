// Creation of a folder (its directory, its first fiscal year and its descriptor), and the
// descriptors of the other applications that share a folder directory.

#include <initializer_list>
#include <utility>
#include <vector>

#include "folder/QelDescriptorWrite.h"
#include "folder/QelFolder.h"
#include "folder/QelFolderParams.h"
#include "foundation/QelPath.h"
#include "outside/qeltools/RecurseCreateDirectory.h"
#include "outside/rizar32/CQelKey.h"
#include "outside/rizar32/QelFileFunctions.h"
#include "platform/LastError.h"
#include "platform/QelDirectorySearch.h"
#include "platform/QelFileSystem.h"
#include "platform/QelPathOnDisk.h"

namespace {

constexpr const char* kGeneral = "General";

using KeyValues = std::initializer_list<std::pair<const char*, Chaine>>;

Chaine Text(const char* text) {
    return Chaine(Chaine::ViewOf(text));
}

// Whether the names that creating the folder would make are names Windows takes: its missing
// directories, its descriptor, its first fiscal-year directory (the application short name is a
// plain name). Last error 123 when not, before anything is made.
bool CanNameFolder(const Chaine& folderDir, const Chaine& iniPath, const char* application) {
    if (QelPath::IsCreatablePath(folderDir) && QelPath::IsCreatableName(QelPath::FileName(iniPath)) &&
        QelPath::IsCreatableName(Text(application))) {
        return true;
    }
    QelSetLastError(ERROR_INVALID_NAME);
    return false;
}

// An extension is a plain name, given with or without its dot.
bool IsPlainExtension(const Chaine& extension) {
    return QelPath::IsCreatableName(extension.StartsWith(".") ? extension.Mid(1) : extension);
}

// The folder directory with its missing parents, then its first fiscal-year directory
// <application>.0. A plain file standing in the place of either is a failure.
bool MakeFolderDirectories(const Chaine& folderDir, const char* application) {
    if (IsFileExist(folderDir) != 0 && IsDirectory(folderDir) == 0) {
        return false;
    }
    if (!RecurseCreateDirectory(folderDir, nullptr)) {
        return false;
    }
    const Chaine firstExercice = QelPath::Join(folderDir, Text(application)) + ".0";
    if (IsFileExist(firstExercice) != 0) {
        return IsDirectory(firstExercice) != 0;
    }
    return QelFileSystem::CreateDirectory(firstExercice);
}

// Writes the [General] keys in the order given; true when every write was taken.
bool WriteGeneral(QelIniFile& descriptor, KeyValues keys) {
    bool written = true;
    for (const auto& [key, value] : keys) {
        written = descriptor.WritePrivateProfileStringA(kGeneral, key, value) != 0 && written;
    }
    return written;
}

// The files directly in `folderDir` whose names end with `dotted`, in the directory's order.
std::vector<Chaine> DescriptorsIn(const Chaine& folderDir, const Chaine& dotted) {
    std::vector<Chaine> files;
    QelDirectorySearch search;
    for (bool found = search.FindFirst(QelPath::Join(folderDir, "*" + dotted)); found;
         found = search.FindNext()) {
        if (!search.IsDirectory()) {
            files.push_back(QelPath::Join(folderDir, search.Name()));
        }
    }
    return files;
}

Chaine Decimal(unsigned short value) {
    return Chaine::FromInt(value);
}

}  // namespace

int QelFolder::Create(const char* application, unsigned short major, unsigned short minor, std::uint64_t key,
                      const char* country) {
    const QelScopedLock lock(m_csQelFolder);
    Chaine folderDir;
    GetFolderDirPath(folderDir);
    m_lastError = -1;
    if (folderDir.IsEmpty() || folderDir.Find('*') >= 0 ||
        !CanNameFolder(folderDir, m_iniPath, application) || !MakeFolderDirectories(folderDir, application)) {
        return 0;
    }
    if (key == 0) {
        key = CQelKey::GenerateUniqueKey(QelPath::Extension(m_iniPath), QelPath::FileTitle(m_iniPath));
    }
    bool written = false;
    {
        const QelDescriptorWrite descriptor(*this);
        written = WriteGeneral(*descriptor, {{"QelKey", CQelKey(key).GetText()},
                                             {"Application", Text(application)},
                                             {"Country", Text(country)},
                                             {"Demo", "0"},
                                             {"Major", Decimal(major)},
                                             {"Minor", Decimal(minor)}});
        // A descriptor that never reached the disk is no created folder.
        written = descriptor.Commit() && written;
    }
    m_lastError = written ? 0 : -1;
    return written ? 1 : 0;
}

int QelFolder::Create(const char* folderDir, const char* application, const char* extension,
                      unsigned short major, unsigned short minor, std::uint64_t key, const char* country) {
    const QelScopedLock lock(m_csQelFolder);
    Chaine directory = Text(folderDir);
    if (directory.EndsWith("\\") || (directory.EndsWith("/") && directory.GetLength() > 1)) {
        directory = directory.Left(directory.GetLength() - 1);
    }
    Chaine iniPath;
    if (directory.IsEmpty() || directory.Find('*') >= 0 || !IsPlainExtension(Text(extension)) ||
        MakeIniPath(directory, Text(extension), iniPath) == 0 ||
        !CanNameFolder(directory, iniPath, application) || !MakeFolderDirectories(directory, application)) {
        return 0;
    }
    if (key == 0) {
        key = CQelKey::GenerateUniqueKey(Text(extension), QelPath::FileName(directory));
    }
    QelFolderParams descriptor;
    descriptor.Open(iniPath, false);
    const bool written = WriteGeneral(descriptor, {{"QelKey", CQelKey(key).GetText()},
                                                   {"Application", Text(application)},
                                                   {"Demo", "0"},
                                                   {"Major", Decimal(major)},
                                                   {"Minor", Decimal(minor)},
                                                   {"Country", Text(country)}});
    return descriptor.Close() && written ? 1 : 0;
}

Chaine QelFolder::GetAssociateIniPath(const char* application, const char* extension,
                                      bool existingOnly) const {
    const QelScopedLock lock(m_csQelFolder);
    const Chaine wanted = Text(application);
    Chaine dotted = Text(extension);
    if (!QelPath::IsCreatableName(wanted) || !IsPlainExtension(dotted) || !QelPath::FileExists(m_iniPath)) {
        return Chaine();
    }
    if (!dotted.StartsWith(".")) {
        dotted = "." + dotted;
    }
    Chaine folderDir;
    GetFolderDirPath(folderDir);

    // Only the folder directory itself: a folder stored below it (an archive of old years, say)
    // has descriptors of its own that are none of this folder's.
    for (const Chaine& path : DescriptorsIn(folderDir, dotted)) {
        QelFolderParams candidate;
        candidate.Open(path, true);
        Chaine owner;
        GetSoftware(owner, &candidate);
        if (owner.EqualsNoCase(wanted.View())) {
            return path;
        }
    }
    if (existingOnly) {
        return Chaine();
    }
    const Chaine path = QelPath::Join(folderDir, QelPath::FileTitle(m_iniPath)) + dotted;
    return QelFileSystem::Exists(path) ? Chaine() : path;
}

bool QelFolder::CloneTo(const char* application, const char* extension) const {
    const QelScopedLock lock(m_csQelFolder);
    const Chaine target = GetAssociateIniPath(application, extension, false);
    if (target.IsEmpty()) {
        return false;
    }
    QelFolder clone(target);
    // The application's own descriptor keeps its key; a new descriptor gets a new one.
    const std::uint64_t key = clone.GetQelKey();
    const Chaine country = GetCountry(false);
    if (clone.Create(application, GetMajorVersion(), GetMinorVersion(), key, country) == 0) {
        return false;
    }
    if (IsDemo() == 0) {
        return true;
    }
    const QelDescriptorWrite descriptor(clone);
    const bool written = descriptor->WritePrivateProfileStringA(kGeneral, "Demo", "1") != 0;
    return descriptor.Commit() && written;
}
