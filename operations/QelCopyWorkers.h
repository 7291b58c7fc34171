#pragma once
// QelCopyWorkers: the file copies of a run, done on a few threads of their own while the thread
// that hands them out keeps the run's bookkeeping and pumps its progress window. A copy moves
// little data per system call and waits on the file system most of its time, so several at once
// finish a folder of many files much sooner than one after the other.
//
//     QelCopyWorkers workers;
//     workers.Submit(object, [from, to] { return Copy(from, to) ? 0u : QelGetLastError(); });
//     while (workers.Pending() > 0) {
//         if (auto done = workers.Next(std::chrono::milliseconds(50))) Finish(*done);
//         else PumpTheWindow();
//     }
//
// Results come back in the order the copies end, each once. Every member is called from the
// thread that made the object; the tasks run on the workers and must touch nothing of that
// thread but what they were given.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "foundation/Chaine.h"

class QelThread;

class QelCopyWorkers {
public:
    // A copy: 0 when done, else the platform's error code.
    using Task = std::function<unsigned()>;

    struct Result {
        Chaine object;       // as given to Submit
        unsigned error = 0;  // what the task gave
        bool ran = false;    // false: cancelled before it started, nothing was done
    };

    // `threads` workers, started at the first Submit; 0 takes DefaultThreads().
    explicit QelCopyWorkers(int threads = 0);
    // Cancels what has not started and waits for the copies under way.
    ~QelCopyWorkers();
    QelCopyWorkers(const QelCopyWorkers&) = delete;
    QelCopyWorkers& operator=(const QelCopyWorkers&) = delete;

    // A few: more only queue on the same disk and directory locks.
    static int DefaultThreads();
    int Threads() const noexcept { return m_threads; }

    void Submit(const Chaine& object, Task task);
    // How many copies were submitted in all.
    long Submitted() const noexcept { return m_submitted; }
    // Submitted copies whose result Next has not given yet.
    int Pending() const noexcept { return m_pending; }
    // The results that Next gives now without waiting.
    int Ready();
    // Waits up to `timeout` until `count` results are ready (as many as are pending, when
    // fewer), woken once for them rather than for each; the results then ready.
    int WaitForReady(int count, std::chrono::milliseconds timeout);

    // The next result, waiting up to `timeout` for one; nullopt when none came in that time
    // (or nothing is pending).
    std::optional<Result> Next(std::chrono::milliseconds timeout);
    // The copies not started yet will not run; Next gives them back with `ran` false.
    void Cancel();

private:
    struct Queued {
        Chaine object;
        Task task;
    };
    void Work();

    const int m_threads;
    long m_submitted = 0;
    int m_pending = 0;

    std::mutex m_mutex;
    std::condition_variable m_work;  // a task queued, or the end
    std::condition_variable m_done;  // results ready, as many as m_wanted
    std::deque<Queued> m_queue;
    std::deque<Result> m_results;
    std::size_t m_wanted = 1;  // the results a waiter waits for
    bool m_stopping = false;
    std::vector<std::unique_ptr<QelThread>> m_workers;
};
