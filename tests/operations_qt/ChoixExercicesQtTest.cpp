// The fiscal-year choice dialog as a real Qt window, in French and in German, with a screenshot
// of each under the build tree.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <string>
#include <vector>

#include "folder/QelFolder.h"
#include "foundation/QelResources.h"
#include "operations/CDlgChoixExercices.h"
#include "platform/window/CCheckListBox.h"
#include "platform/window/qt/QtBackend.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"

namespace {

class ChoixExercicesQt : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { QelResources::SetLanguage(0); }
};

TEST_P(ChoixExercicesQt, AFolderOfSeveralFiscalYearsShowsThemByNameUnderTheCompanyName) {
    const bool german = GetParam() == QelResources::kGerman;
    QelResources::SetLanguage(GetParam());
    TempDir temp;
    TestFolders::FolderSpec spec;
    spec.directory = temp.Family("Acme");
    spec.raisonSociale = Chaine::FromUtf8("Boulangerie Müller Sàrl");
    spec.exercices = {{0, "Exercice 2019"},
                      {1, "Exercice 2020"},
                      {2, "Exercice 2021"},
                      {4, "Exercice 2023"},
                      {5, Chaine::FromUtf8("Exercice 2024 (clôturé)")}};
    std::string error;
    const QelFolder folder(TestFolders::Build(spec, &error));
    ASSERT_TRUE(error.empty()) << error;

    CDlgChoixExercices dlg(&folder, "Alpha");
    ASSERT_TRUE(dlg.Create());
    auto* widget = qobject_cast<QDialog*>(QtBackend::Widget(dlg));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->windowTitle().toStdString(), "Boulangerie Müller Sàrl");
    QStringList texts;
    for (auto* label : widget->findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (auto* button : widget->findChildren<QPushButton*>()) {
        texts << button->text();
    }
    EXPECT_TRUE(texts.contains(german ? QStringLiteral("Abbrechen") : QStringLiteral("Annuler")));
    EXPECT_TRUE(
        texts.filter(german ? QStringLiteral("markieren Sie") : QStringLiteral("marquez-le(s)")).size() == 1)
        << texts.join(QLatin1Char('|')).toStdString();

    auto& list = dynamic_cast<CCheckListBox&>(*dlg.GetDlgItem(CDlgChoixExercices::kIdcExercices));
    auto* shown = qobject_cast<QListWidget*>(QtBackend::Widget(list));
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->count(), 5);
    EXPECT_EQ(shown->item(0)->text().toStdString(), "Exercice 2019");
    EXPECT_EQ(shown->item(4)->text().toStdString(), "Exercice 2024 (clôturé)");
    list.UserSetCheck(1, 1);
    list.UserSetCheck(3, 1);
    EXPECT_EQ(shown->item(1)->checkState(), Qt::Checked);

    widget->show();
    QDir().mkpath(QStringLiteral(QEL_SCREENSHOT_DIR));
    const std::string png =
        std::string(QEL_SCREENSHOT_DIR) + "/28055-choix-exercices-" + (german ? "de" : "fr") + ".png";
    EXPECT_TRUE(QtBackend::SaveScreenshot(dlg, png.c_str())) << png;

    dlg.ClickButton(IDOK);
    EXPECT_EQ(std::vector<unsigned>(dlg.m_SelectedExercices.begin(), dlg.m_SelectedExercices.end()),
              (std::vector<unsigned>{1, 4}));
    dlg.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Languages, ChoixExercicesQt,
                         ::testing::Values(QelResources::kFrench, QelResources::kGerman),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return p.param == QelResources::kGerman ? "German" : "French";
                         });

}  // namespace
