// In-use detection between processes: a backup stops at a file that another program holds
// exclusively, and a restore does not replace a folder whose files another program has open,
// even shared (the record engine holds a record file shared while it is open).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "folder/QelFolder.h"
#include "outside/qeltools/QelHostedOptions.h"
#include "outside/rizar32/QelZipFolder.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"
#include "tests/processes/HelperProcess.h"

namespace fs = std::filesystem;

namespace {

class ShareModeProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        // The setting is static and outlives the fixture, so TearDown resets it.
        QelHostedOptions::SetBackupSuppressed(false);
        TestFolders::FolderSpec spec;
        spec.directory = temp.Family("Acme");
        // The tests back up exercice 1, whose files lie in Alpha.1.
        spec.exercices = {0, 1};
        std::string error;
        folder.Open(TestFolders::Build(spec, &error));
        // An empty path means that the folder did not open. A fatal failure in SetUp keeps the
        // test body from running.
        ASSERT_NE(folder.GetIniPath()[0], '\0') << error;
        temp.Write("Acme/Alpha.1/Ecritures.dat", "entries");
    }
    void TearDown() override { QelHostedOptions::SetBackupSuppressed(std::nullopt); }

    std::string Native(const char* relative) const { return (temp.Path() / relative).string(); }

    TempDir temp;
    QelFolder folder;
};

TEST_F(ShareModeProcesses, BackupStopsAtAFileHeldExclusivelyElsewhere) {
    struct Case {
        const char* file;
        const char* mode;
        int result;
    };
    // An exclusive hold stops the backup on a data file and on the descriptor alike; "shared" lets
    // others read and write, so the backup goes through.
    const Case cases[] = {
        {"Acme/Alpha.1/Ecritures.dat", "exclusive", QelZipFolder::kInUse},
        {"Acme/Acme.qel", "exclusive", QelZipFolder::kInUse},
        {"Acme/Alpha.1/Ecritures.dat", "shared", QelZipFolder::kOk},  // readers share
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.mode);
        const Chaine archive = temp.Family("backup.zip");
        // Removes the archive of the previous case, so that the existence check below speaks for
        // this one alone.
        fs::remove(temp.Path() / "backup.zip");
        // Destroyed at the end of each pass, which ends the helper and frees the file before the
        // next case.
        HelperProcess holder(HelperProgram(), {"hold", Native(c.file), c.mode});
        ASSERT_EQ(holder.ReadLine(), "ready");
        EXPECT_EQ(folder.BackupExercice(archive, Chaine(), 1, false), c.result);
        EXPECT_EQ(fs::exists(temp.Path() / "backup.zip"), c.result == QelZipFolder::kOk);
    }
    // No program holds a file now, and the archive of the shared case still exists, so this also
    // backs up over an existing archive.
    EXPECT_EQ(folder.BackupExercice(temp.Family("backup.zip"), Chaine(), 1, false), QelZipFolder::kOk);
}

TEST_F(ShareModeProcesses, RestoreLeavesAFolderWhoseRecordIsOpenElsewhere) {
    ASSERT_EQ(folder.BackupExercice(temp.Family("backup.zip"), Chaine(), 1, false), QelZipFolder::kOk);
    // Differs from the archived "entries", so the content tells whether a restore replaced the
    // file.
    temp.Write("Acme/Alpha.1/Ecritures.dat", "changed since");
    {
        // The inner block limits the hold: leaving it ends the helper and closes the record before
        // the second restore.
        HelperProcess reader(HelperProgram(), {"hold-record", Native("Acme/Infos.btr")});
        ASSERT_EQ(reader.ReadLine(), "ready");
        HelperProcess restore(ToolProgram(),
                              {"restore", Native("backup.zip"), Native("Acme"), "--overwrite"});
        // Output is drained before waiting, because a tool blocked on a full pipe would never
        // exit.
        restore.ReadAll();
        EXPECT_EQ(restore.Wait(), 4);  // in use
        EXPECT_EQ(temp.Read("Acme/Alpha.1/Ecritures.dat"), "changed since");
    }
    // The same command now succeeds, so the open record was the only obstacle.
    HelperProcess restore(ToolProgram(), {"restore", Native("backup.zip"), Native("Acme"), "--overwrite"});
    restore.ReadAll();
    EXPECT_EQ(restore.Wait(), 0);
    EXPECT_EQ(temp.Read("Acme/Alpha.1/Ecritures.dat"), "entries");
}

}  // namespace
