// Fiscal years of a folder: the directories <prefix>.<n> of the folder directory that hold the
// application's dictionary files, and their display names in [Exercices].

#include <climits>

#include "folder/QelDescriptorRead.h"
#include "folder/QelDescriptorWrite.h"
#include "folder/QelFolder.h"
#include "folder/QelFolderCatalogueHook.h"
#include "folder/QelFolderParams.h"
#include "foundation/QelPath.h"
#include "outside/rizar32/QelFileFunctions.h"
#include "platform/QelDirectorySearch.h"
#include "platform/QelFileSystem.h"

namespace {

constexpr const char* kExercices = "Exercices";
constexpr int kNameBufferSize = 128;

// The number an extension of decimal digits stands for, or -1 when it holds anything else.
// An empty extension gives 0. Numbers too large for an int are kept at INT_MAX rather than
// overflowing, so that a directory such as Alpha.99999999999 cannot wrap to a small number.
int DigitsValue(const Chaine& extension) {
    long long value = 0;
    for (const char c : extension.View()) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
        if (value > INT_MAX) {
            value = INT_MAX;
        }
    }
    return static_cast<int>(value);
}

bool HasExerciceExtension(const Chaine& dirPath) {
    const Chaine extension = QelPath::Extension(dirPath);
    return !extension.IsEmpty() && DigitsValue(extension) >= 0;
}

bool HasDictionary(const Chaine& dirPath) {
    QelDirectorySearch search;
    return search.FindFirst(QelPath::Join(dirPath, "*.dic"));
}

// Whether a directory's name and contents make it a fiscal year: a numeric extension and at
// least one dictionary file.
bool HoldsExercice(const Chaine& dirPath) {
    return HasExerciceExtension(dirPath) && HasDictionary(dirPath);
}

// Calls visit(path) for every fiscal-year directory of folderDir named <prefix>.<something>.
template <class Visit>
void ForEachExercice(const Chaine& folderDir, const char* prefix, Visit visit) {
    QelDirectorySearch search;
    for (bool found = search.FindFirst(folderDir + Chaine(Chaine::ViewOf(prefix)) + ".*"); found;
         found = search.FindNext()) {
        if (!search.IsDirectory()) {
            continue;
        }
        // The search has just told a directory: no second look at it.
        const Chaine path = QelPath::Join(folderDir, search.Name());
        if (HoldsExercice(path)) {
            visit(path);
        }
    }
}

Chaine ExerciceKey(int n) {
    return Chaine::FromInt(n);
}

}  // namespace

int QelFolder::IsExercice(const char* dirPath) {
    const Chaine path(Chaine::ViewOf(dirPath));
    if (path.IsEmpty()) {
        return 0;
    }
    // A dictionary found in it proves a directory; only a failed search needs the longer way.
    if (HasExerciceExtension(path) && HasDictionary(path)) {
        return 1;
    }
    return QelFileSystem::IsDirectory(path) && HoldsExercice(path) ? 1 : 0;
}

int QelFolder::GetExerciceByDir(const Chaine& dirPath) {
    return DigitsValue(QelPath::Extension(dirPath));
}

int QelFolder::GetExercicesCount(const char* prefix) const {
    m_lastError = 0;
    Chaine folderDir;
    if (GetFolderDirPath(folderDir) == 0) {
        return 0;
    }
    int count = 0;
    ForEachExercice(folderDir, prefix, [&count](const Chaine&) { ++count; });
    return count;
}

int QelFolder::GetLastExercice(const char* prefix) const {
    m_lastError = 0;
    Chaine folderDir;
    if (GetFolderDirPath(folderDir) == 0) {
        return -1;
    }
    int best = -1;
    ForEachExercice(folderDir, prefix, [&best](const Chaine& path) {
        const int n = GetExerciceByDir(path);
        if (best <= n) {
            best = n;
        }
    });
    return best;
}

int QelFolder::GetExerciceDirPath(const char* prefix, Chaine& out, int n) const {
    const QelScopedLock lock(m_csQelFolder);
    m_lastError = 0;
    Chaine folderDir;
    if (GetFolderDirPath(folderDir) == 0) {
        return 0;
    }
    out = folderDir + Chaine(Chaine::ViewOf(prefix)) + "." + ExerciceKey(n < 0 ? 0 : n);
    return IsExercice(out);
}

int QelFolder::GetDBDirPath(const char* prefix, Chaine& out) const {
    const QelScopedLock lock(m_csQelFolder);
    return GetExerciceDirPath(prefix, out, GetLastExercice(prefix));
}

int QelFolder::GetExerciceName(Chaine& out, int n) const {
    const QelScopedLock lock(m_csQelFolder);
    m_lastError = 0;
    Chaine application;
    {
        const QelDescriptorRead params(*this);
        if (params.Missing()) {
            return 0;
        }
        char name[kNameBufferSize] = {};
        const Chaine defaultName = Chaine::FormatResource(28040, n);
        params->GetPrivateProfileStringA(kExercices, ExerciceKey(n), defaultName, name, sizeof name);
        out = Chaine(name);
        GetSoftware(application, &*params);
    }
    Chaine scratch;
    return GetExerciceDirPath(application, scratch, n);
}

int QelFolder::SetExerciceName(const Chaine& name, int n) {
    const QelScopedLock lock(m_csQelFolder);
    m_lastError = 0;
    if (QelFolderCatalogueHook* hook = GetCatalogueHook()) {
        hook->ExerciceNameChanged(*this, n, name);
    }
    const QelDescriptorWrite params(*this);
    const int written = params->WritePrivateProfileStringA(kExercices, ExerciceKey(n), name);
    // A name the INI layer cannot store, or a descriptor that cannot be written back, is a failure.
    return written != 0 && params.Commit() ? 1 : 0;
}
