// The locks of a copy or move run: an open with no sharing per file (so that no other process
// can open a file the run has not processed yet), and the destination files and directories
// that do not exist yet created in advance, remembered in creation order. The files created at
// the destination (placeholders) are closed again at once: the run's journal guards them.

#include <utility>

#include "foundation/QelPath.h"
#include "operations/QelCopyFolder.h"
#include "operations/QelCopyFolderDlg.h"
#include "operations/QelJobDelegate.h"
#include "operations/QelPlaceholderMaker.h"
#include "platform/LastError.h"
#include "platform/QelFile.h"
#include "platform/QelFileSystem.h"
#include "platform/QelPathOnDisk.h"

namespace {

constexpr unsigned kLocking = 64410;
constexpr unsigned kUnlocking = 64411;

}  // namespace

bool QelCopyFolder::ShowLockStep(QelJobDelegate* dialog, const Chaine& path, bool lock) {
    if (dialog == nullptr) {
        return true;
    }
    Chaine& label = lock ? m_lockStepLabels.locking : m_lockStepLabels.unlocking;
    if (label.IsEmpty()) {
        label = Chaine::Load(lock ? kLocking : kUnlocking);
    }
    const bool goOn = dialog->ShowAction(label + path);
    return goOn || !lock;
}

void QelCopyFolder::CloseLock(const Chaine& path) {
    if (const auto found = m_LockHandles.find(path); found != m_LockHandles.end()) {
        if (found->second) {
            found->second->Close();
        }
        found->second.reset();
    }
}

std::shared_ptr<QelFile> QelCopyFolder::TakeLock(const Chaine& path) {
    const auto found = m_LockHandles.find(path);
    return found != m_LockHandles.end() ? std::exchange(found->second, nullptr) : nullptr;
}

bool QelCopyFolder::IsLocked(const Chaine& path) const {
    const auto found = m_LockHandles.find(path);
    return found != m_LockHandles.end() && found->second != nullptr;
}

bool QelCopyFolder::LockFile(const Chaine& path, QelJobDelegate* dialog, bool lock) {
    if (!ShowLockStep(dialog, path, lock)) {
        return false;
    }
    const bool locked = IsLocked(path);
    if (lock && locked) {
        return true;
    }
    // A locked path is a file this run opened: only a lock can meet a directory, whose open
    // then fails (and a directory is not a file to lock). A placeholder goes when unlocked,
    // whether its open is still held or not.
    if (!lock) {
        CloseLock(path);
        if (m_Created.Contains(path) && QelFileSystem::DeleteFile(path)) {
            m_Created.Remove(path);
        }
        return true;
    }
    if (path.IsEmpty()) {
        // No destination name for this object (a sub-path given as an extra source name).
        SetLastError(static_cast<int>(ERROR_INVALID_NAME), path, dialog);
        return false;
    }
    if (!LockParent(path, dialog)) {
        return false;
    }
    auto file = std::make_shared<QelFile>();
    // The lock is held, and a copy reads through it only by calls that wait as need be.
    if (!file->OpenToHold(path, QelFile::GenericRead, QelFile::ShareNone, QelFile::Disposition::OpenAlways)) {
        if (QelPath::DirectoryExists(path)) {
            return true;
        }
        return LockFailed(path, dialog);
    }
    const bool existed = QelGetLastError() == ERROR_ALREADY_EXISTS;
    m_LockHandles.insert_or_assign(path, std::move(file));
    if (!existed) {
        m_Created.Add(path);
    }
    return true;
}

bool QelCopyFolder::LockFailed(const Chaine& path, QelJobDelegate* dialog) {
    const auto code = static_cast<int>(QelGetLastError());
    // Out of open files, the window cannot paint the error before the locks are released.
    m_bErrorAfterRelease = code == static_cast<int>(ERROR_TOO_MANY_OPEN_FILES) && dialog != nullptr;
    SetLastError(code, path, m_bErrorAfterRelease ? nullptr : dialog);
    return false;
}

bool QelCopyFolder::LockDestFile(const Chaine& dest, QelJobDelegate* dialog) {
    // In a directory that this run made nothing can be at the name yet: the placeholder is made
    // without looking first. Something there all the same (another program put it there) is
    // locked as any existing destination file is.
    const Chaine parent = QelPath::ParentDirectory(dest);
    if (!dest.IsEmpty() && !parent.IsEmpty() && m_Created.Contains(parent)) {
        if (!ShowLockStep(dialog, dest, true)) {
            return false;
        }
        if (m_placeholders != nullptr) {
            m_placeholders->Add(dest);  // TakePlaceholders notes it
            return true;
        }
        if (QelFileSystem::CreatePlaceholder(dest)) {
            m_Created.Add(dest);
            return true;
        }
        if (QelGetLastError() != ERROR_FILE_EXISTS) {
            return LockFailed(dest, dialog);
        }
    }
    return LockExistingDest(dest, dialog);
}

bool QelCopyFolder::LockExistingDest(const Chaine& dest, QelJobDelegate* dialog) {
    if (!LockFile(dest, dialog, true)) {
        return false;
    }
    // No placeholder is held open: the run's locked journal keeps every other run, and every
    // opening of the folder, away from the destination meanwhile, and a folder of n files then
    // needs n open files, not 2n.
    if (m_Created.Contains(dest)) {
        CloseLock(dest);
    }
    return true;
}

bool QelCopyFolder::TakePlaceholders(QelPlaceholderMaker& maker, bool ok, QelJobDelegate* dialog) {
    // Every placeholder made is noted, also after a failure, so that the release removes it.
    for (const QelPlaceholderMaker::Made& made : maker.Finish()) {
        if (made.error == 0) {
            m_Created.Add(made.path);
        } else if (ok && made.error == ERROR_FILE_EXISTS) {
            ok = LockExistingDest(made.path, dialog);
        } else if (ok) {
            QelSetLastError(made.error);
            ok = LockFailed(made.path, dialog);
        }
    }
    return ok;
}

bool QelCopyFolder::LockDir(const Chaine& path, QelJobDelegate* dialog, bool lock) {
    if (!ShowLockStep(dialog, path, lock)) {
        return false;
    }
    if (!lock) {
        if (m_Created.Contains(path) && QelFileSystem::RemoveDirectory(path)) {
            m_Created.Remove(path);
            m_KnownDirs.Remove(path);
        }
        return true;
    }
    // Every file of a directory locks it again: it is tested once for them all.
    if (m_KnownDirs.Contains(path)) {
        return true;
    }
    if (QelPath::DirectoryExists(path) || QelPath::IsBareRoot(path)) {
        m_KnownDirs.Set(path, true);
        return true;
    }
    if (path.IsEmpty()) {
        SetLastError(static_cast<int>(ERROR_INVALID_NAME), path, dialog);  // no destination name
        return false;
    }
    if (!LockParent(path, dialog)) {
        return false;
    }
    if (!QelFileSystem::CreateDirectory(path)) {
        SetLastError(static_cast<int>(QelGetLastError()), path, dialog);
        return false;
    }
    m_Created.Add(path);
    m_KnownDirs.Set(path, true);
    return true;
}

bool QelCopyFolder::LockParent(const Chaine& path, QelJobDelegate* dialog) {
    const Chaine parent = QelPath::ParentDirectory(path);
    return parent.IsEmpty() || LockDir(parent, dialog, true);
}

bool QelCopyFolder::LockObject(const Chaine& object, FDictionnaryNoCase<Chaine>& names,
                               QelJobDelegate* dialog) {
    const Chaine dest = GetDestPathName(object, names);
    if (!LockFile(object, dialog, true)) {
        return false;
    }
    if (SamePath(object, dest)) {
        return true;
    }
    // The source lock holds an open exactly when the object is a file.
    if (IsLocked(object)) {
        return LockDestFile(dest, dialog);
    }
    return LockDir(dest, dialog, true);
}

void QelCopyFolder::ReleaseLocks(bool succeeded, QelJobDelegate* dialog) {
    // Each pass goes from the last created object to the first; a pass that removes nothing
    // (a placeholder or directory that cannot go) ends it, leaving those behind.
    int before = -1;
    while (!m_Created.IsEmpty() && m_Created.GetSize() != before) {
        before = m_Created.GetSize();
        for (const Chaine& object : m_Created.NewestFirst()) {
            if (QelPath::FileExists(object)) {
                UnlockFile(object, dialog);
            } else if (!succeeded) {
                UnlockDir(object, dialog);
            } else {
                m_Created.Remove(object);
            }
        }
    }
    // What could not be removed is forgotten: the run is over.
    m_KnownDirs.RemoveAll();
    m_Created.RemoveAll();
    for (const auto& [path, handle] : m_LockHandles) {
        if (handle != nullptr) {
            UnlockFile(path, dialog);
        }
    }
    m_LockHandles.clear();
    m_lockStepLabels = {};  // the next run shows the language of its time
}
