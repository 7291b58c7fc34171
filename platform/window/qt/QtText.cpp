#include "platform/window/qt/QtText.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPointer>
#include <QToolTip>
#include <QValidator>

#include "foundation/CodePage.h"
#include "platform/CodePageRefusal.h"

namespace QtText {

QString ToQ(const Chaine& text) {
    return QString::fromStdString(text.ToUtf8());
}

Chaine FromQ(const QString& text) {
    return Chaine::FromUtf8(text.toStdString());
}

namespace {

class Windows1252Validator : public QValidator {
public:
    explicit Windows1252Validator(QLineEdit* edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString& input, int& /*pos*/) const override {
        const std::string utf8 = input.toStdString();
        if (CodePage::Utf8To1252Exact(utf8)) {
            return Acceptable;
        }
        if (m_edit) {
            QToolTip::showText(m_edit->mapToGlobal(QPoint(0, m_edit->height())),
                               QString::fromStdString(CodePageRefusal::Message(utf8)), m_edit);
        }
        return Invalid;
    }

private:
    QPointer<QLineEdit> m_edit;
};

}  // namespace

void RefuseUnfitText(QLineEdit* edit) {
    edit->setValidator(new Windows1252Validator(edit));  // owned by the field
}

QString WithoutMnemonic(const Chaine& text) {
    const QString q = ToQ(text);
    QString out;
    for (qsizetype i = 0; i < q.size(); ++i) {
        if (q[i] == u'&' && i + 1 < q.size()) {
            ++i;
        }
        out += q[i];
    }
    return out;
}

char Mnemonic(const Chaine& text) {
    for (int i = 0; i + 1 < text.GetLength(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] != '&') {
                return text[i + 1];
            }
            ++i;  // "&&" is an ampersand
        }
    }
    return 0;
}

QFont ToQFont(const LOGFONT& font) {
    QFont q = QApplication::font();
    const Chaine& face = font.face;
    if (!face.IsEmpty() && !face.EqualsNoCase("MS Sans Serif") && !face.EqualsNoCase("MS Shell Dlg") &&
        !face.EqualsNoCase("Sans Serif")) {
        q.setFamily(ToQ(face));
    }
    // The templates are drawn for an 8-point dialog font: every size follows the desktop's.
    const double desktop = QApplication::font().pointSizeF();
    const double scale = desktop > 0 ? desktop / 8.0 : 1.0;
    q.setPointSizeF(font.pointTenths / 10.0 * scale);
    q.setWeight(font.weight >= 600 ? QFont::Bold : QFont::Normal);
    q.setItalic(font.italic);
    return q;
}

QSize AverageCharSize(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return QSize((letters / 26 + 1) / 2, metrics.height());
}

}  // namespace QtText
