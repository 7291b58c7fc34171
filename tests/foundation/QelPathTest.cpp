#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/QelPath.h"
#include "platform/CodePageRefusal.h"
#include "platform/QelPathOnDisk.h"
#include "support/TempDir.h"

namespace {

struct PartsCase {
    const char* path;
    const char* directory;
    const char* parent;
    const char* name;
    const char* extension;
    const char* title;
};

class PathParts : public testing::TestWithParam<PartsCase> {};

TEST_P(PathParts, SplitsAtEverySeparator) {
    const PartsCase& c = GetParam();
    EXPECT_EQ(QelPath::DirectoryPart(c.path), c.directory);
    EXPECT_EQ(QelPath::ParentDirectory(c.path), c.parent);
    EXPECT_EQ(QelPath::FileName(c.path), c.name);
    EXPECT_EQ(QelPath::Extension(c.path), c.extension);
    EXPECT_EQ(QelPath::FileTitle(c.path), c.title);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathParts,
    testing::Values(PartsCase{"C:\\Data\\File.qel", "C:\\Data\\", "C:\\Data", "File.qel", "qel", "File"},
                    PartsCase{"C:\\Data\\File", "C:\\Data\\", "C:\\Data", "File", "", "File"},
                    PartsCase{"C:\\Data.old\\File", "C:\\Data.old\\", "C:\\Data.old", "File", "", "File"},
                    PartsCase{"C:\\File.qel", "C:\\", "C:\\", "File.qel", "qel", "File"},
                    PartsCase{"C:\\", "C:\\", "C:\\", "", "", ""},
                    PartsCase{"/srv/a/b.qel", "/srv/a/", "/srv/a", "b.qel", "qel", "b"},
                    PartsCase{"/b.qel", "/", "/", "b.qel", "qel", "b"},
                    PartsCase{"x:y", "x:", "x:", "y", "", "y"},
                    PartsCase{"plain", "", "", "plain", "", "plain"}));

TEST(QelPath, BareRoots) {
    for (const char* root : {"C:", "C:\\", "c:/", "\\", "/", "\\\\server\\share", "\\\\server\\share\\"}) {
        EXPECT_TRUE(QelPath::IsBareRoot(root)) << root;
    }
    for (const char* other : {"", "C:\\x", "\\\\server", "\\\\server\\share\\x", "//", "abc"}) {
        EXPECT_FALSE(QelPath::IsBareRoot(other)) << other;
    }
}

TEST(QelPath, JoinsWithOneSeparator) {
    EXPECT_EQ(QelPath::Join("C:\\Data\\", "\\File"), "C:\\Data\\File");
    EXPECT_EQ(QelPath::Join("C:\\Data", "File"), "C:\\Data\\File");
    EXPECT_EQ(QelPath::Join("", "File"), "File");
    EXPECT_EQ(QelPath::Join("/srv", "/x"), "/srv/x");
}

TEST(QelPath, CombinesAndNormalises) {
    struct Case {
        const char* a;
        const char* b;
        const char* result;
    };
    for (const Case& c :
         {Case{"C:\\Data", "", "C:\\Data"}, Case{"C:\\Data", "D:\\Other", "D:\\Other"},
          Case{"C:\\Data\\Sub", "\\Top", "C:\\Top"}, Case{"C:\\Data", "Sub\\.\\x", "C:\\Data\\Sub\\x"},
          Case{"C:\\Data\\Sub", "..\\x", "C:\\Data\\x"}, Case{"C:\\", "..\\..\\x", "C:\\x"},
          Case{"/srv/data", "../x", "/srv/x"}, Case{"/srv", "/abs", "/abs"},
          // Names that only look like "." or "..", and paths already normal, stay as they are.
          Case{"/srv/.hidden", "..x", "/srv/.hidden\\..x"}, Case{"/srv/data/", "x.dic", "/srv/data/x.dic"},
          Case{"/srv//data", "x", "/srv/data\\x"}, Case{"C:\\Data\\Sub\\", ".", "C:\\Data\\Sub\\"}}) {
        Chaine a = c.a;
        QelPath::Combine(a, c.b);
        EXPECT_EQ(a, c.result) << c.a << " + " << c.b;
    }
}

TEST(QelPath, Absolute) {
    EXPECT_TRUE(QelPath::IsAbsolute("C:\\x"));
    EXPECT_TRUE(QelPath::IsAbsolute("\\\\srv\\share"));
    EXPECT_TRUE(QelPath::IsAbsolute("/home"));
    EXPECT_FALSE(QelPath::IsAbsolute("C:x"));
    EXPECT_FALSE(QelPath::IsAbsolute("\\x"));
    EXPECT_FALSE(QelPath::IsAbsolute("x"));
}

TEST(QelPath, SanitisesFileNames) {
    EXPECT_EQ(QelPath::SanitizeFileName("Soci\xE9t\xE9 A/B\r\n", false), "Soci\xE9t\xE9 AB");
    EXPECT_EQ(QelPath::SanitizeFileName("com1", true), "com1_");
    EXPECT_EQ(QelPath::SanitizeFileName("<>|", true), "_");
    EXPECT_EQ(QelPath::SanitizeFileName("<>|", false), "");
    EXPECT_EQ(QelPath::SanitizeFileName("  a\tb.. ", false), "a b");
    EXPECT_EQ(QelPath::SanitizeFileName(Chaine("a\0b", 3), false), "ab");
}

TEST(QelPath, FindsFilesIgnoringCase) {
    TempDir dir;
    dir.Write("Dossier/Infos.btr", "x");
    EXPECT_TRUE(QelPath::FileExists(dir.Family("dossier/INFOS.BTR")));
    EXPECT_TRUE(QelPath::FileExists(dir.Family("Dossier\\infos.btr")));
    EXPECT_FALSE(QelPath::FileExists(dir.Family("dossier")));
    EXPECT_TRUE(QelPath::DirectoryExists(dir.Family("DOSSIER")));
    EXPECT_TRUE(QelPath::DirectoryExists(dir.Family("DOSSIER/")));
    EXPECT_FALSE(QelPath::DirectoryExists(dir.Family("dossier/infos.btr")));
    EXPECT_FALSE(QelPath::FileExists(dir.Family("Dossier/Infos.bt?")));
    EXPECT_FALSE(QelPath::FileExists(dir.Family("Dossier/missing")));
}

TEST(QelPath, ANameWithAForbiddenCharacterNeverExists) {
    TempDir dir;
    dir.Write("what?.txt", "x");  // this file system allows it; the family's rules do not
    dir.Write("sub*/x", "x");
    EXPECT_FALSE(QelPath::FileExists(dir.Family("what?.txt")));
    EXPECT_FALSE(QelPath::DirectoryExists(dir.Family("sub*")));
    EXPECT_TRUE(QelPath::FileExists(dir.Family("sub*/x")));  // only the file-name part counts
}

TEST(QelPath, FindsWindows1252NamesIgnoringCase) {
    TempDir dir;
    dir.Write("Société/é.txt", "x");
    EXPECT_TRUE(QelPath::FileExists(dir.Family() + "/SOCI\xC9T\xC9/\xC9.TXT"));
}

TEST(QelPath, ExpandsEnvironmentVariables) {
    ::setenv("QEL_TEST_VAR", "/srv/qel", 1);
    EXPECT_EQ(QelPath::ExpandEnvironment("%QEL_TEST_VAR%\\data"), "/srv/qel\\data");
    EXPECT_EQ(QelPath::ExpandEnvironment("%QEL_NO_SUCH_VAR%x%QEL_TEST_VAR%"), "%QEL_NO_SUCH_VAR%x/srv/qel");
    EXPECT_EQ(QelPath::ExpandEnvironment("50%"), "50%");
    // A value with no Windows-1252 form is left as written, never a "???" directory.
    ::setenv("QEL_TEST_VAR", "/home/\u0414\u043E\u043C", 1);
    EXPECT_EQ(QelPath::ExpandEnvironment("%QEL_TEST_VAR%/Dossiers"), "%QEL_TEST_VAR%/Dossiers");
    EXPECT_EQ(CodePageRefusal::LastNoted(), "/home/\u0414\u043E\u043C");
    ::unsetenv("QEL_TEST_VAR");
}

TEST(QelPath, KnowsTheRunningExecutable) {
    EXPECT_TRUE(QelPath::ExecutablePath().EndsWith("test_foundation"));
}

}  // namespace
