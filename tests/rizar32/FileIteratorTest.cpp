// Walking a directory tree: order, depth, patterns and symbolic links.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "outside/rizar32/FileIterator.h"
#include "platform/NativePath.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class Walk : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir.Write("root/b.qel", "");
        m_dir.Write("root/A.qel", "");
        m_dir.Write("root/sub/x.qel", "");
        m_dir.Write("root/sub/deep/y.qel", "");
        m_dir.Write("root/Alpha.0/data.dat", "");
        m_dir.Write("root/Alpha.txt", "");
        m_dir.Write("root/z.lck", "");
        m_dir.Write("root/\xC3\xA9t\xC3\xA9.qel", "");  // été.qel on disk, 0xE9 bytes in the family form
        fs::create_symlink(m_dir.Path() / "root", m_dir.Path() / "root/loop");
        m_root = m_dir.Family("root");
    }
    // The relative paths that the iterator returns.
    std::vector<std::string> Relative(FileIterator& it) {
        std::vector<std::string> out;
        const std::string prefix = m_root.Str() + "\\";
        for (const Chaine& p : it.GetFiles()) {
            EXPECT_EQ(p.Left(prefix.size()).Str(), prefix);
            EXPECT_TRUE(fs::exists(NativePath::ToNative(p)) || fs::is_symlink(NativePath::ToNative(p))) << p;
            out.push_back(p.Mid(static_cast<int>(prefix.size())).Str());
        }
        return out;
    }
    TempDir m_dir;
    Chaine m_root;
};

TEST_F(Walk, DirectoryBeforeItsContentsInFoldedOrder) {
    FileIterator it;
    it.AddNameInclude("*.*");
    it.IncludeFolders(true);
    it.SetRoot(m_root);
    const std::vector<std::string> expected = {
        "\xE9t\xE9.qel",  // bytes 0x80-0xFF sort before ASCII
        "A.qel",         "Alpha.0",   "Alpha.0\\data.dat", "Alpha.txt",  "b.qel",
        "loop",  // listed, never entered
        "sub",           "sub\\deep", "sub\\deep\\y.qel",  "sub\\x.qel", "z.lck"};
    EXPECT_EQ(Relative(it), expected);

    // The same walk one entry at a time.
    std::vector<Chaine> stepped;
    for (bool found = it.GetFirst(); found; found = it.GetNext()) {
        stepped.push_back(it.PathName());
    }
    EXPECT_EQ(stepped.size(), expected.size());
    EXPECT_FALSE(it.GetNext());
    EXPECT_TRUE(it.PathName().IsEmpty());
}

TEST_F(Walk, FilesOnlyWithExcludes) {
    FileIterator it;
    it.AddNameInclude("*.*");
    it.AddNameExclude("*.LKF");
    it.AddNameExclude("*.lck");
    it.AddNameExclude("deep");  // an excluded directory is not entered
    it.SetRoot(m_root);
    const std::vector<std::string> expected = {"\xE9t\xE9.qel", "A.qel", "Alpha.0\\data.dat",
                                               "Alpha.txt",     "b.qel", "sub\\x.qel"};
    EXPECT_EQ(Relative(it), expected);
}

TEST_F(Walk, DepthOneReachesTheDirectoriesDirectlyBelowAndNoneEntersNone) {
    FileIterator it;
    it.AddNameInclude("*.qel");
    it.SetDepth(1);
    it.SetRoot(m_root);
    const std::vector<std::string> expected = {"\xE9t\xE9.qel", "A.qel", "b.qel", "sub\\x.qel"};
    EXPECT_EQ(Relative(it), expected);
    it.SetDepth(0);
    EXPECT_EQ(Relative(it).size(), 5u);  // deep\y.qel too
    it.EnterFolders(false);
    const std::vector<std::string> root = {"\xE9t\xE9.qel", "A.qel", "b.qel"};
    EXPECT_EQ(Relative(it), root);
}

TEST_F(Walk, FiscalYearPatternFindsDirectoriesAndFiles) {
    FileIterator it;
    it.AddNameInclude("alpha.*");
    it.IncludeFolders(true);
    it.SetRoot(m_dir.Family("root/"));  // a trailing separator gives the same paths
    const std::vector<Chaine> files = it.GetFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_STREQ(files[0], m_dir.Family("root/") + "Alpha.0");
    EXPECT_STREQ(files[1], m_dir.Family("root/") + "Alpha.txt");
}

TEST_F(Walk, EachEntryTellsItsDiskPathLevelAndKind) {
    ASSERT_EQ(::mkfifo((m_dir.Path() / "root/pipe.txt").c_str(), 0600), 0);  // no pattern lists it
    ASSERT_EQ(::mkfifo((m_dir.Path() / "root/sub/pipe.qel").c_str(), 0600), 0);
    FileIterator it;
    it.AddNameInclude("*.qel");
    it.AddNameInclude("loop");
    it.IncludeFolders(true);
    it.SetRoot(m_root);
    struct Seen {
        std::string native;
        int level;
        bool folder;
        bool link;
    };
    std::vector<Seen> seen;
    for (bool found = it.GetFirst(); found; found = it.GetNext()) {
        seen.push_back({it.NativePathName(), it.Level(), it.IsFolder(), it.IsLink()});
    }
    const std::string root = (m_dir.Path() / "root").string();
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[0].native, root + "/\xC3\xA9t\xC3\xA9.qel");
    const Seen& loop = seen[3];  // a link to a directory: listed as one, not entered
    EXPECT_EQ(loop.native, root + "/loop");
    EXPECT_TRUE(loop.folder && loop.link);
    const Seen& pipe = seen[5];  // sub\deep\y.qel, then sub\pipe.qel
    EXPECT_EQ(pipe.native, root + "/sub/pipe.qel");
    EXPECT_EQ(pipe.level, 1);
    EXPECT_FALSE(pipe.folder || pipe.link);
    EXPECT_EQ(seen[4].level, 2);
    EXPECT_STREQ(it.SpecialPath(), m_root + "\\sub\\pipe.qel");
    EXPECT_EQ(it.Error(), 0u);
}

TEST_F(Walk, RootsThatYieldNothing) {
    FileIterator it;
    it.SetRoot(m_dir.Family("missing"));
    EXPECT_TRUE(it.GetFiles().empty());
    it.SetRoot(m_dir.Family("root/b.qel"));
    EXPECT_TRUE(it.GetFiles().empty());
    it.SetRoot("");
    EXPECT_FALSE(it.GetFirst());
}

TEST(FileIteratorPattern, Matches) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.qel", "ACME.QEL", true},
        {"*.qel", "acme.qelx", false},
        {"?.qel", "ab.qel", false},
        {"??.qel", "ab.qel", true},
        {"*.*", "README", true},
        {"*.*", ".hidden", true},
        {"Alpha.*", "alpha", true},
        {"Alpha.*", "Alphabet", false},
        {"Alpha.*", "ALPHA.12", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*", "", true},
        {"", "", true},
        {"", "x", false},
        {"*.lck", "x.LCK", true},
        {"\xC9t\xC9*", "\xE9t\xE9.qel", true},  // é folds to É
        {"\xCD", "\xED", false},                // í does not fold
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileIterator::Matches(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
    }
    // Many stars against a long name stay fast.
    const std::string name(5000, 'a');
    EXPECT_FALSE(FileIterator::Matches("*a*a*a*a*a*a*a*a*b", name.c_str()));
}

}  // namespace
