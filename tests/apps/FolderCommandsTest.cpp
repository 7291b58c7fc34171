// The tool's commands on one folder: sample, create, info, rename, password, exercice, and the
// argument errors they share.
#include <gmock/gmock.h>

#include <fstream>

#include "outside/qeltools/MaintenancePassword.h"
#include "platform/QelFile.h"
#include "tests/apps/ToolRunner.h"

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

namespace {

// One line on standard error, nothing on standard output.
void ExpectOneLineError(const ToolResult& r, int status, const std::string& text) {
    // EXPECT and not ASSERT, so that a wrong status does not hide a wrong message: one run reports
    // all the differences.
    EXPECT_EQ(r.status, status) << r.out << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_THAT(r.err, HasSubstr(text));
}

}  // namespace

TEST_F(ToolTest, SampleFoldersAreRealFolders) {
    EXPECT_TRUE(fs::exists(Sample("Martin/Infos.btr")));
    // Martin has three fiscal years, numbered 0 to 2. The last one is the limit other tests rely
    // on when they ask for a year that does not exist.
    for (int n = 0; n < 3; ++n) {
        EXPECT_TRUE(fs::exists(Sample("Martin/Alpha." + std::to_string(n) + "/Alpha.dic")));
        EXPECT_GT(fs::file_size(Sample("Martin/Alpha." + std::to_string(n) + "/Ecritures.dat")), 0u);
    }
    const ToolResult info = Run({"info", "samples/Mueller"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_THAT(info.out, HasSubstr("Raison sociale : Müller Holzbau AG"));
    EXPECT_THAT(info.out, HasSubstr("Mot de passe : oui"));
    EXPECT_THAT(info.out, HasSubstr("Exercices : 4"));
    // The number, the name and the directory of a fiscal year go together: number 3 is kept in
    // Alpha.3.
    EXPECT_THAT(info.out, HasSubstr("3  Exercice 2024  (Alpha.3)"));
    EXPECT_THAT(info.out, HasSubstr("Pays : CH"));
    // The folder can be given by its descriptor file as well as by its directory.
    EXPECT_THAT(Run({"info", "samples/Demo/Demo.qel"}).out, HasSubstr("Démonstration : oui"));
    // A second run leaves existing samples alone and says so.
    const std::string before = ReadFile(Sample("Martin/Martin.qel"));
    // The samples are already there when a test begins, so this run is the second one.
    EXPECT_EQ(Run({"sample", "samples"}).status, 3);
    EXPECT_EQ(ReadFile(Sample("Martin/Martin.qel")), before);
}

TEST_F(ToolTest, CreateMakesAFolderAndRefusesAnExistingOne) {
    const ToolResult made =
        Run({"create", "new/Bernard", "--company", "Épicerie Bernard", "--exercices", "2", "--password"},
            "sesame\n");
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(fs::exists(Dir("new/Bernard/Bernard.qel")));
    EXPECT_TRUE(fs::exists(Dir("new/Bernard/Infos.btr")));
    // Two fiscal years are numbered 0 and 1, so Alpha.1 is the last one that has to exist.
    EXPECT_TRUE(fs::exists(Dir("new/Bernard/Alpha.1/Alpha.dic")));
    const ToolResult info = Run({"info", "new/Bernard"});
    // The accent has to survive the way from the command line into the company record and back.
    EXPECT_THAT(info.out, HasSubstr("Raison sociale : Épicerie Bernard"));
    EXPECT_THAT(info.out, HasSubstr("Exercices : 2"));
    // The line given to create was the new password itself. That the check accepts it shows that
    // it was stored without the line end.
    EXPECT_EQ(Run({"password", "new/Bernard", "check"}, "sesame\n").status, 0);

    // Covers the parent directory as well, so anything left beside the folder by the refused
    // create would also show.
    const auto before = Tree(Dir("new"));
    ExpectOneLineError(Run({"create", "new/Bernard", "--company", "Autre"}), 3, "existe déjà");
    EXPECT_EQ(Tree(Dir("new")), before);

    // A directory with fiscal-year data but no descriptor is not written into.
    fs::create_directories(Dir("old/Alpha.0"));
    std::ofstream(Dir("old/Alpha.0/Ecritures.dat")) << "kept";
    const auto old = Tree(Dir("old"));
    // There is no descriptor here that could be found. The fiscal-year directory alone must be
    // enough for the refusal.
    ExpectOneLineError(Run({"create", "old", "--company", "Autre"}), 3, "existe déjà");
    EXPECT_EQ(Tree(Dir("old")), old);
}

TEST_F(ToolTest, CreateForASecondApplicationSharesTheCompanyRecord) {
    const std::string record = ReadFile(Sample("Martin/Infos.btr"));
    // No --company is given: the name is taken from the record already in the folder. For a new
    // folder the same omission is an error, as ArgumentErrorsChangeNothing shows.
    ASSERT_EQ(Run({"--app", "Beta", "--ext", "bet", "create", "samples/Martin"}).status, 0);
    // The record belongs to both applications, so it must stay the same byte for byte. The second
    // application only adds its own descriptor and its own fiscal years.
    EXPECT_EQ(ReadFile(Sample("Martin/Infos.btr")), record);
    EXPECT_TRUE(fs::exists(Sample("Martin/Martin.bet")));
    EXPECT_TRUE(fs::exists(Sample("Martin/Beta.0/Beta.dic")));
    const ToolResult info = Run({"--app", "Beta", "--ext", "bet", "info", "samples/Martin"});
    EXPECT_THAT(info.out, HasSubstr("Application : Beta"));
    EXPECT_THAT(info.out, HasSubstr("Raison sociale : Boulangerie Martin & Fils"));
}

TEST_F(ToolTest, ArgumentErrorsChangeNothing) {
    const auto before = Tree(Dir());
    // Status 2 stands for a command line that is wrong in itself, 3 for a correct one that names
    // something missing. For the fiscal year, "x" is no number and gives 2, while 7 is a number
    // Martin does not have and gives 3.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* text;
    } cases[] = {
        {{}, 2, "Aucune commande"},
        {{"frobnicate"}, 2, "commande inconnue"},
        {{"info"}, 2, "nombre d'arguments"},
        {{"info", "samples/Martin", "--colour"}, 2, "Option inconnue : --colour"},
        {{"--app"}, 2, "demande une valeur"},
        {{"create", "x/Y"}, 2, "--company"},
        {{"create", "x/Y", "--company", "Z", "--country", "FRA"}, 2, "--country"},
        {{"create", "x/Y", "--company", "Z", "--exercices", "0"}, 2, "--exercices"},
        {{"info", "samples/Nowhere"}, 3, "Dossier introuvable"},
        {{"rename", "samples/Martin", " "}, 2, "Valeur incorrecte"},
        {{"exercice", "samples/Martin", "7", "Sept"}, 3, "L'exercice 7 n'existe pas"},
        {{"exercice", "samples/Martin", "x", "Sept"}, 2, "Valeur incorrecte"},
        {{"password", "samples/Martin", "reveal"}, 2, "Valeur incorrecte"},
        {{"need-backup", "samples/Martin", "--days", "-3"}, 2, "--days"},
        {{"delete", "samples/Martin", "--exercices", "1,x"}, 2, "--exercices"},
        {{"maintenance-password", "bad purpose"}, 2, "Objet incorrect"},
        {{"copy", "samples/Nowhere", "copies/X"}, 3, "Dossier introuvable"},
        {{"list", "--in", "samples/Nowhere"}, 3, "Dossier introuvable"},
        {{"list", "--famous"}, 2, "Option inconnue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        ExpectOneLineError(Run(c.args), c.status, c.text);
    }
    // One comparison after all the cases: it catches a change made by any of them but does not
    // tell which. To find the culprit, move it into the loop.
    EXPECT_EQ(Tree(Dir()), before);
    EXPECT_EQ(Run({"help"}).status, 0);
}

TEST_F(ToolTest, MessagesFollowTheLanguageSetting) {
    const ToolResult r = RunTool({"info", "samples/Nowhere"}, "", Dir(), {{"QEL_LANGUAGE", "de"}});
    EXPECT_EQ(r.status, 3);
    EXPECT_THAT(r.err, HasSubstr("Mandant nicht gefunden"));
    // The setting also applies to results on standard output, not only to errors.
    EXPECT_THAT(RunTool({"info", "samples/Martin"}, "", Dir(), {{"QEL_LANGUAGE", "de"}}).out,
                HasSubstr("Firma: Boulangerie Martin & Fils"));
}

TEST_F(ToolTest, RenameKeepsThePasswordUsable) {
    // No password is given to rename, so the tool has to keep the old one working without asking
    // for it.
    ASSERT_EQ(Run({"rename", "samples/Dupont", "Garage Dupont & Fils"}).status, 0);
    EXPECT_THAT(Run({"info", "samples/Dupont"}).out, HasSubstr("Raison sociale : Garage Dupont & Fils"));
    // The password is bound to the company name: it must still open the folder.
    EXPECT_EQ(Run({"password", "samples/Dupont", "check"}, "dupont\n").status, 0);
}

TEST_F(ToolTest, PasswordSetClearAndCheck) {
    // Changing a password needs the current one; a wrong one changes nothing.
    const std::string record = ReadFile(Sample("Dupont/Infos.btr"));
    // set reads the current password from the first line and the new one from the second. The
    // wrong first line must stop it before the new one has any effect.
    ExpectOneLineError(Run({"password", "samples/Dupont", "set"}, "wrong\nnew\n"), 1,
                       "Mot de passe incorrect");
    EXPECT_EQ(ReadFile(Sample("Dupont/Infos.btr")), record);
    // A wrong password gives 1, the status for a plain "no", and not the 3 of a failure.
    ExpectOneLineError(Run({"password", "samples/Dupont", "check"}, "wrong\n"), 1, "Mot de passe incorrect");

    ASSERT_EQ(Run({"password", "samples/Dupont", "set"}, "dupont\nnouveau\n").status, 0);
    EXPECT_EQ(Run({"password", "samples/Dupont", "check"}, "nouveau\n").status, 0);
    // The old password has to stop working: the new one replaces it and is not added to it.
    EXPECT_EQ(Run({"password", "samples/Dupont", "check"}, "dupont\n").status, 1);

    // The first line is right, so the 24 characters of the new password are the only reason for
    // the refusal.
    ExpectOneLineError(Run({"password", "samples/Dupont", "set"}, "nouveau\n" + std::string(24, 'x') + "\n"),
                       2, "trop long");
    // This also proves that the refused set changed nothing, since "nouveau" still opens the
    // folder.
    ASSERT_EQ(Run({"password", "samples/Dupont", "clear"}, "nouveau\n").status, 0);
    EXPECT_THAT(Run({"info", "samples/Dupont"}).out, HasSubstr("Mot de passe : non"));
    // After clear the folder has no password, and an empty line passes the check.
    EXPECT_EQ(Run({"password", "samples/Dupont", "check"}, "\n").status, 0);

    // A folder without a password gets one without being asked for anything else.
    ASSERT_EQ(Run({"password", "samples/Martin", "set"}, "pain\n").status, 0);
    EXPECT_EQ(Run({"password", "samples/Martin", "check"}, "pain\n").status, 0);
}

TEST_F(ToolTest, MaintenancePasswordStandsInForALostFolderPassword) {
    // Run without any input: the end of the input counts as a missing password, not as an empty
    // one to be stored.
    ExpectOneLineError(Run({"maintenance-password", "LostFolderPassword"}), 2, "Aucune saisie");
    ASSERT_EQ(Run({"maintenance-password", "LostFolderPassword"}, "support-2026\n").status, 0);
    // The registry holds a hash, never the clear text.
    const std::string registry = std::getenv("QEL_REGISTRY");
    // SQLite keeps recent changes in the "-wal" file until they are moved into the database, so a
    // clear text could be in either of them. Both have to be searched.
    EXPECT_THAT(ReadFile(registry) + ReadFile(registry + "-wal"), Not(HasSubstr("support-2026")));
    // Called in the test's own process, which has to look at the same registry as the tool that
    // stored the password.
    EXPECT_TRUE(IsValidMaintenancePassword("support-2026", "LostFolderPassword"));
    // It opens a folder whose password is lost.
    ASSERT_EQ(Run({"password", "samples/Mueller", "clear"}, "support-2026\n").status, 0);
    // Mueller had a password of its own, which was never typed here: the maintenance password
    // alone was enough to remove it.
    EXPECT_THAT(Run({"info", "samples/Mueller"}).out, HasSubstr("Mot de passe : non"));
    // Removing the maintenance password also needs that password as input.
    ASSERT_EQ(Run({"maintenance-password", "LostFolderPassword", "--clear"}, "support-2026\n").status, 0);
    // Once removed, the same text is just a wrong password for a folder, hence status 1. Dupont is
    // used because Mueller no longer has a password.
    EXPECT_EQ(Run({"password", "samples/Dupont", "clear"}, "support-2026\n").status, 1);
}

TEST_F(ToolTest, ExerciceNamesAFiscalYear) {
    ASSERT_EQ(Run({"exercice", "samples/Martin", "1", "Exercice 2023 (clôturé)"}).status, 0);
    EXPECT_THAT(Run({"info", "samples/Martin"}).out, HasSubstr("1  Exercice 2023 (clôturé)  (Alpha.1)"));
    // The descriptor is stored with one byte per accented letter, F4 for ô and E9 for é, while the
    // command line and the output of info use UTF-8, with two bytes each. A name written as it
    // came in would fail here.
    EXPECT_THAT(ReadFile(Sample("Martin/Martin.qel")), HasSubstr("1=Exercice 2023 (cl\xF4tur\xE9)"));
}

TEST_F(ToolTest, FolderInUseIsLeftAlone) {
    QelFile held;
    // An ASSERT, because without the lock the commands below would succeed and change the folder.
    ASSERT_TRUE(held.Open(Chaine::FromUtf8(Sample("Martin/Infos.btr").string()), QelFile::GenericRead,
                          QelFile::ShareNone, QelFile::Disposition::OpenExisting));
    const auto before = Tree(Sample("Martin"));
    ExpectOneLineError(Run({"rename", "samples/Martin", "Autre"}), 4, "en cours d'utilisation");
    // The new name goes into the descriptor, which is not the file held here. The command must be
    // refused all the same, because Infos.btr stands for the whole folder.
    ExpectOneLineError(Run({"exercice", "samples/Martin", "1", "Autre"}), 4, "en cours d'utilisation");
    // Martin has no password, so the single line would be accepted as the new one if the folder
    // were free.
    ExpectOneLineError(Run({"password", "samples/Martin", "set"}, "x\n"), 4, "en cours d'utilisation");
    EXPECT_EQ(Tree(Sample("Martin")), before);
}

TEST_F(ToolTest, APrivateFolderStaysPrivate) {
    // Nothing below `root` may be open to the group or others.
    const auto expectPrivate = [](const fs::path& root) {
        // A failed ASSERT leaves only this lambda, so the paths checked after it are still looked
        // at. The trace tells which of them failed.
        SCOPED_TRACE(root.string());
        ASSERT_TRUE(fs::exists(root));
        // The mask keeps the bits of the group and of others, octal 077. Mode 0700 leaves 0 and
        // passes, while 0750 leaves 050 and fails.
        EXPECT_EQ(fs::status(root).permissions() & (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none);
        // The helper is also used on the backup, a single file. The directory iterator below would
        // throw on it.
        if (!fs::is_directory(root)) {
            return;
        }
        // The iterator gives what lies below the directory but not the directory itself, which is
        // why `root` is checked on its own above.
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            EXPECT_EQ(entry.status().permissions() & (fs::perms::group_all | fs::perms::others_all),
                      fs::perms::none)
                << entry.path();
        }
    };
    ASSERT_EQ(
        Run({"create", "private/Bernard", "--company", "Bernard", "--exercices", "2", "--private"}).status,
        0);
    // Checked once straight after create, so that a failure further down can be put down to a
    // later command.
    expectPrivate(Dir("private/Bernard"));
    // Rewrites by later runs (descriptor, company record), copies, moves, backups and restores.
    ASSERT_EQ(Run({"rename", "private/Bernard", "Bernard & Fils"}).status, 0);
    // --private is given only to create. The later commands do not repeat it and have to take the
    // restriction from the folder itself.
    ASSERT_EQ(Run({"exercice", "private/Bernard", "1", "Exercice 2025"}).status, 0);
    ASSERT_EQ(Run({"copy", "private/Bernard", "copies/Bernard"}).status, 0);
    // The copy is moved on, so the check of moved/Bernard covers both the copy and the move.
    ASSERT_EQ(Run({"move", "copies/Bernard", "moved/Bernard"}).status, 0);
    ASSERT_EQ(Run({"backup", "private/Bernard", "bernard.zip"}).status, 0);
    ASSERT_EQ(Run({"restore", "bernard.zip", "restored/Bernard"}).status, 0);
    expectPrivate(Dir("private/Bernard"));
    expectPrivate(Dir("moved/Bernard"));
    expectPrivate(Dir("restored/Bernard"));
    // The archive holds the same data as the folder, so it must be closed to others as well.
    expectPrivate(Dir("bernard.zip"));
    // An existing directory is made private too.
    fs::create_directories(Dir("open/Bernard"));
    // Opened to all on purpose, so that the result does not depend on the umask the test runs
    // with.
    fs::permissions(Dir("open/Bernard"), fs::perms::all);
    ASSERT_EQ(Run({"create", "open/Bernard", "--company", "Bernard", "--private"}).status, 0);
    expectPrivate(Dir("open/Bernard"));
}
