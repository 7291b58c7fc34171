// The open-folder dialog as a real Qt window (offscreen): the panel above an embedded file
// dialog that opens on the directory of sample folders; choosing a company in the combo moves
// the file dialog into its folder with its descriptor selected and lists its fiscal years.
// A typed path and Open behave as in the headless tests. A screenshot in French and one in German are saved
// under the build tree.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>

#include "catalogue/QelDynFolders.h"
#include "folder/QelFolder.h"
#include "foundation/QelPath.h"
#include "foundation/QelResources.h"
#include "platform/NativePath.h"
#include "platform/window/qt/QtBackend.h"
#include "tests/catalogue/CatalogueFixture.h"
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

INSTANTIATE_TEST_SUITE_P(Languages, FolderDialogQtTest,
                         ::testing::Values(QelResources::kFrench, QelResources::kGerman),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return p.param == QelResources::kGerman ? "German" : "French";
                         });

}  // namespace
