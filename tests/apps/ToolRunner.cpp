/*
 * Forks and execs the command-line tool with its standard streams on pipes, a file, a
 * pseudo-terminal or /dev/null, and turns what comes back into text and an exit status the tests
 * can compare. The launchers differ in the descriptors they set up between the fork and ExecTool,
 * where the child's path ends. The host given to SetToolHost is process-wide state that ExecTool
 * reads in the child, so it has to be set before a launch and holds until it is set again. The
 * fixture's SetUp builds its sample folders through the same launcher, and Tree takes the
 * snapshots a test compares around a run.
 */
#include "tests/apps/ToolRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Makes a single read, so the caller should have learned from poll that the descriptor is ready.
// At end of file or on an error `into` keeps its size, and that is how RunTool recognizes a
// finished stream.
void Drain(int fd, std::string& into, std::string* pendingLine,
           const std::function<void(const std::string&, int)>& onLine, int pid) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
        return;
    }
    into.append(buffer, static_cast<std::size_t>(n));
    if (pendingLine == nullptr || !onLine) {
        return;
    }
    pendingLine->append(buffer, static_cast<std::size_t>(n));
    // A read may end in the middle of a line or bring several. With "ab\ncd" pending, onLine gets
    // "ab" and "cd" stays until a later read brings its newline.
    for (std::size_t end; (end = pendingLine->find('\n')) != std::string::npos;) {
        onLine(pendingLine->substr(0, end), pid);
        pendingLine->erase(0, end + 1);
    }
}

std::optional<ToolHost> g_host;

// In the child: the tool with the arguments, in `cwd`, with `env` added; never returns.
[[noreturn]] void ExecTool(const std::vector<std::string>& args, const fs::path& cwd,
                           const std::map<std::string, std::string>& env) {
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) {
        ::_exit(126);
    }
    for (const auto& [name, value] : env) {
        if (value == kUnset) {
            ::unsetenv(name.c_str());
        } else {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    std::vector<char*> argv;
    std::string program = g_host ? QELFOLDER_HOST : QELFOLDER_BIN;
    argv.push_back(program.data());
    std::vector<std::string> copies;
    // The host program expects its three own arguments first. With owner 0 and no runAs, {"list"}
    // becomes: config path, "0", "-", "list".
    if (g_host) {
        copies = {g_host->config.string(), std::to_string(g_host->owner),
                  g_host->runAs ? std::to_string(*g_host->runAs) : std::string("-")};
    }
    copies.insert(copies.end(), args.begin(), args.end());
    // Pointers are taken only once `copies` is complete: a vector that grows moves its strings,
    // and a short string may keep its characters inside the object, which would leave argv
    // pointing at freed memory.
    for (std::string& a : copies) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

}  // namespace

void SetToolHost(std::optional<ToolHost> host) {
    g_host = std::move(host);
}

ToolResult RunTool(const std::vector<std::string>& args, const std::string& input, const fs::path& cwd,
                   const std::map<std::string, std::string>& env,
                   const std::function<void(const std::string&, int)>& onErrLine) {
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // The child has to drop its copy of in[1] in particular: holding a write end of its own
        // standard input, it would never see end of file there.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
            ::close(fd);
        }
        ExecTool(args, cwd, env);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (!input.empty()) {
        const ssize_t written = ::write(in[1], input.data(), input.size());
        (void)written;
    }
    ::close(in[1]);
    ToolResult result;
    std::string pending;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    for (int open = 2; open > 0;) {
        // The minute starts afresh with each poll, so it limits how long the tool may stay silent,
        // not how long it runs. After it the streams are closed, and waitpid still waits for the
        // tool to end.
        if (::poll(fds, 2, 60000) <= 0) {
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k].revents == 0) {
                continue;
            }
            const std::size_t before = k == 0 ? result.out.size() : result.err.size();
            Drain(fds[k].fd, k == 0 ? result.out : result.err, k == 1 ? &pending : nullptr, onErrLine, pid);
            if ((k == 0 ? result.out.size() : result.err.size()) == before) {
                ::close(fds[k].fd);
                // poll skips an entry with a negative descriptor and reports no events for it, so
                // the finished stream is not read again; the cleanup loop below also takes it as
                // closed already.
                fds[k].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& p : fds) {
        if (p.fd >= 0) {
            ::close(p.fd);
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ToolResult RunToolWithStdout(const std::vector<std::string>& args, const fs::path& stdoutPath,
                             const fs::path& cwd) {
    int err[2];
    if (::pipe(err) != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Opened without O_CREAT, so the path must exist; otherwise the child exits with 126. The
        // copies dup2 makes do not inherit O_CLOEXEC, so they survive the exec while these two
        // descriptors close.
        const int out = ::open(stdoutPath.c_str(), O_WRONLY | O_CLOEXEC);
        const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (out < 0 || in < 0) {
            ::_exit(126);
        }
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err[1], 2);
        ::close(err[0]);
        ::close(err[1]);
        ExecTool(args, cwd, {});
    }
    ::close(err[1]);
    ToolResult result;
    char buffer[4096];
    // Read to end of file before waitpid: a tool blocked on a full pipe would otherwise never end.
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) {
        result.err.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Returns -2 when no pipe could be made, apart from the -1 of a signal. Parent and child both
// close the read end; as long as one process held it, writing would not fail.
int RunToolIntoClosedPipe(const std::vector<std::string>& args, const fs::path& cwd) {
    int out[2];
    if (::pipe(out) != 0) {
        return -2;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::dup2(in, 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        ExecTool(args, cwd, {});
    }
    ::close(out[0]);  // before the tool writes anything
    ::close(out[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ToolResult RunToolOnTerminal(const std::vector<std::string>& args, const fs::path& cwd,
                             const std::function<void(const std::string&, int, int)>& onOutput) {
    int terminal = -1;
    // forkpty already makes the new terminal the child's standard input, output and error, so no
    // dup2 is needed before ExecTool.
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) {
        return {};
    }
    if (pid == 0) {
        ExecTool(args, cwd, {});
    }
    ToolResult result;
    char buffer[4096];
    pollfd fd = {terminal, POLLIN, 0};
    while (::poll(&fd, 1, 60000) > 0) {
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        // On Linux, reading the controlling side fails with EIO once the other side is closed, so
        // an error ends the loop just as a zero does.
        if (n <= 0) {
            break;  // the tool closed its side
        }
        result.out.append(buffer, static_cast<std::size_t>(n));
        if (onOutput) {
            onOutput(result.out, pid, terminal);
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The child has been reaped by now and its pid may be reused, hence 0. The terminal is closed
    // only after this call, so the callback can still query it.
    if (onOutput) {
        onOutput(result.out, 0, terminal);
    }
    ::close(terminal);
    return result;
}

int StartTool(const std::vector<std::string>& args, const fs::path& cwd) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        for (int fd = 0; fd < 3; ++fd) {
            ::dup2(null, fd);
        }
        ExecTool(args, cwd, {});
    }
    return pid;
}

// Blocks until the tool ends and reaps it, so it can be called just once for each pid.
int WaitTool(int pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// Errors from walking the directories do not throw: a root that does not exist gives an empty map,
// and an error on the way ends the walk with what was gathered. Keys use forward slashes, such as
// "samples/Martin".
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        tree[fs::relative(it->path(), root).generic_string()] =
            it->is_directory() ? std::string("<dir>") : ReadFile(it->path());
    }
    return tree;
}

// A final newline adds no empty line: "a" and "a\n" both give one line, and an empty text gives
// none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

void ToolTest::SetUp() {
    ::setenv("QEL_LANGUAGE", "fr", 1);  // the messages the tests look for
    // A fatal failure here keeps the test body from running, so the tests can count on the samples
    // being there.
    const ToolResult made = Run({"sample", "samples"});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_TRUE(fs::exists(Sample("Martin/Martin.qel")));
}
