// Set-up of the engine, the name map and object list, destination names, and the errors found
// before anything is locked.

#include "foundation/QelPath.h"
#include "tests/operations/CopyFixture.h"

namespace fs = std::filesystem;

namespace {

TEST_F(CopyTest, SetSourceWithoutDescriptorRecordsMinusTenAndShowsNothing) {
    const Chaine missing = m_temp.Family("Nowhere/Nowhere.qal");
    EXPECT_FALSE(m_copy.SetSource(QelFolder(missing), "Alpha"));
    EXPECT_EQ(m_copy.GetLastError(), -10);
    EXPECT_EQ(m_copy.GetLastErrorFile(), missing);
    EXPECT_TRUE(m_user.Messages().empty());
}

TEST_F(CopyTest, RunWithoutDestinationFailsWithMinusOneBeforeAnyWindow) {
    const Chaine source = Folder("Acme");
    ASSERT_TRUE(m_copy.SetSource(QelFolder(source), ""));
    EXPECT_FALSE(m_copy.Copy());
    EXPECT_EQ(m_copy.GetLastError(), -1);
    EXPECT_EQ(m_copy.GetLastErrorFile(), "");
    ASSERT_EQ(m_user.Messages().size(), 1u);
    EXPECT_NE(m_user.Messages()[0].text.Find(Chaine::Load(64419).View()), -1);
    EXPECT_EQ(m_user.PumpCount(), 0);
}

TEST_F(CopyTest, SameDirectoryAndExtensionIsTheSameFolder) {
    const Chaine source = Folder("Acme");
    const Tree before = Snapshot(Dir("Acme"));
    const Chaine sameFolder = m_temp.Family("Acme/ACME.QAL");
    EXPECT_FALSE(Run(source, sameFolder, false));
    EXPECT_EQ(m_copy.GetLastError(), -3);
    EXPECT_EQ(m_copy.GetLastErrorFile(), sameFolder);
    ASSERT_EQ(m_user.Messages().size(), 1u);
    EXPECT_EQ(m_user.Messages()[0].text,
              Chaine::FormatResource(28019, Chaine::Load(64420) + "\r\n", -3, sameFolder));
    EXPECT_EQ(Snapshot(Dir("Acme")), before);
}

TEST_F(CopyTest, SubPathDropsTheRootLengthAndOneBackslash) {
    EXPECT_EQ(CopyProbe::GetSubPath("", "C:\\Data\\Acme\\"), "");
    EXPECT_EQ(CopyProbe::GetSubPath("C:\\Data\\Acme\\Alpha.0\\x.dat", "C:\\Data\\Acme\\"), "Alpha.0\\x.dat");
    EXPECT_EQ(CopyProbe::GetSubPath("C:\\Data\\Acme\\Alpha.0", "C:\\Data\\Acme"), "Alpha.0");
    EXPECT_EQ(CopyProbe::GetSubPath("D:\\Other\\Alpha.0", "C:\\Data\\"), "Alpha.0");  // not a prefix
}

TEST_F(CopyTest, NameMapRenamesApplicationEntriesForTheDestination) {
    const Chaine source = Folder("Acme");
    m_temp.Write("Acme/notes.qel", "notes");
    m_temp.Write("Acme/Alpha.ini", "own file");
    m_temp.Write("Acme/other.txt", "not part of the folder");
    m_temp.Write("Acme/Alpha.0/lock.lck", "lock of a running application");
    m_temp.Write("Acme/Alpha.lck", "lock files are never part of the folder");
    m_temp.Write("Acme/Alpha.lkf", "nor at its top");
    ASSERT_TRUE(m_copy.SetSource(QelFolder(source), "Alpha"));
    m_copy.SetDest(QelFolder(NewDescriptor("Beta")), false, "Beta", "");
    m_copy.AddExtraSourceName("other.txt", "");

    FDictionnaryNoCase<Chaine> names;
    ASSERT_TRUE(m_copy.GetSourceNames(names));
    const std::map<std::string, std::string> expected = {
        {"Acme.qal", "Beta.qbe"},   {"Alpha.0", "Beta.0"},      {"Alpha.2", "Beta.2"},
        {"Alpha.ini", "Beta.ini"},  {"Infos.btr", "Infos.btr"}, {"notes.qel", "notes.qel"},
        {"other.txt", "other.txt"},
    };
    std::map<std::string, std::string> got;
    for (const auto& [key, value] : names) {
        got[key.Str()] = value.Str();
    }
    EXPECT_EQ(got, expected);

    PTableau<Chaine> objects;
    ASSERT_TRUE(m_copy.GetSourceObjects(names, objects));
    Chaine sourceDir;
    QelFolder(source).GetFolderDirPath(sourceDir);
    std::vector<std::string> relative;
    for (const Chaine& object : std::as_const(objects)) {
        relative.push_back(CopyProbe::GetSubPath(object, sourceDir).Str());
    }
    // A directory before its contents; lock files never listed.
    const auto at = [&](const std::string& name) {
        return std::find(relative.begin(), relative.end(), name) - relative.begin();
    };
    EXPECT_LT(at("Alpha.2"), at("Alpha.2\\Modeles"));
    EXPECT_LT(at("Alpha.2\\Modeles"), at("Alpha.2\\Modeles\\WinGen\\etat.mod"));
    EXPECT_EQ(at("Alpha.0\\lock.lck"), static_cast<long>(relative.size()));
    EXPECT_EQ(std::count(relative.begin(), relative.end(), "Alpha.0\\Alpha.dic"), 1);

    // Only the first component takes a destination name.
    Chaine destDir;
    QelFolder(NewDescriptor("Beta")).GetFolderDirPath(destDir);
    EXPECT_EQ(m_copy.GetDestPathName(QelPath::Join(sourceDir, "Alpha.2\\Modeles\\WinGen\\etat.mod"), names),
              QelPath::Join(destDir, "Beta.2\\Modeles\\WinGen\\etat.mod"));
    EXPECT_EQ(m_copy.GetDestPathName(QelPath::Join(sourceDir, "unknown\\x"), names), "");
}

// The scans of "*.qel" and of "<short name>.*" can meet the source descriptor itself: it still
// goes under the destination's descriptor name, or the copy would keep an empty descriptor.
TEST_F(CopyTest, SourceDescriptorMetByAScanStillTakesTheDestinationName) {
    struct Case {
        const char* dir;
        const char* extension;
        const char* strayName;  // where the descriptor would go under its scan's name
    };
    for (const Case& c : {Case{"Acme", "qel", "Acme.qel"}, Case{"Alpha", "qal", "Beta.qal"}}) {
        SCOPED_TRACE(c.dir);
        const Chaine source = Folder(c.dir, "Alpha", c.extension);
        const Chaine dest = NewDescriptor("Other");
        ASSERT_TRUE(Run(source, dest, false)) << m_copy.GetLastError() << " " << m_copy.GetLastErrorFile();
        EXPECT_FALSE(IniValue(source, "Exercices", "2").IsEmpty());
        EXPECT_EQ(IniValue(dest, "Exercices", "2"), IniValue(source, "Exercices", "2"));
        EXPECT_FALSE(fs::exists(Dir("Other") / c.strayName));
        fs::remove_all(Dir("Other"));
    }
}

TEST_F(CopyTest, DestinationShortNameFallsBackToTheGivenNameThenTheSource) {
    const Chaine source = Folder("Acme");
    ASSERT_TRUE(m_copy.SetSource(QelFolder(source), "Alpha"));
    FDictionnaryNoCase<Chaine> names;
    m_copy.SetDest(QelFolder(NewDescriptor("Beta")), false, "", "");
    ASSERT_TRUE(m_copy.GetSourceNames(names));
    EXPECT_EQ(names.Get("Alpha.0"), "Alpha.0");

    // A destination that names its application itself wins over the given name.
    const Chaine gamma = Folder("Gamma", "Gamma", "qga");
    names.RemoveAll();
    m_copy.SetDest(QelFolder(gamma), false, "Beta", "");
    ASSERT_TRUE(m_copy.GetSourceNames(names));
    EXPECT_EQ(names.Get("Alpha.2"), "Gamma.2");
}

}  // namespace
