#pragma once
// Conversions between the models' Windows-1252 texts and fonts and Qt's.

#include <QFont>
#include <QLineEdit>
#include <QRect>
#include <QSize>
#include <QString>

#include "foundation/Chaine.h"
#include "platform/window/CFont.h"
#include "platform/window/WinTypes.h"

namespace QtText {

QString ToQ(const Chaine& text);
Chaine FromQ(const QString& text);
// Makes `edit` refuse a change that would give it text Windows-1252 cannot hold: the change is
// not made, and a tip at the field names the character.
void RefuseUnfitText(QLineEdit* edit);
// A label text without Windows' mnemonic marks ("&Dossier" gives "Dossier", "&&" gives "&").
QString WithoutMnemonic(const Chaine& text);
// The letter after the single "&" of a text, or 0.
char Mnemonic(const Chaine& text);
// The desktop font for a model font; the faces of Windows' dialogs map to the desktop's
// user-interface face, and sizes follow the desktop's font size (8 points stand for it).
QFont ToQFont(const LOGFONT& font);
// Windows' dialog base units of a font: the average character width (of the 52 letters) and the
// height, in pixels.
QSize AverageCharSize(const QFont& font);
inline QRect ToQRect(const CRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

}  // namespace QtText
