// What a shell user gets besides the binary: the bash completion the build installs and the
// manual page, both kept in step with the commands the tool knows.
#include <gmock/gmock.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "tests/apps/ToolRunner.h"

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

namespace {

const fs::path kCompletion = fs::path(QEL_BINARY_DIR) / "share/bash-completion/completions/qelfolder";

// The output of a shell command (fork and exec of /bin/sh by popen).
std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            out.append(buffer, n);
        }
        ::pclose(pipe);
    }
    return out;
}

// What the completion offers for the words of a command line, the last one (perhaps empty)
// being completed. Words hold no quote.
std::vector<std::string> Complete(const fs::path& cwd, const std::vector<std::string>& words) {
    std::string array;
    for (const std::string& word : words) {
        array += " \"" + word + "\"";
    }
    return Lines(Shell("cd '" + cwd.string() + "' && bash -c 'source \"" + kCompletion.string() +
                       "\"; COMP_WORDS=(" + array + "); COMP_CWORD=" + std::to_string(words.size() - 1) +
                       "; _qelfolder; printf \"%s\\n\" \"${COMPREPLY[@]}\"' 2>&1"));
}

// The commands of the tool, from its own usage.
std::vector<std::string> Commands() {
    std::vector<std::string> commands;
    const std::regex line("  ([a-z-]+)( .*)?");
    for (const std::string& l : Lines(RunTool({"help"}).out)) {
        std::smatch m;
        if (std::regex_match(l, m, line)) {
            commands.push_back(m[1]);
        }
    }
    return commands;
}

}  // namespace

TEST_F(ToolTest, BashCompletesCommandsOptionsAndFolders) {
    ASSERT_TRUE(fs::exists(kCompletion));
    EXPECT_THAT(Complete(Dir(), {"qelfolder", "co"}), ElementsAre("copy"));
    EXPECT_THAT(Complete(Dir(), {"qelfolder", "--json", "ne"}), ElementsAre("need-backup"));
    EXPECT_THAT(Complete(Dir(), {"qelfolder", "--lang", ""}), UnorderedElementsAre("fr", "de"));
    EXPECT_THAT(Complete(Dir(), {"qelfolder", "copy", "--ov"}), ElementsAre("--overwrite"));
    EXPECT_THAT(Complete(Dir(), {"qelfolder", "create", "x", "--pri"}), ElementsAre("--private"));
    EXPECT_THAT(Complete(Dir(), {"qelfolder", "info", "samples/Mar"}), ElementsAre("samples/Martin"));
    EXPECT_THAT(Complete(Dir(), {"qelfolder", "--app", "Beta", "password", "samples/Martin", "c"}),
                UnorderedElementsAre("clear", "check"));
    EXPECT_THAT(Complete(Dir(), {"qelfolder", "help", "del"}), ElementsAre("delete"));
    // Every command of the tool is offered.
    const std::vector<std::string> offered = Complete(Dir(), {"qelfolder", ""});
    for (const std::string& command : Commands()) {
        EXPECT_THAT(offered, testing::Contains(command));
    }
}

TEST_F(ToolTest, TheManualPageIsTheDocsAndNamesEveryCommand) {
    const std::string check =
        Shell("python3 '" + std::string(QEL_SOURCE_DIR) + "/scripts/manpage' --check 2>&1; echo $?");
    EXPECT_EQ(check, "0\n") << "docs/qelfolder.1 must be made again from docs/qelfolder.md";
    const std::string page = ReadFile(fs::path(QEL_BINARY_DIR) / "share/man/man1/qelfolder.1");
    const std::string docs = ReadFile(fs::path(QEL_SOURCE_DIR) / "docs/qelfolder.md");
    ASSERT_THAT(page, HasSubstr(".TH QELFOLDER 1"));
    const std::vector<std::string> commands = Commands();
    EXPECT_GE(commands.size(), 15u);
    for (const std::string& command : commands) {
        if (command != "help") {
            EXPECT_THAT(docs, HasSubstr("| `" + command)) << command;
            EXPECT_THAT(page, HasSubstr("\\fB" + std::regex_replace(command, std::regex("-"), "\\-")))
                << command;
        }
    }
}
