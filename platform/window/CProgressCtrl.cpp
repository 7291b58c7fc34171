#include "platform/window/CProgressCtrl.h"

#include <algorithm>

void CProgressCtrl::SetRange(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
    m_pos = std::clamp(m_pos, std::min(lower, upper), std::max(lower, upper));
    m_marquee = false;
    Changed(Change::kValue);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    lower = m_lower;
    upper = m_upper;
}

int CProgressCtrl::SetPos(int position) {
    const int previous = m_pos;
    m_pos = std::clamp(position, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    m_marquee = false;
    Changed(Change::kValue);
    return previous;
}

void CProgressCtrl::SetMarquee(bool on) {
    m_marquee = on;
    Changed(Change::kValue);
}

void CProgressCtrl::TakeStateFrom(CWnd& templateObject) {
    if (auto* p = dynamic_cast<CProgressCtrl*>(&templateObject)) {
        m_lower = p->m_lower;
        m_upper = p->m_upper;
        m_pos = p->m_pos;
        m_marquee = p->m_marquee;
        m_gradient = p->m_gradient;
    }
}

void CProgressCtrl::SetGradient(Gradient gradient) {
    m_gradient = gradient;
    Changed(Change::kStyle);
}
