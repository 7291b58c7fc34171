/*
 * Checks the file system functions that keep Windows conventions over a POSIX file system:
 * directories, deletion, attributes, copying, moving, atomic writing and whole-file reading. Calls
 * return a bool, and the reason is read from QelGetLastError before another call can replace it.
 * Paths are often given in another case than the name on disk, to show that the existing entry is
 * found. Tests hold a file open without sharing to provoke refusals, then list the directory to
 * show that failed or finished work leaves no extra names.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/LastError.h"
#include "platform/QelFile.h"
#include "platform/QelFileSystem.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace QelFileSystem;

namespace {

// Names left in a directory, to see that no temporary file stays behind.
std::vector<std::string> Listing(const fs::path& dir) {
    // Sorted because directory iteration has no defined order and callers compare with fixed
    // lists.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Opens an existing file without sharing and hands the open object to the caller. The hold lasts
// as long as that object, hence the inner blocks around its uses. A failed open gives an object
// that is not open, which IsOpen tells.
QelFile HoldExclusively(const Chaine& path) {
    QelFile f;
    f.Open(path, QelFile::GenericRead, QelFile::ShareNone, QelFile::Disposition::OpenExisting);
    return f;
}

// "src/Data.btr" with mode 0640 and a modification time of 1234567890 s, which copies must keep.
void WriteSource(TempDir& dir, const std::string& contents) {
    const fs::path source = dir.Write("src/Data.btr", contents);
    ::chmod(source.c_str(), 0640);
    // The first element is the access time and the second the modification time; the copy tests
    // compare the second, in whole seconds.
    const timespec times[2] = {{1000000000, 0}, {1234567890, 500}};
    ::utimensat(AT_FDCWD, source.c_str(), times, 0);
}

}  // namespace

TEST(QelFileSystemDirectories, CreateAndRemoveReportWindowsCodes) {
    TempDir dir;
    EXPECT_TRUE(CreateDirectory(dir.Family("Alpha.0")));
    // The name differs only in case from the directory just made, so it counts as already there.
    EXPECT_FALSE(CreateDirectory(dir.Family("ALPHA.0")));
    EXPECT_EQ(QelGetLastError(), ERROR_ALREADY_EXISTS);
    // The parent is what is missing, which gives "path not found"; a missing last part, as with
    // "absent" below, gives "file not found".
    EXPECT_FALSE(CreateDirectory(dir.Family("missing\\child")));
    EXPECT_EQ(QelGetLastError(), ERROR_PATH_NOT_FOUND);

    dir.Write("Alpha.0/data.btr", "x");
    EXPECT_FALSE(RemoveDirectory(dir.Family("alpha.0")));
    EXPECT_EQ(QelGetLastError(), ERROR_DIR_NOT_EMPTY);
    // The path exists but is a file, which has a code of its own.
    EXPECT_FALSE(RemoveDirectory(dir.Family("Alpha.0\\data.btr")));
    EXPECT_EQ(QelGetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(RemoveDirectory(dir.Family("absent")));
    EXPECT_EQ(QelGetLastError(), ERROR_FILE_NOT_FOUND);

    // The file has to go first, since the directory was refused above while it still held it.
    EXPECT_TRUE(DeleteFile(dir.Family("ALPHA.0\\DATA.BTR")));
    EXPECT_TRUE(RemoveDirectory(dir.Family("alpha.0")));
    EXPECT_FALSE(fs::exists(dir.Path() / "Alpha.0"));
}

TEST(QelFileSystemFiles, DeleteRefusesDirectoriesMissingFilesAndFilesInUse) {
    TempDir dir;
    dir.Write("a.txt", "x");
    fs::create_directory(dir.Path() / "sub");
    // A directory is refused with "access denied", not reported as missing.
    EXPECT_FALSE(DeleteFile(dir.Family("sub")));
    EXPECT_EQ(QelGetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFile(dir.Family("b.txt")));
    EXPECT_EQ(QelGetLastError(), ERROR_FILE_NOT_FOUND);
    {
        // The hold ends with this block, after which the same deletion succeeds.
        QelFile held = HoldExclusively(dir.Family("a.txt"));
        ASSERT_TRUE(held.IsOpen());
        EXPECT_FALSE(DeleteFile(dir.Family("a.txt")));
        EXPECT_EQ(QelGetLastError(), ERROR_SHARING_VIOLATION);
    }
    EXPECT_TRUE(DeleteFile(dir.Family("A.TXT")));
}

TEST(QelFileSystemAttributes, ExistenceKindSizeAndTime) {
    TempDir dir;
    dir.Write("Société.qel", "12345");
    Attributes a;
    ASSERT_TRUE(GetAttributes(dir.Family() + "\\" + Chaine::FromUtf8("SOCIÉTÉ.QEL"), a));
    EXPECT_TRUE(a.exists);
    EXPECT_FALSE(a.directory);
    EXPECT_EQ(a.size, 5);
    EXPECT_GT(a.modifiedSeconds, 0);
    EXPECT_TRUE(IsDirectory(dir.Family()));
    EXPECT_TRUE(IsFile(dir.Family("Société.qel")));
    // The structure still holds the values of the earlier success, so the check below shows that a
    // failed call resets exists.
    EXPECT_FALSE(GetAttributes(dir.Family("none"), a));
    EXPECT_EQ(QelGetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(a.exists);
    // "none" is missing as a directory, so the code is about the path and not the file.
    EXPECT_FALSE(Exists(dir.Family("none\\deeper")));
    EXPECT_EQ(QelGetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(QelFileSystemCopy, KeepsContentsPermissionsAndTimeAndLeavesNoTemporaryFile) {
    TempDir dir;
    // 3 MiB and 17 bytes, 3145745 in all: the size is no multiple of a power-of-two block, so the
    // short tail must be copied too.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        // The low byte of i * 7 repeats every 256 bytes; adding i / 1000 shifts the pattern. At i
        // = 1000 the sum is 7001, low byte 89 instead of 88. A block put 1 MiB away from its place
        // would therefore show.
        big[i] = static_cast<char>(i * 7 + i / 1000);
    }
    const fs::path source = dir.Write("src/Infos.btr", big);
    ::chmod(source.c_str(), 0640);
    const timespec times[2] = {{1000000000, 0}, {1234567890, 500}};
    ::utimensat(AT_FDCWD, source.c_str(), times, 0);
    fs::create_directory(dir.Path() / "dst");

    // The last argument makes the copy fail when the target exists; here there is none yet. The
    // source is found although its case differs.
    ASSERT_TRUE(CopyFile(dir.Family("src\\infos.btr"), dir.Family("dst\\Infos.btr"), true));
    EXPECT_EQ(QelGetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(dir.Read("dst/Infos.btr"), big);
    struct stat st {};
    ASSERT_EQ(::stat((dir.Path() / "dst/Infos.btr").c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission and special bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(Listing(dir.Path() / "dst"), std::vector<std::string>{"Infos.btr"});
    EXPECT_TRUE(FlushFileSystem(dir.Family("dst")));
}

TEST(QelFileSystemCopy, FailIfExistsKeepsTheTargetOtherwiseItIsReplaced) {
    TempDir dir;
    dir.Write("a.txt", "new");
    dir.Write("b.txt", "old");
    // "B.TXT" means the existing "b.txt", so this is a collision even though no entry has that
    // exact spelling.
    EXPECT_FALSE(CopyFile(dir.Family("a.txt"), dir.Family("B.TXT"), true));
    EXPECT_EQ(QelGetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(dir.Read("b.txt"), "old");
    EXPECT_TRUE(CopyFile(dir.Family("a.txt"), dir.Family("B.TXT"), false));
    EXPECT_EQ(dir.Read("b.txt"), "new");  // the existing name, not a second file
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"a.txt", "b.txt"}));

    EXPECT_FALSE(CopyFile(dir.Family("none.txt"), dir.Family("c.txt"), false));
    EXPECT_EQ(QelGetLastError(), ERROR_FILE_NOT_FOUND);
    // The source exists; the missing part is the target's directory.
    EXPECT_FALSE(CopyFile(dir.Family("a.txt"), dir.Family("none\\c.txt"), false));
    EXPECT_EQ(QelGetLastError(), ERROR_PATH_NOT_FOUND);
    {
        // An exclusive hold on the source blocks the copy, and the next block shows the same for
        // the target.
        QelFile held = HoldExclusively(dir.Family("a.txt"));
        EXPECT_FALSE(CopyFile(dir.Family("a.txt"), dir.Family("c.txt"), false));
        EXPECT_EQ(QelGetLastError(), ERROR_SHARING_VIOLATION);
    }
    {
        QelFile target = HoldExclusively(dir.Family("b.txt"));
        EXPECT_FALSE(CopyFile(dir.Family("a.txt"), dir.Family("b.txt"), false));
        EXPECT_EQ(QelGetLastError(), ERROR_SHARING_VIOLATION);
    }
    // Neither "c.txt" nor a temporary file may remain after the four failed copies.
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST(QelFileSystemCopy, APlaceholderTakesTheCopyItselfAndAnyOtherTargetIsReplaced) {
    TempDir dir;
    WriteSource(dir, std::string(300000, 'd'));
    const fs::path placeholder = dir.Write("dst/Data.btr", "");
    struct stat before {};
    // Taken before the copy, so that the inode can tell filling the file from putting another in
    // its place.
    ASSERT_EQ(::stat(placeholder.c_str(), &before), 0);

    ASSERT_TRUE(CopyFileOntoPlaceholder(dir.Family("src\\data.btr"), dir.Family("dst\\DATA.btr")));
    EXPECT_EQ(QelGetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(dir.Read("dst/Data.btr"), std::string(300000, 'd'));
    struct stat st {};
    ASSERT_EQ(::stat(placeholder.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, before.st_ino);  // the same file, filled
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(Listing(dir.Path() / "dst"), std::vector<std::string>{"Data.btr"});

    // A target that is not an empty placeholder is replaced as CopyFile replaces it.
    dir.Write("src/b.txt", "new");
    // This target has contents, so it is no placeholder.
    dir.Write("dst/b.txt", "old");
    EXPECT_TRUE(CopyFileOntoPlaceholder(dir.Family("src\\b.txt"), dir.Family("dst\\b.txt")));
    EXPECT_EQ(dir.Read("dst/b.txt"), "new");

    dir.Write("dst/c.txt", "");
    EXPECT_FALSE(CopyFileOntoPlaceholder(dir.Family("src\\none.txt"), dir.Family("dst\\c.txt")));
    EXPECT_EQ(QelGetLastError(), ERROR_FILE_NOT_FOUND);
    {
        // Without the holder's own QelFile passed in, a held placeholder is refused like any held
        // target.
        QelFile held = HoldExclusively(dir.Family("dst\\c.txt"));
        EXPECT_FALSE(CopyFileOntoPlaceholder(dir.Family("src\\b.txt"), dir.Family("dst\\c.txt")));
        EXPECT_EQ(QelGetLastError(), ERROR_SHARING_VIOLATION);
    }
    // Neither the missing source nor the refused lock has put anything in the placeholder.
    EXPECT_EQ(dir.Read("dst/c.txt"), "");
    EXPECT_EQ(Listing(dir.Path() / "dst"), (std::vector<std::string>{"Data.btr", "b.txt", "c.txt"}));
}

TEST(QelFileSystemCopy, AHeldPlaceholderFillsInPlaceUnderItsLockAndAFailureLeavesItEmpty) {
    TempDir dir;
    WriteSource(dir, std::string(300000, 'h'));
    ::mkdir((dir.Path() / "dst").c_str(), 0755);

    QelFile held;
    // OpenAlways creates the empty placeholder. Only read access is asked for, and the copy into
    // it must succeed all the same.
    ASSERT_TRUE(held.Open(dir.Family("dst\\Data.btr"), QelFile::GenericRead, QelFile::ShareNone,
                          QelFile::Disposition::OpenAlways));
    struct stat before {};
    ASSERT_EQ(::fstat(held.Descriptor(), &before), 0);
    // Passing the holding object is what lets the copy past the exclusive lock, which would
    // otherwise be a sharing violation.
    ASSERT_TRUE(CopyFileOntoPlaceholder(dir.Family("src\\data.btr"), dir.Family("dst\\Data.btr"), &held));
    EXPECT_EQ(QelGetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(held.IsOpen());
    EXPECT_TRUE(QelFile::IsInUse(dir.Family("dst\\Data.btr"))) << "the lock stays while it is held";
    EXPECT_EQ(dir.Read("dst/Data.btr"), std::string(300000, 'h'));
    struct stat st {};
    ASSERT_EQ(::stat((dir.Path() / "dst/Data.btr").c_str(), &st), 0);
    // An unchanged inode matters here: the lock is on this file, and a replacement under the same
    // name would not be covered by it.
    EXPECT_EQ(st.st_ino, before.st_ino);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
    held.Close();
    EXPECT_FALSE(QelFile::IsInUse(dir.Family("dst\\Data.btr")));

    QelFile other;
    ASSERT_TRUE(other.Open(dir.Family("dst\\c.txt"), QelFile::GenericRead, QelFile::ShareNone,
                           QelFile::Disposition::OpenAlways));
    // The source is missing. The caller's object must stay open, as the failed copy does not own
    // it.
    EXPECT_FALSE(CopyFileOntoPlaceholder(dir.Family("src\\none.txt"), dir.Family("dst\\c.txt"), &other));
    EXPECT_EQ(QelGetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(other.IsOpen());
    other.Close();
    EXPECT_EQ(dir.Read("dst/c.txt"), "");
    EXPECT_EQ(Listing(dir.Path() / "dst"), (std::vector<std::string>{"Data.btr", "c.txt"}));
}

TEST(QelFileSystemMove, RenamesReplacesAndChangesCase) {
    TempDir dir;
    dir.Write("a.txt", "A");
    dir.Write("b.txt", "B");
    // Without flags an existing target is refused, and "B.txt" stands for the existing "b.txt".
    EXPECT_FALSE(MoveFileEx(dir.Family("a.txt"), dir.Family("B.txt"), 0));
    EXPECT_EQ(QelGetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileEx(dir.Family("a.txt"), dir.Family("B.txt"), MOVEFILE_REPLACE_EXISTING));
    // The replacement keeps the spelling that was on disk, not the one asked for.
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"b.txt"});
    EXPECT_EQ(dir.Read("b.txt"), "A");

    // Source and target are the same entry here, so the case can change without the replace flag
    // and without "already exists".
    EXPECT_TRUE(MoveFileEx(dir.Family("b.txt"), dir.Family("B.TXT"), 0));
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"B.TXT"});

    fs::create_directories(dir.Path() / "Alpha.0/sub");
    // In the Windows API 3 combines replacing an existing target (1) with permission to copy
    // across volumes (2). A directory moves with what it holds.
    EXPECT_TRUE(MoveFileEx(dir.Family("alpha.0"), dir.Family("Alpha.1"), 3));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "Alpha.1/sub"));
    EXPECT_FALSE(MoveFileEx(dir.Family("none"), dir.Family("x"), 3));
    EXPECT_EQ(QelGetLastError(), ERROR_FILE_NOT_FOUND);
    {
        QelFile held = HoldExclusively(dir.Family("B.TXT"));
        EXPECT_FALSE(MoveFileEx(dir.Family("B.TXT"), dir.Family("c.txt"), 3));
        EXPECT_EQ(QelGetLastError(), ERROR_SHARING_VIOLATION);
    }
}

TEST(QelFileSystemMove, CrossesFileSystemsOnlyWhenCopyIsAllowed) {
    TempDir dir;
    struct stat a {
    }, b{};
    // The test needs a writable /dev/shm on another device than the temporary directory; otherwise
    // a plain rename would do and nothing would be shown.
    if (::stat("/dev/shm", &b) != 0 || ::stat(dir.Path().c_str(), &a) != 0 || a.st_dev == b.st_dev ||
        ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no second file system to move to";
    }
    dir.Write("data.btr", "payload");
    // The process number keeps parallel runs apart. The target lies outside the temporary
    // directory, so the test unlinks it itself at the end.
    const std::string other = "/dev/shm/qeltest-move-" + std::to_string(::getpid());
    const Chaine target = Chaine::FromUtf8(other);
    // Replacing is allowed but copying is not, so the move must fail with the device code and
    // leave the source for the next call.
    EXPECT_FALSE(MoveFileEx(dir.Family("data.btr"), target, MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(QelGetLastError(), ERROR_NOT_SAME_DEVICE);
    ASSERT_TRUE(MoveFileEx(dir.Family("data.btr"), target, 3));
    // After a move done by copying, the source has to be gone as well.
    EXPECT_FALSE(fs::exists(dir.Path() / "data.btr"));
    std::ifstream in(other);
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, "payload");
    ::unlink(other.c_str());
}

TEST(QelFileSystemAtomicWrite, ReplacesWholeFilesAndKeepsPermissions) {
    TempDir dir;
    ASSERT_TRUE(WriteFileAtomic(dir.Family("Acme.qel"), "[General]\r\n"));
    EXPECT_EQ(dir.Read("Acme.qel"), "[General]\r\n");
    const fs::path file = dir.Path() / "Acme.qel";
    ::chmod(file.c_str(), 0604);
    // The file is found under its existing spelling, and its mode 0604 must survive although the
    // contents are replaced.
    ASSERT_TRUE(WriteFileAtomic(dir.Family("ACME.QEL"), "second"));
    EXPECT_EQ(dir.Read("Acme.qel"), "second");
    struct stat st {};
    ::stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0604u);

    const fs::path model = dir.Write("model.txt", "");
    ::chmod(model.c_str(), 0600);
    // The third argument names a file whose permissions are taken instead: the mode goes from 0604
    // to 0600.
    ASSERT_TRUE(WriteFileAtomic(dir.Family("Acme.qel"), "third", dir.Family("model.txt")));
    ::stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    {
        QelFile held = HoldExclusively(dir.Family("Acme.qel"));
        EXPECT_FALSE(WriteFileAtomic(dir.Family("Acme.qel"), "fourth"));
        EXPECT_EQ(QelGetLastError(), ERROR_SHARING_VIOLATION);
    }
    // The refused write must leave the earlier contents whole.
    EXPECT_EQ(dir.Read("Acme.qel"), "third");
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"Acme.qel", "model.txt"}));
    EXPECT_FALSE(WriteFileAtomic(dir.Family("none\\x.qel"), "x"));
    EXPECT_EQ(QelGetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(QelFileSystemRead, ReadsWholeFilesWithinTheLimit) {
    TempDir dir;
    // The length is given because a plain literal would end at the zero byte; the reading must
    // return all 3 bytes.
    dir.Write("a.ini", std::string("a\0b", 3));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(dir.Family("A.INI"), bytes));
    EXPECT_EQ(bytes, std::string("a\0b", 3));
    // The limit of 2 is below the 3 bytes of the file. The string still holds the earlier result,
    // so the check that it is empty shows that a failure clears it.
    EXPECT_FALSE(ReadWholeFile(dir.Family("a.ini"), bytes, 2));
    EXPECT_EQ(QelGetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(ReadWholeFile(dir.Family("b.ini"), bytes));
    EXPECT_EQ(QelGetLastError(), ERROR_FILE_NOT_FOUND);
}
