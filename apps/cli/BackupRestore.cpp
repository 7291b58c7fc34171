#include "apps/cli/BackupRestore.h"

#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "foundation/CaseFolding.h"
#include "outside/rizar32/QelIniText.h"
#include "outside/rizar32/QelZipFolder.h"
#include "platform/NativePath.h"
#include "platform/QelFile.h"

namespace fs = std::filesystem;

namespace {

// The three items of a backup, in the order they are put in place.
enum Item { kDescriptor = 0, kInfos = 1, kExerciceDir = 2, kItemCount = 3 };
constexpr const char* kStagedNames[kItemCount] = {"descriptor", "infos", "exercice"};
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

// Copies one entry into a new file, flushed to disk.
bool ExtractEntry(zip_t* archive, zip_uint64_t index, const fs::path& target) {
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (file == nullptr) {
        return false;
    }
    std::FILE* out = std::fopen(target.c_str(), "wbx");
    bool ok = out != nullptr;
    char buffer[65536];
    zip_int64_t n = 0;
    while (ok && (n = zip_fread(file, buffer, sizeof buffer)) > 0) {
        ok = std::fwrite(buffer, 1, static_cast<std::size_t>(n), out) == static_cast<std::size_t>(n);
    }
    ok = ok && n == 0;
    zip_fclose(file);
    if (out != nullptr) {
        ok = std::fflush(out) == 0 && ::fsync(fileno(out)) == 0 && ok;
        ok = std::fclose(out) == 0 && ok;
    }
    return ok;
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
    struct Entry {
        zip_uint64_t index;
        Item item;
        std::string rest;  // below the fiscal-year directory
        bool directory;
    };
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
    const fs::path targets[kItemCount] = {
        OnDisk(directory / (directory.filename().string() + mainPath.extension().string())),
        OnDisk(directory / kInfosName), OnDisk(directory / exerciceDir)};
    std::error_code ec;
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
        return kWriteFailed;
    }

    // Everything extracted aside first.
    const bool created = !fs::exists(directory, ec);
    m_detail = directory.string();
    if (created && !fs::create_directories(directory, ec)) {
        return kWriteFailed;
    }
    std::string stagingTemplate = (directory / ".qelrestore-XXXXXX").string();
    if (::mkdtemp(stagingTemplate.data()) == nullptr) {
        if (created) {
            fs::remove_all(directory, ec);
        }
        return kWriteFailed;
    }
    const fs::path staging(stagingTemplate);
    const auto cleanUp = [&](Result result) {
        fs::remove_all(staging, ec);
        if (result != kOk && created) {
            fs::remove_all(directory, ec);
        }
        return result;
    };
    fs::create_directory(staging / kStagedNames[kExerciceDir], ec);
    for (const Entry& entry : entries) {
        fs::path target = staging / kStagedNames[entry.item];
        if (!entry.rest.empty()) {
            target /= entry.rest;
        }
        m_detail = target.string();
        if (entry.directory) {
            fs::create_directories(target, ec);
            if (ec) {
                return cleanUp(kWriteFailed);
            }
            continue;
        }
        fs::create_directories(target.parent_path(), ec);
        if (ec || !ExtractEntry(archive.get(), entry.index, target)) {
            return cleanUp(kWriteFailed);
        }
    }

    // Each item into place; a failure puts back the items already replaced.
    bool placed[kItemCount] = {false, false, false};
    for (int k = 0; k < kItemCount; ++k) {
        if (!present[k]) {
            continue;
        }
        const fs::path old = staging / (std::string("old-") + kStagedNames[k]);
        m_detail = targets[k].string();
        bool ok = !exists[k] || (fs::rename(targets[k], old, ec), !ec);
        ok = ok && (fs::rename(staging / kStagedNames[k], targets[k], ec), !ec);
        if (!ok) {
            for (int j = k; j >= 0; --j) {
                if (j < k && placed[j]) {
                    fs::remove_all(targets[j], ec);
                }
                if (exists[j] && fs::exists(staging / (std::string("old-") + kStagedNames[j]), ec)) {
                    fs::rename(staging / (std::string("old-") + kStagedNames[j]), targets[j], ec);
                }
            }
            return cleanUp(kWriteFailed);
        }
        placed[k] = true;
    }
    m_descriptor = targets[kDescriptor].string();
    m_exercice = static_cast<int>(exercice);
    return cleanUp(kOk);
}
