#pragma once
// QelFoldersBrowser: finds the folders lying in the family's known data directories and adds
// them to a catalogue, so that folders never opened here (demonstration folders, folders of
// another application of the family, of an earlier version) still show in the lists. It only
// adds entries; whether a found folder is usable is for the entry's own checks.
//
// The five roots are read from the special directories when the browser is made:
//   1  the demonstration folders (SpecialQelPath 5, created when missing)
//   2  the default folders (SpecialQelPath 6, created when missing)
//   3-5  the data directories of earlier versions (legacy identifiers 1, 4 and 5)
// Each root is searched for descriptors ("*.<extension>" of every application of the catalogue)
// in it and in the directories directly below it. A demonstration folder found elsewhere than in
// root 1 counts as not found (Entry::SetNotFoundIfIsDemo).

#include "catalogue/QelFoldersArray.h"
#include "foundation/Chaine.h"

class QelFoldersBrowser {
public:
    static constexpr int kRootCount = 5;

    QelFoldersBrowser();
    virtual ~QelFoldersBrowser() = default;

    // Scans the roots in order; false when the current thread was cancelled.
    bool Discover(QelFoldersArray& catalogue);
    // Adds an entry for every descriptor found below root (nothing for an empty root); false when
    // the current thread was cancelled.
    bool Scan(QelFoldersArray& catalogue, const Chaine& root, bool notFoundIfIsDemo);

    // Root 1 to 5.
    const Chaine& Root(int n) const { return m_roots[n - 1]; }

private:
    Chaine m_roots[kRootCount];
};
