#pragma once
// QelDelExercices: deletion, for the running application, of a whole folder or of some of its
// fiscal years. Everything deleted goes to the desktop's trash, from which it can be restored.
//
// Delete is the interactive entry point: it asks for the folder's password (not in hosted mode),
// lets the user tick fiscal years when the folder has other than exactly one, refuses while a file
// of what would go is held open elsewhere, asks for confirmation, deletes, tells the outcome and
// asks the running application's catalogue to refresh. It asks and tells through a delegate
// (QelDelDelegate): Delete() gives the applications' dialogs and message boxes
// (QelDelWindowDelegate). DeleteExercices deletes without asking.
//
// A folder directory may hold the folders of several applications (one descriptor each, one
// shared company record): deleting the folder of one application removes the directory only
// when no other application's descriptor lives there, else only this application's fiscal years
// and descriptor.
//
// Derived classes are told of each deletion through OnDeleteFolder and OnDeleteExercice; a
// result of DeletionError from either makes the deletion's result DeletionError.
//
// The object holds only the folder pointer (not owned; the folder must outlive it). It runs on
// the thread of its delegate: Delete() shows modal dialogs and message boxes.

#include "foundation/Chaine.h"
#include "foundation/PTableau.h"

class QelDelDelegate;
class QelFolder;
class QelJobDelegate;

enum _DeletionType {
    DeletionNone = 0,       // nothing deleted: cancelled, answered No, or nothing chosen
    DeletionFolder = 1,     // the folder was deleted
    DeletionExercices = 2,  // the chosen fiscal years were deleted
    DeletionInUse = 3,      // refused: a file of the folder or of a chosen fiscal year is in use
    DeletionError = 4,      // failure (nothing that failed to go was deleted permanently)
};

class QelDelExercices {
public:
    explicit QelDelExercices(const QelFolder* folder = nullptr);
    QelDelExercices(const QelDelExercices& other) = default;
    QelDelExercices& operator=(const QelDelExercices& other) = default;
    virtual ~QelDelExercices();

    void SetFolder(const QelFolder* folder);

    // Password, choice, in-use test, confirmation, deletion, outcome message, catalogue refresh.
    // An unreadable company record gives DeletionError without a message. A copy or move of the
    // folder that a crash interrupted is rolled back first (one still running elsewhere:
    // DeletionInUse; a journal that cannot be rolled back: DeletionError).
    _DeletionType Delete() const;
    // The same, asking and telling through `delegate`.
    _DeletionType Delete(QelDelDelegate& delegate) const;
    // Moves the directories of the listed fiscal years to the trash, in list order; one that
    // fails does not stop the others. No dialog, no in-use test; the descriptor is not edited.
    // An empty list gives DeletionExercices.
    _DeletionType DeleteExercices(const PTableau<unsigned int>& exercices) const;

protected:
    // Called after a folder deletion, respectively after each fiscal-year deletion; these
    // versions return DeletionNone.
    virtual _DeletionType OnDeleteFolder() const;
    virtual _DeletionType OnDeleteExercice(unsigned int exercice) const;

    // The whole directory when CanDeleteAll, else this application's fiscal years and then its
    // descriptor (which stays when a fiscal year failed to go). No dialog, no in-use test.
    _DeletionType DeleteFolder() const;
    // A file or a directory tree to the trash (permanent: deleted at once). False when it could
    // not be deleted, with nothing deleted.
    bool DeleteElement(const Chaine& path, bool permanent) const;
    // True unless the folder's directory holds the descriptor of another application.
    bool CanDeleteAll() const;
    // True when every file below the directory can be opened exclusively, i.e. no other open
    // (through the operating-system layer, in any process) holds one of them. False too, the
    // file remembered for Delete's message, at a named pipe, socket or device, which a folder
    // of the family never holds: the deletion is refused (DeletionError).
    bool EnsureAloneInDirectory(const Chaine& directory) const;
    bool EnsureAloneInFolder() const;
    bool EnsureAloneInExercices(const PTableau<unsigned int>& exercices) const;

private:
    // The folder's application short name ("Application" of [General]); empty when absent.
    Chaine ShortName() const;
    // The folder directory without its trailing separator.
    Chaine ParentDirectory() const;
    // <parent directory>\<short name>.<n>
    Chaine ExerciceDirectory(const Chaine& shortName, unsigned int exercice) const;
    // The choice, the in-use test and the confirmation, then the deletion.
    _DeletionType Choose(QelDelDelegate& delegate) const;
    // The outcome message (and the catalogue refresh after a deletion).
    static void Report(_DeletionType result, QelDelDelegate& delegate);
    // To the running Delete's delegate: how many elements go to the trash, the one about to go,
    // how many went.
    void ReportRange(int count) const;
    void ReportAction(const Chaine& path) const;
    void ReportDone(int done) const;

    const QelFolder* m_pFolder;
    mutable QelJobDelegate* m_pProgress = nullptr;  // the delegate of the running Delete
    mutable Chaine m_sSpecialFile;                  // met by EnsureAloneInDirectory, told by Delete
};
