#pragma once
// An event that threads wait for. Auto-reset (the default): Set releases one waiter (or the next
// to wait) and the event is then clear again. Manual-reset: it stays set, releasing every
// waiter, until Reset.

#include <condition_variable>
#include <mutex>

class QelEvent {
public:
    // Waiting forever.
    static constexpr unsigned Infinite = 0xFFFFFFFFu;

    explicit QelEvent(bool manualReset = false, bool initiallySet = false);
    QelEvent(const QelEvent&) = delete;
    QelEvent& operator=(const QelEvent&) = delete;

    void Set();
    void Reset();
    // Waits until the event is set: true when it was (an auto-reset event is cleared by the
    // waiter it releases), false when `milliseconds` passed first. Wait(0) only tests.
    bool Wait(unsigned milliseconds = Infinite);
    bool IsSet() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    const bool m_manualReset;
    bool m_set;
};
