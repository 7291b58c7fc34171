#pragma once
// A re-entrant lock: the thread that holds it may take it again, and must release it as often.
// It meets the standard Lockable requirements, so std::lock_guard and std::scoped_lock work too.

#include <mutex>

class QelCriticalSection {
public:
    QelCriticalSection() = default;
    QelCriticalSection(const QelCriticalSection&) = delete;
    QelCriticalSection& operator=(const QelCriticalSection&) = delete;

    void Lock() { m_mutex.lock(); }
    bool TryLock() { return m_mutex.try_lock(); }
    void Unlock() { m_mutex.unlock(); }

    void lock() { Lock(); }
    bool try_lock() { return TryLock(); }
    void unlock() { Unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// Holds a critical section for the lifetime of the object (a single lock). Unlock may release
// it early; Lock takes it again.
class QelScopedLock {
public:
    explicit QelScopedLock(QelCriticalSection& section) : m_section(section) { Lock(); }
    ~QelScopedLock() { Unlock(); }
    QelScopedLock(const QelScopedLock&) = delete;
    QelScopedLock& operator=(const QelScopedLock&) = delete;

    void Lock() {
        if (!m_locked) {
            m_section.Lock();
            m_locked = true;
        }
    }
    void Unlock() {
        if (m_locked) {
            m_locked = false;
            m_section.Unlock();
        }
    }
    bool IsLocked() const noexcept { return m_locked; }

private:
    QelCriticalSection& m_section;
    bool m_locked = false;
};
