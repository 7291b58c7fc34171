// The main of every test program. Each process gets a private environment — its own registry
// database, configuration, data (and so trash) and cache directories — so that tests running
// side by side never see each other's state, nor the user's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path g_root;
pid_t g_owner = 0;

void RemoveRoot() {
    if (::getpid() == g_owner && !g_root.empty()) {  // forked children leave it alone
        std::error_code ec;
        std::filesystem::remove_all(g_root, ec);
    }
}

void IsolateEnvironment() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qeltest-env-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
        return;
    }
    g_root = tmpl;
    g_owner = ::getpid();
    for (const char* sub : {"config", "data", "cache", "runtime"}) {
        std::filesystem::create_directories(g_root / sub);
    }
    ::setenv("XDG_CONFIG_HOME", (g_root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (g_root / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (g_root / "cache").c_str(), 1);
    ::setenv("QEL_REGISTRY", (g_root / "config" / "registry.sqlite3").c_str(), 1);
    std::atexit(RemoveRoot);
    // Windows of the Qt tests render off screen unless the caller chose a display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

}  // namespace

int main(int argc, char** argv) {
    IsolateEnvironment();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
