/*
 * Runs a program with its standard input and output tied to two pipes, so that a test can exchange
 * lines with it. The constructor keeps the parent's pipe ends and the process id; reading goes
 * through a buffer that ReadMore fills and ReadLine and ReadAll empty. Closing the input tells a
 * waiting helper to end, which has to come before waiting for it.
 */
#include "tests/processes/HelperProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

extern char** environ;

HelperProcess::HelperProcess(const std::string& program, const std::vector<std::string>& args) {
    int in[2];
    int out[2];
    // Without O_CLOEXEC the child would inherit the write end of its own input and never see it
    // end. The copies that dup2 makes on 0 and 1 do not carry the flag, so those stay open.
    if (::pipe2(in, O_CLOEXEC) != 0) {
        return;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // On failure m_pid stays -1, and Wait then returns -2 without waiting.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        m_pid = pid;
    }
    // The parent gives up the child's ends; while it held out[1], reading would never reach the
    // end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_in = in[1];
    m_out = out[0];
}

HelperProcess::~HelperProcess() {
    // Input first: a helper that holds something until its input ends would otherwise keep Wait
    // blocked forever.
    CloseInput();
    Wait();
    if (m_out >= 0) {
        ::close(m_out);
    }
}

bool HelperProcess::ReadMore() {
    char chunk[512];
    for (;;) {
        const ssize_t n = m_out >= 0 ? ::read(m_out, chunk, sizeof chunk) : 0;
        if (n > 0) {
            m_buffer.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        if (n == 0 || errno != EINTR) {
            return false;
        }
    }
}

std::string HelperProcess::ReadLine() {
    for (;;) {
        if (const auto eol = m_buffer.find('\n'); eol != std::string::npos) {
            std::string line = m_buffer.substr(0, eol);
            m_buffer.erase(0, eol + 1);
            return line;
        }
        if (!ReadMore()) {
            // A last line without a line end is still returned; the next call then gives an empty
            // string.
            return std::exchange(m_buffer, std::string());
        }
    }
}

std::string HelperProcess::ReadAll() {
    while (ReadMore()) {
    }
    return std::exchange(m_buffer, std::string());
}

void HelperProcess::Send(const std::string& line) {
    const std::string text = line + "\n";
    if (m_in >= 0 && ::write(m_in, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        CloseInput();
    }
}

void HelperProcess::CloseInput() {
    if (m_in >= 0) {
        ::close(m_in);
        m_in = -1;
    }
}

int HelperProcess::Wait() {
    // -2 means not waited for yet. A process can be reaped only once, so later calls return the
    // kept status.
    if (m_status == -2 && m_pid > 0) {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return m_status;
}

std::string HelperProgram() {
    return QEL_PROC_HELPER;
}

std::string ToolProgram() {
    return QELFOLDER_BIN;
}
