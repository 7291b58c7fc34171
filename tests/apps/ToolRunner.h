#pragma once
// Runs the built qelfolder binary as a user would, and what the tests share about its results:
// a fixture with the sample folders in a temporary directory, file trees compared byte for byte.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.h"

struct ToolResult {
    int status = -1;  // the exit status; -1 when the tool did not exit normally
    std::string out;
    std::string err;
};

// An environment value that removes the variable instead.
constexpr const char* kUnset = "\x01unset";

// The tool run through the tests' host program: the system-wide configuration at `config`,
// trusted when `owner` owns it, and the tool run as user `runAs` when given (the tests run as
// root). Set for every later run; nullopt runs the tool itself again.
struct ToolHost {
    std::filesystem::path config;
    uid_t owner = 0;
    std::optional<uid_t> runAs;
};
void SetToolHost(std::optional<ToolHost> host);

// Runs qelfolder with the arguments in `cwd`, `input` on its standard input (a pipe, so no
// terminal), `env` added to the environment. `onErrLine`, when given, sees each line of standard
// error as it comes, with the child's pid (to signal it).
ToolResult RunTool(const std::vector<std::string>& args, const std::string& input = std::string(),
                   const std::filesystem::path& cwd = std::filesystem::path(),
                   const std::map<std::string, std::string>& env = {},
                   const std::function<void(const std::string& line, int pid)>& onErrLine = nullptr);

// Runs qelfolder with its standard output written to `stdoutPath` (/dev/full, say) and its
// standard input empty; `out` stays empty.
ToolResult RunToolWithStdout(const std::vector<std::string>& args, const std::filesystem::path& stdoutPath,
                             const std::filesystem::path& cwd);

// Runs qelfolder with its standard output and error going into a pipe nobody reads any more, as
// `qelfolder ... 2>&1 | head -0` does. The exit status, -1 when a signal ended the tool.
int RunToolIntoClosedPipe(const std::vector<std::string>& args, const std::filesystem::path& cwd);

// Runs qelfolder on a terminal of its own (a pseudo-terminal as standard input, output and
// error). `onOutput` sees everything written so far each time more comes, with the child's pid
// and the terminal's controlling side, and once more with pid 0 when the tool has ended; the
// result's `out` holds the whole output.
ToolResult RunToolOnTerminal(
    const std::vector<std::string>& args, const std::filesystem::path& cwd,
    const std::function<void(const std::string& output, int pid, int terminal)>& onOutput);

// Starts qelfolder in `cwd` without waiting for it (standard streams on /dev/null); its pid.
int StartTool(const std::vector<std::string>& args, const std::filesystem::path& cwd);
// The exit status of a tool that StartTool started, once it ends; -1 when a signal ended it.
int WaitTool(int pid);

// Every file and directory below root: relative path -> contents ("<dir>" for directories).
std::map<std::string, std::string> Tree(const std::filesystem::path& root);
std::string ReadFile(const std::filesystem::path& path);
// The lines of a text.
std::vector<std::string> Lines(const std::string& text);

// The sample folders built by "qelfolder sample" in a fresh directory.
class ToolTest : public testing::Test {
protected:
    void SetUp() override;
    std::filesystem::path Dir(const std::string& relative = std::string()) const {
        return relative.empty() ? m_temp.Path() : m_temp.Path() / relative;
    }
    // "samples/<name>"
    std::filesystem::path Sample(const std::string& name) const { return Dir("samples") / name; }
    ToolResult Run(const std::vector<std::string>& args, const std::string& input = std::string()) const {
        return RunTool(args, input, m_temp.Path());
    }

    TempDir m_temp;
};
