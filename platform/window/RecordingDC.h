#pragma once
// A CDC that draws nothing and records each text and icon drawn with the state in effect, so
// that headless tests can check how an owner-drawn item looks.

#include <vector>

#include "platform/window/CDC.h"

class RecordingDC : public CDC {
public:
    struct TextCall {
        Chaine text;
        CRect rect;
        UINT format = 0;
        COLORREF colour = 0;
        int bkMode = OPAQUE;
        LOGFONT font;  // empty face when no font was selected
    };

    int SetBkMode(int mode) override;
    COLORREF SetTextColor(COLORREF colour) override;
    COLORREF SetBkColor(COLORREF colour) override;
    const CFont* SelectObject(const CFont* font) override;
    void FillSolidRect(const CRect& rect, COLORREF colour) override;
    void DrawFocusRect(const CRect& rect) override;
    void DrawIcon(const CRect& rect, const QelIcon& icon) override;
    void DrawText(const Chaine& text, const CRect& rect, UINT format) override;

    std::vector<TextCall> texts;
    std::vector<QelIcon> icons;
    std::vector<COLORREF> fills;
    int focusRects = 0;
    // The state in effect now: lets tests check that a drawing restored what it changed.
    int bkMode = OPAQUE;
    COLORREF textColour = 0;
    COLORREF bkColour = 0xffffff;
    const CFont* font = nullptr;
};
