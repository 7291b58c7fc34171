#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "outside/qeltools/QelHostedOptions.h"
#include "outside/qeltools/QelOperatingSystem.h"
#include "outside/qeltools/RecurseCreateDirectory.h"
#include "platform/QelSettings.h"
#include "support/ScratchRegistry.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const ScratchRegistry kRegistry;

TEST(RecurseCreateDirectory, CreatesEveryMissingParent) {
    TempDir dir;
    EXPECT_TRUE(RecurseCreateDirectory(dir.Family("a/b/c\\d")));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "a/b/c/d"));
    EXPECT_TRUE(RecurseCreateDirectory(dir.Family("a/b"))) << "an existing directory is fine";

    // Existing components are found ignoring case, as on Windows.
    EXPECT_TRUE(RecurseCreateDirectory(dir.Family("A/B/New")));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "a/b/New"));
    EXPECT_FALSE(fs::exists(dir.Path() / "A"));

    // Accented names are family bytes and land on disk as UTF-8.
    EXPECT_TRUE(RecurseCreateDirectory(dir.Family("a") + "/Soci\xE9t\xE9"));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "a/Soci\xC3\xA9t\xC3\xA9"));
}

TEST(RecurseCreateDirectory, FailsWhereNoDirectoryCanBe) {
    TempDir dir;
    dir.Write("file", "x");
    EXPECT_FALSE(RecurseCreateDirectory(dir.Family("file")));
    EXPECT_FALSE(RecurseCreateDirectory(dir.Family("file/below")));
    EXPECT_FALSE(RecurseCreateDirectory(""));
    EXPECT_FALSE(RecurseCreateDirectory(nullptr));
    if (::geteuid() != 0) {
        fs::create_directories(dir.Path() / "locked");
        fs::permissions(dir.Path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(RecurseCreateDirectory(dir.Family("locked/x/y")));
    }
}

TEST(OperatingSystem, AnswersAsACurrentDesktop) {
    const QelOperatingSystem& os = QelOperatingSystem::Local();
    EXPECT_TRUE(os.IsAtLeast(0x70));
    EXPECT_TRUE(os.IsAtLeast(QelOperatingSystem::kVersionCode));
    EXPECT_FALSE(os.IsAtLeast(QelOperatingSystem::kVersionCode + 1));
    EXPECT_TRUE(os.ComControlIsAtLeast(6, 0));
    EXPECT_TRUE(os.ComControlIsAtLeast(5, 81));
    EXPECT_TRUE(os.ComControlIsAtLeast(6, 10));
    EXPECT_FALSE(os.ComControlIsAtLeast(6, 11));
    EXPECT_FALSE(os.ComControlIsAtLeast(7, 0));
    EXPECT_FALSE(os.Description().IsEmpty());
}

}  // namespace
