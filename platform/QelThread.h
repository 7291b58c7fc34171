#pragma once
// A thread with a scheduling priority. Background work runs at Lowest, so that it never slows the
// user interface: the thread's nice value is raised (setpriority on the thread), which needs no
// privilege. A priority above Normal is not available to ordinary users and is not offered.

#include <functional>
#include <thread>

class QelThread {
public:
    enum class Priority {
        Lowest,       // nice 19
        BelowNormal,  // nice 10
        Normal,       // the creator's nice value
    };

    QelThread() = default;
    // Joins a thread still running.
    ~QelThread();
    QelThread(const QelThread&) = delete;
    QelThread& operator=(const QelThread&) = delete;

    // Starts `body` on a new thread at `priority`. False when a thread is already running or
    // none could be created (last error 8).
    bool Start(std::function<void()> body, Priority priority = Priority::Normal);
    // Waits for the thread to end; does nothing when none runs or on the thread itself.
    void Join();
    bool IsRunning() const noexcept { return m_thread.joinable(); }
    std::thread::id Id() const noexcept { return m_thread.get_id(); }

    // Sets the priority of the calling thread; false when the system refuses it.
    static bool SetCurrentPriority(Priority priority);
    // The nice value of the calling thread.
    static int CurrentNice();

private:
    std::thread m_thread;
};
