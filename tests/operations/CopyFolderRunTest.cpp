// Copy and move runs: contents and names at the destination, an existing destination, the new
// identity, cancel and undo, a folder in use.

#include "foundation/QelPath.h"
#include "operations/QelCopyFolderDlg.h"
#include "outside/rizar32/CQelKey.h"
#include "outside/rizar32/QelIniFile.h"
#include "platform/QelFile.h"
#include "platform/window/CDialog.h"
#include "tests/operations/CopyFixture.h"
#include "tests/platform/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

using RunTest = CopyTest;

// The tree of a source, as the destination of another application should hold it: fiscal-year
// directories and the descriptor under the destination's names.
Tree Renamed(const Tree& source) {
    Tree out;
    for (const auto& [path, bytes] : source) {
        std::string p = path;
        if (p.rfind("Alpha.", 0) == 0) {
            p.replace(0, 5, "Beta");
        }
        out[p] = bytes;
    }
    return out;
}

TEST_F(RunTest, CopyToAnotherApplicationRenamesFiscalYearsAndKeepsContents) {
    const Chaine source = Folder("Acme");
    const Tree before = Snapshot(Dir("Acme"));
    const Chaine dest = NewDescriptor("Beta");
    ASSERT_TRUE(Run(source, dest, false)) << m_copy.GetLastError() << " " << m_copy.GetLastErrorFile();
    EXPECT_EQ(m_copy.GetLastError(), 0);
    EXPECT_TRUE(m_user.Messages().empty());

    EXPECT_EQ(Snapshot(Dir("Acme")), before);  // the source is unchanged
    Tree copied = Snapshot(Dir("Beta"));
    Tree expected = Renamed(before);
    // The descriptor arrives under the destination's name and gets a new identity.
    expected.erase("Acme.qal");
    ASSERT_EQ(copied.count("Beta.qbe"), 1u);
    copied.erase("Beta.qbe");
    EXPECT_EQ(copied, expected);

    QelFolder copy(dest);
    EXPECT_NE(copy.GetQelKey(), 0u);
    EXPECT_NE(copy.GetQelKey(), QelFolder(source).GetQelKey());
    EXPECT_EQ(IniValue(dest, "General", "Demo"), "0");
    EXPECT_EQ(IniValue(dest, "General", "Application"), "Beta");
    EXPECT_EQ(IniValue(dest, "Exercices", "2"), IniValue(source, "Exercices", "2"));
    Chaine company;
    ASSERT_TRUE(copy.GetRaisonSociale(company));
    EXPECT_EQ(company, "Acme");
}

TEST_F(RunTest, OtherApplicationInTheSameDirectoryLeavesSharedFilesInPlace) {
    const Chaine source = Folder("Acme");
    m_temp.Write("Acme/notes.qel", "shared");
    const Chaine dest = m_temp.Family("Acme/Acme.qbe");
    ASSERT_TRUE(Run(source, dest, false)) << m_copy.GetLastError() << " " << m_copy.GetLastErrorFile();
    const Tree after = Snapshot(Dir("Acme"));
    EXPECT_EQ(after.at("Beta.0/ecritures.btr"), after.at("Alpha.0/ecritures.btr"));
    EXPECT_EQ(m_temp.Read("Acme/notes.qel"), "shared");
    EXPECT_EQ(IniValue(dest, "General", "Application"), "Beta");
    EXPECT_EQ(IniValue(source, "General", "Application"), "Alpha");
    EXPECT_FALSE(QelFile::IsInUse(m_temp.Family("Acme/Infos.btr")));
}

class ExistingDestinationTest : public CopyTest {
protected:
    void SetUp() override {
        m_source = Folder("Acme");
        m_dest = Folder("Beta", "Beta", "qbe", "Other company");
        m_temp.Write("Acme/notes.qel", "source notes");
        m_temp.Write("Beta/notes.qel", "destination notes");
        // The destination's own data would clash with the source's: only its record,
        // descriptor and fiscal-year dictionaries remain.
        fs::remove(Dir("Beta") / "Beta.0/ecritures.btr");
        fs::remove(Dir("Beta") / "Beta.2/ecritures.btr");
        fs::remove_all(Dir("Beta") / "Beta.2/Modeles");
        QelIniFile ini;
        ASSERT_TRUE(ini.Open(m_source, false));
        ini.WritePrivateProfileStringA("Custom", "Colour", "blue");
        ini.WritePrivateProfileStringA("Exercices", "0", "source name");
        ASSERT_TRUE(ini.Close());
    }
    Chaine m_source;
    Chaine m_dest;
};

TEST_F(ExistingDestinationTest, WithoutOverwriteKeepsItsRecordAndMergesMissingSections) {
    const Tree sourceBefore = Snapshot(Dir("Acme"));
    const std::uint64_t key = QelFolder(m_dest).GetQelKey();
    ASSERT_TRUE(Run(m_source, m_dest, false)) << m_copy.GetLastError() << " " << m_copy.GetLastErrorFile();
    EXPECT_EQ(Snapshot(Dir("Acme")), sourceBefore);
    Chaine company;
    ASSERT_TRUE(QelFolder(m_dest).GetRaisonSociale(company));
    EXPECT_EQ(company, "Other company");
    EXPECT_EQ(m_temp.Read("Beta/notes.qel"), "destination notes");
    EXPECT_EQ(IniValue(m_dest, "Custom", "Colour"), "blue");  // added
    EXPECT_EQ(IniValue(m_dest, "Exercices", "0"), "2010");    // its own section stays
    EXPECT_EQ(IniValue(m_dest, "General", "Application"), "Beta");
    EXPECT_NE(QelFolder(m_dest).GetQelKey(), key);  // a new identity all the same
    EXPECT_EQ(m_temp.Read("Beta/Beta.2/ecritures.btr"), m_temp.Read("Acme/Alpha.2/ecritures.btr"));
}

// A failed move must not move back what it kept at the destination (its own record, its own
// "*.qel" files, its merged descriptor) over the source's files.
TEST_F(ExistingDestinationTest, AnotherExistingFileFailsWith183AndChangesNothing) {
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        m_temp.Write("Beta/Beta.0/ecritures.btr", "the destination's own");
        const Tree destBefore = Snapshot(Dir("Beta"));
        const Tree sourceBefore = Snapshot(Dir("Acme"));
        EXPECT_FALSE(Run(m_source, m_dest, move));
        EXPECT_EQ(m_copy.GetLastError(), 183);
        EXPECT_TRUE(TestFolders::Slashes(m_copy.GetLastErrorFile()).EndsWith("Beta/Beta.0/ecritures.btr"));
        EXPECT_EQ(Snapshot(Dir("Beta")), destBefore);  // the merged descriptor is given back too
        EXPECT_EQ(Snapshot(Dir("Acme")), sourceBefore);
    }
}

TEST_F(ExistingDestinationTest, OverwriteReplacesEveryFile) {
    ASSERT_TRUE(Run(m_source, m_dest, false, true))
        << m_copy.GetLastError() << " " << m_copy.GetLastErrorFile();
    Chaine company;
    ASSERT_TRUE(QelFolder(m_dest).GetRaisonSociale(company));
    EXPECT_EQ(company, "Acme");
    EXPECT_EQ(m_temp.Read("Beta/notes.qel"), "source notes");
    EXPECT_EQ(IniValue(m_dest, "Exercices", "0"), "source name");
    EXPECT_EQ(IniValue(m_dest, "General", "Application"), "Beta");
    EXPECT_EQ(m_temp.Read("Beta/Beta.2/ecritures.btr"), m_temp.Read("Acme/Alpha.2/ecritures.btr"));
    // Nothing kept aside is left behind.
    for (const auto& [path, bytes] : Snapshot(Dir("Beta"))) {
        EXPECT_EQ(path.find(".qelcopy-"), std::string::npos) << path;
    }
}

TEST_F(RunTest, FolderWithoutCompanyRecordFailsWithFileNotFoundAndLeavesNoPlaceholder) {
    const Chaine source = Folder("Acme", "Alpha", "qal", "");
    ASSERT_FALSE(fs::exists(Dir("Acme") / "Infos.btr"));
    const Tree before = Snapshot(Dir("Acme"));
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        EXPECT_FALSE(Run(source, NewDescriptor("Beta"), move));
        EXPECT_EQ(m_copy.GetLastError(), 2);
        const Chaine file = TestFolders::Slashes(m_copy.GetLastErrorFile());
        const Chaine sourceDir = TestFolders::Slashes(m_temp.Family("Acme/"));
        const Chaine destDir = TestFolders::Slashes(m_temp.Family("Beta/"));
        EXPECT_TRUE(file.EqualsNoCase((sourceDir + "infos.btr/" + destDir + "infos.btr").View())) << file.c_str();
        EXPECT_EQ(Snapshot(Dir("Acme")), before);
        EXPECT_FALSE(fs::exists(Dir("Beta")));
        ASSERT_EQ(m_user.Messages().size(), move ? 2u : 1u);
        EXPECT_NE(m_user.Messages().back().text.Find("WinErr:\t2"), -1);
    }
}

// A user who cancels (and confirms) at the n-th pump whose status line starts with `prefix`.
class CancellingUser : public ScriptedPrompter {
public:
    CancellingUser(const char* prefix, int n) : m_prefix(prefix), m_n(n) {}
    void Pump(CDialog& dialog) override {
        ScriptedPrompter::Pump(dialog);
        if (dialog.GetDlgItemText(64438).StartsWith(m_prefix.View()) && ++m_seen == m_n) {
            AnswerMessage(IDYES);
            dialog.ClickButton(IDCANCEL);
        }
    }

private:
    Chaine m_prefix;
    int m_n;
    int m_seen = 0;
};

struct CancelCase {
    const char* name;
    bool move;
    unsigned label;  // the status line at which the user cancels
    int at;
};

class CancelTest : public CopyTest, public testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, LeavesNothingAtTheDestinationAndTheSourceIntact) {
    const CancelCase& c = GetParam();
    const Chaine source = Folder("Acme");
    const Tree before = Snapshot(Dir("Acme"));
    CancellingUser user(Chaine::Load(c.label), c.at);
    ScopedHeadlessBackend backend(user);
    EXPECT_FALSE(Run(source, NewDescriptor("Beta"), c.move));
    EXPECT_EQ(m_copy.GetLastError(), 0);
    ASSERT_EQ(user.Messages().size(), 1u);  // the question, nothing else
    EXPECT_EQ(user.Messages()[0].text, Chaine::Load(64408));
    EXPECT_EQ(Snapshot(Dir("Acme")), before);
    EXPECT_FALSE(fs::exists(Dir("Beta")));
}

INSTANTIATE_TEST_SUITE_P(Steps, CancelTest,
                         testing::Values(CancelCase{"CopyWhileLocking", false, 64410, 5},
                                         CancelCase{"CopyAfterSomeObjects", false, 64414, 6},
                                         CancelCase{"MoveWhileLocking", true, 64410, 9},
                                         CancelCase{"MoveAfterSomeObjects", true, 64413, 6}),
                         [](const auto& step) { return std::string(step.param.name); });

TEST_F(RunTest, TheBarMovesOnItsOwnWhileTheObjectsAreLocked) {
    const Chaine source = Folder("Acme");
    const Chaine locking = Chaine::Load(64410);
    struct Seen {
        int locking = 0;
        int lockingBusy = 0;
        int later = 0;
        int laterBusy = 0;
    } seen;
    bool copying = false;
    // Every pump (one action each) looks at the bar.
    for (int pump = 0; pump < 200; ++pump) {
        m_user.ActOnPump(1, [&](CDialog& d) {
            auto& dialog = static_cast<QelCopyFolderDlg&>(d);
            copying = copying || !dialog.GetDlgItemText(QelCopyFolderDlg::kStatus).StartsWith(locking.View());
            const bool busy = dialog.m_Progress.IsMarquee();
            (copying ? seen.later : seen.locking) += 1;
            (copying ? seen.laterBusy : seen.lockingBusy) += busy ? 1 : 0;
        });
    }
    ASSERT_TRUE(Run(source, NewDescriptor("Beta"), false));
    EXPECT_GT(seen.locking, 2);
    EXPECT_EQ(seen.lockingBusy, seen.locking);
    EXPECT_GT(seen.later, 0);
    EXPECT_EQ(seen.laterBusy, 0);  // the copy itself shows how far it got
}

TEST_F(RunTest, AnswerNoToTheCancelQuestionLetsTheCopyFinish) {
    const Chaine source = Folder("Acme");
    m_user.ActOnPump(3, [this](CDialog& d) {
        m_user.AnswerMessage(IDNO);
        d.ClickButton(IDCANCEL);
    });
    EXPECT_TRUE(Run(source, NewDescriptor("Beta"), false));
}

TEST_F(RunTest, FileHeldByAnotherProcessStopsTheRunAsInUse) {
    const Chaine source = Folder("Acme");
    const Tree before = Snapshot(Dir("Acme"));
    const Chaine held = m_temp.Family("Acme/Alpha.2/ecritures.btr");
    const auto child = HoldOpen(held, QelFile::ShareNone);
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(Run(source, NewDescriptor("Beta"), true));
    EXPECT_EQ(m_copy.GetLastError(), 32);
    EXPECT_TRUE(TestFolders::Slashes(m_copy.GetLastErrorFile()).EndsWith("Alpha.2/ecritures.btr"));
    EXPECT_EQ(MessageTexts(), std::vector<Chaine>{Chaine::Load(64422)});
    child->Release();
    EXPECT_EQ(child->Wait(), 0);
    EXPECT_EQ(Snapshot(Dir("Acme")), before);
    EXPECT_FALSE(fs::exists(Dir("Beta")));
}

TEST_F(RunTest, MoveLeavesNoMovedFileAtTheSource) {
    const Chaine source = Folder("Acme");
    m_temp.Write("Acme/unrelated.txt", "stays");
    const Tree before = Snapshot(Dir("Acme"));
    const std::uint64_t key = QelFolder(source).GetQelKey();
    const Chaine dest = NewDescriptor("Beta");
    ASSERT_TRUE(Run(source, dest, true)) << m_copy.GetLastError() << " " << m_copy.GetLastErrorFile();
    // The folder directory stays with what is not part of the folder.
    const Tree left = Snapshot(Dir("Acme"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.begin()->first, "unrelated.txt");
    Tree expected = Renamed(before);
    expected.erase("Acme.qal");
    expected.erase("unrelated.txt");
    Tree moved = Snapshot(Dir("Beta"));
    moved.erase("Beta.qbe");
    EXPECT_EQ(moved, expected);
    EXPECT_NE(QelFolder(dest).GetQelKey(), key);
    EXPECT_EQ(IniValue(dest, "General", "Demo"), "0");
}

TEST_F(RunTest, DemonstrationFolderCopyIsNoLongerOne) {
    TestFolders::FolderSpec spec;
    spec.directory = m_temp.Family("Demo");
    spec.extension = "qal";
    spec.demo = true;
    const Chaine source = TestFolders::Build(spec);
    ASSERT_EQ(IniValue(source, "General", "Demo"), "1");
    const Chaine dest = NewDescriptor("Beta");
    ASSERT_TRUE(Run(source, dest, false));
    EXPECT_EQ(IniValue(dest, "General", "Demo"), "0");
    EXPECT_EQ(IniValue(source, "General", "Demo"), "1");
    EXPECT_EQ(CQelKey(IniValue(dest, "General", "QelKey")).GetValue(), QelFolder(dest).GetQelKey());
}

}  // namespace

namespace {

TEST_F(RunTest, ExtraNameWithoutADestinationFailsWhileLocking) {
    const Chaine source = Folder("Acme");
    m_temp.Write("Acme/Sub/data.txt", "inside a directory the folder does not name");
    const Tree before = Snapshot(Dir("Acme"));
    ASSERT_TRUE(m_copy.SetSource(QelFolder(source), "Alpha"));
    m_copy.SetDest(QelFolder(NewDescriptor("Beta")), false, "Beta", "");
    m_copy.AddExtraSourceName("Sub\\data.txt", "");
    EXPECT_FALSE(m_copy.Copy());
    EXPECT_EQ(m_copy.GetLastError(), 123);
    EXPECT_EQ(Snapshot(Dir("Acme")), before);
    EXPECT_FALSE(fs::exists(Dir("Beta")));
}

}  // namespace
