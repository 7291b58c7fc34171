// Creation of a folder (its directory, its first fiscal year and its descriptor), and the
// descriptors of the other applications that share a folder directory.

#include <initializer_list>
#include <utility>

#include "folder/QelDescriptorWrite.h"
#include "folder/QelFolder.h"
#include "folder/QelFolderParams.h"
#include "foundation/QelPath.h"
#include "outside/qeltools/RecurseCreateDirectory.h"
#include "outside/rizar32/CQelKey.h"
#include "outside/rizar32/FileIterator.h"
#include "outside/rizar32/QelFileFunctions.h"
#include "platform/QelFileSystem.h"
#include "platform/QelPathOnDisk.h"

namespace {

constexpr const char* kGeneral = "General";

using KeyValues = std::initializer_list<std::pair<const char*, Chaine>>;

Chaine Text(const char* text) {
    return Chaine(Chaine::ViewOf(text));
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
    if (folderDir.IsEmpty() || folderDir.Find('*') >= 0 || !MakeFolderDirectories(folderDir, application)) {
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
    if (directory.EndsWith("\\")) {
        directory = directory.Left(directory.GetLength() - 1);
    }
    if (directory.IsEmpty() || directory.Find('*') >= 0 || !MakeFolderDirectories(directory, application)) {
        return 0;
    }
    Chaine iniPath;
    MakeIniPath(directory, Text(extension), iniPath);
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
    if (wanted.IsEmpty() || dotted.IsEmpty() || !QelPath::FileExists(m_iniPath)) {
        return Chaine();
    }
    if (!dotted.StartsWith(".")) {
        dotted = "." + dotted;
    }
    Chaine folderDir;
    GetFolderDirPath(folderDir);

    FileIterator descriptors;
    descriptors.SetRoot(folderDir);
    descriptors.AddNameInclude("*" + dotted);
    for (const Chaine& path : descriptors.GetFiles()) {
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
