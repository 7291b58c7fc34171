// The folder and fiscal-year controls and the password dialog as real Qt widgets (offscreen):
// the widgets mirror the models (items, selection, ticks, enabled state, texts in French and in
// German), and a screenshot of each is saved under the build tree.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <string>

#include "catalogue/QelDynFolders.h"
#include "folder/QelFolder.h"
#include "foundation/QelPath.h"
#include "foundation/QelResources.h"
#include "platform/window/WindowStyle.h"
#include "platform/window/qt/QtBackend.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "ui/CExerciceCombo.h"
#include "ui/CExerciceComboEx.h"
#include "ui/QelFolderCheckListBox.h"
#include "ui/QelFolderCombo.h"
#include "ui/QelFolderComboEx.h"
#include "ui/QelFolderListBox.h"
#include "password/QelFolderPasswordDlg.h"

namespace {

std::string Utf8(const QString& s) {
    return s.toStdString();
}

std::string Shot(const CWnd& window, const char* name) {
    QDir().mkpath(QStringLiteral(QEL_SCREENSHOT_DIR));
    const std::string path = std::string(QEL_SCREENSHOT_DIR) + "/" + name + ".png";
    EXPECT_TRUE(QtBackend::SaveScreenshot(window, path.c_str())) << path;
    return path;
}

template <class Combo>
void ExpectMirrored(const Combo& model) {
    auto* widget = qobject_cast<QComboBox*>(QtBackend::Widget(model));
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(widget->count(), model.GetCount());
    for (int i = 0; i < model.GetCount(); ++i) {
        EXPECT_EQ(Utf8(widget->itemText(i)), model.GetLBText(i).ToUtf8());
    }
    EXPECT_EQ(widget->currentIndex(), model.GetCurSel());
    EXPECT_EQ(widget->isEnabled(), model.IsWindowEnabled());
}

template <class List>
void ExpectMirroredList(const List& model) {
    auto* widget = qobject_cast<QListWidget*>(QtBackend::Widget(model));
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(widget->count(), model.GetCount());
    for (int i = 0; i < model.GetCount(); ++i) {
        EXPECT_EQ(Utf8(widget->item(i)->text()), model.GetText(i).ToUtf8());
    }
    EXPECT_EQ(widget->currentRow(), model.GetCurSel());
    EXPECT_EQ(widget->isEnabled(), model.IsWindowEnabled());
}

class UiQtTest : public CatalogueFixture, public ::testing::WithParamInterface<int> {
protected:
    UiQtTest() {
        QelResources::SetLanguage(GetParam());
        host.Create(Style::kVisible, CRect{0, 0, 240, 150}, nullptr, 1);
        QelDynFolders::SetDefaultParams("Alpha", "qel", Chaine::FromUtf8("Alpha Comptabilité"), true, "");
        catalogue = &QelDynFolders::Default("Alpha");
    }
    ~UiQtTest() override {
        host.DestroyWindow();
        QelDynFolders::DeleteDefaults();
        QelResources::SetLanguage(0);
    }
    const char* Language() const { return GetParam() == QelResources::kGerman ? "de" : "fr"; }
    std::string Name(const char* what) const { return std::string(what) + "-" + Language(); }
    Chaine Add(const char* directory, const char* company, TestFolders::FolderSpec spec = {}) {
        spec.raisonSociale = Chaine::FromUtf8(company);
        const Chaine descriptor = Build(FoldersDir(), directory, spec);
        catalogue->SetMRU(QelFolder(descriptor), -1);
        return descriptor;
    }

    CWnd host;
    QelDynFolders* catalogue = nullptr;
};

TEST_P(UiQtTest, FolderCombosShowTheCatalogueAndFollowItOnTheirTimer) {
    const Chaine acme = Add("Acme", "Acme");
    Add("Zebre", "Zèbre SA");
    QelFolderCombo combo;
    combo.Create(Style::kDropDownList | Style::kOwnerDrawFixed, CRect{8, 8, 150, 100}, &host, 100);
    QelFolderComboEx comboEx;
    comboEx.Create(Style::kDropDownList, CRect{8, 30, 150, 100}, &host, 101);
    combo.AddFolderAll(true, true);
    comboEx.Fill();
    ExpectMirrored(combo);
    ExpectMirrored(comboEx);
    EXPECT_EQ(Utf8(qobject_cast<QComboBox*>(QtBackend::Widget(combo))->itemText(0)),
              GetParam() == QelResources::kGerman ? "Alle Ordner" : "Tous les dossiers");
    EXPECT_TRUE(QtBackend::Widget(combo)->font().bold());
    comboEx.SelectByPath(acme);
    ExpectMirrored(comboEx);
    EXPECT_EQ(
        Utf8(qobject_cast<QComboBox*>(QtBackend::Widget(combo))->itemData(1, Qt::ToolTipRole).toString()),
        QelPath::ForDisplay(QelPath::DirectoryPart(acme)).ToUtf8());

    // A change in the catalogue reaches the widgets at the next tick of the real timer.
    ASSERT_TRUE(QelFolder(acme).SetRaisonSociale("Beta", "Acme"));
    QTest::qWait(700);
    EXPECT_EQ(combo.GetLBText(1), Chaine("Beta"));
    ExpectMirrored(combo);
    ExpectMirrored(comboEx);
    EXPECT_EQ(comboEx.GetLBText(comboEx.GetCurSel()), Chaine("Beta"));
    Shot(host, Name("folder-combos").c_str());
    combo.Exit();
    comboEx.Exit();
}

TEST_P(UiQtTest, AnEmptyFolderComboIsDisabled) {
    QelFolderCombo combo;
    combo.Create(Style::kDropDownList | Style::kOwnerDrawFixed, CRect{8, 8, 150, 100}, &host, 100);
    combo.Fill();
    ExpectMirrored(combo);
    EXPECT_FALSE(QtBackend::Widget(combo)->isEnabled());
    Shot(combo, Name("folder-combo-empty").c_str());
    combo.Exit();
}

TEST_P(UiQtTest, FolderListsShowTheCatalogueWithSelectionAndTicks) {
    const Chaine acme = Add("Acme", "Acme");
    const Chaine beta = Add("Beta", "Beta");
    QelFolderListBox list;
    list.Create(Style::kBorder, CRect{8, 8, 110, 68}, &host, 200);
    QelFolderCheckListBox checks;
    checks.Create(Style::kBorder, CRect{120, 8, 230, 68}, &host, 201);
    list.Fill();
    checks.Fill();
    list.SelectByPath(beta);
    checks.Select(PUniqueT<std::uint64_t>{QelFolder(acme).GetQelKey()});
    ExpectMirroredList(list);
    ExpectMirroredList(checks);
    auto* ticks = qobject_cast<QListWidget*>(QtBackend::Widget(checks));
    ASSERT_EQ(ticks->count(), 2);
    EXPECT_EQ(ticks->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(ticks->item(1)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(ticks->item(0)->icon().isNull());
    // The folder's directory as the tool tip, written as users of this platform write it.
    const std::string acmeDir = QelPath::ForDisplay(QelPath::DirectoryPart(acme)).ToUtf8();
    EXPECT_EQ(acmeDir.find('\\'), std::string::npos);
    EXPECT_EQ(Utf8(ticks->item(0)->toolTip()), acmeDir);
    auto* plain = qobject_cast<QListWidget*>(QtBackend::Widget(list));
    EXPECT_EQ(Utf8(plain->item(0)->toolTip()), acmeDir);

    // A tick by the user in the widget reaches the model.
    ticks->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(checks.GetSelectedPaths().GetSize(), 2);
    Shot(host, Name("folder-lists").c_str());
    list.Exit();
    checks.Exit();
}

TEST_P(UiQtTest, FiscalYearCombosListTheFiscalYearsInTheLanguage) {
    TestFolders::FolderSpec spec;
    spec.exercices = {{0, "2010"}, 1, 3};
    const Chaine descriptor = Build(FoldersDir(), "Acme", spec);
    CExerciceCombo combo;
    combo.Create(Style::kDropDownList, CRect{8, 8, 110, 100}, &host, 300);
    CExerciceComboEx comboEx;
    comboEx.Create(Style::kDropDownList, CRect{8, 30, 110, 100}, &host, 301);
    combo.Fill(descriptor);
    comboEx.Fill(descriptor);
    comboEx.SetExercice(1);
    ExpectMirrored(combo);
    ExpectMirrored(comboEx);
    auto* widget = qobject_cast<QComboBox*>(QtBackend::Widget(combo));
    EXPECT_EQ(Utf8(widget->currentText()),
              GetParam() == QelResources::kGerman ? "Geschäftsjahr 3" : "Exercice 3");
    EXPECT_FALSE(widget->itemIcon(0).isNull());
    Shot(host, Name("fiscal-year-combos").c_str());
}

TEST_P(UiQtTest, PasswordDialogShowsCompanyAndPromptAndEmptiesAWrongEntry) {
    QelFolderPasswordDlg dlg;
    dlg.m_password.SetPlain("s3cret", Chaine::FromUtf8("Société Acme"));
    ASSERT_TRUE(dlg.Create());
    auto* widget = qobject_cast<QDialog*>(QtBackend::Widget(dlg));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(Utf8(widget->windowTitle()), "Société Acme");
    auto* prompt = qobject_cast<QLabel*>(QtBackend::Widget(*dlg.GetDlgItem(64427)));
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(Utf8(prompt->text()), QelResources::String(64388).ToUtf8());
    auto* edit = qobject_cast<QLineEdit*>(QtBackend::Widget(*dlg.GetDlgItem(64428)));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    auto* cancel = qobject_cast<QPushButton*>(QtBackend::Widget(*dlg.GetDlgItem(IDCANCEL)));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(Utf8(cancel->text()), GetParam() == QelResources::kGerman ? "Abbrechen" : "Annuler");

    QTest::keyClicks(edit, "wrong");
    EXPECT_EQ(dlg.GetDlgItem(64428)->GetWindowText(), Chaine("wrong"));
    dlg.ClickButton(IDOK);
    EXPECT_FALSE(dlg.IsEnded());
    EXPECT_TRUE(edit->text().isEmpty());
    QTest::keyClicks(edit, "s3cret");
    Shot(dlg, Name("password").c_str());
    dlg.ClickButton(IDOK);
    EXPECT_TRUE(dlg.IsEnded());
    EXPECT_EQ(dlg.GetResult(), IDOK);
    dlg.DestroyWindow();
}

// Return presses the focused push button, else the default button, as on Windows.
TEST_P(UiQtTest, ReturnPressesTheFocusedButtonElseTheDefaultOne) {
    struct Case {
        int focused;  // control id
        int result;
    };
    for (const Case c : {Case{64428, IDOK}, Case{IDCANCEL, IDCANCEL}, Case{IDOK, IDOK}}) {
        QelFolderPasswordDlg dlg;
        dlg.m_password.SetPlain("s3cret", "Acme");
        ASSERT_TRUE(dlg.Create());
        dlg.ShowWindow(SW_SHOW);
        QWidget* window = QtBackend::Widget(dlg);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClicks(QtBackend::Widget(*dlg.GetDlgItem(64428)), "s3cret");
        QWidget* target = QtBackend::Widget(*dlg.GetDlgItem(c.focused));
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_TRUE(dlg.IsEnded()) << c.focused;
        EXPECT_EQ(dlg.GetResult(), c.result) << c.focused;
        dlg.DestroyWindow();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, UiQtTest, ::testing::Values(QelResources::kFrench, QelResources::kGerman),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return param.param == QelResources::kGerman ? "German" : "French";
                         });

}  // namespace
