// The registry shared by several programs: a reader never waits for another program's write,
// a list replaced in one batch is read whole or not at all, and a stored setting that cannot be
// read is a failure, never its built-in default.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "outside/rizar32/CCryptPassword.h"
#include "platform/QelRegistryDatabase.h"
#include "platform/QelSettings.h"
#include "support/TempDir.h"
#include "tests/processes/HelperProcess.h"

namespace {

namespace Reg = QelRegistryDatabase;

Reg::Value Text(const char* text) {
    Reg::Value value;
    value.type = Reg::Type::Text;
    value.bytes = text;
    return value;
}

class RegistryProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("QEL_REGISTRY", (temp.Path() / "registry.sqlite3").c_str(), 1);
        // The reset follows the change of variable, so that the next use opens the database at the
        // new path.
        Reg::Reset();
    }
    void TearDown() override {
        ::unsetenv("QEL_REGISTRY");
        // Drops the database opened for this test, so that a later test in the same process does
        // not go on with it.
        Reg::Reset();
    }
    TempDir temp;
};

TEST_F(RegistryProcesses, AFirstReadDoesNotWaitForAnotherProgramsWrite) {
    const Reg::KeyPath key{Reg::kFamilyRoot, {Chaine("Settings")}};
    ASSERT_TRUE(Reg::Write(key, Chaine("Language"), Text("1036")));
    Reg::Reset();  // the next use opens the database as a process starting now
    HelperProcess writer(HelperProgram(), {"registry-hold"});
    // The helper prints "ready" once its batch is open and has written a value, so the reads below
    // run during an uncommitted write.
    ASSERT_EQ(writer.ReadLine(), "ready");
    Reg::Value value;
    EXPECT_EQ(Reg::ReadValue(key, Chaine("Language"), value), Reg::Outcome::Found);
    EXPECT_EQ(value.bytes, "1036");
    // Missing is a real answer from the database; a read that failed on the other program's lock
    // would not give it.
    EXPECT_EQ(Reg::ReadValue(key, Chaine("Absent"), value), Reg::Outcome::Missing);
    // The end of input makes the helper commit, and it exits with 0 only if that succeeds.
    writer.CloseInput();
    EXPECT_EQ(writer.Wait(), 0);
}

TEST_F(RegistryProcesses, AListReplacedInOneBatchIsReadWhole) {
    const Reg::KeyPath list{Reg::kFamilyRoot, {Chaine("Lists"), Chaine("L")}};
    HelperProcess saver(HelperProgram(), {"--together", "registry-lists", "40"});
    saver.Send("go");
    int partial = 0;
    int whole = 0;
    bool last = false;  // the last list was read
    // The bound ends the loop even if the last list never comes; the check on last then fails.
    for (int i = 0; i < 100000 && !last; ++i) {
        // The batch spans the listing and all the value reads. Without it, a replacement in
        // between could pair the names of one generation with the values of the next.
        const Reg::Batch batch(false);
        const std::vector<Chaine> names = Reg::SubKeys(list);
        std::set<std::string> generations;
        for (const Chaine& name : names) {
            Reg::Value value;
            if (Reg::ReadValue(Reg::Join(list, name), Chaine("Generation"), value) == Reg::Outcome::Found) {
                generations.insert(value.bytes);
            }
        }
        // Until the first batch is committed there is no list, which is neither whole nor partial.
        if (names.empty()) {
            continue;
        }
        // 50 names that all hold "7" make a whole list; 30 names, or values of both "7" and "8",
        // make a partial one.
        const bool complete = names.size() == 50 && generations.size() == 1;
        (complete ? whole : partial) += 1;
        // The helper's 40 calls write generations 0 to 39.
        last = complete && *generations.begin() == "39";
    }
    EXPECT_EQ(saver.ReadLine(), "40");
    EXPECT_EQ(saver.Wait(), 0);
    EXPECT_EQ(partial, 0) << whole << " whole lists read";
    EXPECT_TRUE(last);
}

TEST_F(RegistryProcesses, AStoredCipherKeyThatCannotBeReadIsNeverReplacedByTheBuiltInOne) {
    ::unsetenv("QEL_PASSWORD_KEY");
    const CCryptPassword builtIn("secret", "Acme");
    ASSERT_TRUE(QelSettings::SetText("PasswordKey", "our own key"));
    const CCryptPassword own("secret", "Acme");
    // Differing blocks show that the key just stored is really in use; without this the checks
    // below would prove nothing.
    ASSERT_NE(own.GetBlock(), builtIn.GetBlock());

    // The database damaged under the stored key.
    Reg::Reset();
    // The side files go too, since SQLite could bring back committed pages from a write-ahead log
    // left beside the database.
    for (const char* file : {"registry.sqlite3", "registry.sqlite3-wal", "registry.sqlite3-shm"}) {
        std::filesystem::remove(temp.Path() / file);
    }
    // The file exists but is no SQLite database, so reading the key is a failure and not merely a
    // missing value.
    std::ofstream(temp.Path() / "registry.sqlite3") << std::string(8192, 'x');
    EXPECT_FALSE(QelSettings::ReadText("PasswordKey", "QEL_PASSWORD_KEY", "built-in"));
    const CCryptPassword stored(own.GetBlock().data(), "Acme");
    EXPECT_FALSE(stored.Is("secret"));
    // This block was made with the built-in key, so it would match if that key were used as a
    // fallback.
    EXPECT_FALSE(CCryptPassword(builtIn.GetBlock().data(), "Acme").Is("secret"))
        << "the built-in key stands in for the stored one";
    unsigned char block[CCryptPassword::kBlockSize] = {};
    // With no readable key there is no block to hand out, so nothing can be stored under the wrong
    // key.
    EXPECT_FALSE(CCryptPassword("secret", "Acme").CopyTo(block));
}

}  // namespace
