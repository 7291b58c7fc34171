// A deleted folder restored from the desktop's trash comes back intact, and the running
// application's catalogue (refreshed by its own thread) lists it again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "catalogue/QelDynFolders.h"
#include "catalogue/QelFoldersArrayEntry.h"
#include "catalogue/QelFoldersArraySnapshot.h"
#include "folder/QelFolder.h"
#include "operations/CDlgChoixExercices.h"
#include "operations/QelDelExercices.h"
#include "platform/window/CCheckListBox.h"
#include "platform/window/HeadlessBackend.h"
#include "platform/window/ScriptedPrompter.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/operations/DeleteSupport.h"

namespace fs = std::filesystem;

namespace {

class DeleteRestoreTest : public CatalogueFixture {
protected:
    ~DeleteRestoreTest() override { QelDynFolders::DeleteDefaults(); }

    // Whether the catalogue lists the folder as one that exists, within 20 s.
    static bool Listed(QelDynFolders& catalogue, const Chaine& descriptor, bool listed) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            const QelFoldersArray::CSnapshot items =
                catalogue.Items(QelFoldersArray::FilterValidPath, "Alpha");
            bool found = false;
            for (unsigned i = 0; i < items.Size(); ++i) {
                const Chaine path = TestFolders::Slashes(Chaine(items[i]->Folder().GetIniPath()));
                found = found || path.EqualsNoCase(TestFolders::Slashes(descriptor).View());
            }
            if (found == listed) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

TEST_F(DeleteRestoreTest, ARestoredFolderComesBackIntactAndIsListedAgain) {
    const Chaine descriptor = Build(FoldersDir(), "Acme", [] {
        TestFolders::FolderSpec spec;
        spec.exercices = {{0, "2010"}, {1, "2011"}};
        return spec;
    }());
    const fs::path dir = DeleteSupport::Native(FoldersDir()) / "Acme";
    const auto before = DeleteSupport::Tree(dir);

    QelDynFolders::SetDefaultParams("Alpha", "qel", "Alpha", true, "");
    QelDynFolders& catalogue = QelDynFolders::Default("Alpha");
    QelDynFolders::ResumeDefaults();
    ASSERT_TRUE(Listed(catalogue, descriptor, true));

    ScriptedPrompter user;
    const ScopedHeadlessBackend backend(user);
    user.ActInDialog([](CDialog& dialog) {
        auto& list = dynamic_cast<CCheckListBox&>(*dialog.GetDlgItem(CDlgChoixExercices::kIdcExercices));
        for (int i = 0; i < list.GetCount(); ++i) {
            list.UserSetCheck(i, 1);
        }
        dialog.ClickButton(IDOK);
    });
    user.AnswerMessage(IDYES);
    user.AnswerMessage(IDOK);
    const QelFolder folder(descriptor);
    ASSERT_EQ(QelDelExercices(&folder).Delete(), DeletionFolder);
    ASSERT_FALSE(fs::exists(dir));
    // The deletion asked for a refresh: the folder is no longer one that exists.
    EXPECT_TRUE(Listed(catalogue, descriptor, false));

    ASSERT_TRUE(DeleteSupport::RestoreFromTrash(dir));
    EXPECT_EQ(DeleteSupport::Tree(dir), before);
    catalogue.Refresh();
    EXPECT_TRUE(Listed(catalogue, descriptor, true));
}

}  // namespace
