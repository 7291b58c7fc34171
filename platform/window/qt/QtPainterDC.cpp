#include "platform/window/qt/QtPainterDC.h"

#include <QFontMetrics>
#include <utility>

#include "platform/window/qt/QtIcons.h"
#include "platform/window/qt/QtText.h"

namespace {

QColor ToQColor(COLORREF c) {
    return QColor(static_cast<int>(c & 0xff), static_cast<int>((c >> 8) & 0xff),
                  static_cast<int>((c >> 16) & 0xff));
}

}  // namespace

QtPainterDC::QtPainterDC(QPainter& painter) : m_painter(painter) {
    const QColor pen = painter.pen().color();
    m_text = RGB(pen.red(), pen.green(), pen.blue());
}

int QtPainterDC::SetBkMode(int mode) {
    return std::exchange(m_bkMode, mode);
}

COLORREF QtPainterDC::SetTextColor(COLORREF colour) {
    m_painter.setPen(ToQColor(colour));
    return std::exchange(m_text, colour);
}

COLORREF QtPainterDC::SetBkColor(COLORREF colour) {
    return std::exchange(m_bk, colour);
}

const CFont* QtPainterDC::SelectObject(const CFont* font) {
    if (font != nullptr && font->IsCreated()) {
        m_painter.setFont(QtText::ToQFont(font->Spec()));
    }
    return std::exchange(m_font, font);
}

void QtPainterDC::FillSolidRect(const CRect& rect, COLORREF colour) {
    m_painter.fillRect(QtText::ToQRect(rect), ToQColor(colour));
}

void QtPainterDC::DrawFocusRect(const CRect& rect) {
    m_painter.save();
    m_painter.setPen(QPen(ToQColor(m_text), 1, Qt::DotLine));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(QtText::ToQRect(rect).adjusted(0, 0, -1, -1));
    m_painter.restore();
}

void QtPainterDC::DrawIcon(const CRect& rect, const QelIcon& icon) {
    QtIcons::ToQIcon(icon).paint(&m_painter, QtText::ToQRect(rect));
}

void QtPainterDC::DrawText(const Chaine& text, const CRect& rect, UINT format) {
    const QRect r = QtText::ToQRect(rect);
    if (m_bkMode == OPAQUE) {
        m_painter.fillRect(r, ToQColor(m_bk));
    }
    int flags = (format & DT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
    flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop;
    QString q = QtText::ToQ(text);
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
    } else {
        flags |= Qt::TextWordWrap;
    }
    if (!(format & DT_NOPREFIX)) {
        q = QtText::WithoutMnemonic(text);
    }
    if (format & DT_END_ELLIPSIS) {
        q = QFontMetrics(m_painter.font()).elidedText(q, Qt::ElideRight, r.width());
    }
    m_painter.drawText(r, flags, q);
}
