#pragma once
// QelFoldersMRU: an application's list of recently used folders, kept in the registry between
// runs so that the user sees them, most recent first, before the disk has been examined.
//
// Layout, under the family's registry root: key FoldersMRU\<name>, one sub-key per folder named
// by its rank with "%05d" (00000 is the most recent), each with the values
//   "Path"          expandable text   the descriptor path                   always
//   "Exercice"      32-bit number     the recent fiscal year                 when valid and >= 0
//   "Demo"          Boolean           the demonstration flag                 when valid
//   "QelKey"        64-bit number     the folder key                         when valid
//   "Name"          text              the company name                       when valid
//   "ExerciceName"  text              the recent fiscal year's name          when both are valid
// Loading stores the values without validating them; saving rewrites the whole list from the
// catalogue's recent entries whose path is valid.

#include "catalogue/QelFoldersArray.h"
#include "foundation/Chaine.h"

class QelFoldersMRU {
public:
    explicit QelFoldersMRU(const Chaine& name);
    virtual ~QelFoldersMRU() = default;

    // Adds the saved folders to the catalogue in rank order (emptied first with reset); a
    // sub-key without a path is skipped. Always true.
    bool Load(QelFoldersArray& catalogue, bool reset);
    // Replaces the saved list with the catalogue's entries of this application that are valid
    // paths and in the recent list, in catalogue order; an entry whose path was not checked yet
    // is checked first. Always true.
    bool Save(const QelFoldersArray& catalogue);

    const Chaine& Name() const { return m_name; }
    // "FoldersMRU\<name>".
    Chaine KeyName() const;

private:
    Chaine m_name;
    bool m_unread = false;  // the last Load could not read the stored list
};
