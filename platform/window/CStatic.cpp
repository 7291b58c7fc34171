#include "platform/window/CStatic.h"

QelIcon CStatic::SetIcon(const QelIcon& icon) {
    QelIcon previous = m_icon;
    m_icon = icon;
    Changed(Change::kIcon);
    return previous;
}

void CStatic::TakeStateFrom(CWnd& templateObject) {
    if (auto* s = dynamic_cast<CStatic*>(&templateObject)) {
        m_icon = s->m_icon;
    }
}
