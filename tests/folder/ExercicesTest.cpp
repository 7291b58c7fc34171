// Fiscal-year directories of a folder: recognition, count, last number, paths and names.

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folder/QelFolder.h"
#include "folder/QelFolderCatalogueHook.h"
#include "foundation/QelResources.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"

namespace {

using TestFolders::ExerciceSpec;

// Fiscal years are directories named after the application with a number as extension, such as
// Alpha.2, and they count only if they hold a dictionary. The tests build such directories and
// compare the count, last number, paths and names the folder reports, first from the disk and then
// through a descriptor view. A view holds one reading for as long as it lives, so the order of
// view, outside change and question decides the answer. The names come from the descriptor or,
// failing that, from the resource text of the current language.
class ExercicesTest : public ::testing::Test {
protected:
    // The default names are language-dependent and the language is a static setting, so it is
    // fixed for each test and put back to 0 afterwards.
    void SetUp() override { QelResources::SetLanguage(QelResources::kFrench); }
    void TearDown() override { QelResources::SetLanguage(0); }

    // A folder Acme of application Alpha whose only directories are those given.
    QelFolder Folder(std::vector<ExerciceSpec> exercices, std::string_view directory = "Acme") {
        TestFolders::FolderSpec spec;
        spec.directory = temp.Family(directory);
        spec.exercices = std::move(exercices);
        std::string error;
        const Chaine descriptor = TestFolders::Build(spec, &error);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_FALSE(descriptor.IsEmpty()) << error;
        return QelFolder(descriptor);
    }
    // Gives the path with forward slashes; paths returned by the folder go through Slashes()
    // before they are compared with it.
    Chaine Dir(std::string_view name) const { return temp.Family("Acme/") + Chaine(name); }

    TempDir temp;
};

TEST_F(ExercicesTest, CountAndLastFollowTheDirectoriesOnDisk) {
    struct Case {
        const char* what;
        std::vector<ExerciceSpec> exercices;
        int count;
        int last;
    };
    // Both the number and the dictionary must be right. "Alpha.002" is read as 2, "Alpha.2a" is
    // not a number and is left out, and capitals make no difference. 99999999999 does not fit an
    // int and is held at 2147483647, so the directory still counts as one year and becomes the
    // last.
    const Case cases[] = {
        {"numbers need not be contiguous", {0, 2, 7}, 3, 7},
        {"Alpha.0 without a dictionary", {ExerciceSpec(0).WithoutDictionary()}, 0, -1},
        {"Alpha.1 without a dictionary is no fiscal year", {0, ExerciceSpec(1).WithoutDictionary(), 2}, 2, 2},
        {"leading zeros", {0, ExerciceSpec(2).InDirectory("Alpha.002")}, 2, 2},
        {"a non-numeric extension", {0, ExerciceSpec(2).InDirectory("Alpha.2a")}, 1, 0},
        {"case of the prefix and of the dictionary",
         {ExerciceSpec(0).WithoutDictionary(),
          ExerciceSpec(4).WithDictionary("ALPHA.DIC").InDirectory("ALPHA.4")},
         1,
         4},
        {"another application's directories", {0, ExerciceSpec(5).InDirectory("Beta.5")}, 1, 0},
        {"a number too large for an int stays the largest",
         {1, ExerciceSpec(0).InDirectory("Alpha.99999999999")},
         2,
         INT_MAX},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a directory of its own, Case1, Case2 and so on, so that the years of one
        // row are not counted in the next.
        const QelFolder folder = Folder(c.exercices, "Case" + std::to_string(++index));
        // The answers without a view are kept here as the measure for those with one below. They
        // cover numbers with and without a directory.
        std::vector<int> named;
        for (int n = 0; n < 8; ++n) {
            Chaine dir;
            named.push_back(folder.GetExerciceDirPath("Alpha", dir, n));
        }
        EXPECT_EQ(folder.GetExercicesCount("Alpha"), c.count);
        EXPECT_EQ(folder.GetLastExercice("Alpha"), c.last);
        EXPECT_EQ(folder.GetExercicesCount("alpha"), c.count);
        // A descriptor view lists the fiscal years once and looks for the application's
        // dictionary before searching: the answers stay the same, whatever the dictionary name.
        for (const char* dictionary :
             {"Alpha.dic", "alpha.DIC", "Other.dic", "", "Alpha.txt", "../Alpha.dic"}) {
            SCOPED_TRACE(dictionary);
            // The view ends with each pass of the loop, so every dictionary name starts with a
            // fresh listing. The name is only a hint for a quicker check: a wrong or empty one, or
            // one with a path in it, must not change an answer.
            const QelFolder::DescriptorView view(folder, dictionary);
            EXPECT_EQ(folder.GetExercicesCount("Alpha"), c.count);
            EXPECT_EQ(folder.GetLastExercice("Alpha"), c.last);
            EXPECT_EQ(folder.GetExercicesCount("alpha"), c.count);
            for (int n = 0; n < 8; ++n) {
                Chaine dir;
                EXPECT_EQ(folder.GetExerciceDirPath("Alpha", dir, n), named[static_cast<std::size_t>(n)])
                    << n;
            }
        }
    }
}

TEST_F(ExercicesTest, ADescriptorViewListsTheFiscalYearsOnceAndFollowsLinks) {
    const QelFolder folder = Folder({0, 2});
    // A link to a fiscal year is one, as the search tells it; a link to nowhere is none.
    std::filesystem::create_directory_symlink(temp.Path() / "Acme" / "Alpha.2",
                                              temp.Path() / "Acme" / "Alpha.5");
    std::filesystem::create_directory_symlink(temp.Path() / "Acme" / "gone",
                                              temp.Path() / "Acme" / "Alpha.6");
    EXPECT_EQ(folder.GetExercicesCount("Alpha"), 3);
    // From here on the count comes from the listing held by the view.
    const QelFolder::DescriptorView view(folder, "Alpha.dic");
    EXPECT_EQ(folder.GetExercicesCount("Alpha"), 3);
    EXPECT_EQ(folder.GetLastExercice("Alpha"), 5);
    // Listed once: a fiscal year made meanwhile is seen after the view only.
    std::filesystem::create_directory(temp.Path() / "Acme" / "Alpha.7");
    temp.Write("Acme/Alpha.7/Alpha.dic", "QDIC");
    EXPECT_EQ(folder.GetExercicesCount("Alpha"), 3);
    // A copy of the folder does not share the view, so it reads the disk and finds 0, 2, 5 and 7.
    EXPECT_EQ(QelFolder(folder).GetExercicesCount("Alpha"), 4);
    // A number the listing does not hold is still asked of the disk.
    Chaine dir;
    // Asking for one numbered path is not limited to the listing. Year 7 is therefore found while
    // the count still leaves it out, and year 1, which is nowhere, gives 0.
    EXPECT_EQ(folder.GetExerciceDirPath("Alpha", dir, 7), 1);
    EXPECT_EQ(folder.GetExerciceDirPath("Alpha", dir, 1), 0);
}

TEST_F(ExercicesTest, PlainFilesAndDirectoriesWithoutDictionaryAreIgnored) {
    const QelFolder folder = Folder({0, ExerciceSpec(1).WithoutDictionary(), 2});
    // Alpha.3 has a valid name but is a file, and Alpha.6 is a directory without a dictionary.
    // Each fails one condition, so the last year stays 2.
    temp.Write("Acme/Alpha.3", "not a directory");
    temp.Write("Acme/Alpha.6/readme.txt", "no dictionary");
    EXPECT_EQ(folder.GetExercicesCount("Alpha"), 2);
    EXPECT_EQ(folder.GetLastExercice("Alpha"), 2);

    Chaine out;
    // The result 0 only says that the year does not exist. The path is filled in all the same, so
    // a caller must look at the result before using it.
    EXPECT_EQ(folder.GetExerciceDirPath("Alpha", out, 1), 0);
    EXPECT_EQ(TestFolders::Slashes(out), Dir("Alpha.1"));
    EXPECT_EQ(folder.GetExerciceDirPath("Alpha", out, 2), 1);
    EXPECT_EQ(TestFolders::Slashes(out), Dir("Alpha.2"));
    // A negative number is taken as the first year, 0.
    EXPECT_EQ(folder.GetExerciceDirPath("Alpha", out, -5), 1);
    EXPECT_EQ(TestFolders::Slashes(out), Dir("Alpha.0"));
    // The data directory is that of the last fiscal year, here 2.
    EXPECT_EQ(folder.GetDBDirPath("Alpha", out), 1);
    EXPECT_EQ(TestFolders::Slashes(out), Dir("Alpha.2"));
}

TEST_F(ExercicesTest, NamesOnDiskWithAnyBytesAreIgnored) {
    const QelFolder folder = Folder({0});
    // Bytes that are no UTF-8, control bytes, and a name that only looks like a number.
    for (const char* name :
         {"Alpha.3\xFF", "Alpha.\x01", "Alpha.4\n", "Alpha. 5", "Alpha.-6", "Alpha.\xC3\xA9"}) {
        const std::filesystem::path dir = temp.Path() / "Acme" / name;
        std::filesystem::create_directories(dir);
        // An empty dictionary is enough to make a directory count. Each of these has one, so it is
        // the name alone that keeps it out.
        std::ofstream(dir / "Alpha.dic") << "";
    }
    EXPECT_EQ(folder.GetExercicesCount("Alpha"), 1);
    EXPECT_EQ(folder.GetLastExercice("Alpha"), 0);
}

TEST_F(ExercicesTest, NoFiscalYearGivesTheFirstPathWithResultZero) {
    const QelFolder folder = Folder({});
    EXPECT_EQ(folder.GetLastExercice("Alpha"), -1);
    Chaine out;
    // With no year the last number is -1, and the path falls back to Alpha.0 as it does for other
    // negative numbers. The 0 tells the caller that nothing is there.
    EXPECT_EQ(folder.GetDBDirPath("Alpha", out), 0);
    EXPECT_EQ(TestFolders::Slashes(out), Dir("Alpha.0"));
}

TEST_F(ExercicesTest, IsExerciceAndItsNumber) {
    // Called only for the directories it makes. "Alpha.2a" gets a dictionary as well, so its
    // refusal below comes from the extension.
    Folder({0, ExerciceSpec(2).InDirectory("Alpha.002"), ExerciceSpec(3).InDirectory("Alpha.2a")});
    temp.Write("Acme/Alpha/x.dic", "");
    // This check is static and takes a full path: it needs no folder and no application name.
    EXPECT_EQ(QelFolder::IsExercice(Dir("Alpha.002")), 1);
    EXPECT_EQ(QelFolder::IsExercice(Dir("Alpha.2a")), 0);
    EXPECT_EQ(QelFolder::IsExercice(Dir("Alpha")), 0);
    EXPECT_EQ(QelFolder::IsExercice(Dir("Alpha.002/")), 0);  // a trailing separator: no extension
    EXPECT_EQ(QelFolder::IsExercice(Dir("Alpha.9")), 0);     // missing
    EXPECT_EQ(QelFolder::IsExercice(nullptr), 0);
    EXPECT_EQ(QelFolder::IsExercice(""), 0);
}

TEST_F(ExercicesTest, WithoutDescriptorPathNothingIsFound) {
    const QelFolder folder;
    EXPECT_EQ(folder.GetExercicesCount("Alpha"), 0);
    EXPECT_EQ(folder.GetLastExercice("Alpha"), -1);
    // The marker text shows that without a descriptor path the output is not written at all,
    // unlike the case of a missing year, where a path is still returned.
    Chaine out = "untouched";
    EXPECT_EQ(folder.GetExerciceDirPath("Alpha", out, 0), 0);
    EXPECT_EQ(folder.GetDBDirPath("Alpha", out), 0);
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(QelFolder(temp.Family("Missing/Missing.qel")).GetExercicesCount("Alpha"), 0);
}

TEST_F(ExercicesTest, NamesDefaultToTheResourceText) {
    // Year 0 has a name in the descriptor and year 3 has none, so one folder covers the stored and
    // the default name.
    const QelFolder folder = Folder({{0, "2010"}, 3});
    Chaine name;
    EXPECT_EQ(folder.GetExerciceName(name, 0), 1);
    EXPECT_EQ(name, "2010");
    EXPECT_EQ(folder.GetExerciceName(name, 3), 1);
    EXPECT_EQ(name, "Exercice 3");
    EXPECT_EQ(folder.GetExerciceName(name, 4), 0);  // a name, but no such fiscal year on disk
    EXPECT_EQ(name, "Exercice 4");
    // The language is looked up at the time of the call, so the same folder gives the German text
    // at once.
    QelResources::SetLanguage(QelResources::kGerman);
    folder.GetExerciceName(name, 3);
    // The literal is cut in two because a hexadecimal escape takes in all hex digits that follow
    // it, and the "f" of the next part would be read as one.
    EXPECT_EQ(name,
              "Gesch\xE4"
              "ftsjahr 3");
}

TEST_F(ExercicesTest, ADescriptorViewSharesOneReadingUntilAWriteThroughTheFolder) {
    QelFolder folder = Folder({{0, "2010"}, 3});
    // A separate object on the same descriptor file. It plays the part of another user of the
    // folder who knows nothing of the view.
    const QelFolder other(folder.GetIniPath());
    Chaine name;
    {
        const QelFolder::DescriptorView view(folder);
        EXPECT_EQ(folder.GetExerciceName(name, 0), 1);
        EXPECT_EQ(name, "2010");
        EXPECT_EQ(folder.GetExerciceName(name, 4), 0);
        EXPECT_EQ(name, "Exercice 4");
        // Another folder's write is not seen through the view; a copy of the folder has none.
        ASSERT_NE(QelFolder(other).SetExerciceName("2013", 3), 0);
        folder.GetExerciceName(name, 3);
        EXPECT_EQ(name, "Exercice 3");
        // A copy made during the view reads the file itself and so already sees 2013.
        const QelFolder copy = folder;
        copy.GetExerciceName(name, 3);
        EXPECT_EQ(name, "2013");
        // A write through the folder itself ends the sharing: later reads see it.
        ASSERT_NE(folder.SetExerciceName("2014", 3), 0);
        folder.GetExerciceName(name, 0);
        EXPECT_EQ(name, "2010");
        folder.GetExerciceName(name, 3);
        EXPECT_EQ(name, "2014");
    }
    // With the view gone, a write by another object is seen at the next question.
    ASSERT_NE(QelFolder(other).SetExerciceName("2015", 3), 0);
    folder.GetExerciceName(name, 3);
    EXPECT_EQ(name, "2015");
}

TEST_F(ExercicesTest, SetExerciceNameStoresAnyTextTheDescriptorCanHold) {
    QelFolder folder = Folder({0, 3});
    Chaine name;
    EXPECT_NE(folder.SetExerciceName("2011", 3), 0);
    EXPECT_EQ(folder.GetExerciceName(name, 3), 1);
    EXPECT_EQ(name, "2011");

    // Bytes above 127 and the characters that have a meaning in the file format, such as brackets,
    // semicolon and equals sign, are harmless inside a value and come back unchanged.
    const Chaine accented = "\xC9t\xE9 2011 [\xFF;=]";
    EXPECT_NE(folder.SetExerciceName(accented, 3), 0);
    folder.GetExerciceName(name, 3);
    EXPECT_EQ(name, accented);

    // A line break would change the file's structure: refused, the old name stays.
    EXPECT_EQ(folder.SetExerciceName("two\r\nlines", 3), 0);
    folder.GetExerciceName(name, 3);
    EXPECT_EQ(name, accented);

    // Names are read back to 127 characters.
    EXPECT_NE(folder.SetExerciceName(Chaine('x', 300), 3), 0);
    folder.GetExerciceName(name, 3);
    EXPECT_EQ(name, Chaine('x', 127));
}

TEST_F(ExercicesTest, OddDescriptorsGiveTheDefaults) {
    // Odd entries are passed over without harm to the others: the line "3" has no equals sign and
    // so gives no name, and the text before the section is ignored.
    temp.Write("Acme/Acme.qel", "no section at all\r\n[Exercices]\r\n99999999999=Big\r\n-1=Minus\r\n3\r\n");
    temp.Write("Acme/Alpha.3/Alpha.dic", "");
    const QelFolder folder(temp.Family("Acme/Acme.qel"));
    Chaine name;
    // No [General]: no application name, so no fiscal-year directory is found for it.
    EXPECT_EQ(folder.GetExerciceName(name, 3), 0);
    EXPECT_EQ(name, "Exercice 3");
    // The year number is looked up as decimal text, so even -1 finds its entry. No such year can
    // exist, hence the 0.
    EXPECT_EQ(folder.GetExerciceName(name, -1), 0);
    EXPECT_EQ(name, "Minus");
    // The key 99999999999 is not held at the largest int as a directory number is, so "Big" is not
    // returned for it.
    EXPECT_EQ(folder.GetExerciceName(name, INT_MAX), 0);
    EXPECT_EQ(name, "Exercice 2147483647");
}

TEST_F(ExercicesTest, ABinaryDescriptorReadsAsDefaults) {
    std::string junk;
    for (int i = 0; i < 4096; ++i) {
        // Since 131 is odd, 256 steps run through all byte values once, and 4096 steps do so 16
        // times. The bytes are the same on each run.
        junk += static_cast<char>((i * 131 + 7) % 256);
    }
    junk += "\r\n[Exercices]\r\n3=\x00\xFFname\r\n";
    temp.Write("Acme/Acme.qel", junk);
    temp.Write("Acme/Alpha.3/Alpha.dic", "");
    QelFolder folder(temp.Family("Acme/Acme.qel"));
    Chaine name;
    EXPECT_EQ(folder.GetExerciceName(name, 3), 0);
    EXPECT_EQ(name, "");  // the value stops at its NUL
    // The application name is passed in here, so the directories are counted without any help from
    // the unreadable descriptor.
    EXPECT_EQ(folder.GetExercicesCount("Alpha"), 1);
    EXPECT_TRUE(folder.IsScenarioAccepted());
    EXPECT_FALSE(folder.NeedBackup(30));  // no "Demo" key: a demonstration folder
    // The file name fits, but no Application key can be read from it, and a descriptor is matched
    // by that key only.
    EXPECT_EQ(folder.GetAssociateIniPath("Alpha", "qel", true), "");
}

TEST_F(ExercicesTest, MissingDescriptor) {
    QelFolder folder(temp.Family("Acme/Acme.qel"));
    Chaine name = "untouched";
    // Without a descriptor file the name is not even set to its default, so the marker text stays.
    EXPECT_EQ(folder.GetExerciceName(name, 0), 0);
    EXPECT_EQ(name, "untouched");
    // Writing creates the descriptor when its directory exists.
    temp.Write("Acme/other", "");
    EXPECT_NE(folder.SetExerciceName("2012", 0), 0);
    // The name is stored and read back although no directory exists for year 0. The result speaks
    // of the disk, the output of the descriptor.
    EXPECT_EQ(folder.GetExerciceName(name, 0), 0);
    EXPECT_EQ(name, "2012");
}

// Keeps each renaming it is told of as one text of descriptor path, year and name joined by bars,
// so that a single comparison checks all three.
class RecordingHook : public QelFolderCatalogueHook {
public:
    void RaisonSocialeChanged(const QelFolder&, const Chaine&) override {}
    void ExerciceNameChanged(const QelFolder& folder, int exercice, const Chaine& name) override {
        calls.push_back(Chaine(folder.GetIniPath()) + "|" + Chaine::FromInt(exercice) + "|" + name);
    }
    std::vector<Chaine> calls;
};

TEST_F(ExercicesTest, TheCatalogueLearnsNewNamesEvenWhenTheWriteFails) {
    QelFolder folder = Folder({0});
    RecordingHook hook;
    // The hook is a local object registered by address, so it must be taken out again before the
    // test ends and the object is gone.
    SetCatalogueHook(&hook);
    folder.SetExerciceName("2013", 0);
    // The line break makes the descriptor refuse this name, but the hook is still called, which
    // gives the second entry counted below.
    folder.SetExerciceName("bad\nname", 0);
    SetCatalogueHook(nullptr);
    ASSERT_EQ(hook.calls.size(), 2u);
    EXPECT_EQ(hook.calls[0], Chaine(folder.GetIniPath()) + "|0|2013");
}

}  // namespace
