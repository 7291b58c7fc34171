#pragma once
// The cancellation of a thread: another thread calls Cancel; the thread itself, having declared
// the object, asks IsCancelledThread at every long step and stops when it is true.
//
//     void Run() {                           // on the worker
//         DeclareCancellableThread(&m_cancel);
//         while (!IsCancelledThread()) { ... }
//         ExitCancellableThread();
//     }
//     m_cancel.Cancel();                     // on the owner, then join

#include <atomic>

#include "outside/qeltools/ICancellableThread.h"

class QelCancellableThread : public ICancellableThread {
public:
    QelCancellableThread() = default;
    QelCancellableThread(const QelCancellableThread&) = delete;
    QelCancellableThread& operator=(const QelCancellableThread&) = delete;

    void Cancel() override { m_cancelled.store(true, std::memory_order_release); }
    bool IsCancelled() const override { return m_cancelled.load(std::memory_order_acquire); }
    // Makes the object usable for a new run.
    void Reset() { m_cancelled.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_cancelled{false};
};

// Declares the cancellation object of the calling thread (null declares none).
void DeclareCancellableThread(ICancellableThread* object);
inline void DeclareCancellableThread(ICancellableThread& object) {
    DeclareCancellableThread(&object);
}
// True on a thread whose declared object is cancelled; false on a thread that declared nothing.
bool IsCancelledThread();
// The calling thread declares nothing any more.
void ExitCancellableThread();
// The object the calling thread declared, or null.
ICancellableThread* CurrentCancellableThread();
