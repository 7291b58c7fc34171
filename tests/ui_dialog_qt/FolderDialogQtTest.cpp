// The open-folder dialog as a real Qt window (offscreen): the panel above an embedded file
// dialog that opens on the directory of sample folders; choosing a company in the combo moves
// the file dialog into its folder with its descriptor selected and lists its fiscal years.
// A typed path and Open behave as in the headless tests. A screenshot in French and one in German are saved
// under the build tree.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <cstdlib>
#include <string>

#include "catalogue/QelDynFolders.h"
#include "folder/QelFolder.h"
#include "foundation/QelPath.h"
#include "foundation/QelResources.h"
#include "outside/qeltools/MaintenancePassword.h"
#include "outside/rizar32/QelIniFile.h"
#include "platform/NativePath.h"
#include "platform/window/WindowStyle.h"
#include "platform/window/qt/QtBackend.h"
#include "platform/window/qt/QtText.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "ui/DeleteScenario.h"
#include "ui/QelFolderDialog.h"

namespace {

std::string Utf8(const QString& s) {
    return s.toStdString();
}

// The names of the rows selected in the file dialog's list.
QStringList SelectedNames(QFileDialog& files) {
    QStringList names;
    if (auto* view = files.findChild<QAbstractItemView*>(QStringLiteral("listView"))) {
        for (const QModelIndex& index : view->selectionModel()->selectedRows()) {
            names << index.data().toString();
        }
    }
    return names;
}

// A click after the current event, so that the modal run it may start does not run inside it.
void Click(QAbstractButton* button) {
    QTimer::singleShot(0, button, &QAbstractButton::click);
}

class FolderDialogQtTest : public CatalogueFixture, public ::testing::WithParamInterface<int> {
protected:
    FolderDialogQtTest() {
        QelResources::SetLanguage(GetParam());
        QelDynFolders::SetDefaultParams("Alpha", "qel", Chaine::FromUtf8("Alpha Comptabilité"), true, "");
        catalogue = &QelDynFolders::Default("Alpha");
    }
    ~FolderDialogQtTest() override {
        QelDynFolders::DeleteDefaults();
        QelResources::SetLanguage(0);
    }
    const char* Language() const { return GetParam() == QelResources::kGerman ? "de" : "fr"; }
    Chaine Add(const char* directory, const char* company, TestFolders::FolderSpec spec = {}) {
        spec.raisonSociale = Chaine::FromUtf8(company);
        const Chaine descriptor = Build(FoldersDir(), directory, spec);
        catalogue->SetMRU(QelFolder(descriptor), -1);
        return descriptor;
    }

    QelDynFolders* catalogue = nullptr;
};

TEST_P(FolderDialogQtTest, PickingACompanySelectsItsDescriptorInTheFileDialog) {
    TestFolders::FolderSpec spec;
    spec.exercices = {{0, "2023"}, {1, "2024"}};
    const Chaine acme = Add("Acme", "Acme", spec);
    const Chaine zebre = Add("Zebre", "Zèbre SA");
    Add("Muller", "Müller GmbH");

    QelFolderDialog dialog(QelFolderDialog::kExerciceChoice, "qel", "Alpha", nullptr);
    bool acted = false;
    QTimer::singleShot(0, [&] {
        acted = true;
        auto* files = QtBackend::Widget(dialog)->findChild<QFileDialog*>();
        ASSERT_NE(files, nullptr);
        EXPECT_TRUE(files->isVisible());
        EXPECT_EQ(QDir(files->directory()), QDir(QString::fromStdString(NativePath::ToNative(FoldersDir()))));

        auto* combo =
            qobject_cast<QComboBox*>(QtBackend::Widget(*dialog.GetDlgItem(QelFolderDialog::kFolderComboId)));
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(combo->count(), 3);
        const int acmeRow = combo->findText(QStringLiteral("Acme"));
        ASSERT_GE(acmeRow, 0);
        combo->setCurrentIndex(acmeRow);
        emit combo->activated(acmeRow);  // as a user's choice does

        const QString folder = QString::fromStdString(NativePath::ToNative(QelPath::DirectoryPart(acme)));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return SelectedNames(*files) == QStringList{QStringLiteral("Acme.qel")}; }, 5000))
            << Utf8(SelectedNames(*files).join(' '));
        EXPECT_EQ(QDir(files->directory()), QDir(folder));
        EXPECT_EQ(Utf8(files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text()), "Acme.qel");
        EXPECT_EQ(combo->currentIndex(), acmeRow);
        auto* years = qobject_cast<QComboBox*>(
            QtBackend::Widget(*dialog.GetDlgItem(QelFolderDialog::kExerciceComboId)));
        ASSERT_NE(years, nullptr);
        EXPECT_EQ(years->count(), 2);
        EXPECT_TRUE(years->isEnabled());
        EXPECT_EQ(dialog.GetExercice(), 1);

        QTest::qWait(100);
        QDir().mkpath(QStringLiteral(QEL_SCREENSHOT_DIR));
        const std::string shot = std::string(QEL_SCREENSHOT_DIR) + "/open-folder-" + Language() + ".png";
        EXPECT_TRUE(QtBackend::SaveScreenshot(dialog, shot.c_str())) << shot;

        // A descriptor path typed into the field: the first Open shows its company and fiscal
        // years and keeps the dialog open, the second one closes it.
        QLineEdit* field = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        field->clear();
        const Chaine typed = TestFolders::Slashes(zebre);  // as a user of this platform types it
        QTest::keyClicks(field, QString::fromStdString(typed.ToUtf8()));
        auto* buttons = files->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        QPushButton* open = buttons->button(QDialogButtonBox::Open);
        EXPECT_EQ(Utf8(open->text()), Chaine::Load(63103).ToUtf8());
        open->click();
        EXPECT_FALSE(dialog.IsEnded());
        EXPECT_EQ(years->count(), 1);
        EXPECT_EQ(dialog.GetExercice(), 0);
        open->click();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(acted);
    EXPECT_EQ(dialog.GetPathName(), TestFolders::Slashes(zebre));
    EXPECT_EQ(dialog.GetExercice(), 0);
}

// Return after the focus passed over the file part's Cancel opens the chosen folder: the
// focused button, else Open, as on Windows.
TEST_P(FolderDialogQtTest, ReturnInThePanelOpensAfterTheFocusPassedOverCancel) {
    const Chaine acme = Add("Acme", "Acme");
    QelFolderDialog dialog(0, "qel", "Alpha", nullptr);
    QTimer::singleShot(0, [&] {
        QWidget* window = QtBackend::Widget(dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        auto* files = window->findChild<QFileDialog*>();
        auto* combo =
            qobject_cast<QComboBox*>(QtBackend::Widget(*dialog.GetDlgItem(QelFolderDialog::kFolderComboId)));
        ASSERT_TRUE(files != nullptr && combo != nullptr);
        const int row = combo->findText(QStringLiteral("Acme"));
        ASSERT_GE(row, 0);
        combo->setCurrentIndex(row);
        emit combo->activated(row);
        QPushButton* cancel = files->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                                  ->button(QDialogButtonBox::Cancel);
        cancel->setFocus(Qt::TabFocusReason);
        QTest::qWait(50);
        combo->setFocus(Qt::TabFocusReason);
        QTest::qWait(50);
        QTest::keyClick(combo, Qt::Key_Return);
        if (!dialog.IsEnded()) {
            dialog.ClickButton(IDCANCEL);
        }
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(TestFolders::Slashes(dialog.GetPathName()), TestFolders::Slashes(acme));
}

// A window of this desktop: a title bar, over its owner, drop-downs under their control, and
// a file part that grows with the window.
TEST_P(FolderDialogQtTest, TheDialogSitsOverItsOwnerAndItsFilePartGrows) {
    Add("Acme", "Acme");
    CWnd owner;
    owner.Create(Style::kVisible, CRect{0, 0, 200, 120}, nullptr, 1);
    QWidget* ownerWidget = QtBackend::Widget(owner);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ownerWidget->move(screen.center() - ownerWidget->rect().center());
    QelFolderDialog dialog(0, "qel", "Alpha", nullptr, &owner);
    QTimer::singleShot(0, [&] {
        QWidget* window = QtBackend::Widget(dialog);
        EXPECT_TRUE(window->windowFlags() & Qt::WindowTitleHint);
        EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
        const QRect frame = window->frameGeometry();
        if (frame.width() <= screen.width() && frame.height() <= screen.height()) {
            EXPECT_LE((frame.center() - ownerWidget->frameGeometry().center()).manhattanLength(), 8);
        }
        EXPECT_TRUE(screen.contains(frame.topLeft()));

        auto* combo =
            qobject_cast<QComboBox*>(QtBackend::Widget(*dialog.GetDlgItem(QelFolderDialog::kFolderComboId)));
        combo->showPopup();
        const QRect popup = combo->view()->window()->geometry();
        const QRect control(combo->mapToGlobal(QPoint(0, 0)), combo->size());
        EXPECT_LE(std::abs(popup.left() - control.left()), 4) << popup.left() << " " << control.left();
        EXPECT_TRUE(popup.intersects(control.adjusted(0, -popup.height(), 0, popup.height())));
        combo->hidePopup();

        auto* files = window->findChild<QFileDialog*>();
        const QSize before = files->size();
        const QSize least = window->size();
        window->resize(window->size() + QSize(120, 90));
        EXPECT_EQ(files->size(), before + QSize(120, 90));
        EXPECT_EQ(window->minimumSize(), least);
        dialog.ClickButton(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    owner.DestroyWindow();
}

// Each label's mnemonic moves the focus to its control (Alt+D and Alt+E type nothing into the
// file-name field), and the tab order goes through the panel, then the file part.
TEST_P(FolderDialogQtTest, MnemonicsLeadToTheirControlsAndTabGoesPanelFirst) {
    TestFolders::FolderSpec spec;
    spec.exercices = {{0, "2023"}};
    Add("Acme", "Acme", spec);
    QelFolderDialog dialog(QelFolderDialog::kExerciceChoice, "qel", "Alpha", nullptr);
    QTimer::singleShot(0, [&] {
        QWidget* window = QtBackend::Widget(dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        auto* files = window->findChild<QFileDialog*>();
        QLineEdit* field = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QWidget* folders = QtBackend::Widget(*dialog.GetDlgItem(QelFolderDialog::kFolderComboId));
        QWidget* years = QtBackend::Widget(*dialog.GetDlgItem(QelFolderDialog::kExerciceComboId));
        years->setEnabled(true);  // empty until a folder is chosen
        const bool german = GetParam() == QelResources::kGerman;
        struct Case {
            Qt::Key key;
            QWidget* target;
        };
        for (const Case& c :
             {Case{german ? Qt::Key_O : Qt::Key_D, folders}, Case{german ? Qt::Key_G : Qt::Key_E, years}}) {
            field->setFocus();
            QTest::keyClick(field, c.key, Qt::AltModifier);
            EXPECT_EQ(QApplication::focusWidget(), c.target) << c.key;
            EXPECT_TRUE(field->text().isEmpty()) << Utf8(field->text());
        }
        folders->setFocus();
        QTest::keyClick(folders, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), years);
        QTest::keyClick(years, Qt::Key_Tab);
        EXPECT_TRUE(files->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), years);
        dialog.ClickButton(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// A descriptor path typed with the family's "\" separators opens as one typed with "/": Open
// stays enabled although the widget itself finds no such file.
TEST_P(FolderDialogQtTest, ATypedPathOpensWithEitherSeparator) {
    const Chaine acme = Add("Acme", "Acme");
    const Chaine subfolder = Add("Sub", "Sub SA");
    struct Case {
        const char* what;
        Chaine typed;
        Chaine opened;
        bool pasted = false;  // in one go into the empty field, rather than key by key
    };
    const Case cases[] = {
        {"slashes", TestFolders::Slashes(acme), acme},
        {"backslashes", acme, acme},
        {"relative with backslashes", Chaine("Sub\\Sub.qel"), subfolder},
        {"pasted with backslashes", acme, acme, true},
    };
    ASSERT_GE(acme.Find('\\'), 0);
    for (const Case& c : cases) {
        QelFolderDialog dialog(0, "qel", "Alpha", nullptr);
        bool enabled = false;
        QTimer::singleShot(0, [&] {
            auto* files = QtBackend::Widget(dialog)->findChild<QFileDialog*>();
            ASSERT_NE(files, nullptr);
            QLineEdit* field = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            EXPECT_TRUE(QTest::qWaitForWindowActive(QtBackend::Widget(dialog)));
            field->setFocus();
            QPushButton* open = files->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                                    ->button(QDialogButtonBox::Open);
            if (c.pasted) {
                field->setText(QtText::ToQ(c.typed));
                emit field->textEdited(field->text());
            } else {
                QTest::keyClicks(field, QtText::ToQ(c.typed));
            }
            QTest::qWait(100);  // the widget's own checks after the typing
            enabled = open->isEnabled();
            open->click();
            if (!dialog.IsEnded()) {
                dialog.ClickButton(IDCANCEL);
            }
        });
        const INT_PTR result = dialog.DoModal();
        EXPECT_TRUE(enabled) << c.what;
        EXPECT_EQ(result, IDOK) << c.what;
        EXPECT_EQ(TestFolders::Slashes(dialog.GetPathName()), TestFolders::Slashes(c.opened)) << c.what;
    }
}

// A folder below a directory Windows-1252 cannot name is refused at Open, the directory named,
// and the dialog stays: it never opens or reports a "???" path.
TEST_P(FolderDialogQtTest, OpenInADirectoryTheCodePageCannotNameIsRefused) {
    const Chaine acme = Add("Acme", "Acme");
    const std::string home = NativePath::ToNative(FoldersDir()) + "/\u0414\u043E\u043C";
    QDir().mkpath(QString::fromStdString(home));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(NativePath::ToNative(acme)),
                            QString::fromStdString(home + "/Acme.qel")));
    QelFolderDialog dialog(0, "qel", "Alpha", nullptr);
    bool stayed = false;
    bool boxShown = false;
    QString tip;
    QTimer::singleShot(0, [&] {
        auto* files = QtBackend::Widget(dialog)->findChild<QFileDialog*>();
        ASSERT_NE(files, nullptr);
        files->setDirectory(QString::fromStdString(home));
        QLineEdit* field = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Acme.qel"));
        QTest::qWait(100);
        // A message box of the model ("not found" for a "???" path) would wait for an answer.
        QTimer::singleShot(1000, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxShown = true;
                box->reject();
            }
        });
        files->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Open)
            ->click();
        stayed = !dialog.IsEnded();
        tip = QToolTip::text();
        if (!dialog.IsEnded()) {
            dialog.ClickButton(IDCANCEL);
        }
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(boxShown);
    EXPECT_TRUE(tip.contains(QString::fromUtf8("\u0414\u043E\u043C"))) << Utf8(tip);
    EXPECT_EQ(dialog.GetPathName().Find('?'), -1);
}

// The scenario reset through real windows: the maintenance password, the folder typed into the
// file dialog, and the message, shown after the dialog has closed, that tells the outcome.
TEST_P(FolderDialogQtTest, DeleteScenarioRunsThroughTheRealDialogs) {
    ASSERT_TRUE(SetMaintenancePassword("ResetFolderPassword", "maint"));
    const Chaine acme = Add("Acme", "Acme");
    {
        QelIniFile ini;
        ASSERT_TRUE(ini.Open(acme, false));
        ini.WritePrivateProfileStringA("Scenario", "OPT1", "2");
        ASSERT_TRUE(ini.Close());
    }
    QStringList steps;
    QTimer user;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            return;
        }
        if (clock.elapsed() > 20000) {  // something went wrong: close what is open
            steps << QStringLiteral("timeout");
            if (auto* open = qobject_cast<QDialog*>(modal)) {
                QTimer::singleShot(0, open, &QDialog::reject);
            }
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            steps << QStringLiteral("message: ") + box->text();
            Click(box->button(QMessageBox::Ok));
        } else if (auto* files = modal->findChild<QFileDialog*>()) {
            if (!steps.contains(QStringLiteral("folder"))) {
                steps << QStringLiteral("folder");
                // Pasted in one go: typing key by key would let the completer's list take keys.
                QLineEdit* field = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                const QString path = QString::fromStdString(TestFolders::Slashes(acme).ToUtf8());
                field->setText(path);
                emit field->textEdited(path);
                Click(files->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                          ->button(QDialogButtonBox::Open));
            }
        } else if (auto* edit = modal->findChild<QLineEdit*>()) {
            if (steps.contains(QStringLiteral("password"))) {
                return;
            }
            steps << QStringLiteral("password");
            QTest::keyClicks(edit, QStringLiteral("maint"));
            for (QPushButton* b : modal->findChildren<QPushButton*>()) {
                if (b->text() == QStringLiteral("OK")) {
                    Click(b);
                }
            }
        }
    });
    user.start(50);
    DeleteScenario("qel");
    user.stop();
    SetMaintenancePassword("ResetFolderPassword", "");
    EXPECT_EQ(Utf8(steps.join(QLatin1Char('|'))),
              "password|folder|message: " + Utf8(QtText::ToQ(Chaine::Load(64415))));
    QelIniFile ini;
    ASSERT_TRUE(ini.Open(acme, true));
    EXPECT_FALSE(ini.SectionExist("Scenario"));
}

INSTANTIATE_TEST_SUITE_P(Languages, FolderDialogQtTest,
                         ::testing::Values(QelResources::kFrench, QelResources::kGerman),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return p.param == QelResources::kGerman ? "German" : "French";
                         });

}  // namespace
