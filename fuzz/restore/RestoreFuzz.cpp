// Any bytes restored as a backup archive into a new folder directory: nothing is ever written
// outside that directory, a refusal leaves no directory (nor the parent made for it), and a
// refused restore over the restored folder leaves it as it was.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>

#include "outside/rizar32/QelUnzipFolder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Directory() {
    static const fs::path dir = [] {
        std::string pattern =
            (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/qel-fuzz-XXXXXX");
        return fs::path(::mkdtemp(pattern.data()) != nullptr ? pattern : "/tmp/qel-fuzz-restore");
    }();
    return dir;
}

// Every path below root (relative) with the contents of its files.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string contents = "<other>";
        if (it->is_directory(ec)) {
            contents = "<dir>";
        } else if (it->is_regular_file(ec)) {
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            contents = bytes.str();
        }
        tree[it->path().lexically_relative(root).generic_string()] = contents;
    }
    return tree;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path run = Directory() / "run";
    std::error_code ec;
    fs::remove_all(run, ec);
    fs::create_directories(run, ec);
    const fs::path archive = run / "a.zip";
    std::ofstream(archive, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const fs::path target = run / "out" / "Folder";

    const QelUnzipFolder::Result result = QelUnzipFolder(archive.string(), target.string(), false).Run();
    for (const auto& [path, contents] : Tree(run)) {
        const bool inTarget = path == "out" || path.rfind("out/Folder", 0) == 0;
        if (path != "a.zip" && (result != QelUnzipFolder::kOk || !inTarget)) {
            std::abort();  // written outside the target, or left by a refusal
        }
    }
    if (result != QelUnzipFolder::kOk) {
        return 0;
    }
    const auto restored = Tree(run);
    if (QelUnzipFolder(archive.string(), target.string(), true).Run() != QelUnzipFolder::kOk &&
        Tree(run) != restored) {
        std::abort();  // a refused restore over the folder changed it
    }
    return 0;
}
