// A copy or move whose process dies part-way is rolled back from its journal: the source is
// whole again and the destination as it was; a journal whose run still goes on is left alone,
// and a damaged one is refused with nothing deleted.

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <set>

#include "catalogue/QelFoldersArray.h"
#include "catalogue/QelFoldersArrayEntry.h"
#include "folder/QelFolder.h"
#include "outside/rizar32/QelUnzipFolder.h"
#include "outside/rizar32/QelZipFolder.h"
#include "platform/NativePath.h"
#include "platform/QelCopyFolderRecovery.h"
#include "platform/QelFileFault.h"
#include "tests/operations/CopyFixture.h"
#include "tests/platform/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

using Outcome = QelCopyFolderRecovery::Outcome;

class RecoveryTest : public CopyTest {
protected:
    void SetUp() override {
        m_source = OddFolder("Acme");
        m_before = Snapshot(Dir("Acme"));
    }
    // Runs a copy or move in a child that stops at the n-th step of the file layer: killed there
    // (kill), or held there until released (hold). Null when the run had fewer steps.
    std::unique_ptr<ChildProcess> StopAt(bool move, int n, bool kill, bool overwrite = false) {
        auto child = std::make_unique<ChildProcess>([this, move, n, kill, overwrite](ChildProcess& self) {
            std::mutex mutex;
            int steps = 0;
            QelFileFault::Set([&](QelFileFault::Step, const Chaine&) -> unsigned {
                const std::lock_guard<std::mutex> lock(mutex);
                if (++steps == n) {
                    if (kill) {
                        ::kill(::getpid(), SIGKILL);
                    }
                    self.Signal();
                    self.WaitRelease();
                }
                return 0;
            });
            Run(m_source, NewDescriptor("Beta"), move, overwrite);
            return 7;  // the run ended before step n
        });
        return child;
    }
    // Whether `dest` holds every file of the source under the destination's names.
    bool Complete(const Tree& dest) const {
        for (const auto& [path, bytes] : m_before) {
            const auto at = dest.find(AtDestination(path));
            if (at == dest.end() || (at->second != bytes && path != "Acme.qal")) {
                return false;
            }
        }
        return true;
    }
    Chaine m_source;
    Tree m_before;
};

TEST_F(RecoveryTest, AKilledRunIsRolledBackWhateverStepItDiedAt) {
    for (const bool move : {false, true}) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE((move ? "move, killed at step " : "copy, killed at step ") + std::to_string(n));
            auto child = StopAt(move, n, true);
            if (child->Wait() == 7) {
                fs::remove_all(Dir("Beta"));
                break;  // past the last step: the run went through
            }
            const auto result = QelCopyFolderRecovery::Recover(Native(m_temp.Family("Beta/")).string());
            EXPECT_NE(result.outcome, Outcome::Damaged);
            EXPECT_NE(result.outcome, Outcome::Failed) << result.detail;
            const Tree source = Snapshot(Dir("Acme"));
            const Tree dest = Snapshot(Dir("Beta"));
            if (result.outcome == Outcome::Nothing && !dest.empty() && Complete(dest)) {
                // Killed after its commit: the run is done, only its tidying up was cut short.
                for (const auto& [path, bytes] : source) {
                    ASSERT_TRUE(!move || bytes == "<dir>") << path;
                }
                fs::remove_all(Dir("Beta"));
                break;
            } else {
                ASSERT_EQ(source, m_before);
                for (const auto& [path, bytes] : dest) {
                    ASSERT_EQ(bytes, "<dir>") << path;  // nothing of the run's is left but empty directories
                }
            }
            // Nothing is left for a second recovery, and the next run goes through.
            EXPECT_EQ(QelCopyFolderRecovery::Recover(Native(m_temp.Family("Beta/")).string()).outcome,
                      Outcome::Nothing);
            EXPECT_EQ(QelCopyFolderRecovery::Recover(Native(m_temp.Family("Acme/")).string()).outcome,
                      Outcome::Nothing);
            fs::remove_all(Dir("Beta"));
        }
    }
}

// Over an existing folder, every file it replaced comes back from where the run put it aside.
TEST_F(RecoveryTest, AKilledOverwriteGivesTheDestinationBackAsItWas) {
    Folder("Beta", "Beta", "qbe", "Other company");
    m_temp.Write("Beta/Beta.2/data.dat", "the destination's own");
    const Tree dest = Snapshot(Dir("Beta"));
    for (const bool move : {false, true}) {
        for (int n = 1;; n += 2) {
            SCOPED_TRACE((move ? "move, killed at step " : "copy, killed at step ") + std::to_string(n));
            auto child = StopAt(move, n, true, true);
            if (child->Wait() == 7) {
                break;
            }
            const auto result = QelCopyFolderRecovery::Recover(Native(m_temp.Family("Beta/")).string());
            ASSERT_NE(result.outcome, Outcome::Failed) << result.detail;
            ASSERT_NE(result.outcome, Outcome::Damaged);
            const Tree source = Snapshot(Dir("Acme"));
            const Tree now = Snapshot(Dir("Beta"));
            if (result.outcome == Outcome::Nothing && (source != m_before || now != dest)) {
                // Killed after its commit: the destination holds the source's files.
                ASSERT_EQ(now.at("Beta.2/data.dat"), m_before.at("Alpha.2/data.dat"));
                ASSERT_EQ(now.at("Beta.2/DATA.dat"), m_before.at("Alpha.2/DATA.dat"));
                break;
            }
            ASSERT_EQ(source, m_before);
            ASSERT_EQ(now, dest);
        }
    }
}

TEST_F(RecoveryTest, TheNextRunRollsBackADeadRunFirst) {
    auto child = StopAt(true, 40, true);
    ASSERT_NE(child->Wait(), 7);
    ASSERT_NE(Snapshot(Dir("Acme")), m_before);  // the move was under way
    ASSERT_TRUE(Run(m_source, NewDescriptor("Beta"), false)) << m_copy.GetLastError();
    EXPECT_EQ(Snapshot(Dir("Acme")), m_before);
    EXPECT_EQ(Snapshot(Dir("Beta")).at("Beta.2/DATA.dat"), m_before.at("Alpha.2/DATA.dat"));
}

TEST_F(RecoveryTest, AJournalWhoseRunGoesOnIsLeftAlone) {
    auto child = StopAt(true, 40, false);
    ASSERT_TRUE(child->WaitSignal());
    const Tree source = Snapshot(Dir("Acme"));
    const Tree dest = Snapshot(Dir("Beta"));
    const auto result = QelCopyFolderRecovery::Recover(Native(m_temp.Family("Acme/")).string());
    EXPECT_EQ(result.outcome, Outcome::Alive);
    EXPECT_EQ(Snapshot(Dir("Acme")), source);
    EXPECT_EQ(Snapshot(Dir("Beta")), dest);
    // Another run on the folder finds it in use.
    EXPECT_FALSE(Run(m_source, NewDescriptor("Gamma"), false));
    EXPECT_EQ(m_copy.GetLastError(), 32);
    child->Release();
    EXPECT_EQ(child->Wait(), 7);
    EXPECT_EQ(QelCopyFolderRecovery::Recover(Native(m_temp.Family("Beta/")).string()).outcome,
              Outcome::Nothing);
}

TEST_F(RecoveryTest, ADamagedJournalIsRefusedAndNothingIsDeleted) {
    auto child = StopAt(false, 40, true);
    ASSERT_NE(child->Wait(), 7);
    const std::string journal = QelCopyFolderRecovery::JournalOf(Native(m_temp.Family("Beta/")).string());
    ASSERT_TRUE(fs::exists(journal));
    std::string text;
    {
        std::ifstream in(journal, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const Tree dest = Snapshot(Dir("Beta"));
    for (const std::string& damaged : {text.substr(0, text.size() / 2), std::string("garbage\n"),
                                       text.substr(0, 30) + "X" + text.substr(31)}) {
        std::ofstream(journal, std::ios::binary | std::ios::trunc) << damaged;
        const auto result = QelCopyFolderRecovery::Recover(Native(m_temp.Family("Beta/")).string());
        EXPECT_EQ(result.outcome, Outcome::Damaged);
        EXPECT_EQ(Snapshot(Dir("Beta")), dest);
        EXPECT_EQ(Snapshot(Dir("Acme")), m_before);
        EXPECT_FALSE(Run(m_source, NewDescriptor("Beta"), false));
        EXPECT_EQ(m_copy.GetLastError(), 1392);
        EXPECT_TRUE(TestFolders::Slashes(m_copy.GetLastErrorFile()).EndsWith(".Beta.qeljournal"));
    }
}

// A backup and a restore roll back first what a dead run left in their folder: the backup then
// holds the whole source, the restore finds the destination as it was before the copy.
TEST_F(RecoveryTest, BackupAndRestoreRollBackADeadRunFirst) {
    auto child = StopAt(true, 40, true);
    ASSERT_NE(child->Wait(), 7);
    ASSERT_NE(Snapshot(Dir("Acme")), m_before);
    const Chaine archive = m_temp.Family("Acme.zip");
    ASSERT_EQ(QelFolder(m_source).BackupExercice(archive, Chaine(), 2, false, {}), QelZipFolder::kOk);
    EXPECT_EQ(Snapshot(Dir("Acme")), m_before);

    child = StopAt(false, 40, true);
    ASSERT_NE(child->Wait(), 7);
    ASSERT_TRUE(QelCopyFolderRecovery::Pending(Native(m_temp.Family("Beta/")).string()));
    // Without the roll-back the copy's files would be in the way ("exists").
    QelUnzipFolder restore(Native(archive).string(), Dir("Beta").string(), false);
    ASSERT_EQ(restore.Run(), QelUnzipFolder::kOk) << restore.Detail();
    const Tree restored = Snapshot(Dir("Beta"));
    EXPECT_EQ(restored.at("Alpha.2/DATA.dat"), m_before.at("Alpha.2/DATA.dat"));
    EXPECT_EQ(restored.count("Beta.qal"), 1u);
    EXPECT_FALSE(QelCopyFolderRecovery::Pending(Native(m_temp.Family("Beta/")).string()));
    EXPECT_EQ(Snapshot(Dir("Acme")), m_before);
}

// While the run goes on, neither touches its folders: the folder is in use.
TEST_F(RecoveryTest, BackupAndRestoreLeaveARunThatGoesOnAlone) {
    const Chaine archive = m_temp.Family("Acme.zip");
    ASSERT_EQ(QelFolder(m_source).BackupExercice(archive, Chaine(), 2, false, {}), QelZipFolder::kOk);
    auto child = StopAt(true, 40, false);
    ASSERT_TRUE(child->WaitSignal());
    const Tree source = Snapshot(Dir("Acme"));
    const Tree dest = Snapshot(Dir("Beta"));
    EXPECT_EQ(QelFolder(m_source).BackupExercice(m_temp.Family("Other.zip"), Chaine(), 2, false, {}),
              QelZipFolder::kInUse);
    EXPECT_FALSE(fs::exists(Native(m_temp.Family("Other.zip"))));
    for (const char* target : {"Acme", "Beta"}) {
        QelUnzipFolder restore(Native(archive).string(), Dir(target).string(), true);
        EXPECT_EQ(restore.Run(), QelUnzipFolder::kInUse) << target;
        EXPECT_TRUE(TestFolders::Slashes(Chaine::FromUtf8(restore.Detail())).EndsWith(".Beta.qeljournal"));
    }
    EXPECT_EQ(Snapshot(Dir("Acme")), source);
    EXPECT_EQ(Snapshot(Dir("Beta")), dest);
    child->Release();
    EXPECT_EQ(child->Wait(), 7);
}

// A damaged journal stops both with nothing deleted; the journal is named.
TEST_F(RecoveryTest, BackupAndRestoreRefuseADamagedJournal) {
    const Chaine archive = m_temp.Family("Acme.zip");
    ASSERT_EQ(QelFolder(m_source).BackupExercice(archive, Chaine(), 2, false, {}), QelZipFolder::kOk);
    auto child = StopAt(true, 40, true);
    ASSERT_NE(child->Wait(), 7);
    const std::string journal = QelCopyFolderRecovery::JournalOf(Native(m_temp.Family("Beta/")).string());
    ASSERT_TRUE(fs::exists(journal));
    std::ofstream(journal, std::ios::binary | std::ios::app) << "trailing garbage\n";
    const Tree source = Snapshot(Dir("Acme"));
    const Tree dest = Snapshot(Dir("Beta"));
    QelZipFolder zip;
    QelFolder folder(m_source);
    ASSERT_TRUE(folder.PrepareBackupExercice(zip, 2));
    EXPECT_EQ(zip.Zip(m_temp.Family("Other.zip"), Chaine()), QelZipFolder::kJournalDamaged);
    EXPECT_TRUE(TestFolders::Slashes(zip.GetFailedPath()).EndsWith(".Beta.qeljournal"));
    QelUnzipFolder restore(Native(archive).string(), Dir("Beta").string(), true);
    EXPECT_EQ(restore.Run(), QelUnzipFolder::kJournalDamaged);
    EXPECT_EQ(restore.Detail(), journal);
    EXPECT_EQ(Snapshot(Dir("Acme")), source);
    EXPECT_EQ(Snapshot(Dir("Beta")), dest);
    EXPECT_TRUE(fs::exists(journal));
}

// Opening a folder and the catalogue's look at it only see the journal: the folder is in use
// (the catalogue's entry unusable) while the run goes on and after it died, and nothing is rolled
// back until an engine does it.
TEST_F(RecoveryTest, OpenAndTheCatalogueSeeAJournalWithoutRollingItBack) {
    QelFoldersArray::CApplications apps;
    apps.Add("Alpha", "qal", "Alpha");
    QelFoldersArray catalogue(apps, true, "");
    QelFoldersArray::Entry* entry = catalogue.AddEntry(QelFolder(m_source));
    entry->Release();
    ASSERT_TRUE(entry->CheckPath(false));
    const auto inUse = [&](const char* what) {
        SCOPED_TRACE(what);
        const Tree source = Snapshot(Dir("Acme"));
        const Tree dest = Snapshot(Dir("Beta"));
        for (const Chaine& descriptor : {m_source, m_temp.Family("Beta/Beta.qbe")}) {
            QelFolder folder(descriptor);
            EXPECT_EQ(folder.Open(), 0) << descriptor;
            EXPECT_EQ(folder.GetLastError(), 32);
        }
        EXPECT_FALSE(entry->CheckPath(false));
        EXPECT_FALSE(entry->IsValidPath());
        EXPECT_EQ(Snapshot(Dir("Acme")), source);
        EXPECT_EQ(Snapshot(Dir("Beta")), dest);
    };
    auto child = StopAt(true, 40, true);
    ASSERT_NE(child->Wait(), 7);
    inUse("the run died");
    ASSERT_EQ(QelCopyFolderRecovery::Recover(Native(m_temp.Family("Acme/")).string()).outcome,
              Outcome::RolledBack);
    QelFolder folder(m_source);
    EXPECT_EQ(folder.Open(), 1);
    EXPECT_EQ(folder.GetLastError(), 0);
    EXPECT_TRUE(entry->CheckPath(false));

    fs::remove_all(Dir("Beta"));
    child = StopAt(true, 40, false);
    ASSERT_TRUE(child->WaitSignal());
    inUse("the run goes on");
    child->Release();
    EXPECT_EQ(child->Wait(), 7);
}

}  // namespace
