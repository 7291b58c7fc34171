#pragma once
// What a copy or move run wrote at its destination, so that undoing it gives back exactly what
// was there before the run: files it created are removed by the undo of their object, files it
// replaced are kept aside (renamed to a hidden name beside them, ".qelcopy-<run id>-<name>")
// until the run ends and come back on an undo, and the destination descriptor (which a merge or
// the new key rewrite in place) is kept as bytes and written back. A run that succeeds deletes
// what it kept aside. The same is kept on disk for a run whose process dies (Durable).

#include <map>
#include <string>

#include "foundation/Chaine.h"
#include "platform/QelCopyFolderRecovery.h"

class QelCopyFolderJournal {
public:
    // Before the run writes anything: what the destination descriptor and fiscal-year
    // directory 0 are now. False when the descriptor exists and cannot be read.
    bool Begin(const Chaine& destDescriptor, const Chaine& exercice0Dir);

    // The run is about to put a file at `dest`; `created` tells that the file there is a
    // placeholder of locking (nothing was there before). A file that was there is renamed
    // aside first. False, with the platform's last error, when that fails.
    bool BeforeWrite(const Chaine& dest, bool created);
    // Whether the run put a file at `dest` (and so may take it away again).
    bool Wrote(const Chaine& dest) const { return m_written.contains(dest); }
    // The undo has taken the run's file away from `dest`: the file that was there comes back.
    // False, with the platform's last error, when it cannot.
    bool Restore(const Chaine& dest);

    // Whether fiscal-year directory 0 of the destination existed before the run.
    bool HadExercice0() const { return m_hadExercice0; }
    // Whether the destination descriptor existed before the run.
    bool HadDescriptor() const { return m_hadDescriptor; }
    // Gives the destination descriptor back the bytes it had before the run (when it changed);
    // deletes it when the run created it. False with the platform's last error.
    bool RestoreDescriptor() const;

    // The run succeeded: what was kept aside is deleted.
    void Commit();

    // This run's id, which names what it puts aside.
    const std::string& RunId() const { return m_runId; }
    // The descriptor's bytes before the run (empty when it did not exist).
    const std::string& DescriptorBytes() const { return m_descriptorBytes; }
    // The journal on disk, which a dead run's roll-back reads.
    QelCopyFolderRecovery::Journal& Durable() { return m_durable; }

private:
    Chaine AsideName(const Chaine& path) const;

    std::string m_runId;
    QelCopyFolderRecovery::Journal m_durable;
    Chaine m_descriptor;
    bool m_hadDescriptor = false;
    bool m_hadExercice0 = false;
    std::string m_descriptorBytes;
    // Destination path -> the path its earlier file was renamed to (empty: none was there);
    // noted for every file of a run, in any order.
    std::map<Chaine, Chaine> m_written;
};
