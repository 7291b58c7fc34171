#pragma once
// A CDC on a QPainter: owner-drawn items of the models painted into Qt widgets.

#include <QPainter>

#include "platform/window/CDC.h"

class QtPainterDC : public CDC {
public:
    explicit QtPainterDC(QPainter& painter);

    int SetBkMode(int mode) override;
    COLORREF SetTextColor(COLORREF colour) override;
    COLORREF SetBkColor(COLORREF colour) override;
    const CFont* SelectObject(const CFont* font) override;
    void FillSolidRect(const CRect& rect, COLORREF colour) override;
    void DrawFocusRect(const CRect& rect) override;
    void DrawIcon(const CRect& rect, const QelIcon& icon) override;
    void DrawText(const Chaine& text, const CRect& rect, UINT format) override;

private:
    QPainter& m_painter;
    int m_bkMode = OPAQUE;
    COLORREF m_text = 0;
    COLORREF m_bk = 0xffffff;
    const CFont* m_font = nullptr;
};
