// Creation of a folder, and the descriptors of other applications in the same directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "folder/QelFolder.h"
#include "outside/rizar32/CQelKey.h"
#include "platform/LastError.h"
#include "platform/QelFileSystem.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"

namespace {

// Folders are created in a temporary directory, and both the answers and the files left on disk
// are checked. Creation makes the directories first and writes the descriptor last, so a failure
// can leave directories without a descriptor. The associate tests start from a finished folder and
// look for, name or clone the descriptor of another application beside it. An application is
// recognised by the Application key inside a descriptor, not by the file name.
class CreateTest : public ::testing::Test {
protected:
    Chaine Path(std::string_view relative) const { return temp.Family(relative); }
    bool IsDir(std::string_view relative) const { return QelFileSystem::IsDirectory(Path(relative)); }

    TempDir temp;
};

TEST_F(CreateTest, MakesTheDirectoriesAndWritesTheKeysInOrder) {
    QelFolder folder(Path("Data/Acme/Acme.qel"));
    // The key argument 0 asks for a generated key. The directories Data and Acme do not exist yet
    // and are made on the way, along with the first fiscal year Alpha.0.
    ASSERT_EQ(folder.Create("Alpha", 5, 12, 0, "FR"), 1);
    EXPECT_EQ(folder.GetLastError(), 0);
    EXPECT_TRUE(IsDir("Data/Acme"));
    EXPECT_TRUE(IsDir("Data/Acme/Alpha.0"));

    const std::uint64_t key = folder.GetQelKey();
    EXPECT_NE(key, 0u);
    // The generated key differs from run to run, so it is read back and put into the expected
    // text. The whole file is compared, which fixes the order of the keys, the line ends and the
    // absence of further lines.
    const std::string expected = "[General]\r\nQelKey=" + CQelKey(key).GetText().Str() +
                                 "\r\nApplication=Alpha\r\nCountry=FR\r\nDemo=0\r\nMajor=5\r\nMinor=12\r\n";
    EXPECT_EQ(temp.Read("Data/Acme/Acme.qel"), expected);
    EXPECT_EQ(folder.IsDemo(), 0);
    Chaine application;
    folder.GetSoftware(application);
    EXPECT_EQ(application, "Alpha");
}

TEST_F(CreateTest, AGivenKeyIsWrittenUnchanged) {
    QelFolder folder(Path("Acme/Acme.qel"));
    // A key other than 0 is kept bit for bit; the leading zero digit shows that all 16 hexadecimal
    // places survive the trip through text.
    ASSERT_EQ(folder.Create("Alpha", 1, 0, 0x0123456789ABCDEFull, "BE"), 1);
    EXPECT_EQ(folder.GetQelKey(), 0x0123456789ABCDEFull);
    EXPECT_EQ(folder.GetCountry(true), "BE");
}

TEST_F(CreateTest, FailuresLeaveMinusOne) {
    struct Case {
        const char* what;
        const char* plainFile;  // a plain file where a directory should go
        const char* descriptor;
    };
    // The first two rows block a directory with a plain file, at the folder level and at the
    // fiscal-year level. The last two have descriptor paths that are refused for their form, with
    // nothing in the way on disk.
    const Case cases[] = {
        {"folder directory is a plain file", "Acme", "Acme/Acme.qel"},
        {"first fiscal year is a plain file", "Beta/Alpha.0", "Beta/Beta.qel"},
        {"a wildcard in the directory", nullptr, "Ga*ma/Gamma.qel"},
        {"no directory part", nullptr, "Delta.qel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.plainFile != nullptr) {
            temp.Write(c.plainFile, "plain");
        }
        // A name without a slash is passed as it stands. Path() would put the temporary directory
        // in front and give it the directory part this row must lack.
        const bool bare = std::string_view(c.descriptor).find('/') == std::string_view::npos;
        QelFolder folder(bare ? Chaine(c.descriptor) : Path(c.descriptor));
        EXPECT_EQ(folder.Create("Alpha", 1, 0, 0, "FR"), 0);
        EXPECT_EQ(folder.GetLastError(), -1);
    }
    EXPECT_FALSE(QelFileSystem::Exists(Path("Ga*ma")));
    // Beta itself existed and only its Alpha.0 was blocked. No descriptor appears, because it is
    // written only once the fiscal-year directory is there.
    EXPECT_FALSE(QelFileSystem::Exists(Path("Beta/Beta.qel")));
    // A folder built without any path fails the same way instead of creating something in the
    // current directory.
    EXPECT_EQ(QelFolder().Create("Alpha", 1, 0, 0, "FR"), 0);
}

TEST_F(CreateTest, ADescriptorThatCannotBeWrittenIsAFailure) {
    // A directory stands where the descriptor should go: the directories are made, the
    // descriptor cannot be, and the folder does not count as created.
    std::filesystem::create_directories(temp.Path() / "Acme/Acme.qel");
    QelFolder folder(Path("Acme/Acme.qel"));
    EXPECT_EQ(folder.Create("Alpha", 1, 0, 0, "FR"), 0);
    EXPECT_EQ(folder.GetLastError(), -1);
    // What was made before the failure stays: creation does not undo its directories.
    EXPECT_TRUE(IsDir("Acme/Alpha.0"));
}

// Adds a finished folder Acme of version 3.4 to the creation fixture. Its country is stored in the
// old form, a language identifier, so that a clone has something to convert.
class AssociateTest : public CreateTest {
protected:
    void SetUp() override {
        TestFolders::FolderSpec spec;
        spec.directory = Path("Acme");
        spec.major = 3;
        spec.minor = 4;
        spec.country = "040c";
        descriptor = TestFolders::Build(spec);
        ASSERT_FALSE(descriptor.IsEmpty());
    }
    Chaine descriptor;
};

TEST_F(AssociateTest, FindsOrNamesTheDescriptorOfAnApplication) {
    const QelFolder folder(descriptor);
    // The folder's own application is found too. The comparison ignores case, and the extension
    // may come with or without its dot.
    EXPECT_EQ(folder.GetAssociateIniPath("alpha", "qel", true), descriptor);
    // The last argument tells whether the descriptor must exist. With false, the folder's own base
    // name with the new extension is proposed, here Acme.bqe; with true, the same question gives
    // an empty path until a file is there.
    EXPECT_EQ(TestFolders::Slashes(folder.GetAssociateIniPath("Beta", ".bqe", false)), Path("Acme/Acme.bqe"));
    EXPECT_EQ(folder.GetAssociateIniPath("Beta", "bqe", true), "");

    // Another application's descriptor under any name in the folder directory; one below it is
    // another folder's.
    temp.Write("Acme/Sub/Below.bqe", "[General]\r\nApplication=BETA\r\n");
    EXPECT_EQ(folder.GetAssociateIniPath("Beta", "bqe", true), "");
    temp.Write("Acme/Other.bqe", "[General]\r\nApplication=BETA\r\n");
    // Found by its content: neither the base name Other nor the capitals of BETA matter.
    EXPECT_EQ(TestFolders::Slashes(folder.GetAssociateIniPath("Beta", "bqe", true)), Path("Acme/Other.bqe"));

    // The default name taken by a descriptor of a third application.
    temp.Write("Acme/Acme.gqe", "[General]\r\nApplication=Gamma\r\n");
    // Even with false no name is proposed, since using Acme.gqe would overwrite Gamma's
    // descriptor.
    EXPECT_EQ(folder.GetAssociateIniPath("Delta", "gqe", false), "");

    EXPECT_EQ(folder.GetAssociateIniPath("", "bqe", false), "");
    EXPECT_EQ(folder.GetAssociateIniPath("Beta", nullptr, false), "");
    // The folder asked must itself have a descriptor file; a missing one or a directory in its
    // place gives no associate.
    EXPECT_EQ(QelFolder(Path("Acme/Missing.qel")).GetAssociateIniPath("Beta", "bqe", false), "");
    EXPECT_EQ(QelFolder(Path("Acme")).GetAssociateIniPath("Beta", "bqe", false), "");  // a directory
}

TEST_F(AssociateTest, CloneCarriesVersionsCountryAndDemoFlag) {
    const QelFolder folder(descriptor);
    // No Beta descriptor exists, so the clone takes the proposed name Acme.bqe and also gets its
    // own first fiscal year, Beta.0.
    ASSERT_TRUE(folder.CloneTo("Beta", "bqe"));
    const QelFolder clone(Path("Acme/Acme.bqe"));
    EXPECT_TRUE(IsDir("Acme/Beta.0"));
    EXPECT_EQ(clone.GetMajorVersion(), 3);
    EXPECT_EQ(clone.GetMinorVersion(), 4);
    EXPECT_EQ(clone.GetCountry(true), "FR");  // the old language identifier becomes a country
    EXPECT_EQ(clone.IsDemo(), 0);
    EXPECT_NE(clone.GetQelKey(), 0u);

    // A second source with the demonstration flag set shows that the flag is copied, not written
    // as a fixed 0.
    TestFolders::FolderSpec demo;
    demo.directory = Path("Demo");
    demo.demo = true;
    const QelFolder demoFolder(TestFolders::Build(demo));
    ASSERT_TRUE(demoFolder.CloneTo("Beta", "bqe"));
    EXPECT_EQ(QelFolder(Path("Demo/Demo.bqe")).IsDemo(), 1);
}

TEST_F(AssociateTest, CloneKeepsTheKeyOfAnExistingDescriptor) {
    temp.Write("Acme/Beta.bqe",
               "[General]\r\nApplication=Beta\r\nQelKey=00000000000000AB\r\nMajor=9\r\nCustom=kept\r\n");
    // The target is found through its Application key, so Beta.bqe is updated and no Acme.bqe is
    // made next to it.
    ASSERT_TRUE(QelFolder(descriptor).CloneTo("Beta", "bqe"));
    const QelFolder clone(Path("Acme/Beta.bqe"));
    EXPECT_EQ(clone.GetQelKey(), 0xABu);
    // The version 9 gives way to the source's 3, while the key AB and the unknown Custom entry
    // remain. A clone thus updates a descriptor in place and does not rewrite it from nothing.
    EXPECT_EQ(clone.GetMajorVersion(), 3);
    EXPECT_NE(temp.Read("Acme/Beta.bqe").find("Custom=kept"), std::string::npos);
    EXPECT_FALSE(QelFileSystem::Exists(Path("Acme/Acme.bqe")));
}

TEST_F(AssociateTest, CloneNeverWritesTheDescriptorOfAFolderStoredBelow) {
    const std::string old = "[General]\r\nApplication=Beta\r\nQelKey=00000000000000CD\r\n";
    // This descriptor has the right application and extension but lies two levels down, so it
    // belongs to another folder.
    temp.Write("Acme/Archive/Old/Old.bqe", old);
    ASSERT_TRUE(QelFolder(descriptor).CloneTo("Beta", "bqe"));
    EXPECT_EQ(temp.Read("Acme/Archive/Old/Old.bqe"), old);
    // A key other than CD shows that the new descriptor did not take over the identity of the
    // folder below.
    EXPECT_NE(QelFolder(Path("Acme/Acme.bqe")).GetQelKey(), 0xCDu);
}

TEST_F(AssociateTest, ApplicationsAndExtensionsArePlainNames) {
    const QelFolder folder(descriptor);
    // Lists the whole temporary tree, not just Acme, so that a name such as "../evil" which climbs
    // out of the folder would show up.
    const auto listing = [this] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(temp.Path())) {
            names.push_back(e.path().string());
        }
        return names;
    };
    const auto before = listing();
    // Path separators, "..", a colon, a trailing space and an empty name are refused alike by
    // cloning, lookup and creation, because the application name becomes part of a directory name
    // such as Beta.0.
    for (const char* application : {"../evil", "", "a/b", "a\\b", "..", "Be:ta", "Beta "}) {
        EXPECT_FALSE(folder.CloneTo(application, "bqe")) << application;
        EXPECT_EQ(folder.GetAssociateIniPath(application, "bqe", false), "") << application;
        EXPECT_EQ(QelFolder(Path("New/New.qel")).Create(application, 1, 0, 0, "FR"), 0) << application;
    }
    // A leading dot is allowed, but something must follow it: "." alone counts as empty.
    for (const char* extension : {"", ".", "../x", "b/q", "b*"}) {
        EXPECT_FALSE(folder.CloneTo("Beta", extension)) << extension;
        EXPECT_EQ(folder.GetAssociateIniPath("Beta", extension, false), "") << extension;
    }
    const auto after = listing();
    EXPECT_EQ(after, before);  // nothing outside, no hidden ".0", no "T3."
}

TEST_F(CreateTest, NamesWindowsRefusesAreNeverCreated) {
    // Windows strips a trailing dot or space, so "Acme." would reach "Acme"; the others it refuses.
    const char* const refused[] = {"Acme.", "Acme ", "Ac?me",  "Ac\"me",    "Ac<me",
                                   "Ac>me", "Ac|me", "Ac\tme", "Bad./Acme", "Bad /Acme"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        // The bad name is that of a directory on the way to the descriptor, while the file name
        // itself is plain.
        QelFolder folder(Path(name) + "/Folder.qel");
        EXPECT_EQ(folder.Create("Alpha", 1, 0, 0, "FR"), 0);
        // 123 is the Windows code ERROR_INVALID_NAME. It shows that the name was refused for its
        // form and not by a failed attempt on disk.
        EXPECT_EQ(QelGetLastError(), 123u);
    }
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
    // An existing directory with such a name is the user's: a folder may be made below it.
    std::filesystem::create_directories(temp.Path() / "Old.");
    // Only names still to be created are checked. "Old." exists, so Acme and its contents can be
    // made inside it.
    EXPECT_EQ(QelFolder(Path("Old./Acme/Acme.qel")).Create("Alpha", 1, 0, 0, "FR"), 1);
}

TEST_F(AssociateTest, CloneFailsWithoutATarget) {
    temp.Write("Acme/Acme.gqe", "[General]\r\nApplication=Gamma\r\n");
    // The only name a clone could take, Acme.gqe, belongs to Gamma, so the clone fails rather than
    // replace it.
    EXPECT_FALSE(QelFolder(descriptor).CloneTo("Delta", "gqe"));
    EXPECT_FALSE(QelFolder(Path("Nowhere/Nowhere.qel")).CloneTo("Beta", "bqe"));
}

}  // namespace
