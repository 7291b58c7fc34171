// The file on disk: opening, creating, writing back crash-safely, permissions and failures.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "outside/rizar32/QelIniFile.h"
#include "platform/QelFile.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

ino_t Inode(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_ino;
}

int FilesIn(const fs::path& dir) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) {
        ++n;
    }
    return n;
}

TEST(IniDisk, MissingFile) {
    TempDir dir;
    QelIniFile ini;
    EXPECT_FALSE(ini.Open(dir.Family("none.qel"), true, false));
    EXPECT_EQ(ini.GetLastError(), 2);
    EXPECT_EQ(ini.GetPrivateProfileIntA("General", "Demo", 1), 1u);  // readable, all defaults

    // Writable: the open creates the file, empty, even when nothing is written.
    ASSERT_TRUE(ini.Open(dir.Family("none.qel"), false, false));
    EXPECT_TRUE(fs::exists(dir.Path() / "none.qel"));
    EXPECT_EQ(ini.WritePrivateProfileStringA("General", "Gone", nullptr), 1);
    EXPECT_TRUE(ini.Close());
    EXPECT_EQ(dir.Read("none.qel"), "");
    ASSERT_TRUE(ini.Open(dir.Family("none.qel"), false, false));
    EXPECT_EQ(ini.WritePrivateProfileStringA("General", "QelKey", "0000000000000001"), 1);
    EXPECT_TRUE(ini.Close());
    EXPECT_EQ(dir.Read("none.qel"), "[General]\r\nQelKey=0000000000000001\r\n");

    EXPECT_FALSE(ini.Open(dir.Family("nodir/x.qel"), false, false));
    EXPECT_EQ(ini.GetLastError(), 3);
    EXPECT_FALSE(ini.Open(dir.Family(), true, false));  // a directory
    EXPECT_FALSE(ini.Open("", true, false));
}

TEST(IniDisk, NamesIgnoreCaseOnDisk) {
    TempDir dir;
    dir.Write("Acme/Acme.qel", "[General]\r\nApplication=Alpha\r\n");
    QelIniFile ini;
    ASSERT_TRUE(ini.Open(dir.Family("acme\\ACME.QEL"), false, false));
    EXPECT_STREQ(ini.GetPrivateProfileStringA("general", "application", ""), "Alpha");
    ini.WritePrivateProfileStringA("General", "Demo", "0");
    EXPECT_TRUE(ini.Close());
    EXPECT_EQ(dir.Read("Acme/Acme.qel"), "[General]\r\nApplication=Alpha\r\nDemo=0\r\n");
    EXPECT_EQ(FilesIn(dir.Path() / "Acme"), 1);
}

TEST(IniDisk, WrittenOnlyWhenChangedOnCloseOrDestruction) {
    TempDir dir;
    const fs::path p = dir.Write("d.qel", "[General]\r\nDemo=0\r\n");
    const ino_t before = Inode(p);
    {
        QelIniFile ini;
        ASSERT_TRUE(ini.Open(dir.Family("d.qel"), false, false));
        ini.WritePrivateProfileStringA("General", "Demo", "0");  // same value
        EXPECT_FALSE(ini.IsModified());
    }
    EXPECT_EQ(Inode(p), before);  // not rewritten
    {
        QelIniFile ini;
        ASSERT_TRUE(ini.Open(dir.Family("d.qel"), false, false));
        ini.WritePrivateProfileStringA("General", "Demo", "1");
        EXPECT_EQ(dir.Read("d.qel"), "[General]\r\nDemo=0\r\n");  // still in memory
    }
    EXPECT_EQ(dir.Read("d.qel"), "[General]\r\nDemo=1\r\n");
}

TEST(IniDisk, PermissionsAndLinksKept) {
    TempDir dir;
    const fs::path p = dir.Write("real.qel", "[s]\r\n");
    ::chmod(p.c_str(), 0640);
    fs::create_symlink(p, dir.Path() / "link.qel");
    QelIniFile ini;
    ASSERT_TRUE(ini.Open(dir.Family("link.qel"), false, false));
    ini.WritePrivateProfileStringA("s", "k", "v");
    ASSERT_TRUE(ini.Close());
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.qel"));
    EXPECT_EQ(dir.Read("real.qel"), "[s]\r\nk=v\r\n");
    struct stat st {};
    ::stat(p.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(IniDisk, WriteFailingHalfWayLeavesTheOldFile) {
    TempDir dir;
    const std::string old = "[General]\r\nQelKey=00000000000000AB\r\n";
    dir.Write("d.qel", old);
    QelIniFile ini;
    ASSERT_TRUE(ini.Open(dir.Family("d.qel"), false, false));
    ini.WritePrivateProfileStringA("General", "Big", std::string(200000, 'x').c_str());

    // The file-size limit makes the write of the temporary file fail after its first bytes.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool closed = ini.Close();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(closed);
    EXPECT_TRUE(ini.GetLastError() == 39 || ini.GetLastError() == 112) << ini.GetLastError();  // disk full
    EXPECT_EQ(dir.Read("d.qel"), old);
    EXPECT_EQ(FilesIn(dir.Path()), 1);  // no temporary file left behind
}

TEST(IniDisk, ReadOnlyDirectoryRefusesAWritableOpen) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only directories";
    }
    TempDir dir;
    dir.Write("ro/d.qel", "[s]\r\n");
    ::chmod((dir.Path() / "ro").c_str(), 0555);
    QelIniFile ini;
    EXPECT_FALSE(ini.Open(dir.Family("ro/d.qel"), false, false));
    EXPECT_EQ(ini.GetLastError(), 5);
    EXPECT_TRUE(ini.Open(dir.Family("ro/d.qel"), true, false));
}

TEST(IniDisk, DirectoryGoneBeforeCloseReportsFailure) {
    TempDir dir;
    dir.Write("f/d.qel", "[s]\r\n");
    QelIniFile ini;
    ASSERT_TRUE(ini.Open(dir.Family("f/d.qel"), false, false));
    ini.WritePrivateProfileStringA("s", "k", "v");
    fs::remove_all(dir.Path() / "f");
    EXPECT_FALSE(ini.Close());
    EXPECT_EQ(ini.GetLastError(), 3);
}

TEST(IniDisk, FileHeldExclusivelyIsInUse) {
    TempDir dir;
    dir.Write("d.qel", "[s]\r\nk=1\r\n");
    QelFile holder;
    ASSERT_TRUE(holder.Open(dir.Family("d.qel"), QelFile::GenericRead, QelFile::ShareNone,
                            QelFile::Disposition::OpenExisting));
    QelIniFile ini;
    EXPECT_FALSE(ini.Open(dir.Family("d.qel"), true, false));
    EXPECT_EQ(ini.GetLastError(), 32);
    holder.Close();
    EXPECT_TRUE(ini.Open(dir.Family("d.qel"), true, false));
}

TEST(IniDisk, HugeFileRefused) {
    TempDir dir;
    const fs::path p = dir.Write("huge.qel", "[s]\r\n");
    fs::resize_file(p, QelIniFile::kMaxFileSize + 1);  // sparse
    QelIniFile ini;
    EXPECT_FALSE(ini.Open(dir.Family("huge.qel"), false, false));
    EXPECT_EQ(ini.GetLastError(), 8);
    EXPECT_EQ(ini.WritePrivateProfileStringA("s", "k", "v"), 0);
}

TEST(IniDisk, CopiesAreIndependent) {
    TempDir dir;
    dir.Write("a.qel", "[s]\r\nk=1\r\n");
    QelIniFile a;
    ASSERT_TRUE(a.Open(dir.Family("a.qel"), true, false));
    QelIniFile b(a);
    EXPECT_EQ(b.GetPrivateProfileIntA("s", "k", 0), 1u);
    a.Close();
    EXPECT_EQ(b.GetPrivateProfileIntA("s", "k", 0), 1u);
    EXPECT_EQ(a.GetPrivateProfileIntA("s", "k", 0), 0u);
}

// Two opens of one file, the first closed first: each writes its own changes onto what the file
// holds when it closes, so that neither loses the other's; for one key the last to close wins.
TEST(IniDisk, OpensThatOverlapKeepEachOthersChanges) {
    struct Change {
        const char* section;
        const char* key;  // null with a null value: the section goes
        const char* value;
    };
    struct Case {
        const char* what;
        std::vector<Change> first;
        std::vector<Change> second;
        const char* after;
    };
    const Case cases[] = {
        {"different keys", {{"s", "a", "1"}}, {{"s", "b", "2"}}, "[s]\r\nk=0\r\na=1\r\nb=2\r\n"},
        {"one key: the last to close wins", {{"s", "k", "1"}}, {{"s", "k", "2"}}, "[s]\r\nk=2\r\n"},
        {"a removal and a write", {{"s", "k", nullptr}}, {{"t", "x", "1"}}, "[s]\r\n[t]\r\nx=1\r\n"},
        {"a section removed and a key written in another",
         {{"s", nullptr, nullptr}},
         {{"t", "y", "2"}},
         "[t]\r\ny=2\r\n"},
        {"a section emptied while a key is added to it",
         {{"s", "", ""}},
         {{"s", "n", "3"}},
         "[s]\r\nn=3\r\n"},
        {"the second empties what the first added", {{"s", "n", "3"}}, {{"s", "", ""}}, "[s]\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("Acme.qel", "[s]\r\nk=0\r\n");
        QelIniFile first;
        QelIniFile second;
        ASSERT_TRUE(first.Open(dir.Family("Acme.qel"), false));
        ASSERT_TRUE(second.Open(dir.Family("Acme.qel"), false));
        for (const Change& change : c.first) {
            first.WritePrivateProfileStringA(change.section, change.key, change.value);
        }
        for (const Change& change : c.second) {
            second.WritePrivateProfileStringA(change.section, change.key, change.value);
        }
        EXPECT_TRUE(first.Close());
        EXPECT_TRUE(second.Close());
        EXPECT_EQ(dir.Read("Acme.qel"), c.after);
        EXPECT_EQ(FilesIn(dir.Path()), 1) << "no lock file, no temporary left";
    }
}

// Lines and copied sections are changes of the open too; a section copied from another file
// is the section as it was when it was copied.
TEST(IniDisk, LinesAndCopiedSectionsSurviveAnotherWriter) {
    TempDir dir;
    dir.Write("Acme.qel", "[General]\r\nDemo=0\r\n");
    dir.Write("Model.qel", "[Scenario]\r\nA=1\r\n");
    QelIniFile model;
    ASSERT_TRUE(model.Open(dir.Family("Model.qel"), false));
    QelIniFile mine;
    ASSERT_TRUE(mine.Open(dir.Family("Acme.qel"), false));
    mine.Section("Scenario") = model.Section("Scenario");
    EXPECT_TRUE(mine.ManageLines("FolderInclude", "*.dat", true));
    model.WritePrivateProfileStringA("Scenario", "B", "2");
    EXPECT_TRUE(model.Close());

    QelIniFile other;
    ASSERT_TRUE(other.Open(dir.Family("Acme.qel"), false));
    other.WritePrivateProfileStringA("General", "Demo", "1");
    EXPECT_TRUE(other.Close());
    EXPECT_TRUE(mine.Close());
    EXPECT_EQ(dir.Read("Acme.qel"),
              "[General]\r\nDemo=1\r\n[Scenario]\r\nA=1\r\n[FolderInclude]\r\n*.dat\r\n");
}

}  // namespace
