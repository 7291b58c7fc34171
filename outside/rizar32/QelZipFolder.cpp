/*
 * Writes one fiscal year of a company folder into a zip archive: the descriptor, the company
 * record, the fiscal-year directory and a manifest naming them. The setters fill the fields, Check
 * refuses an incomplete set, and Zip does the work in a fixed order: roll back and sweep
 * leftovers, list the entries, open the files, queue them in libzip, then close the archive.
 * Nothing is compressed or written before zip_close, which pulls the data from the open files and
 * pushes the result through ArchiveOutput. The names and manifest fields must stay in step with
 * what QelUnzipFolder accepts.
 */
#include "outside/rizar32/QelZipFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/QelPath.h"
#include "platform/FdIo.h"
#include "platform/LastError.h"
#include "platform/NativePath.h"
#include "platform/QelCopyFolderRecovery.h"
#include "platform/QelDirectoryWalk.h"
#include "platform/QelFile.h"
#include "platform/QelLeftovers.h"
#include "platform/QelTemporaryFile.h"

namespace fs = std::filesystem;

namespace {

// One entry of the archive: a directory (no source) or a file read from `source`.
struct Item {
    std::string name;  // UTF-8, "/" between components, directories end with "/"
    std::string source;
};

// A link to a regular file counts, since the status follows links. An error, such as a missing
// path, gives false instead of an exception.
bool IsRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool IsDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// The fiscal year's directory and everything below it, names sorted; false (with the directory in
// `failed`) when a directory cannot be listed.
bool CollectTree(const fs::path& root, const std::string& rootName, std::vector<Item>& items,
                 std::string& failed) {
    // The directory gets an entry of its own, so an empty fiscal year is still in the archive; a
    // restore that finds no entry for it answers kBadManifest.
    items.push_back({rootName + "/", {}});
    QelDirectoryWalk walk;
    const bool whole = walk.Run(root.string(), [&](const QelDirectoryWalk::Entry& entry) {
        if (QelLeftovers::IsTemporaryName(std::string(entry.name))) {
            return QelDirectoryWalk::Skip;  // another process's work in progress, no part of the folder
        }
        // With rootName "APP.3" and a file "sub/a.btr" below it, the entry is named
        // "APP.3/sub/a.btr".
        const std::string name = rootName + "/" + std::string(entry.relative);
        if (entry.type == DT_DIR) {
            items.push_back({name + "/", {}});
        } else if (entry.type == DT_REG || (entry.type == DT_LNK && IsRegularFile(fs::path(entry.path)))) {
            items.emplace_back(Item{name, std::string(entry.path)});
        }
        // Links to directories are not entered; other kinds of entries (sockets, devices, dangling
        // links) hold no data to keep.
        return QelDirectoryWalk::Continue;
    });
    if (!whole) {
        failed = walk.FailedPath();
        return false;
    }
    // Sorts the whole list, including what the caller put in before the walk, so positions in it
    // mean nothing afterwards. A directory comes before its contents because its name is a prefix
    // of theirs: "APP.3/" sorts before "APP.3/a.btr".
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
    return true;
}

// State shared by the two libzip callbacks. It must live until zip_close returns, and progress
// must be set before OnProgress is registered, which dereferences it unchecked.
struct Callbacks {
    const QelZipFolder::Progress* progress = nullptr;
    bool cancelled = false;
};

// libzip takes no answer from a progress callback, so a refusal is kept in the state for OnCancel
// to report. Once refused, the caller's function is not asked again.
void OnProgress(zip_t* /*archive*/, double done, void* state) {
    auto* callbacks = static_cast<Callbacks*>(state);
    if (!callbacks->cancelled && !(*callbacks->progress)(done)) {
        callbacks->cancelled = true;
    }
}

// A nonzero answer makes zip_close give up with ZIP_ER_CANCELLED.
int OnCancel(zip_t* /*archive*/, void* state) {
    return static_cast<Callbacks*>(state)->cancelled ? 1 : 0;
}

// The archive as libzip writes it: a new file beside the archive (QelTemporaryFile) that takes
// the archive's name only once complete and on the disk, so that an earlier archive of that
// name stays whole until then and an interrupted backup leaves nothing.
class ArchiveOutput {
public:
    explicit ArchiveOutput(std::string target) : m_target(std::move(target)) { zip_error_init(&m_error); }
    ~ArchiveOutput() { zip_error_fini(&m_error); }
    // libzip holds this object's address as its callback state, so the object must stay where it
    // is until the archive is closed or discarded.
    ArchiveOutput(const ArchiveOutput&) = delete;
    ArchiveOutput& operator=(const ArchiveOutput&) = delete;

    static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        return static_cast<ArchiveOutput*>(state)->Handle(data, length, command);
    }

private:
    // Keeps the cause for the ZIP_SOURCE_ERROR command, which libzip sends after a command has
    // returned -1.
    zip_int64_t Fail(int zipError, int systemError) {
        zip_error_set(&m_error, zipError, systemError);
        return -1;
    }

    int Fd() const { return m_file ? m_file->Fd() : -1; }

    zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(
                    ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
                    ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
                    ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
                    ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
            case ZIP_SOURCE_STAT:
                // ENOENT makes libzip treat the archive as not there yet, even when a file of that
                // name exists, and ZIP_CREATE then starts an empty one.
                return Fail(ZIP_ER_READ, ENOENT);  // a new archive: nothing to read
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&m_error, data, length);
            case ZIP_SOURCE_CLOSE:
            case ZIP_SOURCE_FREE:
            case ZIP_SOURCE_REMOVE:  // asked for an empty archive; the earlier one stays
                return 0;
            case ZIP_SOURCE_BEGIN_WRITE:
                // The mode is that of an ordinarily created file: with a umask of 022, 0666
                // becomes 0644.
                m_file =
                    std::make_unique<QelTemporaryFile>(m_target, 0666 & ~QelTemporaryFile::Umask(), true);
                if (m_file->Fd() < 0) {
                    // Taken out before the reset, which destroys the object that holds it.
                    const int error = m_file->Error();
                    m_file.reset();
                    return Fail(ZIP_ER_TMPOPEN, error);
                }
                return 0;
            case ZIP_SOURCE_WRITE:
                // libzip is told either the full length or a failure, not a partial count.
                if (Fd() < 0 || !FdIo::WriteFully(Fd(), data, static_cast<std::size_t>(length))) {
                    return Fail(ZIP_ER_WRITE, errno);
                }
                return static_cast<zip_int64_t>(length);
            case ZIP_SOURCE_SEEK_WRITE: {
                struct stat st {};
                const off_t at = Fd() < 0 ? -1 : ::lseek(Fd(), 0, SEEK_CUR);
                if (at < 0 || ::fstat(Fd(), &st) != 0) {
                    return Fail(ZIP_ER_SEEK, errno);
                }
                // Turns libzip's offset and origin into an absolute position, which needs both the
                // current position and the size. With 1000 bytes written, -22 from the end gives
                // 978; at position 300, +10 from the current one gives 310.
                const zip_int64_t to = zip_source_seek_compute_offset(static_cast<zip_uint64_t>(at),
                                                                      static_cast<zip_uint64_t>(st.st_size),
                                                                      data, length, &m_error);
                // The computation has already filled m_error, so Fail would overwrite the cause.
                if (to < 0) {
                    return -1;
                }
                return ::lseek(Fd(), static_cast<off_t>(to), SEEK_SET) < 0 ? Fail(ZIP_ER_SEEK, errno) : 0;
            }
            case ZIP_SOURCE_TELL_WRITE: {
                const off_t at = Fd() < 0 ? -1 : ::lseek(Fd(), 0, SEEK_CUR);
                return at < 0 ? Fail(ZIP_ER_TELL, errno) : static_cast<zip_int64_t>(at);
            }
            case ZIP_SOURCE_COMMIT_WRITE: {
                const int error =
                    m_file ? m_file->Commit(m_target, false, QelTemporaryFile::Durability::DataAndName)
                           : EBADF;
                // Dropped whether or not the commit succeeded; a later write command then fails
                // until another ZIP_SOURCE_BEGIN_WRITE.
                m_file.reset();
                return error != 0 ? Fail(ZIP_ER_RENAME, error) : 0;
            }
            case ZIP_SOURCE_ROLLBACK_WRITE:
                // The target's name is taken only in the commit, so dropping the temporary file is
                // all there is to undo.
                m_file.reset();
                return 0;
            default:
                // Opening and reading the archive back end here: the output is only written.
                return Fail(ZIP_ER_OPNOTSUPP, 0);
        }
    }

    std::string m_target;
    // Null except between ZIP_SOURCE_BEGIN_WRITE and the commit or rollback.
    std::unique_ptr<QelTemporaryFile> m_file;
    zip_error_t m_error;
};

}  // namespace

// Sets the values that Check takes as missing, so Zip refuses to run until the fields are filled
// again. The progress function is kept.
void QelZipFolder::Clear() {
    m_raisSoc.Empty();
    m_mainFile.Empty();
    m_shortName.Empty();
    m_exercice = -1;
    m_demo = false;
    m_qelKey = 0;
}

void QelZipFolder::SetRaisSoc(const char* companyName) {
    m_raisSoc = Chaine(Chaine::ViewOf(companyName));
}

void QelZipFolder::SetMainFile(const char* descriptorPath) {
    m_mainFile = Chaine(Chaine::ViewOf(descriptorPath));
}

void QelZipFolder::SetShortName(const char* shortName) {
    m_shortName = Chaine(Chaine::ViewOf(shortName));
}

// The first missing field decides the code. Fiscal year 0 is valid, which is why the unset value
// is -1; for the key, 0 itself means unset.
int QelZipFolder::Check() const {
    if (m_raisSoc.IsEmpty()) {
        return kNoCompanyName;
    }
    if (m_mainFile.IsEmpty()) {
        return kNoMainFile;
    }
    if (m_shortName.IsEmpty()) {
        return kNoShortName;
    }
    if (m_qelKey == 0) {
        return kNoFolderKey;
    }
    if (m_exercice < 0) {
        return kNoExercice;
    }
    return kOk;
}

int QelZipFolder::Zip(const Chaine& archivePath, const Chaine& source) const {
    // Emptied first, so a path found here after a failure comes from this call. Failures that
    // concern no particular path leave it empty.
    m_failedPath.Empty();
    if (const int check = Check(); check != kOk) {
        return check;
    }
    if (archivePath.IsEmpty()) {
        return kNoArchivePath;
    }
    if (!QelPath::IsCreatableName(QelPath::FileName(archivePath))) {
        return kInvalidName;  // "Acme.zip." would be stripped to another archive's name on Windows
    }
    const fs::path mainFile(NativePath::ToNative(m_mainFile));
    if (!IsRegularFile(mainFile)) {
        return kMainFileMissing;
    }
    // An empty source means the descriptor's own directory. With another source, the company
    // record and the fiscal year come from there, but the descriptor is still read from
    // m_mainFile.
    const fs::path folder(
        NativePath::ToNative(source.IsEmpty() ? QelPath::DirectoryPart(m_mainFile) : source));
    if (!IsDirectory(folder)) {
        return kSourceMissing;
    }
    // A copy or move of the folder that a crash interrupted is rolled back first, so that the
    // backup holds the whole folder; one that goes on makes the folder in use.
    if (const QelCopyFolderRecovery::Result recovery = QelCopyFolderRecovery::Recover(folder.string());
        QelCopyFolderRecovery::ErrorOf(recovery.outcome) != 0) {
        m_failedPath = NativePath::FromNativeName(recovery.journal);
        // The recovery's own code is passed on as it is, with the journal named as the failed
        // path.
        return static_cast<int>(QelCopyFolderRecovery::ErrorOf(recovery.outcome));
    }
    // What processes killed while writing in the folder left where the backup reads goes first.
    QelLeftovers::Sweep(folder.string(), false);
    // The name as the disk spells it goes into the archive; the restore compares names without
    // regard to case.
    const std::string infosName = NativePath::FindNoCase(folder.string(), "Infos.btr");
    if (infosName.empty() || !IsRegularFile(folder / infosName)) {
        return kInfosMissing;
    }
    // "APP" and 3 give "APP.3". QelUnzipFolder rebuilds this name from the manifest's application
    // and fiscal year, so both sides must form it alike.
    const Chaine exerciceName = m_shortName + "." + Chaine::FromInt(m_exercice);
    const std::string exerciceDir = NativePath::FindNoCase(folder.string(), exerciceName.ToUtf8());
    if (exerciceDir.empty() || !IsDirectory(folder / exerciceDir)) {
        return kExerciceMissing;
    }
    // Must precede CollectTree, so that the tree is listed after the sweep has made its changes.
    QelLeftovers::Sweep((folder / exerciceDir).string(), true);

    const std::string mainName = mainFile.filename().string();
    std::vector<Item> items = {{mainName, mainFile.string()}, {infosName, (folder / infosName).string()}};
    if (std::string failed; !CollectTree(folder / exerciceDir, exerciceDir, items, failed)) {
        m_failedPath = NativePath::FromNativeName(failed);
        return kReadFailed;
    }

    QelBackupManifest manifestFields;
    manifestFields.raisSoc = m_raisSoc;
    // The bare file name, equal to the descriptor's entry: the restore refuses a manifest whose
    // main file holds a "/" and finds the descriptor by this name.
    manifestFields.mainFile = Chaine::FromUtf8(mainName);
    manifestFields.application = m_shortName;
    manifestFields.exercice = m_exercice;
    manifestFields.demo = m_demo;
    manifestFields.qelKey = m_qelKey;
    manifestFields.date = QelBackupManifest::LocalDateTime();
    const std::string manifest = manifestFields.Serialize();

    const fs::path archive(NativePath::ToNative(archivePath));
    // A bare name such as "backup.zip" has no parent path and goes into the current directory.
    const fs::path archiveDir = archive.parent_path().empty() ? fs::path(".") : archive.parent_path();
    if (!IsDirectory(archiveDir)) {
        return kCannotCreate;
    }
    // Every file is read through an open that shares reading and writing, held until the archive
    // is complete: a file that another open holds exclusively stops the backup (sharing
    // violation), and none can be taken exclusively while it is read.
    std::vector<QelFile> held(items.size());
    // held[i] belongs to items[i], so the list must not be reordered from here on. Directories
    // leave their slot unopened.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].source.empty() &&
            !held[i].OpenExistingNative(items[i].source, QelFile::GenericRead,
                                        QelFile::ShareRead | QelFile::ShareWrite)) {
            m_failedPath = NativePath::FromNativeName(items[i].source);
            return QelGetLastError() == ERROR_SHARING_VIOLATION ? kInUse : kReadFailed;
        }
    }
    // What earlier backups killed half-way left beside the archive goes first.
    QelLeftovers::Sweep(archiveDir.string(), false);
    // Must outlive the zip handle, since zip_close and zip_discard still call back into it.
    ArchiveOutput output(archive.string());
    zip_error_t sourceError;
    zip_error_init(&sourceError);
    zip_source_t* target = zip_source_function_create(ArchiveOutput::Callback, &output, &sourceError);
    zip_t* zip =
        target == nullptr ? nullptr : zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &sourceError);
    zip_error_fini(&sourceError);
    if (zip == nullptr) {
        if (target != nullptr) {
            // zip_open_from_source takes over the source only when it succeeds; after a failure it
            // is still ours to free.
            zip_source_free(target);
        }
        return kCannotCreate;
    }

    // Adds one source and settles its ownership: libzip owns it once added, otherwise it is freed
    // here. A null source counts as a failure, so callers need not test for it.
    auto addFile = [zip](const std::string& name, zip_source_t* data) {
        if (data == nullptr) {
            return false;
        }
        if (zip_file_add(zip, name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(data);
            return false;
        }
        return true;
    };
    bool added = true;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (item.source.empty()) {
            added = zip_dir_add(zip, item.name.c_str(), ZIP_FL_ENC_UTF_8) >= 0;
        } else {
            // The file that was opened, even if another has taken its name since.
            const int fd = ::dup(held[i].Descriptor());
            // The stream owns the duplicate descriptor, and libzip closes the stream along with
            // its source. held[i] keeps its own descriptor, and so the shared open, throughout.
            FILE* stream = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
            // Start 0 and length 0 stand for the whole file.
            zip_source_t* data = stream != nullptr ? zip_source_filep(zip, stream, 0, 0) : nullptr;
            // Without a source, whatever was made is released here: fclose also closes the
            // duplicate, while a failed fdopen leaves the bare descriptor to close.
            if (data == nullptr && stream != nullptr) {
                std::fclose(stream);
            } else if (stream == nullptr && fd >= 0) {
                ::close(fd);
            }
            added = addFile(item.name, data);
        }
        if (!added) {
            break;
        }
    }
    if (added) {
        // libzip neither copies nor frees this buffer, so the manifest string must stay unchanged
        // until zip_close is done.
        added = addFile(kManifestName, zip_source_buffer(zip, manifest.data(), manifest.size(), 0));
    }
    if (!added) {
        // Discarding writes nothing, and the temporary file has not been made yet, so an earlier
        // archive is untouched.
        zip_discard(zip);
        return kWriteFailed;
    }

    Callbacks callbacks;
    if (m_progress) {
        callbacks.progress = &m_progress;
        // Reports come in steps of about one percent. The cancel callback is registered only along
        // with progress, so without a progress function a backup cannot be stopped.
        zip_register_progress_callback_with_state(zip, 0.01, OnProgress, nullptr, &callbacks);
        zip_register_cancel_callback_with_state(zip, OnCancel, nullptr, &callbacks);
    }
    // The files are read, compressed and committed here. A failed zip_close leaves the handle
    // open, so the code is read from it first and the handle discarded after.
    if (zip_close(zip) != 0) {
        const int code = zip_error_code_zip(zip_get_error(zip));
        zip_discard(zip);
        // The flag is looked at only after a failure: a refusal that comes too late for libzip to
        // act on still ends in kOk.
        if (callbacks.cancelled || code == ZIP_ER_CANCELLED) {
            return kCancelled;
        }
        // The temporary file is made during zip_close, so a directory that cannot be written to
        // shows up here and not when the archive was opened.
        if (code == ZIP_ER_TMPOPEN) {
            return kCannotCreate;
        }
        // These codes come from reading the files; others, such as a failed write, seek or rename
        // in ArchiveOutput, count as a failed write.
        return code == ZIP_ER_READ || code == ZIP_ER_OPEN || code == ZIP_ER_NOENT ? kReadFailed
                                                                                  : kWriteFailed;
    }
    return kOk;
}
