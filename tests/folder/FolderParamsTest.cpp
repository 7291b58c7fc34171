// Include and exclude lists of a descriptor, and the template directories of a folder.

#include <gtest/gtest.h>

#include <string>

#include "folder/QelFolder.h"
#include "folder/QelFolderParams.h"
#include "foundation/QelAppVariables.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"

namespace {

// Checks that include and exclude entries reach the right section of a descriptor on disk, and
// that template directories resolve to paths inside the folder. Each test gets its own temporary
// folder with fiscal years 0 and 2, already opened. The list tests judge calls by the descriptor's
// raw text, while the path tests compare results, with their separators made uniform, against
// paths built under the same folder.
class FolderParamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestFolders::FolderSpec spec;
        spec.directory = temp.Family("Acme");
        spec.exercices = {0, 2};
        folder.Open(TestFolders::Build(spec));
        // A fatal failure here keeps the test body from running on a folder without a path.
        ASSERT_NE(folder.GetIniPath()[0], '\0');
    }
    std::string Descriptor() const { return temp.Read("Acme/Acme.qel"); }
    Chaine Dir(std::string_view relative) const { return temp.Family("Acme/") + Chaine(relative); }

    // Declared before folder, so the directory is destroyed after the object that names files in
    // it.
    TempDir temp;
    QelFolder folder;
};

TEST_F(FolderParamsTest, ListsTakeOnlyTheirOwnKindOfLine) {
    // Refused calls must leave the descriptor byte for byte as it was, so its whole text is kept
    // for comparison.
    const std::string before = Descriptor();
    EXPECT_FALSE(folder.AddInclude(ExerciceExclude, "*.tmp"));
    EXPECT_FALSE(folder.AddExclude(CommonInclude, "*.tmp"));
    EXPECT_FALSE(folder.AddExclude(FolderInclude, "*.tmp"));
    EXPECT_FALSE(folder.RemoveInclude(ExerciceExclude, "*.tmp"));
    EXPECT_FALSE(folder.AddInclude(static_cast<eFolderParamSection>(7), "*.tmp"));
    EXPECT_FALSE(folder.AddInclude(CommonInclude, nullptr));
    EXPECT_EQ(Descriptor(), before);

    EXPECT_TRUE(folder.AddInclude(CommonInclude, "Modeles\\*.*"));
    EXPECT_TRUE(folder.AddInclude(FolderInclude, "Banque.dat"));
    EXPECT_TRUE(folder.AddInclude(FolderInclude, "Banque.dat"));  // once only, by the INI layer
    EXPECT_TRUE(folder.AddExclude(ExerciceExclude, "*.log"));
    const std::string after = Descriptor();
    EXPECT_NE(after.find("[CommonInclude]\r\nModeles\\*.*\r\n"), std::string::npos) << after;
    // The two sections must follow each other directly, so a second "Banque.dat" line would break
    // this match and show that the repeated add was not absorbed.
    EXPECT_NE(after.find("[FolderInclude]\r\nBanque.dat\r\n[ExerciceExclude]\r\n*.log\r\n"),
              std::string::npos)
        << after;

    EXPECT_TRUE(folder.RemoveInclude(FolderInclude, "Banque.dat"));
    EXPECT_TRUE(folder.RemoveExclude(ExerciceExclude, "*.log"));
    EXPECT_EQ(Descriptor().find("Banque.dat"), std::string::npos);
    EXPECT_EQ(Descriptor().find("*.log"), std::string::npos);
}

TEST_F(FolderParamsTest, AnOpenDescriptorHasTheSameLists) {
    // The descriptor is read again only after CloseFolderParams, so the check sees what the closed
    // object left on disk.
    QelFolderParams* params = folder.OpenFolderParams(false);
    EXPECT_TRUE(params->AddExclude(ExerciceExclude, "Temp"));
    EXPECT_FALSE(params->AddExclude(FolderInclude, "Temp"));
    folder.CloseFolderParams(params);
    EXPECT_NE(Descriptor().find("[ExerciceExclude]\r\nTemp\r\n"), std::string::npos);
}

TEST_F(FolderParamsTest, FolderLevelTemplateDirectories) {
    EXPECT_EQ(TestFolders::Slashes(folder.GetSpecialPath(QelFolder::PathModeles, "Alpha")),
              Dir("Modeles/Alpha"));
    EXPECT_EQ(TestFolders::Slashes(folder.GetSpecialPath(QelFolder::PathWinGen, "Alpha")),
              Dir("Modeles/Alpha/WinGen"));
    // An empty name still needs a directory of its own, hence "_". "CON" is a reserved device name
    // on Windows and gets a suffix.
    EXPECT_EQ(TestFolders::Slashes(folder.GetSpecialPath(QelFolder::PathModeles, "")), Dir("Modeles/_"));
    EXPECT_EQ(TestFolders::Slashes(folder.GetSpecialPath(QelFolder::PathModeles, "CON")),
              Dir("Modeles/CON_"));
    // A name never leaves the Modeles directory.
    EXPECT_EQ(TestFolders::Slashes(folder.GetSpecialPath(QelFolder::PathModeles, "../../etc")),
              Dir("Modeles/....etc"));
    // Separators are dropped but dots inside a longer name stay, so "../../etc" becomes "....etc".
    // A name of dots alone would still mean a parent directory, so it becomes "_". Accented
    // Latin-1 bytes and inner spaces are kept, while the line break goes.
    EXPECT_EQ(TestFolders::Slashes(folder.GetSpecialPath(QelFolder::PathModeles, "..")), Dir("Modeles/_"));
    EXPECT_EQ(TestFolders::Slashes(folder.GetSpecialPath(QelFolder::PathModeles, "Soci\xE9t\xE9 A/B\r\n")),
              Dir("Modeles/Soci\xE9t\xE9 AB"));

    // On failure this overload empties its output instead of leaving it alone.
    Chaine out = "untouched";
    EXPECT_FALSE(QelFolder().GetSpecialPath(QelFolder::PathWinGen, out, "Alpha"));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(folder.GetSpecialPath(QelFolder::PathModeles, out, "Alpha"));
    EXPECT_EQ(TestFolders::Slashes(out), Dir("Modeles/Alpha"));
}

TEST_F(FolderParamsTest, FiscalYearTemplateDirectories) {
    // With a fiscal year, the directory prefix comes from App.ShortName and the text argument has
    // no effect.
    QelAppVariables::Set("App.ShortName", "Alpha");
    QelAppVariables::Set("App.Name", "Alpha Compta");
    EXPECT_EQ(TestFolders::Slashes(folder.GetSpecialPath(QelFolder::PathModeles, 2, "ignored")),
              Dir("Alpha.2/Modeles"));
    EXPECT_EQ(TestFolders::Slashes(folder.GetSpecialPath(QelFolder::PathWinGen, 2, "ignored")),
              Dir("Alpha.2/Modeles/WinGen"));
    // Year 1 was not built, so the result is empty rather than a path to a directory that does not
    // exist.
    EXPECT_EQ(folder.GetSpecialPath(QelFolder::PathModeles, 1, "ignored"), "");
    EXPECT_EQ(folder.GetSpecialPath(QelFolder::PathWinGen, 1, "ignored"), "");
    // Year -1 means the folder level: the name is then App.Name, "Alpha Compta", and still not the
    // argument.
    EXPECT_EQ(folder.GetSpecialPath(QelFolder::PathWinGen, -1, "ignored"),
              folder.GetSpecialPath(QelFolder::PathWinGen, "Alpha Compta"));
    Chaine out;
    EXPECT_FALSE(folder.GetSpecialPath(QelFolder::PathModeles, 5, out, "ignored"));
    EXPECT_TRUE(folder.GetSpecialPath(QelFolder::PathModeles, 2, out, "ignored"));
    // The variables are set through static calls and outlive the fixture, so App.Name is removed
    // for the tests that follow.
    QelAppVariables::Remove("App.Name");
}

}  // namespace
