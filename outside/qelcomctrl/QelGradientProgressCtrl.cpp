#include "outside/qelcomctrl/QelGradientProgressCtrl.h"

void QelGradientProgressCtrl::SetColours(COLORREF start, COLORREF end) {
    m_start = start;
    m_end = end;
    Changed(Change::kStyle);
}
