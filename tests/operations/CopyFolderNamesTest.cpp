// How a run names what it handles: the same folder however it is spelled, the company record's
// own spelling, a destination given as one relative name, and a destination descriptor with the
// default extension that receives the source's sections.

#include <unistd.h>

#include "outside/rizar32/QelIniFile.h"
#include "tests/operations/CopyFixture.h"

namespace fs = std::filesystem;

namespace {

using NamesTest = CopyTest;

TEST_F(NamesTest, TheSameFolderSpelledDifferentlyIsRefusedAsTheSame) {
    const Chaine source = Folder("Acme");
    fs::create_directory_symlink(Dir("Acme"), Dir("Link"));
    const Tree before = Snapshot(Dir("Acme"));
    const struct {
        const char* name;
        Chaine dest;
    } cases[] = {
        {"dot segment", m_temp.Family("./Acme/Copy.qal")},
        {"other case", m_temp.Family("ACME/Copy.qal")},
        {"symbolic link", m_temp.Family("Link/Copy.qal")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool move : {false, true}) {
            EXPECT_FALSE(Run(source, c.dest, move));
            EXPECT_EQ(m_copy.GetLastError(), -3);
            EXPECT_EQ(Snapshot(Dir("Acme")), before);
        }
    }
}

TEST_F(NamesTest, TheCompanyRecordKeepsItsSpellingThroughACopyAndAnUndoneMove) {
    const Chaine source = Folder("Acme");
    ASSERT_TRUE(fs::exists(Dir("Acme") / "Infos.btr"));
    ASSERT_TRUE(Run(source, NewDescriptor("Beta"), false)) << m_copy.GetLastError();
    EXPECT_TRUE(Snapshot(Dir("Beta")).count("Infos.btr"));
    EXPECT_FALSE(Snapshot(Dir("Beta")).count("infos.btr"));

    // A move that fails at its last file has moved the record there and back.
    m_temp.Write("Other/Other.qbe", "");
    m_temp.Write("Other/Beta.2/ecritures.btr", "the destination's own");
    const Tree before = Snapshot(Dir("Acme"));
    EXPECT_FALSE(Run(source, m_temp.Family("Other/Other.qbe"), true));
    EXPECT_EQ(m_copy.GetLastError(), 183);
    EXPECT_EQ(Snapshot(Dir("Acme")), before);
}

TEST_F(NamesTest, TheDefaultExtensionsDestinationDescriptorReceivesTheMissingSections) {
    const Chaine source = Folder("Acme", "Alpha", "qel");
    const Chaine dest = Folder("Beta", "Alpha", "qel", "Other company");
    fs::remove_all(Dir("Beta") / "Alpha.0");
    fs::remove_all(Dir("Beta") / "Alpha.2");
    {
        QelIniFile ini;
        ASSERT_TRUE(ini.Open(source, false));
        ini.WritePrivateProfileStringA("Scenario", "Option", "7");
        ASSERT_TRUE(ini.Close());
    }
    QelIniFile ini;
    ASSERT_TRUE(ini.Open(dest, false));
    ini.RemoveSection("Exercices");
    ASSERT_TRUE(ini.Close());
    m_temp.Write("Acme/notes.qel", "the source's other descriptor");
    m_temp.Write("Beta/notes.qel", "the destination's other descriptor");

    ASSERT_TRUE(Run(source, dest, false, false, "Alpha"))
        << m_copy.GetLastError() << " " << m_copy.GetLastErrorFile().c_str();
    EXPECT_EQ(IniValue(dest, "Scenario", "Option"), "7");
    EXPECT_EQ(IniValue(dest, "Exercices", "2"), IniValue(source, "Exercices", "2"));
    EXPECT_EQ(m_temp.Read("Beta/notes.qel"), "the destination's other descriptor");
    Chaine company;
    ASSERT_TRUE(QelFolder(dest).GetRaisonSociale(company));
    EXPECT_EQ(company, "Other company");
}

TEST_F(NamesTest, ADestinationOfOneRelativeNameLiesInTheCurrentDirectory) {
    const Chaine source = Folder("Acme");
    const fs::path cwd = fs::current_path();
    fs::current_path(m_temp.Path());
    const bool done = Run(source, "Copy\\Copy.qbe", false);
    fs::current_path(cwd);
    ASSERT_TRUE(done) << m_copy.GetLastError() << " [" << m_copy.GetLastErrorFile().c_str() << "]";
    EXPECT_EQ(m_temp.Read("Copy/Beta.2/ecritures.btr"), m_temp.Read("Acme/Alpha.2/ecritures.btr"));
}

}  // namespace
