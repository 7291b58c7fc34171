// The tool's catalogue and operations: list, copy, move (with Ctrl-C), delete.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "catalogue/QelFoldersArray.h"
#include "catalogue/QelFoldersMRU.h"
#include "folder/QelFolder.h"
#include "platform/QelFile.h"
#include "platform/QelLeftovers.h"
#include "tests/apps/ToolRunner.h"

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

namespace {

// XDG_DATA_HOME must be set, as a path cannot be built from a null pointer. Trash/files is where
// the freedesktop trash keeps the deleted items themselves.
fs::path TrashFiles() {
    return fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files";
}

// The fiscal-year directories of a folder, byte for byte.
std::map<std::string, std::string> Exercices(const fs::path& folder) {
    std::map<std::string, std::string> all;
    for (const auto& [path, contents] : Tree(folder)) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: Alpha.1/Ecritures.dat is kept and Martin.qel is not. The descriptor has to stay
        // out because a copy gives it another name and key.
        if (path.rfind("Alpha.", 0) == 0) {
            all[path] = contents;
        }
    }
    return all;
}

}  // namespace

TEST_F(ToolTest, ListShowsTheCatalogueWithFilters) {
    const ToolResult all = Run({"list", "--in", "samples"});
    ASSERT_EQ(all.status, 0) << all.err;
    for (const char* company :
         {"Boulangerie Martin & Fils", "Garage Dupont SARL", "Müller Holzbau AG", "Cabinet Lefebvre"}) {
        EXPECT_THAT(all.out, HasSubstr(company));
    }
    EXPECT_THAT(all.out, HasSubstr("Garage Dupont SARL  [2 exercice(s)] [mot de passe]"));

    // Each filter is checked with one folder that must stay and one that must go, so neither an
    // empty list nor an unfiltered one would pass.
    const ToolResult locked = Run({"list", "--in", "samples", "--password"});
    EXPECT_THAT(locked.out, HasSubstr("Garage Dupont SARL"));
    EXPECT_THAT(locked.out, Not(HasSubstr("Boulangerie Martin")));
    const ToolResult demo = Run({"list", "--in", "samples", "--demo"});
    EXPECT_THAT(demo.out, HasSubstr("Société de démonstration"));
    EXPECT_THAT(demo.out, Not(HasSubstr("Cabinet Lefebvre")));
    // The default folders directory is discovered without being named.
    fs::create_directories(fs::path(std::getenv("XDG_DATA_HOME")) / "qel");
    ASSERT_EQ(RunTool({"sample", "Dossiers"}, "", fs::path(std::getenv("XDG_DATA_HOME")) / "qel").status, 0);
    EXPECT_THAT(Run({"list"}).out, HasSubstr("Cabinet Lefebvre"));
}

TEST_F(ToolTest, ListShowsTheRecentFoldersOfTheApplications) {
    // An application opened Dupont: its recent list in the registry names it.
    QelFoldersArray::CApplications applications;
    // The é is the single byte E9 here, not UTF-8, unlike the path below, which goes through
    // Chaine::FromUtf8.
    applications.Add("Alpha", "qel", "Alpha Comptabilit\xE9");
    QelFoldersArray catalogue(applications, true, Chaine());
    catalogue.SetMRU(QelFolder(Chaine::FromUtf8(Sample("Dupont/Dupont.qel").string())), 1);
    // The tool runs as a process of its own and sees only what has been saved, so this must
    // succeed before the run.
    ASSERT_TRUE(QelFoldersMRU("Alpha").Save(catalogue));
    const ToolResult r = Run({"list"});
    ASSERT_EQ(r.status, 0) << r.err;
    // find gives the first occurrence, so a Dupont listed only among the folders found would come
    // after that heading and fail the last comparison. If the heading of the recent folders is
    // missing, its position is npos, the largest value, and the first comparison fails.
    const std::size_t recent = r.out.find("Dossiers récents");
    const std::size_t found = r.out.find("Dossiers trouvés");
    const std::size_t dupont = r.out.find("Garage Dupont SARL");
    ASSERT_NE(dupont, std::string::npos) << r.out;
    EXPECT_LT(recent, dupont);
    EXPECT_LT(dupont, found);
}

TEST_F(ToolTest, CopyGivesAnIdenticalFolderWithANewKey) {
    // Under another directory name: the descriptor takes that name and keeps its content.
    const ToolResult r = Run({"--progress", "copy", "samples/Martin", "copies/Boulangerie"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("] 100 %"));
    EXPECT_EQ(Exercices(Dir("copies/Boulangerie")), Exercices(Sample("Martin")));
    EXPECT_FALSE(fs::exists(Dir("copies/Boulangerie/Martin.qel")));
    const ToolResult source = Run({"info", "samples/Martin"});
    const ToolResult copy = Run({"info", "copies/Boulangerie"});
    EXPECT_THAT(copy.out, HasSubstr("Raison sociale : Boulangerie Martin & Fils"));
    EXPECT_THAT(copy.out, HasSubstr("Version : 1.0"));
    EXPECT_THAT(copy.out, HasSubstr("2  Exercice 2024  (Alpha.2)"));
    // Takes 32 bytes from the label, which is itself 15 bytes in UTF-8, so 17 bytes after it take
    // part in the comparison. If the label is missing, substr throws and the test fails instead of
    // comparing two unrelated pieces of text.
    const auto keyLine = [](const std::string& out) { return out.substr(out.find("Clé du dossier"), 32); };
    EXPECT_NE(keyLine(copy.out), keyLine(source.out));

    // Onto an existing folder without --overwrite: refused, the destination as it was.
    const auto before = Tree(Dir("copies"));
    // The source is another company than the one already copied, so even a partial overwrite would
    // show in the tree compared below.
    const ToolResult again = Run({"copy", "samples/Dupont", "copies/Boulangerie"});
    EXPECT_EQ(again.status, 3);
    EXPECT_EQ(Lines(again.err).size(), 1u) << again.err;
    EXPECT_EQ(Tree(Dir("copies")), before);
}

TEST_F(ToolTest, CopyOfAFolderInUseDoesNothing) {
    QelFile held;
    // ShareNone keeps the file to this process, and the handle stays open across the run, so the
    // tool finds the folder in use and ends with status 4.
    ASSERT_TRUE(held.Open(Chaine::FromUtf8(Sample("Martin/Alpha.1/Ecritures.dat").string()),
                          QelFile::GenericRead, QelFile::ShareNone, QelFile::Disposition::OpenExisting));
    // The command run is a move, so the source has to be intact as well as the destination absent.
    const ToolResult r = Run({"move", "samples/Martin", "copies/Martin"});
    EXPECT_EQ(r.status, 4) << r.err;
    // Not even the parent directory of the destination may be left behind.
    EXPECT_FALSE(fs::exists(Dir("copies")));
    EXPECT_TRUE(fs::exists(Sample("Martin/Alpha.1/Ecritures.dat")));
}

TEST_F(ToolTest, MoveTakesTheFolderAway) {
    // Read before the run, since the source is gone once the move succeeds.
    const auto exercices = Exercices(Sample("Lefebvre"));
    const ToolResult r = Run({"move", "samples/Lefebvre", "moved/Lefebvre"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Exercices(Dir("moved/Lefebvre")), exercices);
    EXPECT_FALSE(fs::exists(Sample("Lefebvre")));
}

TEST_F(ToolTest, CtrlCCancelsAMoveAndUndoesIt) {
    // Enough files that the run is still going when the first tenth has been reported.
    for (int i = 0; i < 1500; ++i) {
        // 1500 files of 2048 bytes add about 3 MB. Each stream is a temporary, closed at the end
        // of its statement, so the files are complete before the tree is read.
        std::ofstream(Sample("Martin/Alpha.2/Piece" + std::to_string(i) + ".dat")) << std::string(2048, 'p');
    }
    const auto before = Tree(Sample("Martin"));
    bool signalled = false;
    const ToolResult r = RunTool({"--progress", "move", "samples/Martin", "moved/Martin"}, "", Dir(), {},
                                 [&signalled](const std::string& line, int pid) {
                                     // The percentage is padded to three columns, hence the two
                                     // spaces before 10. The flag makes sure that the signal is
                                     // sent once, even if the same figure is reported again.
                                     if (!signalled && line.find("]  10 %") != std::string::npos) {
                                         signalled = true;
                                         ::kill(pid, SIGINT);
                                     }
                                 });
    // Without the signal the move would simply have completed, and the checks below would say
    // nothing about cancelling.
    ASSERT_TRUE(signalled) << r.err;
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_THAT(r.err, HasSubstr("Opération annulée"));
    // The whole tree is compared, so a journal left in the source would fail the test as much as a
    // missing file.
    EXPECT_EQ(Tree(Sample("Martin")), before);
    // The move had to create this parent directory, so undoing it removes the directory too.
    EXPECT_FALSE(fs::exists(Dir("moved")));
}

TEST_F(ToolTest, AMoveThatCannotBeUndoneLeavesItsFilesInTwoPlaces) {
    for (int i = 0; i < 1500; ++i) {
        std::ofstream(Sample("Martin/Alpha.2/Piece" + std::to_string(i) + ".dat")) << std::string(2048, 'p');
    }
    const auto before = Tree(Sample("Martin"));
    // A file moved early is held by another program when the user cancels: it cannot go back,
    // so it and the directories it is in stay.
    const std::string kept = "Alpha.0/Ecritures.dat";
    // Declared outside the callback so that the file stays held after the callback returns, while
    // the tool undoes the move.
    QelFile held;
    const ToolResult r = RunTool({"--progress", "move", "samples/Martin", "moved/Martin"}, "", Dir(), {},
                                 [&](const std::string& line, int pid) {
                                     // The open handle also serves as the flag that stops a second
                                     // attempt. The file is opened at its destination, so it must
                                     // be among those already moved at 10 %, and it is opened
                                     // before the signal so that the undo meets it held.
                                     if (!held.IsOpen() && line.find("]  10 %") != std::string::npos) {
                                         held.Open(Chaine::FromUtf8(Dir("moved/Martin/" + kept).string()),
                                                   QelFile::GenericRead, QelFile::ShareNone,
                                                   QelFile::Disposition::OpenExisting);
                                         ::kill(pid, SIGINT);
                                     }
                                 });
    ASSERT_TRUE(held.IsOpen()) << r.err;
    // Status 6 sets this apart from a cancellation that was fully undone, which ends with 5.
    EXPECT_EQ(r.status, 6) << r.err;
    EXPECT_THAT(r.err, HasSubstr("1 fichier(s) n'ont pas pu être remis à leur place"));
    EXPECT_EQ(ReadFile(Dir("moved/Martin/" + kept)), before.at(kept));
    // The held file is added to what came back and the journal is taken out; with these two
    // differences settled, everything else must match the original tree.
    auto back = Tree(Sample("Martin"));
    back[kept] = before.at(kept);
    back.erase(".qelmove.qeljournal");  // the move's journal stays until it is rolled back
    EXPECT_EQ(back, before);

    // Once the other program lets go, recovery puts the file back where it came from.
    held.Close();
    const ToolResult recovered = Run({"recover", "samples/Martin"});
    // Status 7 reports that a recovery took place; the second run below finds nothing to do and
    // ends with 0.
    EXPECT_EQ(recovered.status, 7) << recovered.err;
    EXPECT_EQ(Tree(Sample("Martin")), before);
    EXPECT_FALSE(fs::exists(Dir("moved/Martin/" + kept)));
    const ToolResult again = Run({"recover", "samples/Martin"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_THAT(again.out, HasSubstr("Rien à reprendre"));
}

// A run killed while it wrote its journal (beside the destination) or a move's marker (in the
// source) leaves only that temporary: recovery takes it away, and nothing a live process owns.
TEST_F(ToolTest, RecoverTakesAwayTheTemporariesOfARunKilledWhileItWroteItsJournal) {
    const auto before = Tree(Sample("Martin"));
    fs::create_directories(Dir("moved"));
    // Three temporaries: one beside the destination, one inside the source, and one of another
    // folder's journal that this process will hold.
    const std::string journal = QelLeftovers::TemporaryName(Dir("moved/.Martin.qeljournal").string());
    const std::string marker = QelLeftovers::TemporaryName(Sample("Martin/.qelmove.qeljournal").string());
    const std::string owned = QelLeftovers::TemporaryName(Dir("moved/.Other.qeljournal").string());
    for (const std::string& path : {journal, marker, owned}) {
        std::ofstream(path) << "half a journal";
    }
    // Shares the start of its name with the journal but is not a temporary, so a clean-up that
    // matched on the prefix alone would wrongly take it.
    std::ofstream(Dir("moved/.Martin.notes")) << "the user's";
    const int fd = ::open(owned.c_str(), O_RDWR | O_CLOEXEC);
    // The lock marks the temporary as belonging to a live process. It lasts as long as the
    // descriptor, which is therefore closed only after the last check.
    ASSERT_TRUE(QelLeftovers::TakeOwnerLock(fd));

    const ToolResult r = Run({"recover", "moved/Martin"});
    // Taking away a stray temporary does not count as a recovery, so the status is 0 and not 7.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_TRUE(fs::exists(owned)) << "a live run's";
    EXPECT_TRUE(fs::exists(Dir("moved/.Martin.notes")));
    EXPECT_TRUE(fs::exists(marker)) << "the source is not the folder recovered";
    EXPECT_EQ(Run({"recover", "samples/Martin"}).status, 0);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(Tree(Sample("Martin")), before);
    ::close(fd);
}

TEST_F(ToolTest, CopyToOneRelativeNameLandsInTheCurrentDirectory) {
    // Run from inside the samples directory. A name with no directory part has an empty parent
    // path, which must be taken as the current directory.
    const ToolResult r = RunTool({"copy", "Martin", "Boulangerie"}, "", Sample(""));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Exercices(Sample("Boulangerie")), Exercices(Sample("Martin")));
}

TEST_F(ToolTest, DeleteSendsFiscalYearsAndFoldersToTheTrash) {
    // Answered no at the terminal: nothing goes.
    const auto before = Tree(Sample("Martin"));
    // The last argument is the tool's standard input. A refusal ends with status 5, the same as a
    // cancelled run.
    EXPECT_EQ(Run({"delete", "samples/Martin", "--exercices", "1"}, "n\n").status, 5);
    EXPECT_EQ(Tree(Sample("Martin")), before);

    // With --yes no answer is needed, so no input is given.
    const ToolResult one = Run({"delete", "samples/Martin", "--exercices", "1", "--yes"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_FALSE(fs::exists(Sample("Martin/Alpha.1")));
    EXPECT_TRUE(fs::exists(Sample("Martin/Alpha.0")));
    EXPECT_TRUE(fs::exists(TrashFiles() / "Alpha.1"));

    const ToolResult whole = Run({"delete", "samples/Martin"}, "o\n");
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_FALSE(fs::exists(Sample("Martin")));
    // The folder arrives in the trash as a whole under its own name, while the fiscal year deleted
    // earlier lies beside it as a separate item.
    EXPECT_TRUE(fs::exists(TrashFiles() / "Martin" / "Martin.qel"));

    // Gone: a second deletion finds no folder.
    EXPECT_EQ(Run({"delete", "samples/Martin", "--yes"}).status, 3);
}

TEST_F(ToolTest, DeleteAsksForThePasswordAndRefusesAFolderInUse) {
    const auto before = Tree(Sample("Dupont"));
    // --yes answers the confirmation only: the password is still read from the input, and a wrong
    // one ends the run with status 5.
    const ToolResult wrong = Run({"delete", "samples/Dupont", "--yes"}, "faux\n");
    EXPECT_EQ(wrong.status, 5) << wrong.err;
    EXPECT_THAT(wrong.err, HasSubstr("Mot de passe incorrect"));
    EXPECT_EQ(Tree(Sample("Dupont")), before);

    QelFile held;
    ASSERT_TRUE(held.Open(Chaine::FromUtf8(Sample("Dupont/Alpha.0/Ecritures.dat").string()),
                          QelFile::GenericRead, QelFile::ShareNone, QelFile::Disposition::OpenExisting));
    // The password is right this time, so status 4 can come only from the held file.
    EXPECT_EQ(Run({"delete", "samples/Dupont", "--yes"}, "dupont\n").status, 4);
    EXPECT_EQ(Tree(Sample("Dupont")), before);
    held.Close();
    // The same command succeeds once the file is released, which shows that the held file was the
    // only obstacle.
    EXPECT_EQ(Run({"delete", "samples/Dupont", "--yes"}, "dupont\n").status, 0);
    EXPECT_FALSE(fs::exists(Sample("Dupont")));
}
