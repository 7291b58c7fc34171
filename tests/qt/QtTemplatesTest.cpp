// Every dialog template of the library built as real widgets, in French and in German, with a
// screenshot of each under the build tree.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <string>

#include "foundation/QelResources.h"
#include "platform/window/CDialog.h"
#include "platform/window/qt/QtBackend.h"
#include "platform/window/qt/QtPeers.h"
#include "platform/window/qt/QtText.h"

namespace {

std::string Utf8(const QString& s) {
    return s.toStdString();
}

class QtTemplates : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { QelResources::SetLanguage(0); }
};

TEST_P(QtTemplates, EachTemplateBuildsItsWidgetsInBothLanguages) {
    const UINT ids[] = {28000, 28001, 28002, 28003, 28020, 28055, 29001};
    const int language = GetParam();
    QelResources::SetLanguage(language);
    QDir().mkpath(QStringLiteral(QEL_SCREENSHOT_DIR));
    for (UINT id : ids) {
        CDialog dlg(id);
        ASSERT_TRUE(dlg.Create()) << id;
        auto* widget = qobject_cast<QDialog*>(QtBackend::Widget(dlg));
        ASSERT_NE(widget, nullptr) << id;
        EXPECT_EQ(Utf8(widget->windowTitle()), dlg.GetWindowText().ToUtf8());
        const DialogTemplate& t = *dlg.GetTemplate();
        const QSize units = QtPeer::BaseUnits(dlg);
        EXPECT_EQ(widget->width(), t.size.cx * units.width() / 4) << id;
        for (const DialogItem& item : t.items) {
            if (item.id == -1) {
                continue;
            }
            const CWnd* control = dlg.GetDlgItem(item.id);
            ASSERT_NE(control, nullptr) << id << "/" << item.id;
            QWidget* w = QtBackend::Widget(*control);
            ASSERT_NE(w, nullptr) << id << "/" << item.id;
            EXPECT_EQ(w->parentWidget(), widget);
            EXPECT_EQ(w->x(), item.rect.left * units.width() / 4) << id << "/" << item.id;
            EXPECT_EQ(w->y(), item.rect.top * units.height() / 8) << id << "/" << item.id;
            const std::string text = item.text.Text(language).ToUtf8();
            if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                EXPECT_EQ(Utf8(button->text()), text);
            } else if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && item.icon == 0) {
                EXPECT_EQ(Utf8(label->text()), Utf8(QtText::WithoutMnemonic(item.text.Text(language))));
            } else if (label != nullptr) {
                EXPECT_FALSE(label->pixmap().isNull()) << id << "/" << item.id;
            }
        }
        widget->show();
        const std::string png = std::string(QEL_SCREENSHOT_DIR) + "/" + std::to_string(id) + "-" +
                                std::to_string(language) + ".png";
        EXPECT_TRUE(QtBackend::SaveScreenshot(dlg, png.c_str())) << png;
        dlg.DestroyWindow();
    }
}

// Every label, button and check box text of every template fits its rectangle, measured with
// the font the bootstrap installs.
TEST_P(QtTemplates, EveryLabelFitsItsRectangle) {
    const QFont desktop = QApplication::font();
    QFont measured = desktop;
    measured.setFamily(QStringLiteral("DejaVu Sans"));
    QApplication::setFont(measured);
    ASSERT_EQ(QFontInfo(measured).family(), QStringLiteral("DejaVu Sans")) << "fonts-dejavu-core is missing";
    const int language = GetParam();
    QelResources::SetLanguage(language);
    for (UINT id : {28000u, 28001u, 28002u, 28003u, 28020u, 28055u, 29001u, 30100u}) {
        CDialog dlg(id);
        ASSERT_TRUE(dlg.Create()) << id;
        for (QWidget* w : QtBackend::Widget(dlg)->findChildren<QWidget*>()) {
            QString text;
            int needed = 0;
            int room = 0;
            bool tooLow = false;
            const QFontMetrics metrics(w->font());
            if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && label->pixmap().isNull()) {
                text = label->text();
                const QRect inside = label->contentsRect();
                if (label->wordWrap()) {
                    tooLow = metrics.boundingRect(inside, Qt::TextWordWrap, text).height() > inside.height();
                } else {
                    needed = metrics.horizontalAdvance(text);
                    room = inside.width();
                    tooLow = metrics.height() > inside.height();
                }
            } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
                text = check->text();
                needed = check->sizeHint().width();
                room = check->width();
            } else if (auto* button = qobject_cast<QPushButton*>(w)) {
                text = button->text();
                needed = metrics.horizontalAdvance(QtText::WithoutMnemonic(QtText::FromQ(text))) + 8;
                room = button->width();
            }
            if (text.isEmpty()) {
                continue;
            }
            EXPECT_LE(needed, room) << id << " (" << language << "): \"" << Utf8(text) << "\" is too wide";
            EXPECT_FALSE(tooLow) << id << " (" << language << "): \"" << Utf8(text) << "\" is too low";
        }
        dlg.DestroyWindow();
    }
    QApplication::setFont(desktop);
}

INSTANTIATE_TEST_SUITE_P(Languages, QtTemplates,
                         ::testing::Values(QelResources::kFrench, QelResources::kGerman));

TEST(QtTemplateTexts, CopyProgressInFrenchAndGerman) {
    struct Case {
        int language;
        const char* title;
        const char* from;
        const char* status;
        const char* cancel;
    };
    const Case cases[] = {
        {QelResources::kFrench, "Déplacement du dossier...", "De:", "Veuillez patienter...", "Annuler"},
        {QelResources::kGerman, "Ordner verschieben...", "Von :", "Bitte warten...", "Abbrechen"},
    };
    for (const Case& c : cases) {
        QelResources::SetLanguage(c.language);
        CDialog dlg(28020);
        ASSERT_TRUE(dlg.Create());
        QWidget* widget = QtBackend::Widget(dlg);
        EXPECT_EQ(Utf8(widget->windowTitle()), c.title);
        EXPECT_EQ(Utf8(qobject_cast<QLabel*>(QtBackend::Widget(*dlg.GetDlgItem(64438)))->text()), c.status);
        EXPECT_EQ(Utf8(qobject_cast<QAbstractButton*>(QtBackend::Widget(*dlg.GetDlgItem(2)))->text()),
                  c.cancel);
        bool foundFrom = false;
        for (auto* label : widget->findChildren<QLabel*>()) {
            foundFrom = foundFrom || Utf8(label->text()) == c.from;
        }
        EXPECT_TRUE(foundFrom);
        auto* source = qobject_cast<QLineEdit*>(QtBackend::Widget(*dlg.GetDlgItem(64440)));
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(source->isReadOnly());
        dlg.DestroyWindow();
    }
    QelResources::SetLanguage(0);
}

}  // namespace
