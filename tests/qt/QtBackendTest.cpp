// The Qt widgets mirror the models both ways; modal runs, message boxes, timers and pumping
// behave as the framework promises.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>
#include <vector>

#include "foundation/QelResources.h"
#include "outside/qelcomctrl/CIconCombo.h"
#include "outside/qelcomctrl/QelGradientProgressCtrl.h"
#include "outside/qelcomctrl/QelIconCheckListBox.h"
#include "platform/window/CDataExchange.h"
#include "platform/window/CDialog.h"
#include "platform/window/CEdit.h"
#include "platform/window/QelMessageBox.h"
#include "platform/window/WindowStyle.h"
#include "platform/window/qt/QtBackend.h"
#include "platform/window/qt/QtIcons.h"
#include "platform/window/qt/QtText.h"

namespace {

struct Owner : CWnd {
    std::vector<std::pair<UINT, UINT>> notes;
    bool OnCommand(UINT id, UINT code, CWnd*) override {
        notes.emplace_back(id, code);
        return true;
    }
};

template <class W>
W* WidgetOf(const CWnd& window) {
    return qobject_cast<W*>(QtBackend::Widget(window));
}

TEST(QtWidgets, ComboMirrorsTheModelAndReportsTheUser) {
    Owner owner;
    owner.Create(Style::kVisible, CRect{0, 0, 200, 60}, nullptr, 1);
    CIconCombo combo;
    combo.Create(Style::kSorted | Style::kDropDownList, CRect{5, 5, 150, 100}, &owner, 64422);
    combo.AddString("Bernard SA", 28004u);
    combo.AddString("Alpha SARL", 28004u);
    auto* widget = WidgetOf<QComboBox>(combo);
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(widget->count(), 2);
    EXPECT_EQ(widget->itemText(0), QStringLiteral("Alpha SARL"));
    EXPECT_FALSE(widget->itemIcon(0).isNull());
    EXPECT_EQ(widget->currentIndex(), -1);
    combo.SetCurSel(1);
    EXPECT_EQ(widget->currentIndex(), 1);
    combo.EnableWindow(false);
    EXPECT_FALSE(widget->isEnabled());
    combo.EnableWindow(true);
    EXPECT_TRUE(owner.notes.empty());

    // Redrawing suspended: the widget catches up at the resume.
    combo.SetRedraw(false);
    combo.AddString("Castor", 28004u);
    EXPECT_EQ(widget->count(), 2);
    combo.SetRedraw(true);
    EXPECT_EQ(widget->count(), 3);

    emit widget->activated(0);  // the user picks the first item
    EXPECT_EQ(combo.GetCurSel(), 0);
    ASSERT_EQ(owner.notes.size(), 1u);
    EXPECT_EQ(owner.notes[0], std::make_pair(64422u, CBN_SELCHANGE));
}

TEST(QtWidgets, CheckListMirrorsTicksBothWays) {
    Owner owner;
    owner.Create(Style::kVisible, CRect{0, 0, 200, 100}, nullptr, 1);
    QelIconCheckListBox list;
    list.Create(Style::kSorted | Style::kBorder, CRect{0, 0, 150, 80}, &owner, 54082);
    list.SetImageList(&CImageList::SystemSmall());
    list.AddString("Exercice 1", CImageList::SystemSmallIndexOf("/d/a.qel"));
    list.AddString("Exercice 0", CImageList::SystemSmallIndexOf("/d/a.qel"));
    list.SetCheck(1, BST_CHECKED);
    auto* widget = WidgetOf<QListWidget>(list);
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(widget->count(), 2);
    EXPECT_EQ(widget->item(0)->text(), QStringLiteral("Exercice 0"));
    EXPECT_EQ(widget->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(widget->item(1)->checkState(), Qt::Checked);
    EXPECT_FALSE(widget->item(0)->icon().isNull());
    EXPECT_TRUE(QtBackend::SaveScreenshot(list, QEL_SCREENSHOT_DIR "/check-list.png"));

    widget->item(0)->setCheckState(Qt::Checked);  // the user ticks it
    EXPECT_EQ(list.GetCheck(0), BST_CHECKED);
    ASSERT_EQ(owner.notes.size(), 1u);
    EXPECT_EQ(owner.notes[0], std::make_pair(54082u, CLBN_CHKCHANGE));
}

// The password dialog of the tests: the edit bound, OK accepts one text only.
struct PasswordDialog : CDialog {
    PasswordDialog() : CDialog(28003) {}
    CEdit edit;
    Chaine typed;
    int refused = 0;
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, 64428, edit);
        DDX_Text(dx, 64428, typed);
    }
    void OnOK() override {
        if (edit.GetWindowText() != Chaine("secret")) {
            ++refused;
            edit.SetWindowText(Chaine());
            MessageBeep(MB_ICONEXCLAMATION);
            return;
        }
        CDialog::OnOK();
    }
};

TEST(QtDialogs, ModalRunWithTypingAndButtons) {
    PasswordDialog dlg;
    QTimer::singleShot(0, [&dlg] {
        auto* edit = WidgetOf<QLineEdit>(dlg.edit);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(QApplication::activeModalWidget(), QtBackend::Widget(dlg));
        auto* ok = WidgetOf<QAbstractButton>(*dlg.GetDlgItem(IDOK));
        QTest::keyClicks(edit, "faux");
        EXPECT_EQ(dlg.edit.GetWindowText(), Chaine("faux"));
        // A character Windows-1252 cannot hold is refused, typed or pasted; the others go in.
        for (const char* typed : {"\u0436", "\u00E9"}) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(typed));
            QApplication::sendEvent(edit, &key);
        }
        edit->insert(QString::fromUtf8("\u043F\u0430"));
        EXPECT_EQ(edit->text(), QString::fromUtf8("faux\u00E9"));
        EXPECT_EQ(dlg.edit.GetWindowText(), Chaine("faux\xE9"));
        ok->click();
        EXPECT_TRUE(edit->text().isEmpty());  // emptied by the model, mirrored
        QTest::keyClicks(edit, "secret");
        ok->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.refused, 1);
    EXPECT_EQ(dlg.typed, Chaine("secret"));

    PasswordDialog escaped;
    QTimer::singleShot(0, [&escaped] { qobject_cast<QDialog*>(QtBackend::Widget(escaped))->reject(); });
    EXPECT_EQ(escaped.DoModal(), IDCANCEL);
}

TEST(QtDialogs, MessageBoxButtonsAndIcons) {
    struct Case {
        UINT type;
        QMessageBox::StandardButton press;
        QMessageBox::Icon icon;
        int result;
    };
    const Case cases[] = {
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::Yes, QMessageBox::Question, IDYES},
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::No, QMessageBox::Question, IDNO},
        {MB_OK | MB_ICONERROR, QMessageBox::Ok, QMessageBox::Critical, IDOK},
        {MB_OK | MB_ICONWARNING, QMessageBox::Ok, QMessageBox::Warning, IDOK},
        {MB_OK | MB_ICONINFORMATION, QMessageBox::Ok, QMessageBox::Information, IDOK},
    };
    for (const Case& c : cases) {
        QMessageBox::Icon shown = QMessageBox::NoIcon;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->icon();
            box->button(c.press)->click();
        });
        EXPECT_EQ(QelMessageBox(Chaine::FromUtf8("Êtes-vous sûr ?"), c.type), c.result);
        EXPECT_EQ(shown, c.icon);
    }
}

// Questions carry the library's button texts, and Qt's own texts (those of the file part, for
// one) come in the resource language: no English reaches the user.
TEST(QtDialogs, MessageBoxButtonsAndQtTextsInTheLanguage) {
    struct Case {
        int language;
        const char* yes;
        const char* no;
    };
    for (const Case& c :
         {Case{QelResources::kFrench, "&Oui", "&Non"}, Case{QelResources::kGerman, "&Ja", "&Nein"}}) {
        QelResources::SetLanguage(c.language);
        QStringList texts;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* b : box->buttons()) {
                texts << b->text();
            }
            box->button(QMessageBox::No)->click();
        });
        EXPECT_EQ(QelMessageBox("?", MB_YESNO | MB_ICONQUESTION), IDNO);
        QStringList expected{QString::fromUtf8(c.yes), QString::fromUtf8(c.no)};
        texts.sort();
        expected.sort();
        EXPECT_EQ(texts, expected) << c.language;

        CDialog dlg(28003);  // a window made in the language loads Qt's texts in it
        ASSERT_TRUE(dlg.Create());
        const QString back = QCoreApplication::translate("QFileDialog", "Back");
        EXPECT_NE(back, QStringLiteral("Back")) << c.language;
        EXPECT_NE(QCoreApplication::translate("QFileSystemModel", "My Computer"),
                  QStringLiteral("My Computer"));
        dlg.DestroyWindow();
    }
    QelResources::SetLanguage(0);
}

// Dialogs follow the desktop's font size: the 8 points of the templates stand for it, and the
// dialog units grow with it.
TEST(QtDialogs, DialogsFollowTheDesktopFontSize) {
    const QFont desktop = QApplication::font();
    std::vector<int> widths;
    for (double points : {9.0, 14.0}) {
        QFont font = desktop;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        CDialog dlg(28003);
        ASSERT_TRUE(dlg.Create());
        QWidget* prompt = QtBackend::Widget(*dlg.GetDlgItem(64427));
        EXPECT_DOUBLE_EQ(prompt->font().pointSizeF(), points);
        widths.push_back(QtBackend::Widget(dlg)->width());
        dlg.DestroyWindow();
    }
    QApplication::setFont(desktop);
    EXPECT_GT(widths[1], widths[0] * 4 / 3);
}

// A message box without an owner opens over the dialog the user is in, never at a corner of
// the screen.
TEST(QtDialogs, AMessageBoxWithoutOwnerOpensOverTheModalDialog) {
    CDialog dlg(28003);
    QWidget* over = nullptr;
    QPoint boxCentre;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QtBackend::Widget(dlg);
        QTimer::singleShot(0, [&, dialog] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            over = box->parentWidget();
            boxCentre = box->frameGeometry().center();
            box->button(QMessageBox::Ok)->click();
        });
        QelMessageBox("!", MB_OK | MB_ICONINFORMATION);
        EXPECT_EQ(over, dialog);
        EXPECT_LE((boxCentre - dialog->frameGeometry().center()).manhattanLength(), 8);
        dlg.ClickButton(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(QtDialogs, TimersRunOnTheEventLoop) {
    struct Ticking : CWnd {
        int ticks = 0;
        void OnTimer(UINT_PTR id) override {
            if (id == 751 && ++ticks == 2) {
                KillTimer(751);
            }
        }
    } window;
    window.Create(0, CRect{}, nullptr, 1);
    EXPECT_EQ(window.SetTimer(751, 10), 751u);
    QTest::qWait(200);
    EXPECT_EQ(window.ticks, 2);  // stopped from inside its own tick
}

TEST(QtDialogs, PumpedModelessDialogTakesClicksAndBlocksOtherWindows) {
    QWidget other;
    other.show();
    struct Progress : CDialog {
        Progress() : CDialog(28020) {}
        QelGradientProgressCtrl bar;
        int cancels = 0;
        void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 64436, bar); }
        void OnCancel() override { ++cancels; }
    } dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(SW_SHOW);
    dlg.bar.SetRange(0, 4);
    dlg.bar.SetPos(3);
    auto* bar = WidgetOf<QProgressBar>(dlg.bar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 4);
    EXPECT_EQ(bar->value(), 3);
    dlg.bar.SetMarquee(true);  // busy: Qt's moving bar, until a position is set again
    EXPECT_EQ(bar->maximum(), 0);
    dlg.bar.SetPos(3);
    EXPECT_EQ(bar->maximum(), 4);
    EXPECT_EQ(bar->value(), 3);
    struct Ticking : CWnd {
        int ticks = 0;
        void OnTimer(UINT_PTR) override { ++ticks; }
    } elsewhere;
    elsewhere.Create(0, CRect{}, nullptr, 7);
    elsewhere.SetTimer(1, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto* cancel = WidgetOf<QAbstractButton>(*dlg.GetDlgItem(IDCANCEL));
    QMetaObject::invokeMethod(cancel, "click", Qt::QueuedConnection);
    dlg.PumpMessages();
    EXPECT_EQ(dlg.cancels, 1);
    EXPECT_EQ(elsewhere.ticks, 0);  // other windows' timers wait for the operation's end
    QTest::qWait(30);
    EXPECT_GT(elsewhere.ticks, 0);
    QWidget* widget = QtBackend::Widget(dlg);
    EXPECT_EQ(widget->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), widget);
    dlg.DestroyWindow();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(QtDialogs, OwnerDrawnComboPaintsThroughTheModel) {
    struct Cue : CIconCombo {
        std::vector<int> drawn;
        void DrawItem(DRAWITEMSTRUCT* item) override {
            drawn.push_back(item->itemID);
            if (item->itemID == -1) {
                item->pDC->DrawText("Aucun dossier", item->rcItem, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            } else {
                CIconCombo::DrawItem(item);
            }
        }
    } combo;
    combo.Create(Style::kOwnerDrawFixed | Style::kDropDownList | Style::kVisible, CRect{0, 0, 120, 100},
                 nullptr, 64422);
    QWidget* widget = QtBackend::Widget(combo);
    widget->show();
    widget->grab();
    ASSERT_FALSE(combo.drawn.empty());
    EXPECT_EQ(combo.drawn.back(), -1);
    combo.AddString("Alpha", 28004u);
    combo.SetCurSel(0);
    widget->grab();
    EXPECT_EQ(combo.drawn.back(), 0);
    EXPECT_TRUE(QtBackend::SaveScreenshot(combo, QEL_SCREENSHOT_DIR "/owner-drawn-combo.png"));
}

TEST(QtIconsTest, LibraryIconsAndFileTypes) {
    for (UINT id : {28004u, 28008u, 28009u, 28048u}) {
        const QIcon icon = QtIcons::ToQIcon(QelIcon::Resource(id));
        ASSERT_FALSE(icon.isNull()) << id;
        EXPECT_EQ(icon.availableSizes().value(0), QSize(32, 32)) << id;
    }
    EXPECT_TRUE(QtIcons::ToQIcon(QelIcon::Resource(4711)).isNull());
    EXPECT_EQ(QtIcons::MimeTypeOf("/d/Notes.TXT"), QStringLiteral("text/plain"));
    EXPECT_EQ(QtIcons::MimeTypeOf("/d/Alpha/Alpha.qel"), QStringLiteral("application/octet-stream"));
    EXPECT_FALSE(QtIcons::ToQIcon(QelIcon::FileType("/d/Alpha/Alpha.qel")).isNull());
    EXPECT_FALSE(QtIcons::ToQIcon(QelIcon::Executable()).isNull());
}

}  // namespace
