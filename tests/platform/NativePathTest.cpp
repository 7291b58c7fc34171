#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/DirectoryNameCache.h"
#include "platform/NativePath.h"
#include "platform/QelFile.h"
#include "platform/QelFileSystem.h"
#include "support/TempDir.h"
#include "tests/platform/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

// Changes by others are seen through the directory's times; on file systems with coarse times a
// change in the same clock tick as the last reading would show only later, so the tests step
// past it.
void NextTick() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

std::string Lookup(const TempDir& dir, const char* name) {
    return NativePath::FindNoCase(dir.Path().string(), name);
}

}  // namespace

// Another program adds a name right before this process makes a change of its own in the same
// directory: the times after the change are this process's own, yet the name is found. (The
// plain stream below stands for the other program: the layer does not see it.)
TEST(NativePathNames, ANameAddedElsewhereJustBeforeAChangeHereIsFound) {
    TempDir dir;
    dir.Write("Shared/Acme.qel", "");
    const std::string shared = (dir.Path() / "Shared").string();
    NextTick();
    EXPECT_EQ(NativePath::FindNoCase(shared, "THEIRS.DAT"), "");  // the directory is read and remembered
    {
        const DirectoryNameCache::Change change(shared + "/Mine.dat");
        std::ofstream(shared + "/Theirs.dat") << "theirs";
        std::ofstream(shared + "/Mine.dat") << "mine";
        change.Added();
    }
    EXPECT_EQ(NativePath::FindNoCase(shared, "THEIRS.DAT"), "Theirs.dat");
    EXPECT_EQ(NativePath::FindNoCase(shared, "MINE.DAT"), "Mine.dat");
}

TEST(NativePathNames, NamesCopiedInAreFoundIgnoringCaseWithoutReadingTheDirectoryAgain) {
    TempDir dir;
    dir.Write("src/a.txt", "a");
    fs::create_directory(dir.Path() / "dst");
    const std::string dst = (dir.Path() / "dst").string();
    EXPECT_EQ(NativePath::FindNoCase(dst, "NEW.TXT"), "");  // the directory is read and remembered
    ASSERT_TRUE(QelFileSystem::CopyFile(dir.Family("src\\a.txt"), dir.Family("dst\\New.txt"), true));
    EXPECT_EQ(NativePath::FindNoCase(dst, "NEW.TXT"), "New.txt");
    EXPECT_EQ(NativePath::ToNative(dir.Family("DST\\new.TXT")), (dir.Path() / "dst/New.txt").string());
    // A second copy under another case replaces the first instead of adding a name.
    ASSERT_TRUE(QelFileSystem::CopyFile(dir.Family("src\\a.txt"), dir.Family("dst\\NEW.txt"), false));
    EXPECT_EQ(std::distance(fs::directory_iterator(dst), fs::directory_iterator()), 1);
}

TEST(NativePathNames, CreationsAndRemovalsOfThisProcessKeepTheRememberedNamesRight) {
    TempDir dir;
    EXPECT_EQ(Lookup(dir, "X"), "");  // the directory is read and remembered
    QelFile lock;
    ASSERT_TRUE(lock.Open(dir.Family("Lock.btr"), QelFile::GenericRead, QelFile::ShareNone,
                          QelFile::Disposition::OpenAlways));
    EXPECT_EQ(Lookup(dir, "LOCK.BTR"), "Lock.btr");
    lock.Close();
    ASSERT_TRUE(QelFileSystem::DeleteFile(dir.Family("lock.BTR")));
    EXPECT_EQ(Lookup(dir, "lock.btr"), "");
    ASSERT_TRUE(QelFileSystem::CreateDirectory(dir.Family("Sub")));
    EXPECT_EQ(Lookup(dir, "SUB"), "Sub");
    ASSERT_TRUE(QelFileSystem::RemoveDirectory(dir.Family("sub")));
    EXPECT_EQ(Lookup(dir, "sub"), "");
    EXPECT_FALSE(QelFileSystem::Exists(dir.Family("SUB")));
}

TEST(NativePathNames, MovesOfThisProcessKeepTheRememberedNamesOfBothDirectoriesRight) {
    TempDir dir;
    dir.Write("a/One.btr", "1");
    dir.Write("a/Two.btr", "2");
    dir.Write("b/Kept.btr", "k");
    const std::string a = (dir.Path() / "a").string();
    const std::string b = (dir.Path() / "b").string();
    EXPECT_EQ(NativePath::FindNoCase(a, "ONE.BTR"), "One.btr");  // both read and remembered
    EXPECT_EQ(NativePath::FindNoCase(b, "MOVED.BTR"), "");
    // From one directory to another, under another name.
    ASSERT_TRUE(QelFileSystem::MoveFileEx(dir.Family("a\\one.btr"), dir.Family("b\\Moved.btr"), 0));
    EXPECT_EQ(NativePath::FindNoCase(a, "one.btr"), "");
    EXPECT_EQ(NativePath::FindNoCase(b, "MOVED.btr"), "Moved.btr");
    // Within one directory, and onto an existing name, which stays one name.
    ASSERT_TRUE(QelFileSystem::MoveFileEx(dir.Family("a\\Two.btr"), dir.Family("a\\Deux.btr"), 0));
    EXPECT_EQ(NativePath::FindNoCase(a, "TWO.BTR"), "");
    EXPECT_EQ(NativePath::FindNoCase(a, "deux.btr"), "Deux.btr");
    ASSERT_TRUE(QelFileSystem::MoveFileEx(dir.Family("b\\moved.BTR"), dir.Family("b\\KEPT.btr"),
                                          QelFileSystem::MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(NativePath::FindNoCase(b, "moved.btr"), "");
    EXPECT_EQ(NativePath::ToNative(dir.Family("B\\kept.BTR")), (dir.Path() / "b/Kept.btr").string());
    EXPECT_EQ(std::distance(fs::directory_iterator(b), fs::directory_iterator()), 1);
    // A change of case only.
    ASSERT_TRUE(QelFileSystem::MoveFileEx(dir.Family("a\\deux.btr"), dir.Family("a\\DEUX.btr"), 0));
    EXPECT_EQ(NativePath::FindNoCase(a, "Deux.Btr"), "DEUX.btr");
}

TEST(NativePathNames, ChangesByAnotherProcessAreSeen) {
    TempDir dir;
    dir.Write("Data.btr", "x");
    EXPECT_EQ(Lookup(dir, "DATA.BTR"), "Data.btr");
    EXPECT_EQ(Lookup(dir, "other.txt"), "");
    NextTick();
    ChildProcess child([&](ChildProcess&) {
        fs::remove(dir.Path() / "Data.btr");
        dir.Write("DATA.btr", "y");
        dir.Write("Other.TXT", "z");
        return 0;
    });
    ASSERT_EQ(child.Wait(), 0);
    EXPECT_EQ(Lookup(dir, "other.txt"), "Other.TXT");
    EXPECT_EQ(Lookup(dir, "data.btr"), "DATA.btr");
}

TEST(NativePathNames, AnExactNamePrevailsAndUnmappableNamesNeverMatchIgnoringCase) {
    TempDir dir;
    dir.Write("abc", "");
    dir.Write("ABC", "");
    dir.Write("\xE4\xB8\xAD", "");  // a character Windows-1252 cannot hold
    EXPECT_EQ(Lookup(dir, "ABC"), "ABC");
    EXPECT_EQ(Lookup(dir, "abc"), "abc");
    EXPECT_EQ(Lookup(dir, "?"), "");
    EXPECT_EQ(Lookup(dir, "\xE4\xB8\xAD"), "\xE4\xB8\xAD");
}

// Names read from disk come back byte for byte, whatever the code page holds, and their family
// form holds no separator of its own.
TEST(NativePath, NamesFromTheDiskComeBackByteForByte) {
    const std::string names[] = {
        "plain.dat",
        "caf\xC3\xA9.dat",  // held by Windows-1252
        "\xC5\x81\xC3\xB3"
        "d\xC5\xBA",         // not held
        "e\xCC\x81",         // written decomposed
        "\xE2\x84\xAB",      // a character that composes to another
        "\xF0\x9F\x98\x80",  // four bytes
        "raw\xFF\xC3",       // no UTF-8
        "back\\slash:colon",
        "\x01\x02escapes",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Chaine family = NativePath::FromNativeName(name);
        EXPECT_EQ(NativePath::AsWritten(family), name);
        EXPECT_EQ(family.FindOneOf("\\/:"), -1);
        EXPECT_EQ(NativePath::AsWritten(Chaine("/dir/") + family + "/x"), "/dir/" + name + "/x");
    }
    EXPECT_EQ(NativePath::FromNativeName("caf\xC3\xA9.dat"), Chaine("caf\xE9.dat"));
}

// Within an ExactNames scope no name stands for another of another case.
TEST(NativePath, ExactNamesLookNothingUpIgnoringCase) {
    TempDir dir;
    dir.Write("Infos.btr", "x");
    const Chaine lower = dir.Family("infos.btr");
    EXPECT_EQ(NativePath::ToNative(lower), (dir.Path() / "Infos.btr").string());
    const NativePath::ExactNames exact;
    EXPECT_EQ(NativePath::ToNative(lower), (dir.Path() / "infos.btr").string());
}
