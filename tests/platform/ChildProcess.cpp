#include "tests/platform/ChildProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

ChildProcess::ChildProcess(std::function<int(ChildProcess&)> body) {
    // A child that already ended must not kill the parent with SIGPIPE on Release.
    ::signal(SIGPIPE, SIG_IGN);
    if (::pipe(m_toParent) != 0 || ::pipe(m_toChild) != 0) {
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(m_toParent[0]);
        ::close(m_toChild[1]);
        // _exit: the child must not run the parent's test teardown or static destructors.
        ::_exit(body(*this));
    }
    ::close(m_toParent[1]);
    ::close(m_toChild[0]);
}

ChildProcess::~ChildProcess() {
    Release();
    Wait();
    ::close(m_toParent[0]);
    ::close(m_toChild[1]);
}

void ChildProcess::Signal() {
    const char c = 's';
    [[maybe_unused]] const auto n = ::write(m_toParent[1], &c, 1);
}

bool ChildProcess::WaitSignal() {
    char c = 0;
    return ::read(m_toParent[0], &c, 1) == 1;
}

void ChildProcess::Release() {
    const char c = 'r';
    if (m_toChild[1] >= 0) {
        [[maybe_unused]] const auto n = ::write(m_toChild[1], &c, 1);
    }
}

bool ChildProcess::WaitRelease() {
    char c = 0;
    return ::read(m_toChild[0], &c, 1) == 1;
}

int ChildProcess::Wait() {
    if (m_status == -2 && m_pid > 0) {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return m_status;
}
