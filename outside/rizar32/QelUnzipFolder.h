#pragma once
// QelUnzipFolder: puts a fiscal year's backup archive (QelZipFolder's format) back into a folder
// directory: the descriptor (renamed after the directory, as descriptors are), the company record
// and the fiscal-year directory.
//
// The archive is checked whole before anything is written: its manifest must name the main file,
// the application and the fiscal year, and every entry must be one of those items or lie below
// the fiscal-year directory; names that are absolute, hold "..", "\" or control characters are
// refused, and so is an archive whose contents do not fit on the disk, or an entry that holds
// more than its declared size. A copy or move of the directory that a crash interrupted is rolled
// back first (one that goes on makes it in use). What a killed restore left in the directory (and its parent)
// is rolled back first. Everything is extracted aside, then put in place all together (QelStagedReplace): a
// failure, or a kill at any point followed by the leftover sweep, leaves the directory as it was, and a new
// directory appears only complete. An item that exists already is replaced only with overwrite, and never
// while one of its files is held open elsewhere.

#include <cstdint>
#include <functional>
#include <string>

class QelUnzipFolder {
public:
    enum Result {
        kOk,
        kUnreadable,      // not a zip file, or an entry that cannot be read or holds more than it declares
        kBadManifest,     // no manifest, or one without main file, application or fiscal year
        kBadEntry,        // an entry with a refused name (Detail() names it)
        kExists,          // an item exists and overwrite was not asked (Detail() names it)
        kInUse,           // a file of an item to replace is in use (Detail() names it)
        kWriteFailed,     // no room, or extraction or replacement failed; nothing changed (Detail())
        kCancelled,       // the cancel test said so before the items were put in place; nothing changed
        kJournalDamaged,  // a copy or move journal of the directory cannot be read whole (Detail())
        kJournalFailed,   // a dead copy or move of the directory could not be rolled back (Detail())
    };

    // archive and directory are native (UTF-8) paths.
    QelUnzipFolder(std::string archive, std::string directory, bool overwrite);

    // Sees the files and bytes extracted so far of those the archive holds, as it goes.
    using Progress = std::function<void(std::uint64_t files, std::uint64_t bytes, std::uint64_t totalFiles,
                                        std::uint64_t totalBytes)>;
    void SetProgress(Progress progress) { m_progress = std::move(progress); }

    Result Run();

    // Asked between the entries and within long ones while they are extracted: true stops the
    // restore, which then changes nothing (kCancelled).
    void SetCancel(std::function<bool()> cancelled) { m_cancelled = std::move(cancelled); }

    // The path or the entry name the result is about.
    const std::string& Detail() const { return m_detail; }
    // After kWriteFailed: why, as an errno value (ENOSPC for an archive larger than the free
    // space); 0 when unknown.
    int Error() const { return m_error; }
    // After kOk: the descriptor restored and the fiscal year's number.
    const std::string& Descriptor() const { return m_descriptor; }
    int Exercice() const { return m_exercice; }

private:
    std::string m_archive;
    std::string m_directory;
    bool m_overwrite;
    std::string m_detail;
    int m_error = 0;
    Progress m_progress;
    std::string m_descriptor;
    int m_exercice = -1;
    std::function<bool()> m_cancelled;
};
