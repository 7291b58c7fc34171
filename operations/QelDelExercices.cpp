/*
 * Carries a folder deletion from the first question to the trash. Delete has an interrupted copy
 * or move rolled back, reads the company name and has the password checked; Choose then settles
 * what is to go, probes it for open files, asks for confirmation and calls DeleteFolder or
 * DeleteExercices, and Report turns the result into a message. The methods are const and share two
 * mutable members: the delegate that receives progress, set only while Choose runs, and the
 * special file met by a probe, which Delete reads once Choose has returned.
 */
#include "operations/QelDelExercices.h"

#include "catalogue/QelDynFolders.h"
#include "catalogue/QelFoldersArrayEntry.h"
#include "folder/QelFolder.h"
#include "foundation/QelAppVariables.h"
#include "foundation/QelPath.h"
#include "platform/QelCopyFolderRecovery.h"
#include "operations/QelDelDelegate.h"
#include "operations/QelDelWindowDelegate.h"
#include "outside/qeltools/QelHostedOptions.h"
#include "outside/rizar32/CCryptPassword.h"
#include "outside/rizar32/FileIterator.h"
#include "platform/NativePath.h"
#include "platform/QelDirectorySearch.h"
#include "platform/QelFile.h"
#include "platform/QelLeftovers.h"
#include "platform/QelPathOnDisk.h"
#include "platform/QelRecycleBin.h"

namespace {

// String resources. Both confirmations take the company name and then the displayed folder path;
// kIdsSpecialFile takes the path of the file at fault.
constexpr unsigned kIdsConfirmFolder = 28049;
constexpr unsigned kIdsConfirmExercices = 28050;
constexpr unsigned kIdsFolderDeleted = 28052;
constexpr unsigned kIdsExercicesDeleted = 28053;
constexpr unsigned kIdsDeletionError = 28054;
constexpr unsigned kIdsPasswordPrompt = 28056;
constexpr unsigned kIdsInUse = 28057;
constexpr unsigned kIdsSpecialFile = 64452;

}  // namespace

QelDelExercices::QelDelExercices(const QelFolder* folder) : m_pFolder(folder) {}

QelDelExercices::~QelDelExercices() = default;

void QelDelExercices::SetFolder(const QelFolder* folder) {
    m_pFolder = folder;
}

_DeletionType QelDelExercices::OnDeleteFolder() const {
    return DeletionNone;
}

_DeletionType QelDelExercices::OnDeleteExercice(unsigned int) const {
    return DeletionNone;
}

_DeletionType QelDelExercices::Delete() const {
    QelDelWindowDelegate delegate;
    return Delete(delegate);
}

_DeletionType QelDelExercices::Delete(QelDelDelegate& delegate) const {
    if (m_pFolder == nullptr) {
        return DeletionError;
    }
    // A copy or move of the folder that a crash interrupted is rolled back first, so that what
    // goes to the trash is the whole folder.
    Chaine folderDir;
    m_pFolder->GetFolderDirPath(folderDir);
    using QelCopyFolderRecovery::Outcome;
    // Only Nothing and RolledBack go on to the questions; the other outcomes are reported here and
    // end the call before anything is asked or deleted.
    switch (QelCopyFolderRecovery::Recover(NativePath::ToNative(folderDir)).outcome) {
        case Outcome::Nothing:
        case Outcome::RolledBack:
            break;
        case Outcome::Alive:
            Report(DeletionInUse, delegate);
            return DeletionInUse;
        case Outcome::Damaged:
        case Outcome::Failed:
            Report(DeletionError, delegate);
            return DeletionError;
    }
    Chaine raisonSociale;
    if (m_pFolder->GetRaisonSociale(raisonSociale) == 0) {
        return DeletionError;
    }
    if (!QelHostedOptions::Instance().IsHosted()) {
        CCryptPassword password;
        if (m_pFolder->GetPassword(password) == 0) {
            return DeletionError;
        }
        // Exists is tested first, so a folder without a password raises no question. Giving up
        // counts as a cancellation, which ends without a message.
        if (password.Exists() != 0 && !delegate.AskPassword(password, kIdsPasswordPrompt)) {
            return DeletionNone;
        }
    }
    // The Report helpers send progress here. Outside this call the pointer is null, so a direct
    // call of DeleteExercices deletes without reporting progress.
    m_pProgress = &delegate;
    const _DeletionType result = Choose(delegate);
    m_pProgress = nullptr;
    // A probe that met a pipe, socket or device makes Choose return DeletionInUse like any failed
    // probe. The remembered path tells the two cases apart and turns the result into DeletionError
    // with a message naming the file.
    if (!m_sSpecialFile.IsEmpty()) {
        // Copied and emptied before the message is shown, so that the next Delete on this object
        // does not find a stale path.
        const Chaine file = m_sSpecialFile;
        m_sSpecialFile.Empty();
        delegate.ShowError(QelDelDelegate::kFailed, file, Chaine::FormatResource(kIdsSpecialFile, file));
        return DeletionError;
    }
    Report(result, delegate);
    return result;
}

_DeletionType QelDelExercices::Choose(QelDelDelegate& delegate) const {
    const Chaine shortName = ShortName();
    Chaine raisonSociale;
    Chaine folderDir;
    m_pFolder->GetRaisonSociale(raisonSociale);
    m_pFolder->GetFolderDirPath(folderDir);
    // With a single fiscal year there is nothing to choose: the whole folder is proposed.
    if (m_pFolder->GetExercicesCount(shortName) == 1) {
        const Chaine question =
            Chaine::FormatResource(kIdsConfirmFolder, raisonSociale, QelPath::ForDisplay(folderDir));
        // The probe comes before the question, so the user is not asked to confirm a deletion that
        // would then be refused.
        if (!EnsureAloneInFolder()) {
            return DeletionInUse;
        }
        return delegate.Confirm(question) ? DeleteFolder() : DeletionNone;
    }
    PTableau<unsigned int> selected;
    if (!delegate.ChooseExercices(*m_pFolder, shortName, selected)) {
        return DeletionNone;
    }
    // The choice may have taken a while: name and place as they are now.
    m_pFolder->GetRaisonSociale(raisonSociale);
    m_pFolder->GetFolderDirPath(folderDir);
    const Chaine question =
        Chaine::FormatResource(kIdsConfirmExercices, raisonSociale, QelPath::ForDisplay(folderDir));
    // OK with nothing ticked ends like a cancellation. It also keeps a count of 0 from matching an
    // empty selection in the comparison below, which would delete the folder.
    if (selected.IsEmpty()) {
        return DeletionNone;
    }
    if (!EnsureAloneInExercices(selected)) {
        return DeletionInUse;
    }
    if (!delegate.Confirm(question)) {
        return DeletionNone;
    }
    // Ticking every fiscal year means the folder itself: 3 ticked out of 3 calls DeleteFolder, 2
    // out of 3 calls DeleteExercices and leaves the descriptor in place. The count is read again
    // here, after the dialogs.
    return selected.GetSize() == m_pFolder->GetExercicesCount(shortName) ? DeleteFolder()
                                                                         : DeleteExercices(selected);
}

// DeletionNone produces no message. After a deletion the catalogue is refreshed before ShowDone,
// which may block on a modal box.
void QelDelExercices::Report(_DeletionType result, QelDelDelegate& delegate) {
    if (result == DeletionFolder || result == DeletionExercices) {
        // A catalogue the application never registered would find nothing on disk anyway: none
        // is made just for this request.
        if (QelDynFolders* catalogue = QelDynFolders::Find(QelAppVariables::ShortName())) {
            catalogue->Refresh();
        }
    }
    switch (result) {
        case DeletionFolder:
            delegate.ShowDone(Chaine::Load(kIdsFolderDeleted));
            break;
        case DeletionExercices:
            delegate.ShowDone(Chaine::Load(kIdsExercicesDeleted));
            break;
        case DeletionInUse:
            delegate.ShowError(QelDelDelegate::kInUse, Chaine(), Chaine::Load(kIdsInUse));
            break;
        case DeletionError:
            delegate.ShowError(QelDelDelegate::kFailed, Chaine(), Chaine::Load(kIdsDeletionError));
            break;
        case DeletionNone:
            break;
    }
}

void QelDelExercices::ReportRange(int count) const {
    if (m_pProgress != nullptr) {
        m_pProgress->SetRange(0, count);
    }
}

void QelDelExercices::ReportAction(const Chaine& path) const {
    if (m_pProgress != nullptr) {
        m_pProgress->ShowAction(QelPath::ForDisplay(path));
    }
}

void QelDelExercices::ReportDone(int done) const {
    if (m_pProgress != nullptr) {
        m_pProgress->Progress(done, Chaine());
    }
}

_DeletionType QelDelExercices::DeleteFolder() const {
    if (m_pFolder == nullptr) {
        return DeletionError;
    }
    // What processes killed while writing in the folder left there goes first, for good: it
    // holds nothing of the user's to take back from the trash.
    QelLeftovers::SweepFolder(ParentDirectory());
    // Stays DeletionError unless a branch below succeeds, so a partial deletion is reported as a
    // failure.
    _DeletionType result = DeletionError;
    const Chaine parent = ParentDirectory();
    if (parent.IsEmpty() || QelPath::IsBareRoot(parent)) {
        // A descriptor at the root of a drive: the root itself is never deleted.
        result = DeletionError;
    } else if (CanDeleteAll()) {
        // The directory goes as one element, hence a range of 0 to 1 whatever it contains.
        ReportRange(1);
        ReportAction(parent);
        result = DeleteElement(parent, false) ? DeletionFolder : DeletionError;
        ReportDone(1);
    } else {
        // Another application lives in this directory: only this application's fiscal years and
        // descriptor go; the company record and the other application's files stay.
        const Chaine shortName = ShortName();
        const int count = m_pFolder->GetExercicesCount(shortName);
        PTableau<unsigned int> exercices;
        Chaine scratch;
        // Numbers are tried upwards from 0 until as many directories are found as were counted.
        // With a count of 2 and years 1 and 3, the loop tries 0, 1, 2 and 3, then stops; a year it
        // cannot find makes it run to kExerciceScanLimit, included.
        for (int n = 0; exercices.GetSize() < count && n <= QelFoldersArray::Entry::kExerciceScanLimit; ++n) {
            if (m_pFolder->GetExerciceDirPath(shortName, scratch, n) != 0) {
                exercices.Add(static_cast<unsigned int>(n));
            }
        }
        // A counted fiscal year not found under its plain number (Alpha.002) cannot go: like one
        // that failed to go, it keeps the descriptor, so that its data stays reachable.
        const bool allFound = exercices.GetSize() == count;
        // DeleteExercices stands first in the condition, so the years that were found go to the
        // trash even when allFound is false; only the descriptor is then kept, and the result
        // remains DeletionError.
        if (DeleteExercices(exercices) == DeletionExercices && allFound) {
            DeleteElement(Chaine(m_pFolder->GetIniPath()), false);
            result = DeletionFolder;
        }
    }
    // The hook runs whether or not the deletion succeeded. It can turn a success into an error,
    // but its other values are ignored.
    if (OnDeleteFolder() == DeletionError) {
        result = DeletionError;
    }
    return result;
}

_DeletionType QelDelExercices::DeleteExercices(const PTableau<unsigned int>& exercices) const {
    if (m_pFolder == nullptr) {
        return DeletionError;
    }
    QelLeftovers::SweepFolder(ParentDirectory());
    _DeletionType result = DeletionExercices;
    const Chaine shortName = ShortName();
    ReportRange(exercices.GetSize());
    int done = 0;
    for (const unsigned int n : exercices) {
        const Chaine directory = ExerciceDirectory(shortName, n);
        ReportAction(directory);
        // A failure is remembered and the loop goes on: if the second of three years fails, the
        // first and third still go and the result is DeletionError.
        if (!DeleteElement(directory, false)) {
            result = DeletionError;
        }
        // Counts the years handled, failed ones included, so the progress reaches the announced
        // range. The hook below is likewise called after a failure.
        ReportDone(++done);
        if (OnDeleteExercice(n) == DeletionError) {
            result = DeletionError;
        }
    }
    return result;
}

bool QelDelExercices::DeleteElement(const Chaine& path, bool permanent) const {
    // An empty path, as ParentDirectory gives without a descriptor, never reaches the recycle bin.
    return !path.IsEmpty() && QelRecycleBin::Delete(path, permanent);
}

bool QelDelExercices::CanDeleteAll() const {
    const Chaine parent = ParentDirectory();
    if (parent.IsEmpty()) {
        return true;
    }
    const Chaine shortName = ShortName();
    QelDirectorySearch search;
    for (bool found = search.FindFirst(QelPath::Join(parent, "*.*")); found; found = search.FindNext()) {
        if (search.IsDirectory()) {
            continue;
        }
        const Chaine path = QelPath::Join(parent, search.Name());
        if (!QelPath::FileExists(path)) {
            continue;
        }
        Chaine software;
        // Each file directly in the directory is tried as a descriptor, whatever its extension;
        // one that yields no application name is passed over. Case is ignored, so "ALPHA" and
        // "Alpha" are the same application.
        if (QelFolder(path).GetSoftware(software) != 0 && !software.IsEmpty() &&
            !software.EqualsNoCase(shortName.View())) {
            return false;
        }
    }
    return true;
}

bool QelDelExercices::EnsureAloneInDirectory(const Chaine& directory) const {
    FileIterator files;
    files.SetRoot(directory);
    files.AddNameInclude("*.*");
    for (bool found = files.GetFirst(); found; found = files.GetNext()) {
        if (files.SpecialPath() == files.PathName()) {
            m_sSpecialFile = files.PathName();  // a pipe, a socket, a device: not the user's data
            return false;
        }
        // Sharing nothing but deletion, as the in-use test of the copy does: any other open of
        // the file makes this one fail.
        QelFile file;
        // A failed open counts as in use whatever its cause, denied access included.
        if (!file.Open(files.PathName(), QelFile::GenericRead, QelFile::ShareDelete,
                       QelFile::Disposition::OpenExisting)) {
            return false;
        }
        // Closed at once, so that the probe does not itself hold a file about to be deleted.
        file.Close();
    }
    return true;
}

bool QelDelExercices::EnsureAloneInFolder() const {
    Chaine folderDir;
    return m_pFolder == nullptr || m_pFolder->GetFolderDirPath(folderDir) == 0 ||
           EnsureAloneInDirectory(folderDir);
}

bool QelDelExercices::EnsureAloneInExercices(const PTableau<unsigned int>& exercices) const {
    const Chaine shortName = ShortName();
    for (const unsigned int n : exercices) {
        if (!EnsureAloneInDirectory(ExerciceDirectory(shortName, n))) {
            return false;
        }
    }
    return true;
}

Chaine QelDelExercices::ShortName() const {
    Chaine software;
    if (m_pFolder == nullptr || m_pFolder->GetSoftware(software) == 0) {
        return Chaine();
    }
    return software;
}

Chaine QelDelExercices::ParentDirectory() const {
    // The null test must precede the dereference. The empty result is what DeleteFolder refuses to
    // act on.
    if (m_pFolder == nullptr || m_pFolder->GetIniPath() == nullptr || *m_pFolder->GetIniPath() == '\0') {
        return Chaine();
    }
    return QelPath::ParentDirectory(Chaine(m_pFolder->GetIniPath()));
}

Chaine QelDelExercices::ExerciceDirectory(const Chaine& shortName, unsigned int exercice) const {
    // With parent C:\Data\Folder, short name Alpha and year 3, this gives C:\Data\Folder\Alpha.3.
    // The number is not padded, so a directory named Alpha.002 is not reached through year 2.
    return ParentDirectory() + "\\" + shortName + "." + Chaine::FromInt(exercice);
}
