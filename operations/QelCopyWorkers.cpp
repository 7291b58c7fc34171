/*
 * Runs submitted tasks on a few threads and keeps their results until the submitting thread
 * collects them. Submit queues a task, Work runs it outside the mutex, and Next hands over one
 * result, in order of completion rather than submission. The mutex guards the queue, the results
 * and the wake-up threshold, but Submit changes the pending count without it, so Submit, Next and
 * WaitForReady belong on one thread.
 */
#include "operations/QelCopyWorkers.h"

#include <algorithm>
#include <thread>

#include "platform/QelThread.h"

QelCopyWorkers::QelCopyWorkers(int threads) : m_threads(threads > 0 ? threads : DefaultThreads()) {}

QelCopyWorkers::~QelCopyWorkers() {
    {
        // Queued tasks are dropped without a result; a task already running finishes before the
        // join returns.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_work.notify_all();
    m_workers.clear();  // joins
}

int QelCopyWorkers::DefaultThreads() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0 when the count is unknown, which gives 1 thread; 16 cores
    // give 4.
    return std::clamp(cores, 1, 4);
}

void QelCopyWorkers::Submit(const Chaine& object, Task task) {
    ++m_submitted;
    ++m_pending;
    if (m_workers.empty()) {
        for (int i = 0; i < m_threads; ++i) {
            auto worker = std::make_unique<QelThread>();
            if (worker->Start([this] { Work(); })) {
                m_workers.push_back(std::move(worker));
            }
        }
    }
    if (m_workers.empty()) {
        // No thread could be had: the copy is done here, as without workers.
        const unsigned error = task();
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_results.push_back(Result{object, error, true});
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(Queued{object, std::move(task)});
    }
    m_work.notify_one();
}

std::optional<QelCopyWorkers::Result> QelCopyWorkers::Next(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_pending == 0 || !m_done.wait_for(lock, timeout, [this] { return !m_results.empty(); })) {
        return std::nullopt;
    }
    Result result = std::move(m_results.front());
    m_results.pop_front();
    --m_pending;
    return result;
}

int QelCopyWorkers::Ready() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_results.size());
}

int QelCopyWorkers::WaitForReady(int count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // A threshold above the pending count could never be reached and would cost the whole timeout.
    // With 65 pending and 32 to leave, the caller asks for 33, and workers stay silent until the
    // 33rd result.
    m_wanted = static_cast<std::size_t>(std::clamp(count, 1, std::max(m_pending, 1)));
    m_done.wait_for(lock, timeout, [this] { return m_results.size() >= m_wanted; });
    // Back to 1, or a later wait in Next could sleep through the first result.
    m_wanted = 1;
    return static_cast<int>(m_results.size());
}

void QelCopyWorkers::Cancel() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (Queued& queued : m_queue) {
        // Each dropped task still yields a result, marked as not run, so that Next can bring the
        // pending count down to zero.
        m_results.push_back(Result{std::move(queued.object), 0, false});
    }
    m_queue.clear();
    m_done.notify_all();
}

void QelCopyWorkers::Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping) {
            return;
        }
        Queued queued = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        const unsigned error = queued.task();
        lock.lock();
        m_results.push_back(Result{std::move(queued.object), error, true});
        if (m_results.size() >= m_wanted) {
            m_done.notify_all();
        }
    }
}
