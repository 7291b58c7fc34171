#pragma once
// The durable journal of a copy or move run, and the roll-back of a run whose process died.
//
// Before a run touches any file it writes, flushed to disk, a journal beside its destination
// folder directory: "<parent>/.<destination directory name>.qeljournal". A move also leaves a
// marker in its source folder directory, ".qelmove.qeljournal", that holds the journal's path. The
// journal lists every file of the run (source, destination, whether each existed), the
// destination directories the run will make, the destination descriptor's bytes and, for a move,
// the source descriptor's bytes. Files the run puts aside are named from the run's id, so the
// journal names them too. Its last line is a checksum: a damaged or truncated journal is refused.
//
// The running process holds a lock on the journal's open (an open-file-description lock, which
// goes with the process): a journal without that lock belongs to a dead run and is rolled back:
// a copy's destination goes back to its state before the run (what the run created removed, what
// it put aside restored); a move's files go back to the source and the destination is as it was.
// A roll-back is idempotent: one interrupted by another crash is simply done again. The journal
// is removed when the run commits, after the destination's data has reached the disk (syncfs),
// and when a failed run's own undo completed.
//
// Paths here are native (the on-disk bytes); names are as the run read them on disk.

#include <string>
#include <vector>

namespace QelCopyFolderRecovery {

struct Plan {
    bool move = false;
    std::string runId;  // names the files put aside: "<dir>/.qelcopy-<runId>-<name>"
    std::string sourceDir;
    std::string destDir;
    std::string destDescriptor;
    bool hadDestDescriptor = false;
    std::string destDescriptorBytes;
    std::string sourceDescriptor;  // a move: given back its bytes if the run rewrote it
    std::string sourceDescriptorBytes;
    struct File {
        std::string source;
        std::string dest;
        bool sourceExisted = true;
        bool destExisted = false;
    };
    std::vector<File> files;
    std::vector<std::string> dirs;  // destination directories the run makes, parents first
};

// Where the file put aside for `dest` goes during run `runId`.
std::string AsideOf(const std::string& dest, const std::string& runId);
// The journal of a run whose destination folder directory is `destDir`.
std::string JournalOf(const std::string& destDir);
// The marker of a move whose source folder directory is `sourceDir`.
std::string MarkerOf(const std::string& sourceDir);
// Whether `name` (one component) is a journal or a marker, which no copy or listing takes.
bool IsJournalName(const std::string& name);

// The journal of the running process.
class Journal {
public:
    Journal() = default;
    ~Journal();  // closes (and so unlocks) without removing: a dead run's journal stays
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Writes, flushes and locks the journal (and a move's marker). False with errno.
    bool Write(const Plan& plan);
    // The run succeeded: the destination's data is flushed, then the journal goes.
    bool Commit();
    // The run's own undo completed: the journal goes without a flush.
    void Discard();

private:
    void Remove();
    int m_fd = -1;
    std::string m_path;
    std::string m_marker;
    std::string m_destDir;
};

enum class Outcome {
    Nothing,     // no journal concerns the directory
    RolledBack,  // a dead run's journal was rolled back and removed
    Alive,       // a run that still goes on owns the journal: left alone
    Damaged,     // the journal cannot be read whole: nothing was done
    Failed,      // the roll-back could not complete; the journal stays for another try
};

struct Result {
    Outcome outcome = Outcome::Nothing;
    std::string journal;  // the journal concerned
    std::string detail;   // the path and cause when it failed
};

// Rolls back a dead run whose source or destination folder directory is `folderDir` (native).
// Costs two stats when there is nothing.
Result Recover(const std::string& folderDir);

// The platform error that stops work on the folder after Recover: 0 (nothing, or rolled back),
// ERROR_SHARING_VIOLATION (a run goes on), ERROR_FILE_CORRUPT (damaged), ERROR_ACCESS_DENIED
// (the roll-back failed).
unsigned ErrorOf(Outcome outcome);

// Whether a journal or a move's marker concerns `folderDir` (native), without reading or rolling
// anything back: what getters and background work ask, the folder then being in use.
bool Pending(const std::string& folderDir);

}  // namespace QelCopyFolderRecovery
