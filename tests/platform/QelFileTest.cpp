/*
 * Checks QelFile, which opens and locks files with Windows share modes and dispositions on a POSIX
 * system. The share tests open the same file twice, in one process or with a child process holding
 * it, and expect a sharing violation where the modes conflict. Other tests cover reading and
 * writing, temporary files, descriptor limits, special files and invalid names. The child tests
 * need a fixed order: the child opens, signals and waits, the parent checks, then releases it and
 * waits for its exit.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/LastError.h"
#include "platform/QelFile.h"
#include "platform/QelFileSystem.h"
#include "platform/QelOpenFileLimit.h"
#include "platform/QelTemporaryFile.h"
#include "support/TempDir.h"
#include "tests/platform/ChildProcess.h"

namespace {

using D = QelFile::Disposition;

// The usual shared open: others may read and write at the same time.
constexpr unsigned kShareReadWrite = QelFile::ShareRead | QelFile::ShareWrite;

bool OpenLock(QelFile& f, const Chaine& path) {
    // The folder lock: read access, no sharing, created when missing.
    return f.Open(path, QelFile::GenericRead, QelFile::ShareNone, D::OpenAlways);
}

}  // namespace

TEST(QelFileShareModes, SecondOpenInTheSameProcessFollowsTheShareModes) {
    TempDir dir;
    const Chaine path = dir.Family("data.btr");
    dir.Write("data.btr", "x");
    struct Case {
        unsigned first;
        unsigned second;
        bool secondOpens;
    };
    // The refusal works both ways: an exclusive open is refused after a shared one, and a shared
    // one after an exclusive one.
    const Case cases[] = {
        {kShareReadWrite, kShareReadWrite, true},
        {QelFile::ShareRead, QelFile::ShareRead, true},
        {QelFile::ShareNone, kShareReadWrite, false},
        {kShareReadWrite, QelFile::ShareNone, false},
        {QelFile::ShareNone, QelFile::ShareNone, false},
        // Sharing only deletion shares neither reading nor writing: the in-use test.
        {kShareReadWrite, QelFile::ShareDelete, false},
        {QelFile::ShareDelete, QelFile::ShareRead, false},
    };
    for (const Case& c : cases) {
        // Both objects live for one round only, so no case meets a lock left by the one before.
        QelFile first;
        ASSERT_TRUE(first.Open(path, QelFile::GenericRead, c.first, D::OpenExisting));
        QelFile second;
        EXPECT_EQ(second.Open(path, QelFile::GenericRead, c.second, D::OpenExisting), c.secondOpens)
            << c.first << " then " << c.second;
        if (!c.secondOpens) {
            EXPECT_EQ(QelGetLastError(), ERROR_SHARING_VIOLATION);
        }
    }
}

TEST(QelFileShareModes, AnExclusiveOpenInAnotherProcessRefusesOpensAndDeletion) {
    TempDir dir;
    const Chaine lock = dir.Family("folder.lck");
    // The child signals only once it holds the lock, so the parent's attempts are sure to meet it.
    // Its return value reaches the parent through Wait.
    ChildProcess child([&](ChildProcess& self) {
        QelFile f;
        if (!OpenLock(f, lock)) {
            return 1;
        }
        self.Signal();
        self.WaitRelease();
        return 0;
    });
    ASSERT_TRUE(child.WaitSignal());

    QelFile mine;
    EXPECT_FALSE(mine.Open(lock, QelFile::GenericRead, kShareReadWrite, D::OpenExisting));
    EXPECT_EQ(QelGetLastError(), ERROR_SHARING_VIOLATION);
    // OpenAlways would create a missing file, but it gives no way past the lock on an existing
    // one.
    EXPECT_FALSE(OpenLock(mine, lock));
    EXPECT_EQ(QelGetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(QelFile::IsInUse(lock));
    EXPECT_FALSE(QelFileSystem::DeleteFile(lock));
    EXPECT_EQ(QelGetLastError(), ERROR_SHARING_VIOLATION);

    child.Release();
    // The child has ended by now and its lock with it, so the same checks give the opposite
    // answers.
    ASSERT_EQ(child.Wait(), 0);
    EXPECT_FALSE(QelFile::IsInUse(lock));
    EXPECT_TRUE(OpenLock(mine, lock));
    // Closed before the deletion, which would otherwise meet this exclusive open.
    mine.Close();
    EXPECT_TRUE(QelFileSystem::DeleteFile(lock));
}

TEST(QelFileShareModes, ASharedOpenElsewhereMakesTheFileInUseForAnExclusiveOpen) {
    TempDir dir;
    const Chaine path = dir.Family("Infos.btr");
    dir.Write("Infos.btr", "record");
    ChildProcess child([&](ChildProcess& self) {
        QelFile f;
        if (!f.Open(path, QelFile::GenericReadWrite, kShareReadWrite, D::OpenExisting)) {
            return 1;
        }
        self.Signal();
        self.WaitRelease();
        return 0;
    });
    ASSERT_TRUE(child.WaitSignal());
    QelFile probe;
    // Sharing deletion alone works as a test for use by others: it conflicts with the child's
    // shared open. The different case shows that the same file is meant.
    EXPECT_FALSE(
        probe.Open(dir.Family("INFOS.BTR"), QelFile::GenericRead, QelFile::ShareDelete, D::OpenExisting));
    EXPECT_EQ(QelGetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(QelFile::IsInUse(path)) << "a shared open lets other shared opens in";
    // IsInUse answers whether a shared open would be refused, while IsOpenAnywhere also counts
    // opens that share.
    EXPECT_TRUE(QelFile::IsOpenAnywhere(path));
    QelFile reader;
    EXPECT_TRUE(reader.Open(path, QelFile::GenericRead, kShareReadWrite, D::OpenExisting));
    child.Release();
    EXPECT_EQ(child.Wait(), 0);
    reader.Close();
    // Both opens are over: the child's through its exit and the reader's through Close.
    EXPECT_FALSE(QelFile::IsOpenAnywhere(path));
    // A missing file counts as not open, not as an error.
    EXPECT_FALSE(QelFile::IsOpenAnywhere(dir.Family("absent.btr")));
}

TEST(QelFileDisposition, ExistenceIsReportedAsWindowsDoes) {
    TempDir dir;
    const Chaine path = dir.Family("new.txt");
    QelFile f;
    ASSERT_TRUE(f.Open(path, QelFile::GenericRead, QelFile::ShareNone, D::OpenAlways));
    // A successful open also sets the last error: success means the file was created, "already
    // exists" that it was there before. Callers can tell the two apart only if they read it at
    // once.
    EXPECT_EQ(QelGetLastError(), ERROR_SUCCESS);
    f.Close();
    ASSERT_TRUE(f.Open(path, QelFile::GenericRead, QelFile::ShareNone, D::OpenAlways));
    EXPECT_EQ(QelGetLastError(), ERROR_ALREADY_EXISTS);
    f.Close();

    // CreateNew fails on an existing file, and with "file exists" rather than the "already exists"
    // of a successful OpenAlways.
    EXPECT_FALSE(f.Open(path, QelFile::GenericWrite, QelFile::ShareNone, D::CreateNew));
    EXPECT_EQ(QelGetLastError(), ERROR_FILE_EXISTS);
    EXPECT_FALSE(f.Open(dir.Family("absent.txt"), QelFile::GenericRead, QelFile::ShareRead, D::OpenExisting));
    EXPECT_EQ(QelGetLastError(), ERROR_FILE_NOT_FOUND);
    // OpenAlways creates the file but not its missing directory.
    EXPECT_FALSE(
        f.Open(dir.Family("absent\\file.txt"), QelFile::GenericRead, QelFile::ShareRead, D::OpenAlways));
    EXPECT_EQ(QelGetLastError(), ERROR_PATH_NOT_FOUND);
    // A directory cannot be opened as a file, even for reading.
    EXPECT_FALSE(f.Open(dir.Family(), QelFile::GenericRead, QelFile::ShareRead, D::OpenExisting));
    EXPECT_EQ(QelGetLastError(), ERROR_ACCESS_DENIED);
}

TEST(QelFileDisposition, CreateAlwaysAndTruncateEmptyTheFileOnlyOnceLocked) {
    TempDir dir;
    dir.Write("data.txt", "old contents");
    const Chaine path = dir.Family("DATA.TXT");  // found ignoring case
    {
        QelFile holder;
        ASSERT_TRUE(holder.Open(path, QelFile::GenericRead, QelFile::ShareNone, D::OpenExisting));
        QelFile writer;
        // Emptying comes after locking: if the order were reversed, the refused open would already
        // have destroyed the contents.
        EXPECT_FALSE(writer.Open(path, QelFile::GenericWrite, QelFile::ShareNone, D::CreateAlways));
        EXPECT_EQ(dir.Read("data.txt"), "old contents");
    }
    QelFile f;
    ASSERT_TRUE(f.Open(path, QelFile::GenericReadWrite, QelFile::ShareNone, D::CreateAlways));
    EXPECT_EQ(QelGetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(f.Size(), 0);
    f.Close();
    dir.Write("data.txt", "read-only open");
    // CreateAlways empties the file even when only read access is asked for.
    ASSERT_TRUE(f.Open(path, QelFile::GenericRead, QelFile::ShareNone, D::CreateAlways));
    EXPECT_EQ(f.Size(), 0);
    f.Close();
    dir.Write("data.txt", "again");
    ASSERT_TRUE(f.Open(path, QelFile::GenericWrite, QelFile::ShareNone, D::TruncateExisting));
    EXPECT_EQ(f.Size(), 0);
}

TEST(QelFileIo, ReadsWritesPositionsAndSizes) {
    TempDir dir;
    QelFile f;
    ASSERT_TRUE(f.Open(dir.Family("io.bin"), QelFile::GenericReadWrite, QelFile::ShareNone, D::CreateNew));
    ASSERT_TRUE(f.Write("hello world", 11));
    EXPECT_EQ(f.Size(), 11);
    // Offset 6 is the "w" of "world", so one byte turns the text into "hello World".
    ASSERT_TRUE(f.WriteAt("W", 1, 6));
    char buffer[16] = {};
    // 16 bytes are asked for and 11 exist: a short count is the normal result at the end of the
    // file.
    EXPECT_EQ(f.ReadAt(buffer, sizeof buffer, 0), 11);
    EXPECT_EQ(std::string(buffer, 11), "hello World");
    // Reading 5 bytes from 6 ends at 11, the size of the file, so the next read returns 0.
    ASSERT_TRUE(f.Seek(6));
    EXPECT_EQ(f.Read(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "World");
    EXPECT_EQ(f.Read(buffer, 5), 0);
    ASSERT_TRUE(f.SetSize(4));
    EXPECT_EQ(f.Size(), 4);
    // SetSize works in both directions: it cuts the file to 4 bytes, then extends it to 100.
    ASSERT_TRUE(f.SetSize(100));
    EXPECT_EQ(f.Size(), 100);
    EXPECT_TRUE(f.Flush());
    f.Close();
    // A closed file gives -1 with a code, distinct from the 0 at the end of a file.
    EXPECT_EQ(f.Read(buffer, 1), -1);
    EXPECT_EQ(QelGetLastError(), ERROR_INVALID_HANDLE);
}

// A file made by QelTemporaryFile is written through the layer by a duplicate of its
// descriptor, which holds it with the share modes asked for until it has its name.
TEST(QelFileIo, ADuplicateOfATemporaryWritesItAndHoldsItsShareMode) {
    TempDir dir;
    dir.Write("Infos.btr", "old");
    const std::string target = (dir.Path() / "Infos.btr").string();
    QelTemporaryFile temp(target, 0644, false);
    ASSERT_GE(temp.Fd(), 0);
    std::string named;
    // The temporary file's name is not known here, so it is found as the one entry besides the
    // target.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        if (entry.path().filename() != "Infos.btr") {
            named = entry.path().filename().string();
        }
    }
    ASSERT_FALSE(named.empty());
    QelFile out;
    ASSERT_TRUE(out.OpenDuplicate(temp.Fd(), QelFile::ShareNone));
    ASSERT_TRUE(out.WriteAt("new", 3, 0));
    // The duplicate is closed, but temp still has the file open, and the refusal below shows that
    // the share mode holds on.
    out.Close();
    QelFile other;
    EXPECT_FALSE(
        other.Open(dir.Family(named.c_str()), QelFile::GenericRead, kShareReadWrite, D::OpenExisting));
    EXPECT_EQ(QelGetLastError(), ERROR_SHARING_VIOLATION);

    // Commit returns 0 on success and gives the file the target's name, replacing the old one; a
    // single entry remains.
    ASSERT_EQ(temp.Commit(target, false, QelTemporaryFile::Durability::DataAndName), 0);
    EXPECT_EQ(dir.Read("Infos.btr"), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    // An exclusive open succeeds now, so the hold ended with the commit.
    EXPECT_TRUE(
        other.Open(dir.Family("Infos.btr"), QelFile::GenericRead, QelFile::ShareNone, D::OpenExisting));

    QelFile none;
    EXPECT_FALSE(none.OpenDuplicate(-1, QelFile::ShareNone));
    EXPECT_FALSE(none.IsOpen());
}

TEST(QelFileLimits, RunningOutOfDescriptorsIsTooManyOpenFiles) {
    TempDir dir;
    dir.Write("f.txt", "x");
    const Chaine path = dir.Family("f.txt");
    // Run in a child because the lowered hard limit cannot be raised again by an ordinary process
    // and would hamper the tests that follow.
    ChildProcess child([&](ChildProcess&) {
        // Done first, so that the one-time raise is over before the limit is set low.
        QelOpenFileLimit::RaiseOnce();
        rlimit small{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &small) != 0) {
            return 2;
        }
        // 100 opens cannot fit under a limit of 64, so one of them must fail. The exit codes tell
        // the cases apart: 0 the expected error, 2 the limit not set, 3 another error, 4 no
        // failure at all.
        std::vector<QelFile> files(100);
        for (QelFile& f : files) {
            if (!f.Open(path, QelFile::GenericRead, QelFile::ShareRead, D::OpenExisting)) {
                return QelGetLastError() == ERROR_TOO_MANY_OPEN_FILES ? 0 : 3;
            }
        }
        return 4;
    });
    EXPECT_EQ(child.Wait(), 0);
}

TEST(QelFileLimits, TheSoftLimitIsTheHardLimitOnceTheLayerIsUsed) {
    QelFile f;
    // The open is bound to fail; it only serves to put the layer to use, after which the process
    // limit is examined.
    f.Open(Chaine("/nonexistent/x"), QelFile::GenericRead, QelFile::ShareRead, D::OpenExisting);
    rlimit after{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(after.rlim_cur, after.rlim_max);
}

namespace {

// A named pipe, a socket and a device where files were expected: no open waits for a writer or
// a reader, and each is refused as no file (50), whatever the access or disposition.
TEST(QelFileSpecialFiles, AreRefusedWithoutWaiting) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir.Path() / "Pipe.qel").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir.Path() / "Socket.btr").string();
    // Strictly less leaves room for the terminating zero that strcpy adds.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // bind creates the socket's entry in the directory; nothing listens on it.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const Chaine specials[] = {dir.Family("Pipe.qel"), dir.Family("Socket.btr"), "/dev/null"};
    struct Kind {
        unsigned access;
        D disposition;
    };
    // The list includes dispositions that create or empty a file, since these must not act on a
    // special file either.
    const Kind kinds[] = {{QelFile::GenericRead, D::OpenExisting},
                          {QelFile::GenericWrite, D::OpenExisting},
                          {QelFile::GenericReadWrite, D::OpenAlways},
                          {QelFile::GenericWrite, D::CreateAlways},
                          {QelFile::GenericWrite, D::TruncateExisting}};
    ::alarm(30);  // a blocking open would hang here: end the program instead
    for (const Chaine& path : specials) {
        for (const Kind& kind : kinds) {
            QelFile file;
            EXPECT_FALSE(file.Open(path, kind.access, kShareReadWrite, kind.disposition)) << path.c_str();
            EXPECT_EQ(QelGetLastError(), ERROR_NOT_SUPPORTED) << path.c_str();
        }
        std::string bytes;
        EXPECT_FALSE(QelFileSystem::ReadWholeFile(path, bytes));
        EXPECT_EQ(QelGetLastError(), ERROR_NOT_SUPPORTED) << path.c_str();
        // The refusal concerns the source, and no empty target may be left behind.
        EXPECT_FALSE(QelFileSystem::CopyFile(path, dir.Family("copy"), true));
        EXPECT_EQ(QelGetLastError(), ERROR_NOT_SUPPORTED) << path.c_str();
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "copy"));
    }
    ::alarm(0);
    ::close(sock);
    EXPECT_TRUE(std::filesystem::is_fifo(dir.Path() / "Pipe.qel"));  // left as it was
}

// Wildcards are no part of a name; "???" is what a name of another script reads as: such a path
// is never opened nor created.
TEST(QelFileNames, WildcardsAreInvalidNames) {
    TempDir dir;
    // What a name of another script reads as: never opened nor created.
    dir.Write("\u0414\u043E\u043C/Acme.qel", "x");
    for (const char* path : {"?"
                             "?"
                             "?/Acme.qel",
                             "Acme?.qel", "*.qel"}) {
        QelFile file;
        // OpenAlways is the strictest choice here: if the name were let through, a missing file
        // would be created.
        EXPECT_FALSE(file.Open(dir.Family(path), QelFile::GenericReadWrite, kShareReadWrite, D::OpenAlways));
        EXPECT_EQ(QelGetLastError(), ERROR_INVALID_NAME) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "Acme?.qel"));
}

}  // namespace
