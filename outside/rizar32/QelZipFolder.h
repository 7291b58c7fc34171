#pragma once
// QelZipFolder: the backup archive of one fiscal year of a folder.
//
// The caller names what identifies the folder (company name, descriptor, application short name)
// and sets the three data fields; Check tells whether that is complete, and Zip writes the
// archive: a standard zip file (libzip) that any unzip tool opens, holding
//   <descriptor file name>          the descriptor (the main file)
//   Infos.btr                       the company record, as named on disk
//   <ShortName>.<n>/...             the fiscal year's directory with everything in it
//   QelBackup.ini                   the manifest (QelBackupManifest.h)
// Names in the archive are UTF-8. QelUnzipFolder puts such an archive back.
//
// The archive is written as a new file beside it (without a name where the file system allows
// it), flushed and linked or renamed into place, so an existing archive is replaced only by a
// complete one and a failure or a kill leaves no partial file (what a kill may leave under the
// library's temporary name, the leftover sweep removes: Zip sweeps the archive's directory, the
// folder directory and the fiscal year's tree first). Temporaries of the library in the folder are not
// archived. Symbolic links to files are stored as the files they point to; links to directories are not
// entered.

#include <cstdint>
#include <functional>

#include "foundation/Chaine.h"
#include "outside/rizar32/QelBackupManifest.h"

class QelZipFolder {
public:
    // Results of Check and Zip.
    enum : int {
        kOk = 0,
        kNoCompanyName = 1,      // SetRaisSoc not called or empty
        kNoMainFile = 2,         // SetMainFile not called or empty
        kNoShortName = 3,        // SetShortName not called or empty
        kNoFolderKey = 4,        // m_qelKey is 0
        kNoExercice = 5,         // m_exercice is negative
        kNoArchivePath = 10,     // Zip with an empty archive path
        kMainFileMissing = 11,   // the descriptor is not an existing file
        kInfosMissing = 12,      // the source directory has no Infos.btr
        kExerciceMissing = 13,   // the source directory has no <ShortName>.<n> directory
        kCannotCreate = 14,      // the archive's temporary file cannot be created
        kReadFailed = 15,        // a file of the folder could not be read
        kWriteFailed = 16,       // the archive could not be written, flushed or renamed
        kSourceMissing = 17,     // the source is not an existing directory
        kCancelled = 18,         // the progress callback asked to stop
        kInUse = 32,             // a file of the folder is held exclusively by another open
        kInvalidName = 123,      // the archive's name is one Windows refuses or would change
        kJournalFailed = 5,      // a dead copy or move of the folder could not be rolled back
        kJournalDamaged = 1392,  // the journal of a copy or move of the folder cannot be read whole
    };

    // Called with 0..1 as the archive is written; return false to cancel (Zip then gives
    // kCancelled and leaves no file).
    using Progress = std::function<bool(double)>;

    QelZipFolder() = default;

    // Forgets every item and resets the data fields.
    void Clear();
    void SetRaisSoc(const char* companyName);
    void SetMainFile(const char* descriptorPath);
    void SetShortName(const char* shortName);
    void SetProgress(Progress progress) { m_progress = std::move(progress); }

    const Chaine& GetRaisSoc() const { return m_raisSoc; }
    const Chaine& GetMainFile() const { return m_mainFile; }
    const Chaine& GetShortName() const { return m_shortName; }

    // 0 when the company name, the main file, the short name, a non-zero key and a fiscal year
    // are set; else the code of the first item missing.
    int Check() const;

    // Writes the archive `archivePath` from the folder directory `source` (empty: the directory of
    // the main file). 0 on success, else one of the codes above.
    int Zip(const Chaine& archivePath, const Chaine& source) const;

    // After Zip gave kReadFailed or kInUse: the directory that could not be listed or the file that
    // could not be opened, when known (the last error tells why); after kJournalDamaged or
    // kJournalFailed (or kInUse for a run that goes on): the journal; empty otherwise.
    const Chaine& GetFailedPath() const { return m_failedPath; }

    // The data fields, set directly by the caller.
    int m_exercice = -1;         // the fiscal year's number
    bool m_demo = false;         // a demonstration folder
    std::uint64_t m_qelKey = 0;  // the folder key

    // The name of the manifest entry.
    static constexpr const char* kManifestName = QelBackupManifest::kEntryName;

private:
    Chaine m_raisSoc;
    Chaine m_mainFile;
    Chaine m_shortName;
    Progress m_progress;
    mutable Chaine m_failedPath;
};
