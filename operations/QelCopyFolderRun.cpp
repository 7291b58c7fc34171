// The copy or move run: checks, progress window, locks, processing of each object, the new
// identity of the destination, and the undo of a run that fails or is cancelled.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <set>

#include "catalogue/QelDynFolders.h"
#include "foundation/QelAppVariables.h"
#include "foundation/QelPath.h"
#include "operations/QelCopyFolder.h"
#include "operations/QelCopyFolderDlg.h"
#include "operations/QelCopyFolderJournal.h"
#include "operations/QelCopyWorkers.h"
#include "operations/QelJobDelegate.h"
#include "operations/QelPlaceholderMaker.h"
#include "outside/rizar32/QelFileFunctions.h"
#include "outside/rizar32/QelIniFile.h"
#include "platform/LastError.h"
#include "platform/NativePath.h"
#include "platform/NativeStat.h"
#include "platform/QelCopyFolderRecovery.h"
#include "platform/QelFile.h"
#include "platform/QelFileSystem.h"
#include "platform/QelOpenFileLimit.h"
#include "platform/QelPathOnDisk.h"

namespace {

constexpr unsigned kMoving = 64413;
constexpr unsigned kCopying = 64414;
constexpr unsigned kOpenFileLimitText = 64450;
constexpr unsigned kUndoFailedText = 64451;
// Open files left to the rest of the process while a run holds its locks.
constexpr long kOpenFileReserve = 64;
// How long the window may wait for a copy to end before it is pumped.
constexpr std::chrono::milliseconds kPumpInterval(50);
// How many copies may wait for the workers before the run waits for half of them.
constexpr int kCopiesAhead = 64;
// Up to how many objects a run copies on its own thread.
constexpr int kCopiedHere = 8;

int LastPlatformError(unsigned fallback = ERROR_IO_DEVICE) {
    const unsigned code = QelGetLastError();
    return static_cast<int>(code != 0 ? code : fallback);
}

// Fills a placeholder under its lock `held`, or under a lock of its own when none is held, from
// the source's lock `source` when there is one (which keeps the source locked until its copy is
// done); both are then released: 0 or the platform's error.
unsigned CopyOntoPlaceholder(const Chaine& from, const Chaine& to, const std::shared_ptr<QelFile>& held,
                             const std::shared_ptr<QelFile>& source) {
    if (held && source) {
        source->Close();  // the held placeholder's copy opens the source itself
    }
    const bool copied = held ? QelFileSystem::CopyFileOntoPlaceholder(from, to, held.get())
                             : QelFileSystem::CopyFileOntoOwnPlaceholder(from, to, source.get());
    const unsigned code = copied ? 0u : static_cast<unsigned>(LastPlatformError());
    for (const std::shared_ptr<QelFile>& lock : {held, source}) {
        if (lock) {
            lock->Close();
        }
    }
    return code;
}

}  // namespace

bool QelCopyFolder::CheckRun(QelJobDelegate* dialog, RunLabels& labels) {
    SetLastError(0, Chaine(), nullptr);
    m_nUndoFailures = 0;
    const Chaine source = m_SourceFolder.GetIniPath();
    const Chaine dest = m_DestFolder.GetIniPath();
    if (source.IsEmpty() || dest.IsEmpty()) {
        SetLastError(-1, Chaine(), dialog);
        return false;
    }
    if (!QelPath::FileExists(source)) {
        SetLastError(-2, source, dialog);
        return false;
    }
    // One directory holds one descriptor per application: same directory and extension is the
    // same folder.
    if (SameDirectory(QelPath::DirectoryPart(source), QelPath::DirectoryPart(dest)) &&
        QelPath::Extension(source).EqualsNoCase(QelPath::Extension(dest).View())) {
        SetLastError(-3, dest, dialog);
        return false;
    }

    Chaine sourceCompany;
    if (!m_SourceFolder.GetRaisonSociale(sourceCompany)) {
        sourceCompany.Empty();
    }
    Chaine destCompany;
    if (!m_DestFolder.GetRaisonSociale(destCompany)) {
        destCompany.Empty();
    }
    Chaine destApplication = m_sDestAppLabel;
    if (destApplication.IsEmpty()) {
        destApplication =
            m_sDestShortName.IsEmpty() || m_sDestShortName.EqualsNoCase(GetSourceShortName().View())
                ? m_sSourceAppName
                : m_sDestShortName;
    }
    labels.sourceCompany = sourceCompany;
    labels.destCompany = destCompany.IsEmpty() ? sourceCompany : destCompany;
    labels.sourceApplication = m_sSourceAppName;
    labels.destApplication = destApplication.IsEmpty() ? m_sSourceAppName : destApplication;
    if (labels.destApplication.IsEmpty()) {
        SetLastError(-4, dest, dialog);
        return false;
    }
    return true;
}

bool QelCopyFolder::Do(bool move) {
    QelCopyFolderDlg dialog(m_pParentWnd);
    dialog.m_sSourcePath = m_SourceFolder.GetIniPath();
    dialog.m_sDestPath = m_DestFolder.GetIniPath();
    dialog.m_bMove = move;
    RunLabels labels;
    if (!CheckRun(&dialog, labels)) {
        return false;
    }
    dialog.m_sSourceRaison = labels.sourceCompany;
    dialog.m_sDestRaison = labels.destCompany;
    dialog.m_sSourceApp = labels.sourceApplication;
    dialog.m_sDestApp = labels.destApplication;

    dialog.Create(QelCopyFolderDlg::IDD, m_pParentWnd);
    const bool result = Do(move, &dialog);
    dialog.DestroyWindow();
    return result;
}

bool QelCopyFolder::Do(bool move, QelJobDelegate* dialog) {
    SpellAsOnDisk();
    if (!RecoverDeadRuns(dialog) || !ReadSourceShortName(dialog)) {
        return false;
    }
    const bool result = Run(move, dialog);
    m_runSourceShort.reset();
    m_runDests.clear();
    return result;
}

bool QelCopyFolder::Run(bool move, QelJobDelegate* dialog) {
    RunLists run;
    if (!ReadContents(run, dialog)) {
        return false;
    }
    ShowRun(run, dialog);
    if (!BeginJournal(run, dialog)) {
        return false;
    }
    // The folder's files go by the names read on disk: no name stands for another of
    // another case, whatever was taken or put back already.
    std::optional<NativePath::ExactNames> exact(std::in_place);
    bool ok = LockAll(move, run, dialog);
    ok = ok && ProcessAll(move, run, dialog) && RemoveSourcesLeft(dialog);
    ok = ok && GiveNewIdentity(run, exact, dialog);
    NotifyCatalogue();
    ok = ok && CommitJournal(dialog);
    if (!ok) {
        Undo(move, run.processed, run.names, dialog);
    } else {
        FinishRun(move, run.objects);
    }
    ReleaseRun(ok, dialog);
    return ok;
}

bool QelCopyFolder::ReadContents(RunLists& run, QelJobDelegate* dialog) {
    // A folder that cannot be seen whole is not copied in part: a directory that cannot be
    // listed, an entry that cannot be copied, two entries that a Windows name cannot tell apart.
    if (!GetSourceNames(run.names) || !GetSourceObjects(run.names, run.objects, &run.seen)) {
        if (m_nLastError != 0 && dialog != nullptr) {
            dialog->ShowError(m_nLastError, m_sLastErrorFile);
        }
        return false;
    }
    SpellAsAtDestination(run.names);
    NoteRunDests(run.objects, run.names);
    return true;
}

void QelCopyFolder::ShowRun(RunLists& run, QelJobDelegate* dialog) {
    if (dialog != nullptr) {
        dialog->SetRange(0, run.objects.GetSize());
        dialog->Show();
    }
    run.destShort = GetDestShortName();
}

bool QelCopyFolder::BeginJournal(const RunLists& run, QelJobDelegate* dialog) {
    // What the destination holds now, so that a failed run gives it back.
    const Chaine destDescriptor = m_DestFolder.GetIniPath();
    Chaine exercice0;
    m_DestFolder.GetExerciceDirPath(run.destShort, exercice0, -1);
    m_journal = std::make_shared<QelCopyFolderJournal>();
    if (!m_journal->Begin(destDescriptor, exercice0)) {
        SetLastError(LastPlatformError(), destDescriptor, dialog);
        return false;
    }
    return true;
}

bool QelCopyFolder::LockAll(bool move, RunLists& run, QelJobDelegate* dialog) {
    if (dialog != nullptr) {
        dialog->ShowBusy();
    }
    bool ok = WriteJournal(move, run.objects, run.seen, run.names, dialog);
    // The placeholders of the directories the run made are created on a few threads meanwhile
    // (but in a small run, as the copies are).
    std::optional<QelPlaceholderMaker> maker;
    if (run.objects.GetSize() > kCopiedHere) {
        m_placeholders = &maker.emplace();
    }
    for (int i = 0; ok && i < run.objects.GetSize(); ++i) {
        ok = LockObject(std::as_const(run.objects)[i], run.names, dialog);
    }
    m_placeholders = nullptr;
    return maker ? TakePlaceholders(*maker, ok, dialog) : ok;
}

bool QelCopyFolder::ProcessAll(bool move, RunLists& run, QelJobDelegate* dialog) {
    // Copies onto placeholders go to the workers, which may be a few dozen behind: the results
    // in are taken at each object, and the run waits only when too many are pending (then for
    // half of them, so that it is not woken for each one). The bar shows the objects done.
    // Moves rename and are done here.
    // A small run is copied here: starting the threads would cost more than they save.
    const int count = run.objects.GetSize();
    QelCopyWorkers workers(std::min(count, QelCopyWorkers::DefaultThreads()));
    m_workers = move || count <= kCopiedHere ? nullptr : &workers;
    const Chaine label = Chaine::Load(move ? kMoving : kCopying);
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        const Chaine& object = std::as_const(run.objects)[i];
        const long submitted = workers.Submitted();
        if (dialog != nullptr && !dialog->Progress(run.processed.GetSize(), label + object)) {
            ok = false;
        } else if (!ProcessObject(move, object, run.names, dialog, false)) {
            ok = false;
        } else if (workers.Submitted() == submitted) {
            run.processed.Add(object);  // done here
        }
        if (ok) {
            const int leave =
                workers.Pending() > kCopiesAhead ? kCopiesAhead / 2 : workers.Pending() - workers.Ready();
            ok = TakeCopies(workers, run.names, run.processed, dialog, leave, true);
        }
    }
    ok = TakeCopies(workers, run.names, run.processed, dialog, 0, ok);
    m_workers = nullptr;
    if (ok && dialog != nullptr && !dialog->Progress(count, Chaine())) {
        ok = false;
    }
    return ok;
}

bool QelCopyFolder::GiveNewIdentity(const RunLists& run, std::optional<NativePath::ExactNames>& exact,
                                    QelJobDelegate* dialog) {
    // The new identity is written into files that may still be locked (those kept at an
    // existing destination); the folder finds its own names ignoring case.
    const Chaine destDescriptor = m_DestFolder.GetIniPath();
    exact.reset();
    Chaine infos;
    if (m_DestFolder.GetInfosPath(infos)) {
        UnlockFile(infos, nullptr);
    }
    UnlockFile(destDescriptor, nullptr);
    QelSetLastError(0);
    bool ok = true;
    // The commit flushes the destination's file system, and the journal puts the descriptor
    // back after a crash before it: the identity need not be flushed on its own.
    const QelFileSystem::FlushLater flushLater;
    if (!m_DestFolder.Create(run.destShort, m_DestFolder.GetMajorVersion(), m_DestFolder.GetMinorVersion(), 0,
                             m_DestFolder.GetCountry(false))) {
        SetLastError(LastPlatformError(ERROR_CANNOT_MAKE), destDescriptor, dialog);
        ok = false;
    }
    exact.emplace();
    return ok;
}

void QelCopyFolder::NotifyCatalogue() {
    if (QelDynFolders* catalogue = QelDynFolders::Find(QelAppVariables::ShortName())) {
        catalogue->Refresh();
    }
}

bool QelCopyFolder::CommitJournal(QelJobDelegate* dialog) {
    if (!m_journal->Durable().Commit()) {
        SetLastError(LastPlatformError(), m_DestFolder.GetIniPath(), dialog);
        return false;
    }
    return true;
}

void QelCopyFolder::FinishRun(bool move, const PTableau<Chaine>& objects) {
    // Committed: what was put aside and the emptied source directories can go.
    m_journal->Commit();
    if (move) {
        for (int i = objects.GetSize() - 1; i >= 0; --i) {
            const Chaine& object = std::as_const(objects)[i];
            if (QelPath::DirectoryExists(object)) {
                QelFileSystem::RemoveDirectory(object);
            }
        }
    }
}

void QelCopyFolder::ReleaseRun(bool ok, QelJobDelegate* dialog) {
    ReleaseLocks(ok, dialog);
    m_sourcesLeft.clear();
    // An undo that could not finish leaves its journal, so that a later run rolls it back.
    if (!ok && m_nUndoFailures == 0) {
        m_journal->Durable().Discard();
    }
    m_journal.reset();
    if (m_bErrorAfterRelease && dialog != nullptr) {
        dialog->ShowError(m_nLastError, m_sLastErrorFile);
    }
    m_bErrorAfterRelease = false;
}

bool QelCopyFolder::RecoverDeadRuns(QelJobDelegate* dialog) {
    Chaine sourceDir;
    Chaine destDir;
    m_SourceFolder.GetFolderDirPath(sourceDir);
    m_DestFolder.GetFolderDirPath(destDir);
    for (const Chaine& dir : {sourceDir, destDir}) {
        const QelCopyFolderRecovery::Result result =
            QelCopyFolderRecovery::Recover(NativePath::ToNative(dir));
        using QelCopyFolderRecovery::Outcome;
        if (result.outcome == Outcome::Nothing || result.outcome == Outcome::RolledBack) {
            continue;
        }
        // A run still going on elsewhere is a folder in use; a journal that cannot be read or
        // rolled back stops every run until it is looked at.
        const unsigned code = result.outcome == Outcome::Alive     ? ERROR_SHARING_VIOLATION
                              : result.outcome == Outcome::Damaged ? kJournalDamagedError
                                                                   : ERROR_ACCESS_DENIED;
        SetLastError(static_cast<int>(code), NativePath::FromNativeName(result.journal), dialog);
        return false;
    }
    return true;
}

bool QelCopyFolder::WriteJournal(bool move, const PTableau<Chaine>& objects, const std::vector<Seen>& seen,
                                 FDictionnaryNoCase<Chaine>& names, QelJobDelegate* dialog) {
    QelCopyFolderRecovery::Plan plan;
    plan.move = move;
    plan.runId = m_journal->RunId();
    Chaine sourceDir;
    Chaine destDir;
    m_SourceFolder.GetFolderDirPath(sourceDir);
    m_DestFolder.GetFolderDirPath(destDir);
    plan.sourceDir = NativePath::AsWritten(sourceDir);
    plan.destDir = NativePath::AsWritten(destDir);
    plan.destDescriptor = NativePath::AsWritten(m_DestFolder.GetIniPath());
    plan.hadDestDescriptor = m_journal->HadDescriptor();
    plan.destDescriptorBytes = m_journal->DescriptorBytes();
    if (move) {
        plan.sourceDescriptor = NativePath::AsWritten(m_SourceFolder.GetIniPath());
        QelFileSystem::ReadWholeFile(m_SourceFolder.GetIniPath(), plan.sourceDescriptorBytes,
                                     QelIniFile::kMaxFileSize);
    }
    // The destination directories the run will make, parents first: the folder directory
    // with its missing parents, which the journal's own directory must be, then those of the
    // folder's directories that are missing.
    const Chaine destFolder = QelPath::ParentDirectory(m_DestFolder.GetIniPath());
    std::vector<std::string> above;
    for (Chaine dir = QelPath::ParentDirectory(destFolder); !dir.IsEmpty() && !QelPath::DirectoryExists(dir);
         dir = QelPath::ParentDirectory(dir)) {
        above.push_back(NativePath::AsWritten(dir));
    }
    plan.dirs.assign(above.rbegin(), above.rend());
    // Nothing is looked up inside a directory the run will make.
    std::set<Chaine> made;
    const auto inMade = [&made](const Chaine& path) { return made.contains(QelPath::ParentDirectory(path)); };
    if (!QelPath::DirectoryExists(destDir)) {
        plan.dirs.push_back(NativePath::AsWritten(destDir));
        made.insert(destFolder);
    }
    // What locking holds open: every source file, and the destination files that exist.
    long held = 0;
    for (int i = 0; i < objects.GetSize(); ++i) {
        const Chaine& object = objects[i];
        const Chaine dest = GetDestPathName(object, names);
        const Seen kind = static_cast<std::size_t>(i) < seen.size() ? seen[i] : Seen::Named;
        std::string native;
        struct stat status {};
        bool exists = true;
        bool directory = kind == Seen::Directory;
        if (kind == Seen::Named) {
            exists = StatNative(object, native, status, true);
            directory = exists && S_ISDIR(status.st_mode);
        } else {
            native = NativePath::AsWritten(object);  // as StatNative finds it
        }
        if (directory) {
            if (!dest.IsEmpty() && (inMade(dest) || !QelPath::DirectoryExists(dest))) {
                plan.dirs.push_back(NativePath::AsWritten(dest));
                made.insert(dest);
            }
            continue;
        }
        const bool destExists = !inMade(dest) && QelPath::FileExists(dest);
        held += destExists && !SamePath(object, dest) ? 2 : 1;
        plan.files.push_back({native, NativePath::AsWritten(dest), exists, destExists});
    }
    if (!FitsOpenFileLimit(static_cast<long>(plan.files.size()), held, dialog) ||
        !LockParent(destFolder, dialog)) {
        return false;
    }
    if (!m_journal->Durable().Write(plan)) {
        SetLastError(static_cast<int>(QelErrorFromErrno(errno)),
                     NativePath::FromNativeName(QelCopyFolderRecovery::JournalOf(plan.destDir)), dialog);
        return false;
    }
    return true;
}

bool QelCopyFolder::FitsOpenFileLimit(long files, long held, QelJobDelegate* dialog) {
    QelOpenFileLimit::RaiseOnce();
    const long limit = QelOpenFileLimit::Current();
    // The rest of the process (the window system above all) keeps what it needs to show the
    // error.
    const long needed = held + kOpenFileReserve;
    if (limit < 0 || needed <= limit) {
        return true;
    }
    Chaine sourceDir;
    m_SourceFolder.GetFolderDirPath(sourceDir);
    SetLastError(static_cast<int>(ERROR_TOO_MANY_OPEN_FILES), sourceDir, nullptr);
    if (dialog != nullptr) {
        dialog->ShowError(m_nLastError, sourceDir,
                          Chaine::FormatResource(kOpenFileLimitText, static_cast<int>(files),
                                                 static_cast<int>(needed), static_cast<int>(limit)));
    }
    return false;
}

void QelCopyFolder::Undo(bool move, const PTableau<Chaine>& processed, FDictionnaryNoCase<Chaine>& names,
                         QelJobDelegate* dialog) {
    // The forward step's error has been shown; the undo's failures are told once, together,
    // and the first of them becomes the last error.
    const int forwardError = m_nLastError;
    const Chaine forwardFile = m_sLastErrorFile;
    int firstError = 0;
    Chaine firstFile;
    for (const Chaine& object : processed) {
        if (!ProcessObject(move, object, names, nullptr, true)) {
            if (m_nUndoFailures++ == 0) {
                firstError = m_nLastError;
                firstFile = m_sLastErrorFile;
            }
        }
    }
    UndoDestination();
    if (m_nUndoFailures == 0) {
        m_nLastError = forwardError;
        m_sLastErrorFile = forwardFile;
        return;
    }
    m_nLastError = firstError;
    m_sLastErrorFile = firstFile;
    if (dialog != nullptr) {
        Chaine sourceDir;
        Chaine destDir;
        m_SourceFolder.GetFolderDirPath(sourceDir);
        m_DestFolder.GetFolderDirPath(destDir);
        dialog->ShowError(
            firstError, firstFile,
            Chaine::FormatResource(kUndoFailedText, m_nUndoFailures, QelPath::ForDisplay(sourceDir),
                                   QelPath::ForDisplay(destDir)));
    }
}

void QelCopyFolder::UndoDestination() {
    const Chaine descriptor = m_DestFolder.GetIniPath();
    UnlockFile(descriptor, nullptr);
    Chaine exercice0;
    m_DestFolder.GetExerciceDirPath(GetDestShortName(), exercice0, -1);
    if (!exercice0.IsEmpty() && !m_journal->HadExercice0()) {
        QelFileSystem::RemoveDirectory(exercice0);
    }
    // A descriptor that the undo could not take away again is the source's own (moved there)
    // or its only copy's twin: it stays as it is.
    if (!m_journal->Wrote(descriptor)) {
        m_journal->RestoreDescriptor();
    }
}

bool QelCopyFolder::ProcessObject(bool move, const Chaine& object, FDictionnaryNoCase<Chaine>& names,
                                  QelJobDelegate* dialog, bool undo) {
    const Chaine dest = GetDestPathName(object, names);
    const bool created = m_Created.Contains(dest);
    // A copy onto the run's own placeholder from a source it holds open needs no look at either
    // path: the copy reads the source through that open and checks the placeholder itself.
    const bool ownCopy = !undo && !move && created && IsLocked(object) && !m_Created.Contains(object);
    if (!ownCopy && !QelPath::FileExists(undo && move ? dest : object)) {
        return true;  // directories were made by locking; vanished files are skipped
    }
    if (undo && !m_journal->Wrote(dest)) {
        return true;  // the destination kept its own file (or had it merged): it stays
    }
    if (!m_bOverwrite && !undo && !created) {
        // The destination existed before the run.
        // The destination descriptor first: its extension may well be "qel" too.
        if (SamePath(dest, m_DestFolder.GetIniPath())) {
            return CopyExxContents(object, dest, dialog);
        }
        const Chaine name = QelPath::FileName(dest);
        if (name.EqualsNoCase("infos.btr") || QelPath::Extension(dest).EqualsNoCase("qel")) {
            return true;
        }
        SetLastError(static_cast<int>(ERROR_ALREADY_EXISTS), dest, dialog);
        return false;
    }
    if (!ownCopy && !QelPath::FileExists(dest)) {
        SetLastError(static_cast<int>(ERROR_INVALID_NAME), dest, dialog);
        return false;
    }
    const Chaine from = undo && move ? dest : object;
    const Chaine to = undo && move ? object : dest;
    // The placeholder that locking created takes the file itself instead of being deleted and
    // created again: a copy fills it, a move renames onto it while the source's lock still
    // keeps every other open away.
    const bool placeholder = !undo && created;
    // A source that locking had to create (a name of the folder that is missing) goes as it is
    // unlocked, and the write then fails as for any missing file.
    std::shared_ptr<QelFile> sourceLock;
    if (placeholder && !m_Created.Contains(from)) {
        sourceLock = TakeLock(from);
    } else {
        UnlockFile(from, nullptr);
    }
    std::shared_ptr<QelFile> held;
    if (placeholder) {
        held = TakeLock(to);
    } else {
        UnlockFile(to, nullptr);
    }
    if (SamePath(from, to)) {
        return true;
    }
    if (!undo && !m_journal->BeforeWrite(to, created)) {
        SetLastError(LastPlatformError(), to, dialog);
        return false;
    }
    // The undo of a copy, or of a move across file systems whose source is still there: the
    // run's file at the destination goes, only while its source is there.
    const bool sourceLeft = undo && move && m_sourcesLeft.erase(object) > 0;
    if (undo && (!move || sourceLeft)) {
        const Chaine& source = move ? to : from;
        const Chaine& copy = move ? from : to;
        if (!QelPath::FileExists(source)) {
            SetLastError(static_cast<int>(ERROR_FILE_NOT_FOUND), source, dialog);
            return false;
        }
        if (!QelFileSystem::DeleteFile(copy)) {
            SetLastError(LastPlatformError(), copy, dialog);
            return false;
        }
    } else {
        if (placeholder && !move && m_workers != nullptr) {
            m_workers->Submit(object, [from, to, held, sourceLock] {
                return CopyOntoPlaceholder(from, to, held, sourceLock);
            });
            return true;  // TakeCopies ends it
        }
        int code = 0;
        if (placeholder && move) {
            code = MoveOntoPlaceholder(from, to, sourceLock, held);
        } else if (placeholder) {
            code = static_cast<int>(CopyOntoPlaceholder(from, to, held, sourceLock));
        } else if (!(move ? SafeMoveFileEx(from, to, 3) != 0 : QelFileSystem::CopyFile(from, to, false))) {
            code = LastPlatformError();
        }
        held.reset();
        if (!EndWrite(from, to, placeholder, undo, code, dialog)) {
            return false;
        }
    }
    if (undo && !m_journal->Restore(dest)) {
        SetLastError(LastPlatformError(), dest, dialog);
        return false;
    }
    return true;
}

int QelCopyFolder::MoveOntoPlaceholder(const Chaine& from, const Chaine& to,
                                       const std::shared_ptr<QelFile>& sourceLock,
                                       const std::shared_ptr<QelFile>& held) {
    if (held) {
        held->Close();  // the rename replaces the placeholder
    }
    QelFile unlocked;
    bool left = false;
    if (!QelFileSystem::MoveFileOntoPlaceholder(sourceLock ? *sourceLock : unlocked, from, to, left)) {
        return LastPlatformError();
    }
    if (left) {
        m_sourcesLeft.insert(from);
    }
    return 0;
}

bool QelCopyFolder::RemoveSourcesLeft(QelJobDelegate* dialog) {
    if (m_sourcesLeft.empty()) {
        return true;
    }
    // The copies reach the disk before any source goes, so that a crash finds each file whole in
    // one place at least: one flush for them all.
    Chaine destDir;
    m_DestFolder.GetFolderDirPath(destDir);
    if (!QelFileSystem::FlushFileSystem(destDir)) {
        SetLastError(LastPlatformError(), destDir, dialog);
        return false;
    }
    for (auto it = m_sourcesLeft.begin(); it != m_sourcesLeft.end(); it = m_sourcesLeft.erase(it)) {
        if (!QelFileSystem::DeleteMovedFile(*it)) {
            SetLastError(LastPlatformError(), *it, dialog);
            return false;
        }
    }
    return true;
}

bool QelCopyFolder::EndWrite(const Chaine& from, const Chaine& to, bool placeholder, bool undo, int code,
                             QelJobDelegate* dialog) {
    if (placeholder && (code == 0 || !QelPath::FileExists(to) || QelFileSystem::DeleteFile(to))) {
        m_Created.Remove(to);  // a copy is the journal's to undo
    }
    if (code == 0) {
        return true;
    }
    if (!undo) {
        m_journal->Restore(to);  // the file put aside goes back where it was
    }
    SetLastError(code, from + "/" + to, dialog);
    return false;
}

bool QelCopyFolder::TakeCopies(QelCopyWorkers& workers, FDictionnaryNoCase<Chaine>& names,
                               PTableau<Chaine>& processed, QelJobDelegate* dialog, int leave, bool ok) {
    if (!ok) {
        workers.Cancel();
    }
    while (workers.Pending() > (ok ? leave : 0)) {
        // Woken once for all the copies it waits for, not for each one.
        workers.WaitForReady(workers.Pending() - (ok ? leave : 0), kPumpInterval);
        const std::optional<QelCopyWorkers::Result> done = workers.Next(std::chrono::milliseconds(0));
        if (!done) {
            if (ok && dialog != nullptr && !dialog->Progress(processed.GetSize(), Chaine())) {
                ok = false;
                workers.Cancel();
            }
            continue;
        }
        // A copy cancelled before it started wrote nothing, but its placeholder (whose lock
        // is closed) goes as a failed copy's does. Only the run's first failure is recorded.
        const int code = done->ran ? static_cast<int>(done->error) : static_cast<int>(ERROR_CANCELLED);
        const int firstError = m_nLastError;
        const Chaine firstFile = m_sLastErrorFile;
        if (EndWrite(done->object, GetDestPathName(done->object, names), true, false, code,
                     ok ? dialog : nullptr)) {
            processed.Add(done->object);
        } else if (ok) {
            ok = false;
            workers.Cancel();
        } else {
            m_nLastError = firstError;
            m_sLastErrorFile = firstFile;
        }
    }
    return ok;
}

bool QelCopyFolder::CopyExxContents(const Chaine& source, const Chaine& dest, QelJobDelegate* dialog) {
    if (!QelPath::FileExists(source)) {
        SetLastError(static_cast<int>(ERROR_FILE_NOT_FOUND), source, dialog);
        return false;
    }
    if (!QelPath::FileExists(dest)) {
        SetLastError(static_cast<int>(ERROR_FILE_NOT_FOUND), dest, dialog);
        return false;
    }
    UnlockFile(source, nullptr);
    UnlockFile(dest, nullptr);
    QelIniFile from;
    if (!from.Open(source, true)) {
        SetLastError(from.GetLastError(), source, dialog);
        return false;
    }
    QelIniFile to;
    if (!to.Open(dest, false)) {
        SetLastError(to.GetLastError(), dest, dialog);
        return false;
    }
    for (const Chaine& section : from.GetSectionNames()) {
        if (section.EqualsNoCase("General") || (!m_bOverwrite && to.SectionExist(section))) {
            continue;  // the destination keeps its identity and its own sections
        }
        to.Section(section) = std::as_const(from).Section(section);
    }
    if (!to.Close()) {
        SetLastError(to.GetLastError(), dest, dialog);
        return false;
    }
    return true;
}
