// Fiscal years of a folder: the directories <prefix>.<n> of the folder directory that hold the
// application's dictionary files, and their display names in [Exercices].

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "folder/QelDescriptorRead.h"
#include "folder/QelDescriptorWrite.h"
#include "folder/QelFolder.h"
#include "folder/QelFolderCatalogueHook.h"
#include "folder/QelFolderParams.h"
#include "folder/QelFolderView.h"
#include "foundation/CodePage.h"
#include "foundation/QelPath.h"
#include "outside/rizar32/QelFileFunctions.h"
#include "platform/NativePath.h"
#include "platform/QelDirectoryReader.h"
#include "platform/QelDirectorySearch.h"
#include "platform/QelFileSystem.h"

namespace {

constexpr const char* kExercices = "Exercices";
constexpr int kNameBufferSize = 128;

// The number an extension of decimal digits stands for, or -1 when it holds anything else.
// An empty extension gives 0. Numbers too large for an int are kept at INT_MAX rather than
// overflowing, so that a directory such as Alpha.99999999999 cannot wrap to a small number.
int DigitsValue(std::string_view extension) {
    long long value = 0;
    for (const char c : extension) {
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
    const std::string_view name =
        dirPath.View().substr(static_cast<std::size_t>(QelPath::DirectoryLength(dirPath)));
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && dot + 1 < name.size() && DigitsValue(name.substr(dot + 1)) >= 0;
}

// Whether the directory holds a "*.dic" file.
bool HasDictionary(const Chaine& dirPath) {
    QelDirectorySearch search;
    return search.FindFirst(QelPath::Join(dirPath, "*.dic"));
}

// The largest dictionary that a view reads while it finds a fiscal year by it.
constexpr std::int64_t kDictionaryReadAhead = 1 << 20;

// Whether the directory holds a "*.dic" file, for a view: `dictionaryName` (a plain "*.dic"
// name, or empty) is looked at first; when it is there, the search would find it, and it is
// read at once (into `read`) for its caller, who would read it next.
bool HasDictionary(const Chaine& dirPath, const Chaine& dictionaryName, std::optional<std::string>& read) {
    if (!dictionaryName.IsEmpty()) {
        const Chaine path = QelPath::Join(dirPath, dictionaryName);
        std::string bytes;
        if (QelFileSystem::ReadWholeFile(path, bytes, kDictionaryReadAhead)) {
            read = std::move(bytes);
            return true;
        }
        // Held elsewhere, too large, no file: there all the same?
        std::string native;
        struct stat st {};
        if (NativePath::CallOnNative(path, native,
                                     [&st](const std::string& p) { return ::stat(p.c_str(), &st) == 0; })) {
            return true;
        }
    }
    return HasDictionary(dirPath);
}

// Whether a directory's name and contents make it a fiscal year: a numeric extension and at
// least one dictionary file.
bool HoldsExercice(const Chaine& dirPath) {
    return HasExerciceExtension(dirPath) && HasDictionary(dirPath);
}

// The fiscal-year directories of folderDir named <prefix>.<something>, as the search for
// "<prefix>.*" finds them (Windows-1252, ignoring case). A directory is told by the type the
// listing gives, looked at only where the file system leaves it open or for a link.
std::vector<QelViewExercice> ExercicesIn(const Chaine& folderDir, const char* prefix,
                                         const Chaine& dictionaryName) {
    std::vector<QelViewExercice> found;
    const std::string pattern = std::string(Chaine::ViewOf(prefix)) + ".*";
    QelDirectoryReader reader;
    std::string native;
    if (!NativePath::CallOnNative(folderDir.IsEmpty() ? Chaine(".") : folderDir, native,
                                  [&reader](const std::string& p) {
                                      return reader.Open(p, QelDirectoryReader::Use::Remembered);
                                  })) {
        return found;
    }
    QelDirectoryReader::Entry entry;
    while (reader.Next(entry)) {
        const std::string name = CodePage::Utf8To1252(entry.name);
        if (!QelDirectorySearch::Matches(pattern, name)) {
            continue;
        }
        bool directory = entry.type == DT_DIR;
        if (entry.type == DT_UNKNOWN || entry.type == DT_LNK) {
            struct stat st {};
            directory = reader.StatFollowing(entry, st) && S_ISDIR(st.st_mode);
        }
        QelViewExercice exercice{Chaine(name), std::nullopt};
        const Chaine path = QelPath::Join(folderDir, exercice.name);
        if (directory && HasExerciceExtension(path) &&
            HasDictionary(path, dictionaryName, exercice.dictionary)) {
            found.push_back(std::move(exercice));
        }
    }
    return found;
}

// The view's listing of <prefix>.*, made when missing; the folders' lock must be held.
std::vector<QelViewExercice>& ViewExercices(QelViewExercices& lists, const char* prefix,
                                            const Chaine& folderDir, const Chaine& dictionaryName) {
    const std::string_view wanted = Chaine::ViewOf(prefix);
    for (auto& [listed, exercices] : lists) {
        if (listed.View() == wanted) {
            return exercices;
        }
    }
    lists.emplace_back(Chaine(wanted), ExercicesIn(folderDir, prefix, dictionaryName));
    return lists.back().second;
}

Chaine ExerciceKey(int n) {
    return Chaine::FromInt(n);
}

// <prefix>.<n>, n < 0 taken as 0.
Chaine ExerciceDirName(const char* prefix, int n) {
    char digits[16];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, n < 0 ? 0 : n);
    return Chaine::Concat(
        {Chaine::ViewOf(prefix), ".", std::string_view(digits, static_cast<std::size_t>(end - digits))});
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
    return DigitsValue(QelPath::Extension(dirPath).View());
}

std::vector<Chaine> QelFolder::ExerciceNames(const char* prefix, const Chaine& folderDir) const {
    std::vector<Chaine> names;
    const auto keep = [&names](const std::vector<QelViewExercice>& found) {
        for (const QelViewExercice& exercice : found) {
            names.push_back(exercice.name);
        }
    };
    // Without a view no lock is needed: a view belongs to the thread that made it.
    if (m_view == nullptr) {
        keep(ExercicesIn(folderDir, prefix, Chaine()));
        return names;
    }
    const QelScopedLock lock(m_csQelFolder);
    keep(ViewExercices(m_view->exercices, prefix, folderDir, m_view->dictionaryName));
    return names;
}

bool QelFolder::IsExerciceDir(const Chaine& folderDir, const Chaine& name) const {
    if (m_view != nullptr) {
        const QelScopedLock lock(m_csQelFolder);
        for (const auto& [listed, exercices] : m_view->exercices) {
            for (const QelViewExercice& exercice : exercices) {
                if (exercice.name == name) {
                    return true;
                }
            }
        }
    }
    return IsExercice(folderDir + name) != 0;
}

bool QelFolder::TakeViewDictionary(const char* prefix, int n, std::string& bytes) const {
    if (m_view == nullptr) {
        return false;
    }
    const QelScopedLock lock(m_csQelFolder);
    const Chaine name = ExerciceDirName(prefix, n);
    for (auto& [listed, exercices] : m_view->exercices) {
        for (QelViewExercice& exercice : exercices) {
            if (exercice.name == name && exercice.dictionary) {
                bytes = std::move(*exercice.dictionary);
                exercice.dictionary.reset();
                return true;
            }
        }
    }
    return false;
}

int QelFolder::GetExercicesCount(const char* prefix) const {
    m_lastError = 0;
    Chaine folderDir;
    if (GetFolderDirPath(folderDir) == 0) {
        return 0;
    }
    return static_cast<int>(ExerciceNames(prefix, folderDir).size());
}

int QelFolder::GetLastExercice(const char* prefix) const {
    m_lastError = 0;
    Chaine folderDir;
    if (GetFolderDirPath(folderDir) == 0) {
        return -1;
    }
    int best = -1;
    for (const Chaine& name : ExerciceNames(prefix, folderDir)) {
        best = std::max(best, GetExerciceByDir(name));
    }
    return best;
}

int QelFolder::GetExerciceDirPath(const char* prefix, Chaine& out, int n) const {
    const QelScopedLock lock(m_csQelFolder);
    m_lastError = 0;
    Chaine folderDir;
    if (GetFolderDirPath(folderDir) == 0) {
        return 0;
    }
    const Chaine name = ExerciceDirName(prefix, n);
    out = folderDir + name;
    return IsExerciceDir(folderDir, name) ? 1 : 0;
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
        const Chaine key = ExerciceKey(n);
        // The default name is made only when the name read is empty: the key may be missing.
        if (params->GetPrivateProfileStringA(kExercices, key, "", name, sizeof name) == 0) {
            const Chaine defaultName = Chaine::FormatResource(28040, n);
            params->GetPrivateProfileStringA(kExercices, key, defaultName, name, sizeof name);
        }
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
