// Runs that fail part-way: a full disk, a file that cannot be read, no more open files. Each
// is undone: the source is as it was, byte for byte, and the destination holds nothing the run
// wrote (and what it replaced is back).

#include <sys/resource.h>

#include <mutex>

#include "platform/LastError.h"
#include "platform/QelFileFault.h"
#include "platform/QelOpenFileLimit.h"
#include "support/SmallDisk.h"
#include "tests/operations/CopyFixture.h"
#include "tests/platform/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

// Fails the n-th file write or rename (and every later one of the same file) with `code`.
class FaultAt {
public:
    FaultAt(int n, unsigned code) {
        QelFileFault::Set([this, n, code](QelFileFault::Step step, const Chaine& path) -> unsigned {
            if (step != QelFileFault::Step::Write && step != QelFileFault::Step::Rename) {
                return 0;
            }
            const std::lock_guard<std::mutex> lock(m_mutex);  // copies run on workers
            if (m_failed.empty() && ++m_writes < n) {
                return 0;
            }
            if (m_failed.empty()) {
                m_failed = path.Str();
            }
            return path.Str() == m_failed ? code : 0;
        });
    }
    ~FaultAt() { QelFileFault::Set(nullptr); }
    FaultAt(const FaultAt&) = delete;
    FaultAt& operator=(const FaultAt&) = delete;

private:
    std::mutex m_mutex;
    int m_writes = 0;
    std::string m_failed;
};

using FaultTest = CopyTest;

TEST_F(FaultTest, DiskFullPartWayGivesBackEveryReplacedFile) {
    const Chaine source = Folder("Acme");
    const Chaine dest = Folder("Beta", "Beta", "qbe", "Other company");
    const Tree sourceBefore = Snapshot(Dir("Acme"));
    const Tree destBefore = Snapshot(Dir("Beta"));
    FaultAt fault(5, ERROR_DISK_FULL);
    EXPECT_FALSE(Run(source, dest, false, true));
    EXPECT_EQ(m_copy.GetLastError(), 112);
    EXPECT_EQ(Snapshot(Dir("Acme")), sourceBefore);
    EXPECT_EQ(Snapshot(Dir("Beta")), destBefore);
    ASSERT_EQ(m_user.Messages().size(), 1u);
    EXPECT_NE(m_user.Messages()[0].text.Find("WinErr:\t112"), -1);
}

TEST_F(FaultTest, UnreadableFileDuringAMoveMovesEverythingBack) {
    const Chaine source = Folder("Acme");
    const Tree sourceBefore = Snapshot(Dir("Acme"));
    FaultAt fault(4, ERROR_IO_DEVICE);
    EXPECT_FALSE(Run(source, NewDescriptor("Beta"), true));
    EXPECT_EQ(m_copy.GetLastError(), 1117);
    EXPECT_NE(m_copy.GetLastErrorFile().Find('/'), -1);
    EXPECT_EQ(Snapshot(Dir("Acme")), sourceBefore);
    EXPECT_FALSE(fs::exists(Dir("Beta")));
}

TEST_F(FaultTest, RealDiskThatFillsUpPartWay) {
    const Chaine source = Folder("Acme");
    for (int i = 0; i < 8; ++i) {
        m_temp.Write("Acme/Alpha.2/big" + std::to_string(i) + ".btr",
                     std::string(60000, static_cast<char>('a' + i)));
    }
    const Tree before = Snapshot(Dir("Acme"));
    SmallDisk disk(Dir("disk"));
    if (!disk.Mounted()) {
        GTEST_SKIP() << "no permission to mount a small file system here";
    }
    EXPECT_FALSE(Run(source, m_temp.Family("disk/Beta/Beta.qbe"), false));
    EXPECT_EQ(m_copy.GetLastError(), 112);
    EXPECT_EQ(Snapshot(Dir("Acme")), before);
    EXPECT_EQ(Snapshot(Dir("disk")), Tree{});
}

// The placeholders of a large folder are made on a few threads while locking goes on: one that
// cannot be made fails the run before any file is written, with its own error and name, and
// every placeholder made meanwhile goes again.
TEST_F(FaultTest, APlaceholderThatCannotBeMadeFailsTheRunBeforeAnyWrite) {
    const Chaine source = Folder("Acme");
    for (const char* year : {"Alpha.0", "Alpha.1"}) {
        for (int i = 0; i < 60; ++i) {
            m_temp.Write(std::string("Acme/") + year + "/f" + std::to_string(i) + ".btr", std::to_string(i));
        }
    }
    const Tree before = Snapshot(Dir("Acme"));
    std::mutex mutex;
    bool wrote = false;
    QelFileFault::Set([&](QelFileFault::Step step, const Chaine& path) -> unsigned {
        const std::lock_guard<std::mutex> lock(mutex);  // placeholders are made on other threads
        wrote = wrote || step == QelFileFault::Step::Write;
        const bool target = TestFolders::Slashes(path).EndsWith("/Beta/Beta.1/f30.btr");
        return step == QelFileFault::Step::Open && target ? ERROR_DISK_FULL : 0;
    });
    const bool done = Run(source, NewDescriptor("Beta"), false);
    QelFileFault::Set(nullptr);
    EXPECT_FALSE(done);
    EXPECT_EQ(m_copy.GetLastError(), 112);
    EXPECT_TRUE(TestFolders::Slashes(m_copy.GetLastErrorFile()).EndsWith("/Beta/Beta.1/f30.btr"));
    EXPECT_FALSE(wrote);
    EXPECT_EQ(Snapshot(Dir("Acme")), before);
    EXPECT_FALSE(fs::exists(Dir("Beta")));
}

TEST_F(FaultTest, MoreFilesThanOpenFilesFailsCleanly) {
    const Chaine source = Folder("Acme");
    for (int i = 0; i < 80; ++i) {
        m_temp.Write("Acme/Alpha.0/f" + std::to_string(i) + ".btr", "x");
    }
    const Tree before = Snapshot(Dir("Acme"));
    const Chaine dest = NewDescriptor("Beta");
    ChildProcess child([&](ChildProcess&) {
        const rlimit limit{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return 10;
        }
        m_copy.SetSource(QelFolder(source), "Alpha");
        m_copy.SetDest(QelFolder(dest), false, "Beta", "");
        if (m_copy.Copy()) {
            return 11;
        }
        if (m_copy.GetLastError() != static_cast<int>(ERROR_TOO_MANY_OPEN_FILES)) {
            return 12;
        }
        // Refused before locking anything, with a message that names the limit.
        if (!TestFolders::Slashes(m_copy.GetLastErrorFile()).EndsWith("/Acme/")) {
            return 13;
        }
        const auto& shown = m_user.Messages();
        return shown.size() == 1 && shown[0].text.Find("64 fichiers ouverts") >= 0 ? 0 : 14;
    });
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(Snapshot(Dir("Acme")), before);
    EXPECT_FALSE(fs::exists(Dir("Beta")));
}

// A folder needs one open file per file while it is locked: the placeholders at a new
// destination are not held open.
TEST_F(FaultTest, AFolderThatFitsInTheOpenFilesOnceIsCopiedAndMoved) {
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        fs::remove_all(Dir("Acme"));
        fs::remove_all(Dir("Beta"));
        const Chaine source = Folder("Acme");
        for (int i = 0; i < 150; ++i) {
            m_temp.Write("Acme/Alpha.0/f" + std::to_string(i) + ".btr", std::to_string(i));
        }
        const Tree before = Snapshot(Dir("Acme"));
        QelOpenFileLimit::RaiseOnce();  // so that the run does not raise it again
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        // What the run asks for: one open per file and what the rest of the process keeps.
        const rlimit once{before.size() + 64, saved.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &once), 0);
        const bool done = Run(source, NewDescriptor("Beta"), move);
        ::setrlimit(RLIMIT_NOFILE, &saved);
        ASSERT_TRUE(done) << m_copy.GetLastError();
        Tree dest = Snapshot(Dir("Beta"));
        for (int i = 0; i < 150; ++i) {
            const std::string name = "/f" + std::to_string(i) + ".btr";
            EXPECT_EQ(dest["Beta.0" + name], before.at("Alpha.0" + name));
        }
        EXPECT_EQ(fs::exists(Dir("Acme/Alpha.0/f0.btr")), !move);
    }
}

// Where each file of `before` (a snapshot of the source) is now: at the source or, under the
// destination's names, at the destination, with the same contents; "" when everywhere it is.
std::string Missing(const Tree& before, const Tree& source, const Tree& dest,
                    const std::map<std::string, std::string>& renamed) {
    for (const auto& [path, bytes] : before) {
        std::string there = path;
        for (const auto& [from, to] : renamed) {
            if (there.rfind(from, 0) == 0) {
                there.replace(0, from.size(), to);
            }
        }
        const auto atSource = source.find(path);
        const auto atDest = dest.find(there);
        if ((atSource == source.end() || atSource->second != bytes) &&
            (atDest == dest.end() || atDest->second != bytes)) {
            return path;
        }
    }
    return {};
}

TEST_F(FaultTest, AMoveWhoseUndoFailsLeavesEveryFileInOnePlaceOrTheOther) {
    const Chaine source = Folder("Acme");
    const Tree before = Snapshot(Dir("Acme"));
    const Chaine destDir = m_temp.Family("Beta");
    int moves = 0;
    // The fifth move fails; every move back from the destination fails too.
    QelFileFault::Set([&](QelFileFault::Step step, const Chaine& from) -> unsigned {
        if (step != QelFileFault::Step::Rename) {
            return 0;
        }
        if (from.StartsWith(destDir.View())) {
            return ERROR_ACCESS_DENIED;
        }
        return ++moves == 5 ? ERROR_DISK_FULL : 0;
    });
    EXPECT_FALSE(Run(source, NewDescriptor("Beta"), true));
    QelFileFault::Set(nullptr);
    EXPECT_EQ(m_copy.GetUndoFailures(), 4);
    EXPECT_EQ(m_copy.GetLastError(), 5);  // the undo's first error
    // The forward error, then one summary of the undo.
    ASSERT_EQ(m_user.Messages().size(), 2u);
    EXPECT_NE(m_user.Messages()[0].text.Find("WinErr:\t112"), -1);
    EXPECT_NE(m_user.Messages()[1].text.Find("4 fichier(s)"), -1);
    // The descriptor that was moved stays where it is: it is the only copy.
    EXPECT_TRUE(fs::exists(Dir("Beta") / "Beta.qbe"));
    EXPECT_EQ(Missing(before, Snapshot(Dir("Acme")), Snapshot(Dir("Beta")),
                      {{"Acme.qal", "Beta.qbe"}, {"Alpha.", "Beta."}}),
              "");
}

}  // namespace
