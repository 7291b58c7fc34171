// The demonstration application's main window under the Qt backend (offscreen): the sample
// folders of the first run in its three folder controls, which follow the catalogue live, and
// the operations behind its buttons. Screenshots go to QEL_SCREENSHOT_DIR.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "apps/demo/DemoApp.h"
#include "apps/demo/DemoMainDlg.h"
#include "catalogue/QelDynFolders.h"
#include "foundation/QelPath.h"
#include "foundation/QelResources.h"
#include "outside/qeltools/MaintenancePassword.h"
#include "outside/rizar32/QelStandardPaths.h"
#include "platform/NativePath.h"
#include "platform/QelPathOnDisk.h"
#include "platform/window/CCheckListBox.h"
#include "platform/window/CListBox.h"
#include "platform/window/qt/QtBackend.h"

namespace fs = std::filesystem;

namespace {

// Makes the directory on each call, which does nothing when it exists, because saving an image
// does not create it. Using a name again replaces the earlier picture.
std::string Shot(const std::string& name) {
    fs::create_directories(QEL_SCREENSHOT_DIR);
    return (fs::path(QEL_SCREENSHOT_DIR) / (name + ".png")).string();
}

// The first entry whose text begins with `prefix`, or -1 when there is none, so check the result
// before selecting with it where a missing entry should fail clearly.
int IndexOf(const CListBox& list, const char* prefix) {
    for (int i = 0; i < list.GetCount(); ++i) {
        if (list.GetText(i).StartsWith(prefix)) {
            return i;
        }
    }
    return -1;
}

// Presses `button` on every message box that comes up while it lives, saving the first one.
class BoxAnswerer {
public:
    // A modal box runs its own event loop and holds up the call that opened it, so the answer has
    // to come from a timer firing inside that loop. Create the object before the click that brings
    // the box up, and keep it in scope until that click returns.
    BoxAnswerer(QMessageBox::StandardButton button, const std::string& shot)
        : m_button(button), m_shot(shot) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Null when no modal widget is up or when it is another kind of dialog; the next tick
            // looks again.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            if (m_seen++ == 0) {
                box->grab().save(QString::fromStdString(m_shot));
            }
            // A box without the wanted button gets OK instead, which lets one answerer confirm a
            // question with Yes and then dismiss a plain message.
            QAbstractButton* press =
                box->button(m_button) != nullptr ? box->button(m_button) : box->button(QMessageBox::Ok);
            if (press != nullptr) {
                press->click();
            }
        });
        m_timer.start(50);
    }
    int Seen() const { return m_seen; }

private:
    QTimer m_timer;
    QMessageBox::StandardButton m_button;
    std::string m_shot;
    int m_seen = 0;
};

// Gives each test a started application and a visible window in French. The catalogue fills the
// folder controls later, so tests call WaitForFolders before they count or select entries.
class DemoWindowTest : public testing::Test {
protected:
    void SetUp() override {
        // Set before Start, whose welcome text the tests expect in French.
        QelResources::SetLanguage(QelResources::kFrench);
        m_welcome = DemoApp::Start();
        QelDynFolders::ResumeDefaults();
        m_window = std::make_unique<DemoMainDlg>(m_welcome);
        ASSERT_TRUE(m_window->Create());
        m_window->ShowWindow(SW_SHOW);
    }
    // Takes down the window before the application is unregistered, and puts the language back to
    // 0 last, also after a test that switched it.
    void TearDown() override {
        m_window->DestroyWindow();
        m_window.reset();
        DemoApp::Unregister();
        QelResources::SetLanguage(0);
    }
    CListBox& List() { return *dynamic_cast<CListBox*>(m_window->GetDlgItem(DemoMainDlg::kFolderList)); }
    CCheckListBox& Checks() {
        return *dynamic_cast<CCheckListBox*>(m_window->GetDlgItem(DemoMainDlg::kFolderChecks));
    }
    // Until the three controls list the same folders, at least `count`, among them the
    // descriptor `path` ends with (when given).
    bool WaitForFolders(int count, const char* path = nullptr) {
        // qWaitFor keeps processing events between checks, which lets the window update while the
        // test waits; after 20 seconds it gives false.
        return QTest::qWaitFor(
            [&] {
                // The three counts must agree within one check, so a moment when one control is
                // ahead of the others does not pass. Only the counts are compared; `path` is
                // looked up in the list box alone.
                const int n = List().GetCount();
                return n >= count && Checks().GetCount() == n && m_window->FolderCombo().GetCount() == n &&
                       (path == nullptr || Listed(path));
            },
            20000);
    }
    bool Listed(const char* path) {
        for (int i = 0; i < List().GetCount(); ++i) {
            const auto* entry = static_cast<const QelFoldersArray::Entry*>(List().GetItemDataPtr(i));
            // Comparing the end of the path makes the test independent of where the folders are.
            // "Martin-copie.qel" does not end with "Martin.qel", so a copy is not mistaken for its
            // source.
            if (entry != nullptr && Chaine(entry->Folder().GetIniPath()).EndsWith(path)) {
                return true;
            }
        }
        return false;
    }

    Chaine m_welcome;
    std::unique_ptr<DemoMainDlg> m_window;
};

}  // namespace

TEST_F(DemoWindowTest, FirstRunShowsTheSamplesAndTheControlsFollowTheCatalogue) {
    EXPECT_TRUE(m_welcome.StartsWith("Dossiers exemples cr"));
    EXPECT_TRUE(DemoApp::MakeSamplesOnFirstRun().IsEmpty());  // only once
    ASSERT_TRUE(WaitForFolders(5, "Demo.qel")) << List().GetCount();
    // The wait accepts five or more, so the exact number is checked separately.
    EXPECT_EQ(List().GetCount(), 5);
    // \xE9 is é as a single Windows-1252 byte, the form these texts are compared in.
    EXPECT_GE(IndexOf(List(), "Soci\xE9t\xE9 de d\xE9monstration"), 0);
    EXPECT_TRUE(QtBackend::SaveScreenshot(*m_window, Shot("demo-main").c_str()));

    // A copy through the progress window shows in every control without being asked.
    const int martin = IndexOf(List(), "Boulangerie Martin");
    ASSERT_GE(martin, 0);
    List().UserSelect(martin);
    EXPECT_TRUE(m_window->SelectedPath().EndsWith("Martin.qel"));
    // The status text is read right after this returns, so the copy has to be finished by then.
    // The lists catch up on their own, hence the wait further down for 5 + 1 = 6 folders.
    m_window->ClickButton(DemoMainDlg::kCopy);
    EXPECT_TRUE(m_window->StatusText().StartsWith("Copie termin")) << m_window->StatusText().ToUtf8();
    const Chaine folders = SpecialQelPath::Get(SpecialQelPath::kDefaultFolders, SpecialQelPath::kActionNone);
    EXPECT_TRUE(QelPath::FileExists(QelPath::Join(folders, "Martin-copie\\Martin-copie.qel")));
    ASSERT_TRUE(WaitForFolders(6, "Martin-copie.qel"));
    EXPECT_TRUE(QtBackend::SaveScreenshot(*m_window, Shot("demo-after-copy").c_str()));

    // The backup takes the ticked folders.
    Checks().UserSetCheck(IndexOf(Checks(), "Garage Dupont"), 1);
    m_window->ClickButton(DemoMainDlg::kBackup);
    // The literal is split because a hexadecimal escape takes every hex digit that follows:
    // unsplit, the "c" of "crite" would become part of \xE9.
    EXPECT_TRUE(
        m_window->StatusText().StartsWith("Sauvegarde \xE9"
                                          "crite"))
        << m_window->StatusText().ToUtf8();
    // The backups go beside the folders directory, not into it, hence parent_path. ToNative turns
    // the library's path into one std::filesystem can use.
    EXPECT_TRUE(
        fs::exists(fs::path(NativePath::ToNative(folders)).parent_path() / "Sauvegardes" / "Dupont-1.zip"));

    // Deletion with its confirmation: the folder leaves the lists.
    List().UserSelect(IndexOf(List(), "Cabinet Lefebvre"));
    {
        // Yes answers the question; the outcome box is closed by the same object, which makes two
        // boxes seen.
        BoxAnswerer yes(QMessageBox::Yes, Shot("demo-delete-confirmation"));
        m_window->ClickButton(DemoMainDlg::kDelete);
        EXPECT_EQ(yes.Seen(), 2);  // the question and the outcome
    }
    EXPECT_FALSE(QelPath::DirectoryExists(QelPath::Join(folders, "Lefebvre")));
    EXPECT_TRUE(m_window->StatusText().StartsWith("Dossier supprim\xE9 : Cabinet Lefebvre"))
        << m_window->StatusText().ToUtf8();
    // The directory is gone as soon as the click returns, but the list follows the catalogue, so
    // the entry's disappearance is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Listed("Lefebvre.qel"); }, 20000));
}

TEST_F(DemoWindowTest, OpenFolderDialogComesUpOverTheWindow) {
    ASSERT_TRUE(WaitForFolders(5));
    bool shown = false;
    // Scheduled before the click, because ClickButton does not return until the dialog closes; the
    // shot fires in the dialog's own event loop. A failed ASSERT leaves only the lambda, so
    // `shown` tells the test body whether the dialog was found.
    QTimer::singleShot(300, [&shown] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = true;
        // The samples of the first run pass the dialog's filter (their dictionary is current).
        auto* folders = dialog->findChild<QComboBox*>();
        ASSERT_NE(folders, nullptr);
        // The dialog fills its combo box while it is open, so this waits inside the dialog's loop
        // before the picture is taken and the dialog rejected.
        EXPECT_TRUE(QTest::qWaitFor([folders] { return folders->count() == 5; }, 20000)) << folders->count();
        dialog->grab().save(QString::fromStdString(Shot("demo-open-with-exercice")));
        dialog->reject();
    });
    m_window->ClickButton(DemoMainDlg::kOpenWithExercice);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(m_window->StatusText().StartsWith("Dossier ouvert"));  // nothing opened
}

TEST_F(DemoWindowTest, ScenarioResetNeedsAMaintenancePassword) {
    ASSERT_TRUE(WaitForFolders(5));
    {
        // None configured: the window says how to set one, and nothing else happens.
        BoxAnswerer ok(QMessageBox::Ok, Shot("demo-scenario-no-maintenance"));
        m_window->ClickButton(DemoMainDlg::kResetScenario);
        EXPECT_EQ(ok.Seen(), 1);
    }
    // With a password configured, the same button brings up a dialog instead of the message box,
    // so the second half answers it with a timer shot and not a BoxAnswerer.
    ASSERT_TRUE(SetMaintenancePassword("ResetFolderPassword", "maintenance"));
    bool asked = false;
    QTimer::singleShot(300, [&asked] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        asked = true;
        dialog->grab().save(QString::fromStdString(Shot("demo-scenario-restricted-access")));
        dialog->reject();
    });
    m_window->ClickButton(DemoMainDlg::kResetScenario);
    EXPECT_TRUE(asked);
    // Puts the empty password back. The EXPECT above does not end the test when it fails, so this
    // still runs then.
    SetMaintenancePassword("ResetFolderPassword", "");
}

TEST_F(DemoWindowTest, EscapeAsksBeforeQuitting) {
    QWidget* window = QtBackend::Widget(*m_window);
    {
        BoxAnswerer no(QMessageBox::No, Shot("demo-quit-question"));
        // The key press opens the question and returns only once it is answered, so the count can
        // be checked at once.
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_EQ(no.Seen(), 1);
    }
    EXPECT_FALSE(m_window->IsEnded());
    {
        // A new answerer counts from zero, so one box is expected again; its picture replaces the
        // one saved for the No answer.
        BoxAnswerer yes(QMessageBox::Yes, Shot("demo-quit-question"));
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_EQ(yes.Seen(), 1);
    }
    EXPECT_TRUE(m_window->IsEnded());
}

TEST_F(DemoWindowTest, GermanWindow) {
    ASSERT_TRUE(WaitForFolders(5));
    // Switched before the second window is created, so that its texts come out in German; the
    // fixture's French window stays open beside it.
    QelResources::SetLanguage(QelResources::kGerman);
    DemoMainDlg german;
    ASSERT_TRUE(german.Create());
    german.ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitFor([&german] { return german.FolderList().GetCount() == 5; }, 20000));
    // \x97 is the long dash in Windows-1252; the space after it ends the escape.
    EXPECT_TRUE(german.GetWindowText().StartsWith("Alpha Comptabilit\xE9 \x97 Demonstration"));
    EXPECT_TRUE(QtBackend::SaveScreenshot(german, Shot("demo-main-de").c_str()));
    // TearDown knows only m_window, so this local window has to be destroyed here.
    german.DestroyWindow();
}
