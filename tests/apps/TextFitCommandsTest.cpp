// Text that Windows-1252 cannot hold, names that are no plain names, and files that are no
// files, given to the tool: refused before anything is written, and never waited for.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include "tests/apps/ToolRunner.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

TEST_F(ToolTest, ArgumentsWithoutAWindows1252FormAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        std::vector<std::string> args;
        std::string named;  // the argument, then the character named
        std::string character;
    };
    const Case cases[] = {
        {{"backup", "samples/Martin", "\u0430\u0440\u0445\u0438\u0432.zip"},
         "\u0430\u0440\u0445\u0438\u0432.zip",
         "\u0430"},
        {{"create", "\u03A9mega", "--company", "Omega"}, "\u03A9mega", "\u03A9"},
        {{"create", "Omega", "--company", "\u6771\u4EAC"}, "\u6771\u4EAC", "\u6771"},
        {{"rename", "samples/Martin", "Martin \u2603"}, "Martin \u2603", "\u2603"},
        {{"--app", "\u0411eta", "info", "samples/Martin"}, "\u0411eta", "\u0411"},
        {{"create", "Bad\xC3", "--company", "X"}, "Bad\\xC3", "\\xC3"},
    };
    const auto before = Tree(Dir());
    for (const Case& c : cases) {
        const ToolResult r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.named << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_THAT(r.err, HasSubstr("\u00AB " + c.named + " \u00BB")) << r.err;
        EXPECT_THAT(r.err, HasSubstr("\u00AB " + c.character + " \u00BB")) << r.err;
        EXPECT_EQ(Tree(Dir()), before) << c.named;
    }
    // A name written decomposed is the same name composed.
    const ToolResult made = Run({"create", "Socie\u0301te\u0301", "--company", "Socie\u0301te\u0301 SA"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(fs::exists(Dir("Soci\u00E9t\u00E9/Soci\u00E9t\u00E9.qel")));
    EXPECT_THAT(Run({"info", "Soci\u00E9t\u00E9"}).out, HasSubstr("Soci\u00E9t\u00E9 SA"));
}

TEST_F(ToolTest, PasswordsWithoutAWindows1252FormAreRefused) {
    // Converted with '?', any six Cyrillic letters would have opened the folder.
    ASSERT_EQ(Run({"password", "samples/Martin", "set"}, "\u043F\u0430\u0440\u043E\u043B\u044C\n").status, 2);
    EXPECT_EQ(Run({"password", "samples/Martin", "check"}, "\n").status, 0);  // still none
    ASSERT_EQ(Run({"password", "samples/Martin", "set"}, "mot de passe\n").status, 0);
    const ToolResult typed = Run({"password", "samples/Martin", "check"}, "\u0436\u0436\u0436\n");
    EXPECT_EQ(typed.status, 2) << typed.err;
    EXPECT_EQ(Lines(typed.err).size(), 1u) << typed.err;
    EXPECT_THAT(typed.err, HasSubstr("Windows-1252"));
    EXPECT_THAT(typed.err, testing::Not(HasSubstr("\u0436")));  // a password is never shown
}

TEST_F(ToolTest, ShortNamesExtensionsAndFolderNamesArePlainNames) {
    struct Case {
        std::vector<std::string> args;
        std::string text;
    };
    const Case cases[] = {
        {{"--app", "../evil", "create", "Evil", "--company", "E"}, "--app"},
        {{"--app", "", "create", "Evil", "--company", "E"}, "--app"},
        {{"--ext", "", "create", "Evil", "--company", "E"}, "--ext"},
        {{"--ext", ".", "create", "Evil", "--company", "E"}, "--ext"},
        {{"--ext", "a/b", "create", "Evil", "--company", "E"}, "--ext"},
        {{"copy", "samples/Martin", "Evil", "--to-app", "../evil"}, "--to-app"},
        {{"copy", "samples/Martin", "Evil", "--to-app", "Beta", "--to-ext", "x/y"}, "--to-ext"},
        {{"create", "Evil.", "--company", "E"}, "Evil."},
        {{"create", "Evil ", "--company", "E"}, "Evil "},
        {{"create", "Ev|il", "--company", "E"}, "Ev|il"},
        {{"backup", "samples/Martin", "Evil.zip."}, "Evil.zip."},
    };
    const auto before = Tree(Dir());
    for (const Case& c : cases) {
        const ToolResult r = Run(c.args);
        EXPECT_NE(r.status, 0) << c.text;
        EXPECT_THAT(r.err, HasSubstr(c.text)) << r.err;
        EXPECT_EQ(Tree(Dir()), before) << c.text;
    }
}

// Named pipes where a folder's files were expected: nothing waits for a writer, and each is
// reported as what it is not.
TEST_F(ToolTest, NamedPipesInAFolderNeverHangAndAreNoFolders) {
    ASSERT_EQ(::mkfifo(Sample("Martin/Pipe.qel").c_str(), 0600), 0);
    fs::create_directories(Dir("pipes/P"));
    ASSERT_EQ(::mkfifo(Dir("pipes/P/P.qel").c_str(), 0600), 0);
    fs::remove(Sample("Dupont/Infos.btr"));
    ASSERT_EQ(::mkfifo(Sample("Dupont/Infos.btr").c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string text;
    };
    const Case cases[] = {
        {{"info", "samples/Martin/Pipe.qel"}, 3, "n'est pas un dossier"},
        {{"info", "pipes/P"}, 3, "n'est pas un dossier"},
        {{"info", "samples/Dupont"}, 3, "erreur 30"},         // not a record file
        {{"backup", "samples/Martin", "Martin.zip"}, 0, ""},  // the pipe is none of its files
    };
    for (const Case& c : cases) {
        const ToolResult r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.text)) << r.err;
    }
    // The catalogue thread reads every folder below: the pipes are folders it cannot use.
    const ToolResult listed = Run({"list", "--in", "pipes"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_THAT(listed.out, HasSubstr("[inutilisable]"));
    EXPECT_TRUE(fs::is_fifo(Sample("Martin/Pipe.qel")));
}

// The open-folder dialog refuses a path with a blank, a quote or a letter with a diaeresis: the
// tool says so when it makes such a folder, and still makes it.
TEST_F(ToolTest, MakingAFolderTheDialogWouldRefuseWarnsNamingTheCharacter) {
    ASSERT_EQ(Run({"backup", "samples/Martin", "Martin.zip"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        std::string named;  // empty: no warning
    };
    const Case cases[] = {
        {{"create", "Compta 2024", "--company", "C"}, "(<espace>)"},
        {{"create", "Plain", "--company", "P"}, ""},
        {{"copy", "samples/Martin", "\u00D6ffentlich"}, "('\u00D6')"},
        {{"copy", "samples/Martin", "Copie"}, ""},
        {{"move", "Copie", "l'atelier"}, "(''')"},
        {{"restore", "Martin.zip", "Mon dossier"}, "(<espace>)"},
    };
    for (const Case& c : cases) {
        const ToolResult r = Run(c.args);
        ASSERT_EQ(r.status, 0) << c.args[1] << r.err;
        if (c.named.empty()) {
            EXPECT_THAT(r.err, testing::Not(HasSubstr("Attention"))) << r.err;
        } else {
            EXPECT_THAT(r.err, HasSubstr("Attention")) << r.err;
            EXPECT_THAT(r.err, HasSubstr(c.named)) << r.err;
        }
    }
    EXPECT_TRUE(fs::exists(Dir("Mon dossier/Mon dossier.qel")));
}

// The folders directory below a home the code page cannot name is never searched as "???":
// list says which directory, and goes on.
TEST_F(ToolTest, AHomeOutsideTheCodePageIsNamed) {
    const std::string home = Dir("\u0414\u043E\u043C").string();
    for (const auto& env : {std::map<std::string, std::string>{{"HOME", home}, {"XDG_DATA_HOME", kUnset}},
                            std::map<std::string, std::string>{{"XDG_DATA_HOME", home + "/data"}}}) {
        const ToolResult r = RunTool({"list"}, "", Dir(), env);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_THAT(r.err, HasSubstr("\u00AB " + home)) << r.err;
    }
    EXPECT_FALSE(fs::exists(Dir("???")));
}
