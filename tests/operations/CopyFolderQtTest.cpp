// A copy under the Qt backend (offscreen): the real progress window, seen and saved as a
// screenshot while the run writes its files.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <string>
#include <thread>

#include "foundation/QelAppVariables.h"
#include "foundation/QelPath.h"
#include "operations/QelCopyFolder.h"
#include "operations/QelCopyFolderDlg.h"
#include "platform/QelFileFault.h"
#include "platform/window/qt/QtBackend.h"
#include "platform/window/qt/QtText.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"

namespace {

QDialog* ShownDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

struct Seen {
    bool shown = false;
    QString title;
    QString sourcePath;
    int largeFontLabels = 0;
    int iconLabels = 0;
    int progress = -1;
    int maximum = 0;
    bool saved = false;
};

TEST(CopyFolderQt, ProgressWindowShowsBothSidesWhileTheCopyRuns) {
    QelAppVariables::Set("App.ShortName", "Alpha");
    TempDir temp;
    TestFolders::FolderSpec spec;
    spec.directory = temp.Family("Acme");
    spec.extension = "qal";
    spec.exercices = {0, 1, 2};
    const Chaine source = TestFolders::Build(spec);
    ASSERT_FALSE(source.IsEmpty());

    Seen seen;
    // The new identity is written into the destination descriptor on this thread while the
    // window still shows the run, its bar full. A folder this small is copied on this thread
    // too: the copy of the descriptor, made before the bar moves, is let by.
    const std::thread::id thread = std::this_thread::get_id();
    QelFileFault::Set([&](QelFileFault::Step step, const Chaine& path) -> unsigned {
        if (step != QelFileFault::Step::Write || std::this_thread::get_id() != thread ||
            !path.EndsWith(".qbe") || seen.shown) {
            return 0;
        }
        QDialog* dialog = ShownDialog();
        auto* bar = dialog != nullptr ? dialog->findChild<QProgressBar*>() : nullptr;
        if (bar == nullptr || bar->value() <= bar->minimum()) {
            return 0;
        }
        seen.shown = true;
        seen.title = dialog->windowTitle();
        for (auto* label : dialog->findChildren<QLabel*>()) {
            seen.largeFontLabels +=
                label->font() == QtText::ToQFont(LOGFONT{"Arial", 160, 400, false}) ? 1 : 0;
            seen.iconLabels += label->pixmap().isNull() ? 0 : 1;
        }
        for (auto* edit : dialog->findChildren<QLineEdit*>()) {
            seen.sourcePath = seen.sourcePath.isEmpty() ? edit->text() : seen.sourcePath;
        }
        seen.progress = bar->value();
        seen.maximum = bar->maximum();
        seen.saved = dialog->grab().save(QStringLiteral(QEL_SCREENSHOT_DIR "/28020-copy.png"), "PNG");
        return 0;
    });
    QelCopyFolder copy;
    ASSERT_TRUE(copy.SetSource(QelFolder(source), "Alpha Comptabilit\xE9"));
    copy.SetDest(QelFolder(temp.Family("Beta/Beta.qbe")), false, "Beta", "Beta Gestion");
    const bool copied = copy.Copy();
    QelFileFault::Set(nullptr);

    EXPECT_TRUE(copied) << copy.GetLastError();
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title.toStdString(), Chaine::Load(64409).ToUtf8());
    EXPECT_EQ(seen.sourcePath.toStdString(), QelPath::ForDisplay(source).ToUtf8());  // "/" only
    EXPECT_EQ(seen.largeFontLabels, 2);                                              // the two company names
    EXPECT_EQ(seen.progress, seen.maximum);  // every object done before the identity
    EXPECT_TRUE(seen.saved);
    EXPECT_EQ(ShownDialog(), nullptr);  // destroyed with the run
}

// The statics that show data show it as it stands: "&" is no mnemonic there, and a text too
// long for its line ends with "…", the whole of it in the tool tip.
TEST(CopyFolderQt, DataShowsLiterallyAndLongTextsEndWithAnEllipsis) {
    const std::string longName(120, 'W');
    QelCopyFolderDlg dialog;
    dialog.m_sSourceRaison = "Martin & Fils";
    dialog.m_sDestRaison = Chaine(longName.c_str());
    dialog.m_sSourceApp = "Alpha & Co";
    ASSERT_TRUE(dialog.Create(QelCopyFolderDlg::IDD));
    auto label = [&dialog](int id) {
        return qobject_cast<QLabel*>(QtBackend::Widget(*dialog.GetDlgItem(id)));
    };
    EXPECT_EQ(label(QelCopyFolderDlg::kSourceCompany)->text().toStdString(), "Martin & Fils");
    EXPECT_EQ(label(QelCopyFolderDlg::kSourceApplication)->text().toStdString(), "Alpha & Co");
    EXPECT_TRUE(dialog.ShowAction("Verrouillage: /a & b/" + Chaine(longName.c_str())));
    QLabel* status = label(QelCopyFolderDlg::kStatus);
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Verrouillage: /a & b/")))
        << status->text().toStdString();
    EXPECT_TRUE(status->text().contains(QChar(0x2026)));  // the path loses its middle

    QLabel* dest = label(QelCopyFolderDlg::kDestCompany);
    EXPECT_TRUE(dest->text().endsWith(QChar(0x2026))) << dest->text().toStdString();
    EXPECT_LE(dest->fontMetrics().horizontalAdvance(dest->text()), dest->contentsRect().width());
    EXPECT_EQ(dest->toolTip().toStdString(), longName);
    EXPECT_GE(dest->contentsRect().height(), dest->fontMetrics().height());  // the large font's whole line
    EXPECT_TRUE(label(QelCopyFolderDlg::kSourceCompany)->toolTip().isEmpty());
    dialog.DestroyWindow();
}

}  // namespace
