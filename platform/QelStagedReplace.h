#pragma once
// QelStagedReplace: puts several new entries (files or directories) into one directory all
// together, in place of the entries that have their names, so that a failure or a crash leaves
// the directory as it was.
//
// The new entries are prepared in a staging directory inside that directory, a temporary of the
// library (QelLeftovers) owned by this object. Commit first writes down, inside the staging
// directory and flushed, which names it replaces and which of them existed; then it moves each
// existing entry aside into the staging directory and the new one into its place; then it marks
// the replacement done. A failure on the way puts everything back. After a crash the leftover
// sweep finds the staging directory without owner and calls RollBack, which puts back what was
// there unless the mark was written; each of its steps can be repeated, so that a crash during
// a roll-back is rolled back in turn. The staging directory goes with the object, taking the
// old entries with it after a commit and the staged ones otherwise.

#include <functional>
#include <string>
#include <vector>

#include "platform/FdIo.h"

class QelStagedReplace {
public:
    // `directory`: the native path of an existing directory.
    explicit QelStagedReplace(std::string directory);
    ~QelStagedReplace();
    QelStagedReplace(const QelStagedReplace&) = delete;
    QelStagedReplace& operator=(const QelStagedReplace&) = delete;

    // Makes the staging directory. 0, or an errno.
    int Begin();
    const std::string& StagingPath() const { return m_staging; }

    // The path inside the staging directory where the entry that is to take the name `name` in
    // the directory is prepared (by the caller, who creates it there).
    std::string Stage(const std::string& name);

    // Puts every staged entry in place (each must exist). 0, or an errno with the directory as
    // it was.
    int Commit();

    // For the sweep: undoes what a replacement staged in `staging` (a native path inside the
    // directory it replaces entries of) did, unless it was done. False when an entry could not
    // be put back; the staging directory must then stay.
    static bool RollBack(const std::string& staging);

    // A test seam: `hook` is called before each rename of Commit and RollBack with the rename's
    // index since the hook was set (0, 1, ...), so that a test can end the process there. An
    // empty hook removes it.
    static void SetRenameHook(std::function<void(int rename)> hook);

private:
    std::string m_directory;
    std::string m_staging;
    FdIo::UniqueFd m_lock;  // the staging directory, open: the owner lock
    std::vector<std::string> m_names;
};
