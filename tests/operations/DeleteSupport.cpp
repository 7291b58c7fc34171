#include "tests/operations/DeleteSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/NativePath.h"

namespace fs = std::filesystem;

namespace DeleteSupport {

std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string relative = fs::relative(it->path(), root).generic_string();
        if (it->is_directory()) {
            tree[relative] = "<dir>";
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream contents;
            contents << in.rdbuf();
            tree[relative] = contents.str();
        }
    }
    return tree;
}

fs::path TrashDir() {
    const char* data = std::getenv("XDG_DATA_HOME");
    return fs::path(data != nullptr ? data : "") / "Trash";
}

namespace {

// Output of a gio command. Listing and restoring go through the desktop's file-system daemon,
// which needs a session bus: without one the command runs in a private session.
std::string RunGio(const std::string& arguments, int* status = nullptr) {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const bool haveBus = bus != nullptr && *bus != '\0';
    const std::string command = (haveBus ? "gio " : "dbus-run-session -- gio ") + arguments + " 2>/dev/null";
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        out.append(buffer, n);
    }
    const int rc = ::pclose(pipe);
    if (status != nullptr) {
        *status = rc;
    }
    return out;
}

}  // namespace

bool RestoreFromTrash(const fs::path& original) {
    // One line per item: "<trash uri>\t<original path>".
    std::istringstream listing(RunGio("trash --list"));
    for (std::string line; std::getline(listing, line);) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos && line.substr(tab + 1) == original.string()) {
            int status = -1;
            RunGio("trash --restore '" + line.substr(0, tab) + "'", &status);
            return status == 0;
        }
    }
    return false;
}

fs::path Native(const Chaine& familyPath) {
    return fs::path(NativePath::ToNative(familyPath));
}

}  // namespace DeleteSupport
