/*
 * Checks which directory SpecialQelPath::Get gives for a numeric id, when it creates that
 * directory, and how environment variables change the answer. The two-argument form takes an
 * action and falls back to places below the user data directory, while the one-argument form knows
 * only the legacy settings. The environment is shared by the whole process, so the fixture points
 * XDG_DATA_HOME into a temporary directory and clears the overrides around each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "outside/rizar32/QelStandardPaths.h"
#include "platform/CodePageRefusal.h"
#include "platform/LastError.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class QelStandardPathsTest : public ::testing::Test {
protected:
    // The overrides are cleared here as well as in TearDown, because a variable set in the shell
    // that runs the tests would otherwise replace a default.
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", m_dir.Path().c_str(), 1);
        for (const char* name : kOverrides) {
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        ::unsetenv("XDG_DATA_HOME");
        for (const char* name : kOverrides) {
            ::unsetenv(name);
        }
    }

    // A variable that a test sets must be listed here, or be put back by the test itself, to keep
    // it from reaching later tests.
    static constexpr const char* kOverrides[] = {"QEL_DICTIONARY_DIR", "QEL_DEMO_FOLDERS_DIR",
                                                 "QEL_FOLDERS_DIR",    "QEL_LEGACY_DIR1",
                                                 "QEL_LEGACY_DIR4",    "QEL_LEGACY_DIR5"};
    TempDir m_dir;
};

TEST_F(QelStandardPathsTest, DefaultsLieBelowTheUserDataDirectory) {
    const struct {
        int id;
        const char* leaf;
    } cases[] = {{1, "qel/Dictionnaires"}, {5, "qel/Demo"}, {6, "qel/Dossiers"}};
    // The order matters: the path is first asked for without creating, so that the absence check
    // means something, and only then with the create action.
    for (const auto& c : cases) {
        const Chaine path = SpecialQelPath::Get(c.id, SpecialQelPath::kActionNone);
        EXPECT_EQ(path, m_dir.Family(c.leaf));
        EXPECT_FALSE(fs::exists(m_dir.Path() / c.leaf)) << "action 0 creates nothing";
        EXPECT_EQ(SpecialQelPath::Get(c.id, SpecialQelPath::kActionCreate), path);
        EXPECT_TRUE(fs::is_directory(m_dir.Path() / c.leaf)) << "action 1 creates it";
    }
    // Ids without a standard directory give an empty path, even when creation is asked for.
    EXPECT_EQ(SpecialQelPath::Get(2, 1), Chaine());
    EXPECT_EQ(SpecialQelPath::Get(0, 0), Chaine());
}

TEST_F(QelStandardPathsTest, SettingsOverrideTheDefaults) {
    ::setenv("QEL_FOLDERS_DIR", (m_dir.Path() / "Shared/Folders/").c_str(), 1);
    // The slash at the end of the setting is dropped, the missing parent directory is made too,
    // and id 5 keeps its default.
    EXPECT_EQ(SpecialQelPath::Get(6, 1), m_dir.Family("Shared/Folders"));
    EXPECT_TRUE(fs::is_directory(m_dir.Path() / "Shared/Folders"));
    EXPECT_EQ(SpecialQelPath::Get(5, 0), m_dir.Family("qel/Demo"));
}

TEST_F(QelStandardPathsTest, AnEnvironmentDirectoryOutsideTheCodePageIsRefusedNamed) {
    const std::string home = (m_dir.Path() / "\u0414\u043E\u043C").string();
    // HOME is overwritten in the loop and is not handled by the fixture, so its value is kept and
    // put back after each pass.
    const std::string saved = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    struct Case {
        const char* variable;
        std::string value;
    };
    // XDG_DATA_HOME is unset in each pass, so that HOME is really consulted in the first. In the
    // last pass HOME is usable, yet the bad setting is refused and not passed over for the
    // default.
    for (const Case& c : {Case{"HOME", home}, Case{"XDG_DATA_HOME", home}, Case{"QEL_FOLDERS_DIR", home}}) {
        ::unsetenv("XDG_DATA_HOME");
        ::setenv(c.variable, c.value.c_str(), 1);
        // Emptying the note first proves that the name found below was noted in this pass.
        CodePageRefusal::Note("");
        EXPECT_EQ(SpecialQelPath::Get(SpecialQelPath::kDefaultFolders, SpecialQelPath::kActionCreate),
                  Chaine())
            << c.variable;
        // 123 is ERROR_INVALID_NAME.
        EXPECT_EQ(QelGetLastError(), 123u) << c.variable;
        EXPECT_EQ(CodePageRefusal::LastNoted(), home) << c.variable;
        ::unsetenv(c.variable);
        ::setenv("HOME", saved.c_str(), 1);
    }
    EXPECT_TRUE(fs::is_empty(m_dir.Path())) << "no \"???\" tree in its place";
}

TEST_F(QelStandardPathsTest, LegacyDirectoriesAreEmptyUnlessSet) {
    // Ids here are numbered apart from those of the two-argument form: 1 has a default there but
    // is empty here until its variable is set.
    for (int id : {1, 4, 5}) {
        EXPECT_EQ(SpecialQelPath::Get(id), Chaine()) << id;
    }
    ::setenv("QEL_LEGACY_DIR4", "/srv/old/Dossiers", 1);
    EXPECT_EQ(SpecialQelPath::Get(4), Chaine("/srv/old/Dossiers"));
    EXPECT_EQ(SpecialQelPath::Get(1), Chaine());
    EXPECT_EQ(SpecialQelPath::Get(2), Chaine());
}

}  // namespace
