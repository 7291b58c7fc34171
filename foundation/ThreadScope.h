#pragma once
// ThreadScope<T>: while one lives on a thread, that thread has a T. The outermost scope of the
// thread makes it and takes it away; the scopes nested in it share it; other threads are not
// concerned. For the modes and memos a caller sets around a piece of work on its own thread:
//
//     class Memo { ThreadScope<Readings> m_scope; };             // held around the work
//     if (Readings* r = ThreadScope<Readings>::Current()) { ... } // asked inside it
//
// T is made with `new T()` when the outermost scope is made, so it may be declared only where
// the scope's owner defines its constructor and destructor.

template <typename T>
class ThreadScope {
public:
    ThreadScope() : m_owns(t_current == nullptr) {
        if (m_owns) {
            t_current = new T();
        }
    }
    ~ThreadScope() {
        if (m_owns) {
            delete t_current;
            t_current = nullptr;
        }
    }
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;

    // The thread's T, or null outside every scope.
    static T* Current() noexcept { return t_current; }

private:
    static inline thread_local T* t_current = nullptr;
    bool m_owns;
};
