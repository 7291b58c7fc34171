#pragma once
// Runs a piece of a test in a child process (fork), for what must be seen from another process:
// locks held elsewhere, concurrent writers. The child signals the parent through a pipe.

#include <functional>

class ChildProcess {
public:
    // Starts `body` in a child; its return value becomes the child's exit status.
    explicit ChildProcess(std::function<int(ChildProcess&)> body);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // In the child: tells the parent it reached a point. In the parent: waits for it.
    void Signal();
    bool WaitSignal();
    // In the parent: tells the child to go on; in the child: waits for that.
    void Release();
    bool WaitRelease();
    // The child's exit status (waits for it), -1 when it did not exit normally.
    int Wait();

private:
    int m_toParent[2] = {-1, -1};
    int m_toChild[2] = {-1, -1};
    int m_pid = -1;
    int m_status = -2;
};
