#include "platform/window/RecordingDC.h"

#include <utility>

COLORREF GetSysColor(int index) {
    switch (index) {
        case COLOR_WINDOW:
            return RGB(255, 255, 255);
        case COLOR_WINDOWTEXT:
            return RGB(0, 0, 0);
        case COLOR_HIGHLIGHT:
            return RGB(0, 120, 215);
        case COLOR_HIGHLIGHTTEXT:
            return RGB(255, 255, 255);
        case COLOR_BTNFACE:
            return RGB(240, 240, 240);
        case COLOR_GRAYTEXT:
            return RGB(109, 109, 109);
        case COLOR_3DDKSHADOW:
            return RGB(105, 105, 105);
        default:
            return RGB(0, 0, 0);
    }
}

int RecordingDC::SetBkMode(int mode) {
    return std::exchange(bkMode, mode);
}

COLORREF RecordingDC::SetTextColor(COLORREF colour) {
    return std::exchange(textColour, colour);
}

COLORREF RecordingDC::SetBkColor(COLORREF colour) {
    return std::exchange(bkColour, colour);
}

const CFont* RecordingDC::SelectObject(const CFont* f) {
    return std::exchange(font, f);
}

void RecordingDC::FillSolidRect(const CRect&, COLORREF colour) {
    fills.push_back(colour);
}

void RecordingDC::DrawFocusRect(const CRect&) {
    ++focusRects;
}

void RecordingDC::DrawIcon(const CRect&, const QelIcon& icon) {
    icons.push_back(icon);
}

void RecordingDC::DrawText(const Chaine& text, const CRect& rect, UINT format) {
    texts.push_back(
        TextCall{text, rect, format, textColour, bkMode, font != nullptr ? font->Spec() : LOGFONT()});
}
