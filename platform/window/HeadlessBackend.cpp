#include "platform/window/HeadlessBackend.h"

#include "platform/window/CDialog.h"

void HeadlessBackend::Advance(UINT ms) {
    const unsigned long long target = m_now + ms;
    for (;;) {
        auto next = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->second.due <= target && (next == m_timers.end() || it->second.due < next->second.due)) {
                next = it;
            }
        }
        if (next == m_timers.end()) {
            break;
        }
        m_now = next->second.due;
        next->second.due += next->second.elapse;
        const auto [window, id] = next->first;
        window->OnTimer(id);  // may start or stop timers
    }
    m_now = target;
}

bool HeadlessBackend::HasTimer(const CWnd& window, UINT_PTR id) const {
    return m_timers.count({const_cast<CWnd*>(&window), id}) != 0;
}

std::unique_ptr<WindowPeer> HeadlessBackend::CreatePeer(CWnd&) {
    return nullptr;
}

void HeadlessBackend::RunModal(CDialog& dialog) {
    if (!dialog.IsEnded()) {
        m_prompter->RunModal(dialog);
    }
    if (!dialog.IsEnded()) {
        dialog.EndDialog(IDCANCEL);
    }
}

void HeadlessBackend::EndModal(CDialog&) {}

void HeadlessBackend::Pump(CDialog& dialog) {
    m_prompter->Pump(dialog);
}

int HeadlessBackend::MessageBox(const Chaine& text, const Chaine& caption, UINT type, CWnd*) {
    return m_prompter->MessageBox(text, caption, type);
}

void HeadlessBackend::Beep(UINT type) {
    m_prompter->Beep(type);
}

void HeadlessBackend::StartTimer(CWnd& window, UINT_PTR id, UINT elapse) {
    const UINT period = elapse == 0 ? 1 : elapse;
    m_timers[{&window, id}] = Timer{period, m_now + period};
}

void HeadlessBackend::StopTimer(CWnd& window, UINT_PTR id) {
    m_timers.erase({&window, id});
}

CSize HeadlessBackend::DialogBaseUnits(const Chaine&, int points) const {
    // The classic 8-point dialog font at 96 dpi: 6 by 13 pixels, scaled with the size.
    return {6 * points / 8, 13 * points / 8};
}

ScopedHeadlessBackend::ScopedHeadlessBackend(Prompter& prompter)
    : m_backend(prompter), m_previous(&WindowBackend::Current()) {
    WindowBackend::Install(&m_backend);
}

ScopedHeadlessBackend::~ScopedHeadlessBackend() {
    WindowBackend::Install(m_previous);
}
