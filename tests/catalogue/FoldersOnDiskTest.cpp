// Folders changed on disk by other processes show in a running catalogue by themselves: no
// refresh is asked for after its first pass.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/QelDynFolders.h"
#include "catalogue/QelFoldersWatch.h"
#include "catalogue/QelRefreshObserver.h"
#include "folder/QelFolder.h"
#include "outside/qeltools/QelRegKey.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/processes/HelperProcess.h"

namespace {

using namespace std::chrono_literals;
using Entry = QelFoldersArray::Entry;

// Counts the passes of the thread.
class PassCounter : public QelRefreshObserver {
public:
    void PassStarted() override { ++passes; }
    std::atomic<int> passes{0};
};

class FoldersOnDiskTest : public CatalogueFixture {
protected:
    ~FoldersOnDiskTest() override { QelDynFolders::DeleteDefaults(); }

    // Waits until the catalogue shows what `shown` looks for: at most two minutes, as the thread
    // runs at the lowest priority.
    static bool WaitUntil(const std::function<bool()>& shown) {
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (!shown()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    static bool Shows(QelDynFolders& catalogue, const Chaine& descriptor, const Chaine& company) {
        const QelFoldersArray::CSnapshot found = catalogue.Get(descriptor);
        return found.Size() == 1 && found[0]->IsValidPath() && found[0]->RaisonSociale() == company;
    }
    static int Run(const std::string& program, const std::vector<std::string>& args) {
        HelperProcess helper(program, args);
        helper.ReadAll();
        return helper.Wait();
    }
};

TEST_F(FoldersOnDiskTest, FoldersChangedByOtherProcessesShowByThemselves) {
    // One folder in the default folders directory (a root), one elsewhere, known from the
    // recent list.
    const Chaine inRoot = Build(FoldersDir(), "Acme");
    const Chaine elsewhere = Build(Data("elsewhere"), "Martin");
    const QelRegKey sub("00000", QelRegKey("FoldersMRU\\Alpha", HKEY_QEL_ROOT));
    sub["Path"].SetExpandSZ(elsewhere);
    QelDynFolders::SetDefaultParams("Alpha", "qel", "Alpha", true, "");
    QelDynFolders& catalogue = QelDynFolders::Default("Alpha");
    catalogue.Resume();
    ASSERT_TRUE(
        WaitUntil([&] { return Shows(catalogue, inRoot, "Acme") && Shows(catalogue, elsewhere, "Acme"); }));

    // A folder made by the command-line tool in the root.
    const Chaine made = FoldersDir() + "/Bernard/Bernard.qel";
    ASSERT_EQ(Run(ToolProgram(), {"create", (FoldersDir() + "/Bernard").ToUtf8(), "--company", "Bernard"}),
              0);
    EXPECT_TRUE(WaitUntil([&] { return Shows(catalogue, made, "Bernard"); }));

    // A company renamed and a fiscal year renamed by another application, outside the roots.
    ASSERT_EQ(Run(HelperProgram(), {"rename", elsewhere.ToUtf8(), "1"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return Shows(catalogue, elsewhere, "Name 0"); }));
    const QelFoldersArray::CChangeSet before = catalogue.FirstChangeSet(0);
    ASSERT_EQ(Run(HelperProgram(), {"years", elsewhere.ToUtf8(), "0", "1"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return catalogue.Get(elsewhere)[0]->ExerciceName(0) == "Year 0"; }));
    // Open lists learn of it.
    const QelFoldersArray::CChangeSet changes = catalogue.ChangesFrom(before);
    bool reported = false;
    for (unsigned i = 0; i < changes.Size(); ++i) {
        reported = reported || changes[i] == catalogue.Get(elsewhere)[0];
    }
    EXPECT_TRUE(reported);

    // A folder removed from disk is no longer valid.
    std::filesystem::remove_all(m_temp.Path() / "folders" / "Acme");
    EXPECT_TRUE(WaitUntil([&] { return !catalogue.Get(inRoot)[0]->IsValidPath(); }));
}

}  // namespace
