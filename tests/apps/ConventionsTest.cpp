// The tool as scripts and users of other command-line tools expect it: help and version, option
// forms, quiet and verbose, one --json document per command, exit statuses, and standard output
// errors.
#include <gmock/gmock.h>

#include <fstream>
#include <regex>

#include "apps/cli/CliOutput.h"
#include "platform/QelFile.h"
#include "tests/apps/JsonReader.h"
#include "tests/apps/ToolRunner.h"

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

namespace {

// The --json document of a run: the whole of standard output, and its status agreeing with the
// exit status.
JsonValue Document(const ToolResult& r) {
    // These are EXPECT checks because ASSERT_* cannot be used in a function that returns a value.
    // A document that does not parse gives an empty JsonValue, so the caller's own checks go on
    // and fail in turn.
    std::string error;
    const std::optional<JsonValue> doc = ParseJson(r.out, &error);
    EXPECT_TRUE(doc.has_value()) << error << "\n" << r.out;
    if (!doc) {
        return {};
    }
    EXPECT_EQ(doc->kind, JsonValue::Kind::kObject);
    // The status is given twice, in the document and by the process. A script may use either one,
    // so they must agree.
    EXPECT_EQ((*doc)["status"].number, r.status) << r.out;
    EXPECT_EQ((*doc)["status_name"].text, CliOutput::StatusName(r.status));
    // Only the kind is checked here, so this helper also accepts an empty message.
    // EveryCommandWritesOneJsonDocument asks for a text as well.
    EXPECT_EQ((*doc)["message"].kind, JsonValue::Kind::kString);
    return *doc;
}

}  // namespace

TEST_F(ToolTest, HelpForTheToolAndForEachCommand) {
    // The last form shows that -q does not silence help, since help is what was asked for.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"help"}, {"-q", "--help"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ToolResult r = Run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_THAT(r.out, HasSubstr("restore ARCHIVE"));
        EXPECT_THAT(r.out, HasSubstr("create DOSSIER"));
    }
    // The last form gives copy a source but no destination. Help must win over the check of the
    // number of arguments.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"help", "copy"}, {"copy", "--help"}, {"copy", "-h"}, {"copy", "samples/Martin", "--help"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ToolResult r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_THAT(r.out, HasSubstr("copy SOURCE DESTINATION"));
        // Help for one command must not be the general help, which would list the other commands
        // too.
        EXPECT_THAT(r.out, Not(HasSubstr("move SOURCE")));
        EXPECT_THAT(r.out, HasSubstr("Usage : qelfolder"));
    }
    EXPECT_FALSE(fs::exists(Dir("copies")));
    // "--help" after "--" is an argument like any other.
    EXPECT_EQ(Run({"info", "--", "--help"}).status, 3);
    // An unknown command name is a usage error, status 2, whereas the folder named "--help" above
    // is merely not found, status 3.
    EXPECT_EQ(Run({"help", "frobnicate"}).status, 2);
    // RunTool is called directly because this run needs its own environment.
    EXPECT_THAT(RunTool({"help", "backup"}, "", Dir(), {{"QEL_LANGUAGE", "de"}}).out,
                HasSubstr("Aufruf: qelfolder"));

    const ToolResult version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    // regex_match has to cover the whole output, so any extra text or a second line would fail.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("qelfolder [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;
}

TEST_F(ToolTest, GlobalOptionsTakeTheirValueEitherWay) {
    // Both options are written with "=" here. Below, --app takes its value from the next argument,
    // and the extension is given with a dot: "bet" and ".bet" must mean the same.
    ASSERT_EQ(Run({"--app=Beta", "--ext=bet", "create", "samples/Martin"}).status, 0);
    EXPECT_TRUE(fs::exists(Sample("Martin/Martin.bet")));
    EXPECT_THAT(Run({"--app", "Beta", "--ext=.bet", "info", "samples/Martin"}).out,
                HasSubstr("Application : Beta"));
    EXPECT_THAT(Run({"--lang=de", "info", "samples/Nowhere"}).err, HasSubstr("Mandant nicht gefunden"));
    // The number 2055 selects the same German messages as "de".
    EXPECT_THAT(Run({"--lang", "2055", "info", "samples/Nowhere"}).err, HasSubstr("Mandant nicht gefunden"));
    // A language the tool does not have, an empty value and a word that is no code are refused
    // alike, before the folder is looked at: nothing reaches standard output.
    for (const char* bad : {"en", "", "deutsch"}) {
        const ToolResult r = Run({"--lang", bad, "info", "samples/Martin"});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_THAT(r.err, HasSubstr("--lang"));
        EXPECT_EQ(r.out, "");
    }
    // An option that needs a value and an option that does not exist both end as usage errors.
    EXPECT_EQ(Run({"--app"}).status, 2);
    EXPECT_EQ(Run({"--colour=red", "info", "samples/Martin"}).status, 2);
}

TEST_F(ToolTest, QuietAndVerbose) {
    const ToolResult quiet = Run({"-q", "rename", "samples/Martin", "Boulangerie Martin"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
    // Quiet also holds for a command whose whole result is its output, and the option may come
    // after the command. Only the status is left to read.
    const ToolResult quietAfter = Run({"info", "samples/Martin", "--quiet"});
    EXPECT_EQ(quietAfter.status, 0);
    EXPECT_EQ(quietAfter.out, "");
    // Errors are never silenced.
    EXPECT_THAT(Run({"-q", "info", "samples/Nowhere"}).err, HasSubstr("Dossier introuvable"));

    // Both runs come after the rename above, so they describe the same folder and their outputs
    // can be compared as they are.
    const ToolResult plain = Run({"info", "samples/Martin"});
    const ToolResult verbose = Run({"-v", "info", "samples/Martin"});
    EXPECT_EQ(verbose.status, 0);
    EXPECT_EQ(verbose.out, plain.out);  // notes go to standard error, results stay as they are
    // Standard error is empty without -v, so the notes checked below can only come from that
    // option.
    EXPECT_EQ(plain.err, "");
    EXPECT_THAT(verbose.err, HasSubstr("Descripteur : "));
    EXPECT_THAT(verbose.err, HasSubstr("samples/Martin/Martin.qel"));
}

TEST_F(ToolTest, AResultThatCannotBeWrittenIsAFailure) {
    // need-backup is in the list because its usual statuses, 0 and 1, are answers. If the failed
    // write were ignored, a script would take such a status for a result.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"info", "samples/Martin"},
                                               {"--json", "info", "samples/Martin"},
                                               {"help"},
                                               {"need-backup", "samples/Martin"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        // Writes to /dev/full fail with "no space left". Buffered output may fail only when it is
        // flushed, so the tool has to check standard output up to the end and not just after each
        // write.
        const ToolResult r = RunToolWithStdout(args, "/dev/full", Dir());
        EXPECT_EQ(r.status, 3);
        EXPECT_THAT(r.err, HasSubstr("sortie standard"));
        EXPECT_THAT(r.err, HasSubstr("le disque est plein"));
    }
}

TEST_F(ToolTest, EveryCommandWritesOneJsonDocument) {
    fs::create_directories(Dir("out"));
    // The cases run in this order on one set of folders, and some need the result of an earlier
    // one: copy makes the folder that move takes and delete removes, and backup makes the archive
    // that restore reads. The first rename puts a quote, a tab and a backslash into the company
    // name, which the JSON must escape. The second sets a plain name again.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string input;
    } cases[] = {
        {{"info", "samples/Mueller"}, 0, ""},
        {{"list", "--in", "samples"}, 0, ""},
        {{"need-backup", "samples/Martin", "--days", "100000"}, 1, ""},
        {{"rename", "samples/Martin", "Boulangerie \"Martin\"\tFils \\ Cie"}, 0, ""},
        {{"rename", "samples/Martin", "Boulangerie Martin"}, 0, ""},
        {{"exercice", "samples/Martin", "1", "Exercice 2023"}, 0, ""},
        {{"password", "samples/Dupont", "check"}, 0, "dupont\n"},
        {{"password", "samples/Dupont", "check"}, 1, "faux\n"},
        {{"create", "new/Bernard", "--company", "Bernard"}, 0, ""},
        {{"copy", "samples/Martin", "copies/Martin"}, 0, ""},
        {{"move", "copies/Martin", "moved/Martin"}, 0, ""},
        {{"delete", "moved/Martin", "--yes"}, 0, ""},
        {{"backup", "samples/Martin", "out/martin.zip"}, 0, ""},
        {{"restore", "out/martin.zip", "restored/Martin"}, 0, ""},
        {{"maintenance-password", "JsonTest"}, 0, "maintenance\n"},
        {{"sample", "more"}, 0, ""},
        {{"help", "info"}, 0, ""},
        {{"info", "samples/Nowhere"}, 3, ""},
        {{"frobnicate"}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> args = c.args;
        // With more than one word the option goes after the command: "info --json
        // samples/Mueller". A lone word gets it in front: "--json frobnicate".
        args.insert(args.begin() + (c.args.size() > 1 ? 1 : 0), "--json");  // before or after the command
        const ToolResult r = Run(args, c.input);
        EXPECT_EQ(r.status, c.status) << r.err;
        const JsonValue doc = Document(r);
        // A command the tool does not know is not echoed: its document has an empty command name.
        EXPECT_EQ(doc["command"].text, c.args[0] == "frobnicate" ? "" : c.args[0]);
        EXPECT_FALSE(doc["message"].text.empty());
    }

    // From here on the contents of the results are checked. These runs rely on the folders as the
    // cases above left them.
    const JsonValue info = Document(Run({"--json", "info", "samples/Mueller"}))["result"];
    EXPECT_EQ(info["company"].text, "Müller Holzbau AG");
    EXPECT_EQ(info["application"].text, "Alpha");
    EXPECT_EQ(info["country"].text, "CH");
    EXPECT_TRUE(info["password"].boolean);
    EXPECT_FALSE(info["demo"].boolean);
    EXPECT_EQ(info["descriptor"].text, "samples/Mueller/Mueller.qel");
    // An ASSERT, because the lines below read item 3 and would go past the end of a shorter list.
    ASSERT_EQ(info["exercices"].items.size(), 4u);
    EXPECT_EQ(info["exercices"].items[3]["name"].text, "Exercice 2024");
    EXPECT_EQ(info["exercices"].items[3]["directory"].text, "Alpha.3");
    // Martin has a backup date, so the field is a text such as 2024-05-31T18:30:00, with no time
    // zone after the seconds.
    const JsonValue backedUp = Document(Run({"--json", "info", "samples/Martin"}))["result"];
    EXPECT_TRUE(
        std::regex_match(backedUp["last_backup"].text, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}")))
        << backedUp["last_backup"].text;
    // Bernard was created by the cases above and never backed up. The field is then null, not an
    // empty text or a made-up date.
    EXPECT_EQ(Document(Run({"--json", "info", "new/Bernard"}))["result"]["last_backup"].kind,
              JsonValue::Kind::kNull);

    const JsonValue list = Document(Run({"--json", "list", "--in", "samples", "--password"}))["result"];
    // Without this check an empty list would pass, as the loop below would have nothing to look
    // at.
    ASSERT_FALSE(list["folders"].items.empty());
    for (const JsonValue& folder : list["folders"].items) {
        EXPECT_TRUE(folder["password"].boolean) << folder["company"].text;
    }
    // A limit of 0 must come back as the number 0 and not be dropped, and the answer must be a
    // real boolean.
    const JsonValue due = Document(Run({"--json", "need-backup", "samples/Martin", "--days", "0"}))["result"];
    EXPECT_EQ(due["due"].kind, JsonValue::Kind::kBool);
    EXPECT_EQ(due["days"].number, 0);
}

TEST_F(ToolTest, StatusTableOfTheDocsIsTheTool) {
    // Every row "| N | `name` | ..." of the documented table is the tool's own status N.
    std::ifstream docs(fs::path(QEL_SOURCE_DIR) / "docs" / "qelfolder.md");
    // Matches only rows with a number and a name in backquotes, so the table's heading and other
    // text are passed over.
    const std::regex row("\\| ([0-9]+) \\| `([a-z-]+)` \\|.*");
    // Counts the rows and is at the same time the status expected next, so a gap, a repeat or a
    // swapped row fails at once.
    int rows = 0;
    for (std::string line; std::getline(docs, line);) {
        std::smatch m;
        if (std::regex_match(line, m, row)) {
            EXPECT_EQ(m[1].str(), std::to_string(rows)) << "statuses are numbered in order";
            EXPECT_EQ(m[2].str(), CliOutput::StatusName(std::stoi(m[1].str())));
            ++rows;
        }
    }
    // If the document cannot be opened or its table changes form, no row matches and the loop
    // checks nothing. This minimum catches that.
    EXPECT_GE(rows, 6);
    // `rows` is now the first number after the table. With rows 0 to 5 it is 6, and StatusName(6)
    // must be unknown. A new status in the tool therefore needs a new row in the table.
    EXPECT_STREQ(CliOutput::StatusName(rows), "unknown") << "a status of the tool is missing from the docs";
}

TEST_F(ToolTest, AnEmptyNewPasswordIsRefused) {
    const std::string record = ReadFile(Sample("Dupont/Infos.btr"));
    // The first line is the current password, which is right, and the second is the empty new one.
    // The refusal can thus only be about the new password.
    const ToolResult set = Run({"password", "samples/Dupont", "set"}, "dupont\n\n");
    EXPECT_EQ(set.status, 2);
    // The message points to the command that removes a password, so an empty line cannot do that
    // by accident.
    EXPECT_THAT(set.err, HasSubstr("password clear"));
    EXPECT_EQ(ReadFile(Sample("Dupont/Infos.btr")), record);
    // Martin has no password, so nothing is asked first and the only line is already the new
    // password.
    EXPECT_EQ(Run({"password", "samples/Martin", "set"}, "\n").status, 2);
    EXPECT_THAT(Run({"info", "samples/Martin"}).out, HasSubstr("Mot de passe : non"));

    const ToolResult created = Run({"create", "new/Bernard", "--company", "Bernard", "--password"}, "\n");
    EXPECT_EQ(created.status, 2);
    // Not even the parent directory may exist: the password has to be read and refused before
    // anything is created.
    EXPECT_FALSE(fs::exists(Dir("new")));
}

TEST_F(ToolTest, GermanMessagesAreGerman) {
    struct Case {
        std::vector<std::string> args;
        const char* german;
    } cases[] = {
        {{"rename", "samples/Martin", " "}, "die Firma"},
        {{"exercice", "samples/Martin", "1", " "}, "der Name des Geschäftsjahres"},
        {{"exercice", "samples/Martin", "x", "Neu"}, "die Nummer des Geschäftsjahres"},
        {{"password", "samples/Martin", "reveal"}, "die Aktion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ToolResult r = RunTool(c.args, "", Dir(), {{"QEL_LANGUAGE", "de"}});
        EXPECT_EQ(r.status, 2);
        EXPECT_THAT(r.err, HasSubstr(c.german));
        // French words that would show an untranslated part put into a German sentence. The search
        // is for plain text in lower case, so a German word that contains one of them, such as
        // "genommen" with "nom", would fail as well.
        for (const char* french : {"raison sociale", "nom", "exercice ", "incorrect"}) {
            EXPECT_THAT(r.err, Not(HasSubstr(french)));
        }
    }
}

TEST_F(ToolTest, AFolderInUseGivesTheInUseStatus) {
    QelFile held;
    // Opened with no sharing by the test's own process, while the tool runs as another one. The
    // lock therefore has to work between processes. `held` stays in scope until the last check.
    ASSERT_TRUE(held.Open(Chaine::FromUtf8(Sample("Martin/Infos.btr").string()), QelFile::GenericRead,
                          QelFile::ShareNone, QelFile::Disposition::OpenExisting));
    const auto before = Tree(Sample("Martin"));
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"delete", "samples/Martin", "--yes"}, {"backup", "samples/Martin", "martin.zip"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ToolResult r = Run(args);
        // Status 4 tells a folder in use apart from other failures, which give 3, so a script can
        // wait and try again.
        EXPECT_EQ(r.status, 4) << r.err;
        EXPECT_THAT(r.err, HasSubstr("en cours d'utilisation"));
        // The message names the file that is held, not just the folder.
        EXPECT_THAT(r.err, HasSubstr("samples/Martin/Infos.btr"));
    }
    EXPECT_EQ(Tree(Sample("Martin")), before);
    EXPECT_FALSE(fs::exists(Dir("martin.zip")));
}
