#include "apps/cli/BackupRestore.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "foundation/CaseFolding.h"
#include "outside/rizar32/QelIniText.h"
#include "outside/rizar32/QelZipFolder.h"
#include "platform/NativePath.h"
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

// Copies one entry into a new file, flushed to disk. An entry that holds more than its declared
// size is refused as unreadable once it passes that size, so that a crafted archive cannot fill
// the disk.
BackupRestore::Result ExtractEntry(zip_t* archive, zip_uint64_t index, const fs::path& target, int& error,
                                   const std::function<bool()>& cancelled) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
        return BackupRestore::kUnreadable;
    }
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (file == nullptr) {
        return BackupRestore::kUnreadable;
    }
    std::FILE* out = std::fopen(target.c_str(), "wbx");
    bool ok = out != nullptr;
    const auto failed = [&error](bool good) {
        if (!good && error == 0) {
            error = errno;  // the first failure's cause (a full disk, say)
        }
        return good;
    };
    failed(ok);
    bool tooLong = false;
    bool stopped = false;
    char buffer[65536];
    zip_int64_t n = 0;
    zip_uint64_t written = 0;
    while (ok && !(stopped = cancelled && cancelled()) && (n = zip_fread(file, buffer, sizeof buffer)) > 0) {
        written += static_cast<zip_uint64_t>(n);
        tooLong = written > stat.size;
        ok = !tooLong &&
             failed(std::fwrite(buffer, 1, static_cast<std::size_t>(n), out) == static_cast<std::size_t>(n));
    }
    ok = ok && n == 0 && written == stat.size;
    zip_fclose(file);
    if (out != nullptr) {
        ok = failed(std::fflush(out) == 0 && ::fsync(fileno(out)) == 0) && ok;
        ok = failed(std::fclose(out) == 0) && ok;
    }
    if (ok) {
        return BackupRestore::kOk;
    }
    if (stopped) {
        return BackupRestore::kCancelled;
    }
    return tooLong || n < 0 || written != stat.size ? BackupRestore::kUnreadable
                                                    : BackupRestore::kWriteFailed;
}

// The path as the disk spells it when an entry of another case exists (names ignore case).
fs::path OnDisk(const fs::path& path) {
    return fs::path(NativePath::ToNative(NativePath::FromNative(path.string())));
}

// The first file below (or at) path that an open through the layer holds, shared or exclusive
// (the record engine holds a record file shared while it is open); empty when none.
std::string FileInUse(const fs::path& path) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        return QelFile::IsOpenAnywhere(NativePath::FromNative(path.string())) ? path.string() : std::string();
    }
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file() && QelFile::IsOpenAnywhere(NativePath::FromNative(it->path().string()))) {
            return it->path().string();
        }
    }
    return std::string();
}

// Extracts the entries aside and puts the items in place all together: into the existing
// directory, or, for a new one, the whole directory into its parent. `detail` names what failed
// (as the user knows it, never the staging path), `error` why (an errno value, 0 when unknown).
BackupRestore::Result Place(zip_t* archive, const std::vector<Entry>& entries, const fs::path* targets,
                            const bool* present, bool created, const fs::path& directory, std::string& detail,
                            int& error, const std::function<bool()>& cancelled,
                            const std::function<void(zip_uint64_t)>& extracted) {
    using R = BackupRestore;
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

}  // namespace

BackupRestore::BackupRestore(std::string archive, std::string directory, bool overwrite)
    : m_archive(std::move(archive)), m_directory(std::move(directory)), m_overwrite(overwrite) {}

BackupRestore::Result BackupRestore::Run() {
    int zipError = 0;
    const Zip archive(zip_open(m_archive.c_str(), ZIP_RDONLY, &zipError));
    m_detail = m_archive;
    if (!archive) {
        return kUnreadable;
    }

    // What the manifest says the archive holds.
    const zip_int64_t manifestIndex = zip_name_locate(archive.get(), QelZipFolder::kManifestName, 0);
    const std::optional<std::string> manifestBytes =
        manifestIndex < 0 ? std::nullopt : ReadEntry(archive.get(), static_cast<zip_uint64_t>(manifestIndex));
    if (!manifestBytes) {
        return kBadManifest;
    }
    const QelIniText manifest = QelIniText::Parse(*manifestBytes);
    const std::string mainFile = Chaine(manifest.Value("Backup", "MainFile").value_or("")).ToUtf8();
    const std::string application = Chaine(manifest.Value("Backup", "Application").value_or("")).ToUtf8();
    const std::string exerciceText = manifest.Value("Backup", "Exercice").value_or("");
    char* end = nullptr;
    const long exercice = std::strtol(exerciceText.c_str(), &end, 10);
    const fs::path mainPath(mainFile);
    if (!SafeName(mainFile) || mainFile.find('/') != std::string::npos || !mainPath.has_extension() ||
        !SafeName(application) || application.find('/') != std::string::npos || exerciceText.empty() ||
        *end != '\0' || exercice < 0 || exercice > 999) {
        return kBadManifest;
    }
    const std::string exerciceDir = application + "." + std::to_string(exercice);

    // Every entry is one of the items or below the fiscal year.
    std::vector<Entry> entries;
    bool present[kItemCount] = {false, false, false};
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* rawName = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        std::string name = rawName != nullptr ? rawName : "";
        m_detail = name;
        if (name == QelZipFolder::kManifestName) {
            continue;
        }
        const bool directory = !name.empty() && name.back() == '/';
        if (directory) {
            name.pop_back();
        }
        if (!SafeName(name)) {
            return kBadEntry;
        }
        const std::size_t slash = name.find('/');
        const std::string top = name.substr(0, slash);
        Entry entry{static_cast<zip_uint64_t>(i), kExerciceDir, std::string(), directory};
        if (slash == std::string::npos && !directory && SameName(top, mainFile)) {
            entry.item = kDescriptor;
        } else if (slash == std::string::npos && !directory && SameName(top, kInfosName)) {
            entry.item = kInfos;
        } else if (SameName(top, exerciceDir)) {
            entry.rest = slash == std::string::npos ? std::string() : name.substr(slash + 1);
            if (entry.rest.empty() && !directory) {
                return kBadEntry;  // the fiscal year as a file
            }
        } else {
            return kBadEntry;
        }
        present[entry.item] = true;
        entries.push_back(entry);
    }
    if (!present[kDescriptor] || !present[kExerciceDir]) {
        m_detail = m_archive;
        return kBadManifest;
    }

    // Where the items go; an item may exist already only with overwrite, and not in use.
    fs::path directory = fs::path(m_directory).lexically_normal();
    if (directory.filename().empty()) {
        directory = directory.parent_path();
    }
    // What a restore or a write killed half-way left there is undone first.
    std::error_code ec;
    if (fs::is_directory(directory, ec)) {
        QelLeftovers::Sweep(directory.string(), true);
    }
    QelLeftovers::Sweep(directory.parent_path().empty() ? "." : directory.parent_path().string(), false);
    const fs::path targets[kItemCount] = {
        OnDisk(directory / (directory.filename().string() + mainPath.extension().string())),
        OnDisk(directory / kInfosName), OnDisk(directory / exerciceDir)};
    bool exists[kItemCount];
    for (int k = 0; k < kItemCount; ++k) {
        exists[k] = present[k] && fs::exists(fs::symlink_status(targets[k], ec));
        m_detail = targets[k].string();
        if (exists[k] && !m_overwrite) {
            return kExists;
        }
        if (exists[k] && !(m_detail = FileInUse(targets[k])).empty()) {
            return kInUse;
        }
    }

    // The sizes the archive declares must fit on the disk: a failure half-way is undone, but
    // would fill the disk first.
    zip_uint64_t total = 0;
    for (const Entry& entry : entries) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), entry.index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0) {
            total += stat.size;
        }
    }
    fs::path existing = directory;
    while (!existing.empty() && !fs::exists(existing, ec)) {
        existing = existing.parent_path();
    }
    const fs::space_info space = fs::space(existing.empty() ? fs::path(".") : existing, ec);
    m_detail = directory.string();
    if (!ec && total > space.available) {
        m_error = ENOSPC;
        return kWriteFailed;
    }

    // Everything is extracted aside first, then put in place all together (QelStagedReplace):
    // into the existing directory, or, for a new one, the whole directory into its parent.
    const bool created = !fs::exists(directory, ec);
    const fs::path parent = directory.parent_path().empty() ? fs::path(".") : directory.parent_path();
    m_detail = directory.string();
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
        std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.directory; }));
    const auto extracted = [&](zip_uint64_t index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0) {
            bytes += stat.size;
        }
        if (m_progress) {
            m_progress(++files, bytes, totalFiles, total);
        }
    };
    const Result result = Place(archive.get(), entries, targets, present, created, directory, m_detail,
                                m_error, m_cancelled, extracted);
    if (result != kOk && !madeParent.empty()) {
        fs::remove_all(madeParent, ec);
    }
    if (result == kOk) {
        m_descriptor = targets[kDescriptor].string();
        m_exercice = static_cast<int>(exercice);
    }
    return result;
}
