#pragma once
// QelGradientProgressCtrl: a progress bar drawn with a colour gradient from the start colour to
// the end colour.

#include "platform/window/CProgressCtrl.h"

class QelGradientProgressCtrl : public CProgressCtrl {
public:
    QelGradientProgressCtrl() { SetGradient({RGB(0, 51, 153), RGB(102, 170, 255)}); }

    void SetColours(COLORREF start, COLORREF end) { SetGradient({start, end}); }
    COLORREF GetStartColour() const { return GetGradient()->start; }
    COLORREF GetEndColour() const { return GetGradient()->end; }
};
