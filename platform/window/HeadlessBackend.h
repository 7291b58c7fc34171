#pragma once
// The backend without windows: models only. Modal runs, pumps, message boxes and beeps go to a
// Prompter; timers run on a clock of its own that only Advance moves, so tests decide when
// a timer fires.

#include <map>
#include <utility>

#include "platform/window/Prompter.h"
#include "platform/window/WindowBackend.h"

class HeadlessBackend : public WindowBackend {
public:
    explicit HeadlessBackend(Prompter& prompter) : m_prompter(&prompter) {}

    void SetPrompter(Prompter& prompter) { m_prompter = &prompter; }
    Prompter& GetPrompter() const { return *m_prompter; }

    // Moves the clock on by `ms`, firing the due timers in time order (a timer due several times
    // within the step fires once per period).
    void Advance(UINT ms);
    unsigned long long Now() const { return m_now; }
    bool HasTimer(const CWnd& window, UINT_PTR id) const;
    int TimerCount() const { return static_cast<int>(m_timers.size()); }

    std::unique_ptr<WindowPeer> CreatePeer(CWnd& window) override;
    void RunModal(CDialog& dialog) override;
    void EndModal(CDialog& dialog) override;
    void Pump(CDialog& dialog) override;
    int MessageBox(const Chaine& text, const Chaine& caption, UINT type, CWnd* owner) override;
    void Beep(UINT type) override;
    void StartTimer(CWnd& window, UINT_PTR id, UINT elapse) override;
    void StopTimer(CWnd& window, UINT_PTR id) override;
    CSize DialogBaseUnits(const Chaine& face, int points) const override;

private:
    struct Timer {
        UINT elapse;
        unsigned long long due;
    };

    Prompter* m_prompter;
    unsigned long long m_now = 0;
    std::map<std::pair<CWnd*, UINT_PTR>, Timer> m_timers;
};

// Installs a headless backend for the lifetime of the object (tests), restoring the previous one.
class ScopedHeadlessBackend {
public:
    explicit ScopedHeadlessBackend(Prompter& prompter);
    ~ScopedHeadlessBackend();
    ScopedHeadlessBackend(const ScopedHeadlessBackend&) = delete;
    ScopedHeadlessBackend& operator=(const ScopedHeadlessBackend&) = delete;
    HeadlessBackend& operator*() { return m_backend; }
    HeadlessBackend* operator->() { return &m_backend; }

private:
    HeadlessBackend m_backend;
    WindowBackend* m_previous;
};
