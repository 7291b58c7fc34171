#include "outside/rizar32/QelUnzipFolder.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "foundation/CaseFolding.h"
#include "outside/rizar32/QelBackupManifest.h"
#include "platform/LastError.h"
#include "platform/NativePath.h"
#include "platform/QelCopyFolderRecovery.h"
#include "platform/QelDirectoryWalk.h"
#include "platform/QelFile.h"
#include "platform/QelLeftovers.h"
#include "platform/QelStagedReplace.h"

namespace fs = std::filesystem;

namespace {

// The three items of a backup, in the order they are put in place.
enum Item { kDescriptor = 0, kInfos = 1, kExerciceDir = 2, kItemCount = 3 };

// An entry of the archive and the item it belongs to.
struct Entry {
    zip_uint64_t index;
    Item item;
    std::string rest;  // below the fiscal-year directory
    bool directory;
};
constexpr const char* kInfosName = "Infos.btr";

struct ZipClose {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Zip = std::unique_ptr<zip_t, ZipClose>;

// A relative name of plain components: no root, no "." or "..", no "\", no control bytes.
bool SafeName(const std::string& name) {
    if (name.empty() || name.size() > 4096 || name.front() == '/') {
        return false;
    }
    std::size_t start = 0;
    while (start < name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        for (const char c : part) {
            if (static_cast<unsigned char>(c) < 0x20 || c == '\\') {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

bool SameName(const std::string& a, const std::string& b) {
    return CaseFolding::Equals(Chaine::FromUtf8(a).View(), Chaine::FromUtf8(b).View());
}

std::optional<std::string> ReadEntry(zip_t* archive, zip_uint64_t index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 ||
        stat.size > (64u << 20)) {
        return std::nullopt;
    }
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (file == nullptr) {
        return std::nullopt;
    }
    std::string bytes(stat.size, '\0');
    const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
    zip_fclose(file);
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
        return std::nullopt;
    }
    return bytes;
}

// Why the file layer's last call failed, as an errno value: errno itself where it tells the
// same (a quota is no full disk), else what the code stands for (a fault of the seam, a device
// that takes no more); 0 when unknown.
int LayerFailure() {
    const int err = errno;
    const unsigned code = QelGetLastError();
    if (err != 0 && QelErrorFromErrno(err) == code) {
        return err;
    }
    switch (code) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_ACCESS_DENIED:
            return EACCES;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_FILE_EXISTS:
            return EEXIST;
        case ERROR_IO_DEVICE:
            return EIO;
        default:
            return 0;
    }
}

// Copies one entry into a new file, flushed to disk. An entry that holds more than its declared
// size is refused as unreadable once it passes that size, so that a crafted archive cannot fill
// the disk.
QelUnzipFolder::Result ExtractEntry(zip_t* archive, zip_uint64_t index, const fs::path& target, int& error,
                                    const std::function<bool()>& cancelled) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
        return QelUnzipFolder::kUnreadable;
    }
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (file == nullptr) {
        return QelUnzipFolder::kUnreadable;
    }
    const auto failed = [&error](bool good) {
        if (!good && error == 0) {
            error = LayerFailure();  // the first failure's cause (a full disk, say)
        }
        return good;
    };
    QelFile out;
    bool ok = failed(out.CreateNewNative(target.string(), QelFile::GenericWrite, QelFile::ShareNone));
    bool tooLong = false;
    bool stopped = false;
    char buffer[65536];
    zip_int64_t n = 0;
    zip_uint64_t written = 0;
    while (ok && !(stopped = cancelled && cancelled()) && (n = zip_fread(file, buffer, sizeof buffer)) > 0) {
        written += static_cast<zip_uint64_t>(n);
        tooLong = written > stat.size;
        ok = !tooLong && failed(out.Write(buffer, static_cast<std::size_t>(n)));
    }
    // Only the archive makes an entry unreadable (more bytes than it declares, a failed read, fewer
    // bytes); a file that cannot be made or written is a failed write, a full disk say.
    const bool unreadable = tooLong || (ok && !stopped && (n < 0 || written != stat.size));
    ok = ok && n == 0 && written == stat.size;
    zip_fclose(file);
    if (out.IsOpen()) {
        ok = failed(out.Flush()) && ok;
        ok = failed(out.Close()) && ok;
    }
    if (ok) {
        return QelUnzipFolder::kOk;
    }
    if (stopped) {
        return QelUnzipFolder::kCancelled;
    }
    return unreadable ? QelUnzipFolder::kUnreadable : QelUnzipFolder::kWriteFailed;
}

// The path as the disk spells it when an entry of another case exists (names ignore case).
fs::path OnDisk(const fs::path& path) {
    return fs::path(NativePath::ToNative(NativePath::FromNative(path.string())));
}

// The first file below (or at) path that an open through the layer holds, shared or exclusive
// (the record engine holds a record file shared while it is open); empty when none. A directory
// below it that cannot be listed counts as in use (it is named), since what it holds is unknown.
std::string FileInUse(const fs::path& path) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        return QelFile::IsOpenAnywhere(NativePath::FromNativeName(path.string())) ? path.string()
                                                                                  : std::string();
    }
    if (!fs::is_directory(path, ec)) {
        return std::string();
    }
    std::string inUse;
    QelDirectoryWalk walk;
    if (!walk.Run(path.string(), [&inUse](const QelDirectoryWalk::Entry& entry) {
            if (entry.type == DT_REG && QelFile::IsOpenAnywhere(NativePath::FromNativeName(entry.path))) {
                inUse = entry.path;
                return QelDirectoryWalk::Stop;
            }
            return QelDirectoryWalk::Continue;
        })) {
        return walk.FailedPath();
    }
    return inUse;
}

// Extracts the entries aside and puts the items in place all together: into the existing
// directory, or, for a new one, the whole directory into its parent. `detail` names what failed
// (as the user knows it, never the staging path), `error` why (an errno value, 0 when unknown).
QelUnzipFolder::Result Place(zip_t* archive, const std::vector<Entry>& entries, const fs::path* targets,
                             const bool* present, bool created, const fs::path& directory,
                             std::string& detail, int& error, const std::function<bool()>& cancelled,
                             const std::function<void(zip_uint64_t)>& extracted) {
    using R = QelUnzipFolder;
    std::error_code ec;
    const fs::path parent = directory.parent_path().empty() ? fs::path(".") : directory.parent_path();
    QelStagedReplace replace(created ? parent.string() : directory.string());
    if (replace.Begin() != 0) {
        error = errno;
        return R::kWriteFailed;
    }
    fs::path staged[kItemCount];
    const fs::path root = created ? fs::path(replace.Stage(directory.filename().string())) : fs::path();
    if (created && !fs::create_directory(root, ec)) {
        error = ec.value();
        return R::kWriteFailed;
    }
    for (int k = 0; k < kItemCount; ++k) {
        if (present[k]) {
            staged[k] = created ? root / targets[k].filename()
                                : fs::path(replace.Stage(targets[k].filename().string()));
        }
    }
    fs::create_directory(staged[kExerciceDir], ec);
    for (const Entry& entry : entries) {
        if (cancelled && cancelled()) {
            return R::kCancelled;
        }
        fs::path target = staged[entry.item];
        if (!entry.rest.empty()) {
            target /= entry.rest;
        }
        detail = (entry.rest.empty() ? targets[entry.item] : targets[entry.item] / entry.rest).string();
        if (entry.directory) {
            fs::create_directories(target, ec);
            if (ec) {
                error = ec.value();
                return R::kWriteFailed;
            }
            continue;
        }
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            error = ec.value();
            return R::kWriteFailed;
        }
        if (const R::Result result = ExtractEntry(archive, entry.index, target, error, cancelled);
            result != R::kOk) {
            if (result == R::kUnreadable) {
                detail = zip_get_name(archive, entry.index, 0);
            }
            return result;
        }
        extracted(entry.index);
    }
    detail = directory.string();
    if (cancelled && cancelled()) {
        return R::kCancelled;
    }
    if (replace.Commit() != 0) {
        error = errno;
        return R::kWriteFailed;
    }
    return R::kOk;
}

// What a restore learns of the archive before it writes anything, step by step.
struct Plan {
    zip_t* archive = nullptr;
    std::string mainFile;  // the manifest's, UTF-8
    long exercice = -1;
    std::string exerciceDir;
    std::vector<Entry> entries;
    bool present[kItemCount] = {false, false, false};
    fs::path directory;
    fs::path targets[kItemCount];
    zip_uint64_t totalBytes = 0;
};

// The manifest names a main file with an extension, an application and a fiscal year 0..999,
// all plain names.
bool ReadManifest(Plan& plan) {
    const zip_int64_t index = zip_name_locate(plan.archive, QelBackupManifest::kEntryName, 0);
    const std::optional<std::string> bytes =
        index < 0 ? std::nullopt : ReadEntry(plan.archive, static_cast<zip_uint64_t>(index));
    if (!bytes) {
        return false;
    }
    const QelBackupManifest manifest = QelBackupManifest::Parse(*bytes);
    plan.mainFile = manifest.mainFile.ToUtf8();
    const std::string application = manifest.application.ToUtf8();
    plan.exercice = manifest.exercice;
    if (!SafeName(plan.mainFile) || plan.mainFile.find('/') != std::string::npos ||
        !fs::path(plan.mainFile).has_extension() || !SafeName(application) ||
        application.find('/') != std::string::npos || plan.exercice < 0 || plan.exercice > 999) {
        return false;
    }
    plan.exerciceDir = application + "." + std::to_string(plan.exercice);
    return true;
}

// Every entry is one of the items or below the fiscal year; `detail` names the entry refused.
QelUnzipFolder::Result ListEntries(Plan& plan, std::string& detail) {
    using R = QelUnzipFolder;
    const zip_int64_t count = zip_get_num_entries(plan.archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* rawName = zip_get_name(plan.archive, static_cast<zip_uint64_t>(i), 0);
        std::string name = rawName != nullptr ? rawName : "";
        detail = name;
        if (name == QelBackupManifest::kEntryName) {
            continue;
        }
        const bool directory = !name.empty() && name.back() == '/';
        if (directory) {
            name.pop_back();
        }
        if (!SafeName(name)) {
            return R::kBadEntry;
        }
        const std::size_t slash = name.find('/');
        const std::string top = name.substr(0, slash);
        Entry entry{static_cast<zip_uint64_t>(i), kExerciceDir, std::string(), directory};
        if (slash == std::string::npos && !directory && SameName(top, plan.mainFile)) {
            entry.item = kDescriptor;
        } else if (slash == std::string::npos && !directory && SameName(top, kInfosName)) {
            entry.item = kInfos;
        } else if (SameName(top, plan.exerciceDir)) {
            entry.rest = slash == std::string::npos ? std::string() : name.substr(slash + 1);
            if (entry.rest.empty() && !directory) {
                return R::kBadEntry;  // the fiscal year as a file
            }
        } else {
            return R::kBadEntry;
        }
        plan.present[entry.item] = true;
        plan.entries.push_back(entry);
    }
    return plan.present[kDescriptor] && plan.present[kExerciceDir] ? R::kOk : R::kBadManifest;
}

// Where the items go, once what a restore or a write killed half-way left there is undone; an
// item may exist already only with overwrite, and not in use. `detail` names the item refused.
QelUnzipFolder::Result CheckTargets(Plan& plan, const std::string& directoryArg, bool overwrite,
                                    std::string& detail) {
    using R = QelUnzipFolder;
    fs::path& directory = plan.directory;
    directory = fs::path(directoryArg).lexically_normal();
    if (directory.filename().empty()) {
        directory = directory.parent_path();
    }
    std::error_code ec;
    if (fs::is_directory(directory, ec)) {
        QelLeftovers::Sweep(directory.string(), true);
    }
    QelLeftovers::Sweep(directory.parent_path().empty() ? "." : directory.parent_path().string(), false);
    plan.targets[kDescriptor] =
        OnDisk(directory / (directory.filename().string() + fs::path(plan.mainFile).extension().string()));
    plan.targets[kInfos] = OnDisk(directory / kInfosName);
    plan.targets[kExerciceDir] = OnDisk(directory / plan.exerciceDir);
    for (int k = 0; k < kItemCount; ++k) {
        const bool exists = plan.present[k] && fs::exists(fs::symlink_status(plan.targets[k], ec));
        detail = plan.targets[k].string();
        if (exists && !overwrite) {
            return R::kExists;
        }
        if (exists && !(detail = FileInUse(plan.targets[k])).empty()) {
            return R::kInUse;
        }
    }
    return R::kOk;
}

// The sizes the archive declares must fit on the disk: a failure half-way is undone, but would
// fill the disk first.
bool FitsOnDisk(Plan& plan) {
    for (const Entry& entry : plan.entries) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(plan.archive, entry.index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0) {
            plan.totalBytes += stat.size;
        }
    }
    std::error_code ec;
    fs::path existing = plan.directory;
    while (!existing.empty() && !fs::exists(existing, ec)) {
        existing = existing.parent_path();
    }
    const fs::space_info space = fs::space(existing.empty() ? fs::path(".") : existing, ec);
    return ec || plan.totalBytes <= space.available;
}

}  // namespace

QelUnzipFolder::QelUnzipFolder(std::string archive, std::string directory, bool overwrite)
    : m_archive(std::move(archive)), m_directory(std::move(directory)), m_overwrite(overwrite) {}

QelUnzipFolder::Result QelUnzipFolder::Run() {
    int zipError = 0;
    const Zip archive(zip_open(m_archive.c_str(), ZIP_RDONLY, &zipError));
    m_detail = m_archive;
    if (!archive) {
        return kUnreadable;
    }
    Plan plan;
    plan.archive = archive.get();
    if (!ReadManifest(plan)) {
        return kBadManifest;
    }
    if (const Result listed = ListEntries(plan, m_detail); listed != kOk) {
        if (listed == kBadManifest) {
            m_detail = m_archive;
        }
        return listed;
    }
    using QelCopyFolderRecovery::Outcome;
    const QelCopyFolderRecovery::Result recovery = QelCopyFolderRecovery::Recover(m_directory);
    if (QelCopyFolderRecovery::ErrorOf(recovery.outcome) != 0) {
        m_detail = recovery.journal;
        return recovery.outcome == Outcome::Alive     ? kInUse
               : recovery.outcome == Outcome::Damaged ? kJournalDamaged
                                                      : kJournalFailed;
    }
    if (const Result checked = CheckTargets(plan, m_directory, m_overwrite, m_detail); checked != kOk) {
        return checked;
    }
    const fs::path& directory = plan.directory;
    m_detail = directory.string();
    if (!FitsOnDisk(plan)) {
        m_error = ENOSPC;
        return kWriteFailed;
    }

    // Everything is extracted aside first, then put in place all together (QelStagedReplace):
    // into the existing directory, or, for a new one, the whole directory into its parent.
    std::error_code ec;
    const bool created = !fs::exists(directory, ec);
    const fs::path parent = directory.parent_path().empty() ? fs::path(".") : directory.parent_path();
    // The parents made for a new directory go again when it does not come.
    fs::path madeParent;
    for (fs::path up = parent; !up.empty() && !fs::exists(up, ec); up = up.parent_path()) {
        madeParent = up;
    }
    if (created && (fs::create_directories(parent, ec), ec)) {
        m_error = ec.value();
        return kWriteFailed;
    }
    std::uint64_t files = 0, bytes = 0;
    const auto totalFiles = static_cast<std::uint64_t>(
        std::count_if(plan.entries.begin(), plan.entries.end(), [](const Entry& e) { return !e.directory; }));
    const auto extracted = [&](zip_uint64_t index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0) {
            bytes += stat.size;
        }
        if (m_progress) {
            m_progress(++files, bytes, totalFiles, plan.totalBytes);
        }
    };
    const Result result = Place(archive.get(), plan.entries, plan.targets, plan.present, created, directory,
                                m_detail, m_error, m_cancelled, extracted);
    if (result != kOk && !madeParent.empty()) {
        fs::remove_all(madeParent, ec);
    }
    if (result == kOk) {
        m_descriptor = plan.targets[kDescriptor].string();
        m_exercice = static_cast<int>(plan.exercice);
    }
    return result;
}
