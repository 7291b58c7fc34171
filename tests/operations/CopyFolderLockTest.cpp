// Locks of the copy engine: exclusive opens, created placeholders and directories, the release
// pass.

#include "platform/QelFile.h"
#include "platform/QelFileSystem.h"
#include "tests/operations/CopyFixture.h"
#include "tests/platform/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

using LockTest = CopyTest;

TEST_F(LockTest, LockedFileCannotBeOpenedElsewhereAndUnlockReleasesIt) {
    m_temp.Write("a/data.btr", "data");
    const Chaine path = m_temp.Family("a/data.btr");
    EXPECT_TRUE(m_copy.LockFile(path, nullptr, true));
    EXPECT_TRUE(m_copy.LockFile(path, nullptr, true));  // already locked: nothing more opened
    EXPECT_TRUE(QelFile::IsInUse(path));
    EXPECT_TRUE(m_copy.UnlockFile(path, nullptr));
    EXPECT_FALSE(QelFile::IsInUse(path));
    EXPECT_TRUE(m_copy.UnlockFile(path, nullptr));  // not locked: nothing to do
    EXPECT_EQ(m_temp.Read("a/data.btr"), "data");   // an existing file is never deleted

    // A directory is not a file to lock.
    EXPECT_TRUE(m_copy.LockFile(m_temp.Family("a"), nullptr, true));
    EXPECT_TRUE(m_copy.LockFile(m_temp.Family("a"), nullptr, false));
    EXPECT_TRUE(fs::is_directory(m_temp.Path() / "a"));
}

TEST_F(LockTest, MissingChainIsCreatedTopDownAndRemovedBottomUpAfterAFailure) {
    const Chaine path = m_temp.Family("x/y/z/new.btr");
    ASSERT_TRUE(m_copy.LockFile(path, nullptr, true));
    EXPECT_TRUE(fs::is_regular_file(m_temp.Path() / "x/y/z/new.btr"));
    EXPECT_EQ(fs::file_size(m_temp.Path() / "x/y/z/new.btr"), 0u);
    EXPECT_TRUE(QelFile::IsInUse(path));
    m_copy.ReleaseLocks(false, nullptr);
    EXPECT_FALSE(fs::exists(m_temp.Path() / "x"));

    // After a success the directories stay, the placeholder goes.
    ASSERT_TRUE(m_copy.LockFile(path, nullptr, true));
    m_copy.ReleaseLocks(true, nullptr);
    EXPECT_TRUE(fs::is_directory(m_temp.Path() / "x/y/z"));
    EXPECT_FALSE(fs::exists(m_temp.Path() / "x/y/z/new.btr"));
}

TEST_F(LockTest, ReleasePassEndsWhenADirectoryCannotGo) {
    ASSERT_TRUE(m_copy.LockDir(m_temp.Family("made/inner"), nullptr, true));
    m_temp.Write("made/inner/foreign.txt", "put there by someone else");
    m_copy.ReleaseLocks(false, nullptr);  // returns: the non-empty directories stay
    EXPECT_EQ(m_temp.Read("made/inner/foreign.txt"), "put there by someone else");
    // The lock state is empty again: a new lock of the same chain starts afresh.
    ASSERT_TRUE(m_copy.LockFile(m_temp.Family("made/inner/new.btr"), nullptr, true));
    m_copy.ReleaseLocks(false, nullptr);
    EXPECT_FALSE(fs::exists(m_temp.Path() / "made/inner/new.btr"));
}

TEST_F(LockTest, BareRootIsNeverCreated) {
    EXPECT_TRUE(m_copy.LockDir("/", nullptr, true));
    EXPECT_TRUE(m_copy.LockDir("C:\\", nullptr, true));
    m_copy.ReleaseLocks(false, nullptr);
    EXPECT_TRUE(fs::is_directory("/"));
}

TEST_F(LockTest, FileOpenInAnotherProcessFailsWithSharingViolation) {
    m_temp.Write("a/data.btr", "data");
    const Chaine path = m_temp.Family("a/data.btr");
    const auto child = HoldOpen(path, QelFile::ShareRead);  // even a shared open
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(m_copy.LockFile(path, nullptr, true));
    EXPECT_EQ(m_copy.GetLastError(), 32);
    EXPECT_EQ(m_copy.GetLastErrorFile(), path);
    child->Release();
    EXPECT_EQ(child->Wait(), 0);
}

}  // namespace
