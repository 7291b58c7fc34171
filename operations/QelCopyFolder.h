#pragma once
// QelCopyFolder: copies or moves one folder to a destination folder, which may belong to another
// application of the family and may already exist.
//
//     QelCopyFolder copy(parentWindow);
//     if (!copy.SetSource(QelFolder(source), "Alpha Comptabilité")) ...
//     copy.SetDest(QelFolder(dest), false, "Beta", "Beta Gestion");
//     if (!copy.Copy()) { copy.GetLastError(); copy.GetLastErrorFile(); }
//
// What makes up a folder (the name map): the descriptor (under the destination's descriptor
// name), "infos.btr", every "*.qel" file, every entry named "<source short name>.*" (the
// fiscal-year directories and the application's own files, renamed for the destination's short
// name), then the extra source names of the caller. Everything below an entry follows it.
//
// A run locks every file it will read or write before it writes anything: each file is opened
// with no sharing, so a file open elsewhere (error 32) stops the run before anything was
// copied; missing destination files and directories are created in advance (placeholders),
// which no open holds: the run's locked journal keeps other runs and openings of the folder
// away from them, so that a folder of n files needs n open files. Files named "*.lkf" or
// "*.lck" are never locked, copied or moved. Each file is unlocked just before it is processed;
// a placeholder takes the file itself (a copy fills it under a lock of its own, a move renames
// onto it under the source's lock). A move to another file system copies each file, flushes the
// destination once, and only then deletes the sources. A run that fails or is cancelled is
// undone: copies deleted, moved
// files moved back, files that it replaced and the destination descriptor given back their
// earlier content, and what locking created removed again. A successful run gives the
// destination a new folder key ("Demo" = "0") and asks the running application's catalogue to
// refresh.
//
// At an existing destination without the overwrite flag, its "infos.btr" and "*.qel" files
// stay as they are, the source descriptor's sections it lacks (but "General") are added to its
// descriptor, and any other file that exists there fails the run with 183.
//
// Errors: negative codes are the engine's own (-1 a descriptor path is empty, -2 the source
// descriptor does not exist, -3 source and destination are the same folder, -4 no name for the
// destination application, -10 SetSource with a missing descriptor); positive codes are the
// platform's (2, 32 in use, 123 no destination, 183 exists, 4 out of open files, 112 disk full,
// ...). Every error is shown at once through the run's delegate (QelJobDelegate): the progress
// window for Copy() and Move(), the caller's own for Copy(delegate) and Move(delegate).
//
// Runs on the user-interface thread (the delegate is called from it), which hands the
// files of a copy to a few worker threads (QelCopyWorkers) and keeps all the bookkeeping; one
// operation at a time per object.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "folder/QelFolder.h"
#include "foundation/Chaine.h"
#include "foundation/FDictionnary.h"
#include "foundation/FDictionnaryNoCase.h"
#include "foundation/PTableau.h"
#include "operations/QelCreatedObjects.h"

class CWnd;
class FileIterator;
class QelJobDelegate;
class QelCopyFolderJournal;
class QelCopyWorkers;
class QelFile;
class QelPlaceholderMaker;
namespace NativePath {
class ExactNames;
}

class QelCopyFolder {
public:
    // The error of a run that meets a named pipe, a socket or a device in the folder: such a
    // file cannot be copied (an open of it may wait for ever), so the run refuses it, naming
    // it, before anything is written.
    static constexpr unsigned kSpecialFileError = 50;  // ERROR_NOT_SUPPORTED
    // The error of a run that finds the journal of a dead run it cannot read whole (the journal's
    // path is the last error file): nothing is rolled back or copied until it is looked at.
    static constexpr unsigned kJournalDamagedError = 1392;  // ERROR_FILE_CORRUPT

    explicit QelCopyFolder(CWnd* parent = nullptr);
    QelCopyFolder(const QelCopyFolder& other);
    QelCopyFolder& operator=(const QelCopyFolder& other);
    virtual ~QelCopyFolder();

    // False (-10 and the descriptor path) when the folder's descriptor is not an existing file.
    // An empty application name takes the running application's name.
    bool SetSource(const QelFolder& folder, const Chaine& applicationName);
    // Nothing is validated here; the run does it.
    void SetDest(const QelFolder& folder, bool overwrite, const Chaine& destShortName,
                 const Chaine& destLabel);
    // Another entry of the source folder directory to copy (relative names; an empty
    // destination name keeps the source name). An entry of the same name is replaced.
    void AddExtraSourceName(const Chaine& sourceName, const Chaine& destName);
    void AddExtraSourceNames(FDictionnaryNoCase<Chaine>& names);

    // The run with the progress window of the applications.
    bool Copy();
    bool Move();
    // The same told to another delegate (the terminal's, say) instead of the window.
    bool Copy(QelJobDelegate& delegate);
    bool Move(QelJobDelegate& delegate);

    int GetLastError() const { return m_nLastError; }
    Chaine GetLastErrorFile() const { return m_sLastErrorFile; }
    // How many files the undo of the last failed run could not put back: they are then in the
    // destination (or in both places), never deleted. The last error is the undo's first.
    int GetUndoFailures() const { return m_nUndoFailures; }

protected:
    // Which entries of the source folder directory make up the folder, and their names at the
    // destination (relative to the folder directories). False when a scan fails.
    virtual bool GetSourceNames(FDictionnaryNoCase<Chaine>& names);

    // The entries directly in `directory` that match `pattern` (but lock files, "*.lkf" and
    // "*.lck"), each mapped to itself.
    bool GetSourceNames(const Chaine& directory, const Chaine& pattern, FDictionnaryNoCase<Chaine>& result);
    // What the walk of the source saw of an object: an entry of the name map (which may be
    // missing) or a link is only named; a file or a directory below an entry is known to be one.
    enum class Seen : unsigned char { Named, File, Directory };
    // The full source paths of every entry of the name map and of everything below it, in
    // processing order (a directory before its contents); with `seen`, what each one is.
    bool GetSourceObjects(FDictionnaryNoCase<Chaine>& names, PTableau<Chaine>& objects,
                          std::vector<Seen>* seen = nullptr);
    // The destination path of a source object; empty when its first component is not in the map.
    // A run takes those of its objects from what it noted (NoteRunDests).
    Chaine GetDestPathName(const Chaine& object, FDictionnaryNoCase<Chaine>& names);
    Chaine GetSourceShortName();
    Chaine GetDestShortName();
    // The path less as many leading bytes as the root has, and one leading backslash.
    static Chaine GetSubPath(const Chaine& path, const Chaine& root);
    // Records the error; a non-null dialog shows it at once.
    void SetLastError(int code, const Chaine& file, QelJobDelegate* dialog);

    // --- The run ---
    bool Do(bool move);
    // The checks before a run, with the labels the user is shown; false with the error set and
    // shown through the delegate.
    struct RunLabels {
        Chaine sourceCompany;
        Chaine destCompany;
        Chaine sourceApplication;
        Chaine destApplication;
    };
    bool CheckRun(QelJobDelegate* dialog, RunLabels& labels);
    bool Do(bool move, QelJobDelegate* dialog);
    // The body of Do once the source's short name is known: the run's steps in order.
    bool Run(bool move, QelJobDelegate* dialog);
    bool ProcessObject(bool move, const Chaine& object, FDictionnaryNoCase<Chaine>& names,
                       QelJobDelegate* dialog, bool undo);
    // Ends a file write of ProcessObject whose result is `code` (0: written): a placeholder it
    // filled or lost is no longer locking's to remove; a failure gives back what the journal
    // put aside (but in an undo) and is recorded.
    bool EndWrite(const Chaine& from, const Chaine& to, bool placeholder, bool undo, int code,
                  QelJobDelegate* dialog);
    // The move of a file onto its placeholder (QelFileSystem::MoveFileOntoPlaceholder), with
    // the source's lock: 0 or the platform's error. A source left by a move across file systems
    // is noted for RemoveSourcesLeft.
    int MoveOntoPlaceholder(const Chaine& from, const Chaine& to, const std::shared_ptr<QelFile>& sourceLock,
                            const std::shared_ptr<QelFile>& held);
    // Once every object of a move is done: the destination flushed, then the sources that a move
    // across file systems copied deleted.
    bool RemoveSourcesLeft(QelJobDelegate* dialog);
    // Ends the copies the workers finished until at most `leave` are pending, pumping the
    // window (at the objects done) while it waits; each one done joins `processed`. False when
    // the run had already failed (`ok` false), a copy failed or the user cancelled: the copies
    // not started are then dropped and all those under way are waited for.
    bool TakeCopies(QelCopyWorkers& workers, FDictionnaryNoCase<Chaine>& names, PTableau<Chaine>& processed,
                    QelJobDelegate* dialog, int leave, bool ok);
    // Adds the source descriptor's sections (but "General") to an existing destination
    // descriptor: only those it lacks, unless the overwrite flag is set.
    bool CopyExxContents(const Chaine& source, const Chaine& dest, QelJobDelegate* dialog);

    // --- Locks: an open with no sharing per file; missing files and directories created ---
    bool LockFile(const Chaine& path, QelJobDelegate* dialog, bool lock);
    bool UnlockFile(const Chaine& path, QelJobDelegate* dialog) { return LockFile(path, dialog, false); }
    bool LockDir(const Chaine& path, QelJobDelegate* dialog, bool lock);
    bool UnlockDir(const Chaine& path, QelJobDelegate* dialog) { return LockDir(path, dialog, false); }
    // The source object, then its destination (unless it is the same path).
    bool LockObject(const Chaine& object, FDictionnaryNoCase<Chaine>& names, QelJobDelegate* dialog);
    // Ends every run that reached locking: placeholders deleted, locks released; after a
    // failure the directories that locking created are removed too (when empty).
    void ReleaseLocks(bool succeeded, QelJobDelegate* dialog);

private:
    // The same path, "\\" and "/" being the same separator. A run names every path as it is
    // spelled on disk, so that case tells two files apart.
    static bool SamePath(const Chaine& a, const Chaine& b);
    // GetDestPathName worked out.
    Chaine DestPathOf(const Chaine& object, FDictionnaryNoCase<Chaine>& names);
    // Notes the destinations of a run's objects once its name map is final: each is asked for
    // several times (journal, locks, processing).
    void NoteRunDests(const PTableau<Chaine>& objects, FDictionnaryNoCase<Chaine>& names);
    // Whether the walk saw everything: false, with the error recorded, when a directory could
    // not be read (its code, often 5) or an entry is neither a file nor a directory.
    bool ListedAll(const FileIterator& it);
    // Rolls back the dead runs whose journals concern the source or the destination; false,
    // with the error recorded, when one cannot be (a run still going on elsewhere: 32).
    bool RecoverDeadRuns(QelJobDelegate* dialog);
    // Writes the run's journal on disk before anything is touched (QelCopyFolderRecovery).
    // An object that the walk saw as a file or a directory is not looked at again.
    bool WriteJournal(bool move, const PTableau<Chaine>& objects, const std::vector<Seen>& seen,
                      FDictionnaryNoCase<Chaine>& names, QelJobDelegate* dialog);
    // Reads the source's short name once for the run, from which the folder's entries follow:
    // a descriptor that cannot be read fails the run rather than leave its fiscal years out.
    bool ReadSourceShortName(QelJobDelegate* dialog);
    // The source and destination descriptor paths as spelled on disk, as far as they exist.
    void SpellAsOnDisk();
    // The names of the folder's entries at an existing destination as spelled there, found
    // ignoring case: the folder's own names (descriptor, record, fiscal years) merge into it.
    void SpellAsAtDestination(FDictionnaryNoCase<Chaine>& names);
    // The same directory however spelled (another case, relative, through a link): the same
    // path, or the same device and inode.
    static bool SameDirectory(const Chaine& a, const Chaine& b);
    // Whether the `held` opens of the locks of a folder of `files` files fit in the open files
    // the process may have; when not, error 4 and a message that names the limit.
    bool FitsOpenFileLimit(long files, long held, QelJobDelegate* dialog);
    // Locks the destination of a source file: an existing file as LockFile locks it, a missing
    // one created as a placeholder that no open holds.
    bool LockDestFile(const Chaine& dest, QelJobDelegate* dialog);
    // Locks a destination file that may exist as LockFile does; a placeholder it creates (the
    // file went meanwhile) is not held open.
    bool LockExistingDest(const Chaine& dest, QelJobDelegate* dialog);
    // Notes the placeholders that `maker` made once it has made them all; after the first
    // failure of a run that was `ok` so far (a name taken meanwhile is locked as it is), false.
    bool TakePlaceholders(QelPlaceholderMaker& maker, bool ok, QelJobDelegate* dialog);
    // Shows a lock step; false when the user has cancelled a lock (an unlock goes on
    // regardless).
    bool ShowLockStep(QelJobDelegate* dialog, const Chaine& path, bool lock);
    // Records the platform's error of a lock of `path` that failed; false.
    bool LockFailed(const Chaine& path, QelJobDelegate* dialog);
    // Locks the parent directory of `path`; a bare relative name lies in the current directory.
    bool LockParent(const Chaine& path, QelJobDelegate* dialog);
    // Releases the lock held on `path`, leaving the file where it is. Its entry stays, empty,
    // so that releasing the locks of a large folder one by one does not move the others.
    void CloseLock(const Chaine& path);
    // Hands over the open that locks `path` (null when none), leaving its entry empty as
    // CloseLock does.
    std::shared_ptr<QelFile> TakeLock(const Chaine& path);
    bool IsLocked(const Chaine& path) const;
    // What one run works through: the name map, the folder's objects, those processed so far
    // (in order, for the undo) and the destination's short name.
    struct RunLists {
        FDictionnaryNoCase<Chaine> names;
        PTableau<Chaine> objects;
        std::vector<Seen> seen;  // of each object
        PTableau<Chaine> processed;
        Chaine destShort;
    };
    // The steps of Run. The names and objects of the source, spelled as at the destination;
    // a folder that cannot be listed whole is not copied.
    bool ReadContents(RunLists& run, QelJobDelegate* dialog);
    // The progress range and window; the destination's short name.
    void ShowRun(RunLists& run, QelJobDelegate* dialog);
    // Notes what the destination holds now, so that a failed run gives it back.
    bool BeginJournal(const RunLists& run, QelJobDelegate* dialog);
    // The open-file check, the journal on disk, then every object's locks in list order.
    bool LockAll(bool move, RunLists& run, QelJobDelegate* dialog);
    // Copies or moves every object with its progress; those done join the processed list.
    bool ProcessAll(bool move, RunLists& run, QelJobDelegate* dialog);
    // The destination's descriptor written with a new key; `exact` is lifted meanwhile.
    bool GiveNewIdentity(const RunLists& run, std::optional<NativePath::ExactNames>& exact,
                         QelJobDelegate* dialog);
    // Wakes the running application's catalogue, whatever the outcome.
    void NotifyCatalogue();
    bool CommitJournal(QelJobDelegate* dialog);
    // After a committed run: what was put aside goes, and a move's emptied source directories.
    void FinishRun(bool move, const PTableau<Chaine>& objects);
    // The lock release pass; the journal goes unless an undo left work for a later run.
    void ReleaseRun(bool ok, QelJobDelegate* dialog);
    // Undoes the processed objects of a failed run, then the destination; gathers what could
    // not be undone into one message.
    void Undo(bool move, const PTableau<Chaine>& processed, FDictionnaryNoCase<Chaine>& names,
              QelJobDelegate* dialog);
    // The undo of a failed run that is not tied to one object: the destination descriptor and
    // fiscal-year directory 0 as they were before the run.
    void UndoDestination();

    QelFolder m_SourceFolder;
    QelFolder m_DestFolder;
    CWnd* m_pParentWnd;
    int m_nLastError = 0;
    Chaine m_sLastErrorFile;
    FDictionnaryNoCase<Chaine> m_ExtraSourceNames;
    // The opens that lock files, by path in byte order (the order the release pass walks).
    std::map<Chaine, std::shared_ptr<QelFile>> m_LockHandles;
    QelCreatedObjects m_Created;
    Chaine m_sSourceAppName;
    Chaine m_sDestShortName;
    Chaine m_sDestAppLabel;
    bool m_bOverwrite = false;

    // The texts of the lock steps, loaded once per run (a step is shown for each file).
    struct LockStepLabels {
        Chaine locking;
        Chaine unlocking;
    } m_lockStepLabels;
    // The directories that locking found or made in this run, so that the files of one
    // directory do not each test it again.
    FDictionnary<bool> m_KnownDirs;

    // What the running operation wrote at the destination, for its undo.
    std::shared_ptr<QelCopyFolderJournal> m_journal;
    // Where the running copy hands its file copies (null: ProcessObject does them itself).
    QelCopyWorkers* m_workers = nullptr;
    // Where locking hands the placeholders of the directories the run made (null: LockDestFile
    // makes them itself).
    QelPlaceholderMaker* m_placeholders = nullptr;
    // The last error is to be shown once the locks are released: out of open files, the window
    // could not paint it.
    bool m_bErrorAfterRelease = false;
    int m_nUndoFailures = 0;
    // The destinations of the running run's objects (NoteRunDests).
    std::unordered_map<Chaine, Chaine, ChaineHash> m_runDests;
    // The source's short name while a run goes on (ReadSourceShortName).
    std::optional<Chaine> m_runSourceShort;
    // The sources of a move across file systems that are copied but not deleted yet.
    std::set<Chaine> m_sourcesLeft;
};
