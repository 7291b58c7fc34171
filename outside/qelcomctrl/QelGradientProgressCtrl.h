#pragma once
// QelGradientProgressCtrl: a progress bar drawn with a colour gradient from the start colour to
// the end colour.

#include "platform/window/CProgressCtrl.h"

class QelGradientProgressCtrl : public CProgressCtrl {
public:
    void SetColours(COLORREF start, COLORREF end);
    COLORREF GetStartColour() const { return m_start; }
    COLORREF GetEndColour() const { return m_end; }

private:
    COLORREF m_start = RGB(0, 51, 153);
    COLORREF m_end = RGB(102, 170, 255);
};
