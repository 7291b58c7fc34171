// The background-refreshed catalogues: registration, the refresh thread's life, the recent list
// saved at destruction, folder writes reaching the catalogue, and a bounded stress run.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/QelDynFolders.h"
#include "catalogue/QelRefreshObserver.h"
#include "folder/QelFolder.h"
#include "outside/qeltools/QelRegKey.h"
#include "tests/catalogue/CatalogueFixture.h"

namespace {

using namespace std::chrono_literals;
using Entry = QelFoldersArray::Entry;
using TestFolders::FolderSpec;

// Records what the thread does ("S" pass started, "U" entry updating, "E" pass ended, "W"
// waiting) and can hold it at the start of a pass or before an entry.
class Recorder : public QelRefreshObserver {
public:
    void PassStarted() override { Note('S', m_holdPass); }
    void EntryUpdating(const Entry& /*entry*/) override { Note('U', m_holdEntry); }
    void PassEnded() override { Note('E', m_never); }
    void Waiting() override { Note('W', m_never); }

    // Waits until pred holds for the log: at most 2 minutes, as the thread runs at the lowest
    // priority and may wait long for a processor on a busy machine.
    bool WaitFor(const std::function<bool(const std::string&)>& pred) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 120s, [&] { return pred(m_log); });
    }
    // Until the thread has done `what` at least once.
    bool WaitForFirst(char what) {
        return WaitFor([what](const std::string& log) { return log.find(what) != std::string::npos; });
    }
    // Passes that ran to their end and were followed by a wait.
    bool WaitIdleAfter(int passes) {
        return WaitFor([passes](const std::string& log) {
            return std::count(log.begin(), log.end(), 'E') == passes && log.size() >= 2 &&
                   log.substr(log.size() - 2) == "EW";
        });
    }
    int Count(char what) {
        const std::lock_guard lock(m_mutex);
        return static_cast<int>(std::count(m_log.begin(), m_log.end(), what));
    }
    std::string Log() {
        const std::lock_guard lock(m_mutex);
        return m_log;
    }
    void HoldPass(bool hold) { Set(m_holdPass, hold); }
    void HoldEntry(bool hold) { Set(m_holdEntry, hold); }

private:
    void Note(char what, const bool& hold) {
        std::unique_lock lock(m_mutex);
        m_log += what;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !hold; });
    }
    void Set(bool& flag, bool value) {
        const std::lock_guard lock(m_mutex);
        flag = value;
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_log;
    bool m_holdPass = false;
    bool m_holdEntry = false;
    const bool m_never = false;
};

class DynFoldersTest : public CatalogueFixture {
protected:
    ~DynFoldersTest() override { QelDynFolders::DeleteDefaults(); }

    // Folders already in the recent list of Alpha when its catalogue is registered.
    void Recent(const std::vector<Chaine>& paths) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const QelRegKey sub(Chaine::Format("%05d", static_cast<int>(i)),
                                QelRegKey("FoldersMRU\\Alpha", HKEY_QEL_ROOT));
            sub["Path"].SetExpandSZ(paths[i]);
        }
    }
    static QelDynFolders& Register() {
        QelDynFolders::SetDefaultParams("Alpha", "qel", Chaine::FromUtf8("Alpha Comptabilité"), true, "");
        return QelDynFolders::Default("Alpha");
    }
    // Observes the catalogue with `recorder`, holds its thread at its first `what` ('S' the start
    // of a pass, 'U' an entry) and resumes it: true once the thread is held there.
    static bool ResumeHeldAt(QelDynFolders& catalogue, Recorder& recorder, char what) {
        catalogue.SetObserver(&recorder);
        if (what == 'S') {
            recorder.HoldPass(true);
        } else {
            recorder.HoldEntry(true);
        }
        catalogue.Resume();
        return recorder.WaitForFirst(what);
    }
    static std::vector<Chaine> SavedPaths() {
        const QelRegKey key("FoldersMRU\\Alpha", HKEY_QEL_ROOT);
        std::vector<Chaine> ranks = key.SubKeys();
        std::sort(ranks.begin(), ranks.end());
        std::vector<Chaine> paths;
        for (const Chaine& rank : ranks) {
            paths.push_back(QelRegKey(rank, key)["Path"].Get("", true));
        }
        return paths;
    }
};

TEST_F(DynFoldersTest, ARegisteredCatalogueListsTheRecentFoldersAndWaitsForResume) {
    const Chaine recent = Build(FoldersDir(), "Recent");
    const Chaine found = Build(FoldersDir(), "Found");
    Recent({recent});
    QelDynFolders& catalogue = Register();
    EXPECT_EQ(&QelDynFolders::Default("ALPHA"), &catalogue);
    EXPECT_EQ(QelDynFolders::Find("alpha"), &catalogue);
    ASSERT_EQ(catalogue.Count(), 1);
    EXPECT_TRUE(catalogue.Items(0, "")[0]->IsInMRU());

    Recorder recorder;
    catalogue.SetObserver(&recorder);
    catalogue.Refresh();  // suspended: only acknowledged
    ASSERT_TRUE(recorder.WaitForFirst('W'));
    EXPECT_EQ(recorder.Count('S'), 0);
    EXPECT_FALSE(catalogue.Items(0, "")[0]->IsValid());

    QelDynFolders::ResumeDefaults();
    ASSERT_TRUE(recorder.WaitIdleAfter(1)) << recorder.Log();
    EXPECT_EQ(recorder.Count('S'), 1);
    EXPECT_EQ(recorder.Count('U'), 2);  // the recent folder and the one discovered
    EXPECT_TRUE(catalogue.Exist(found));
    EXPECT_TRUE(catalogue.IsValid());
    EXPECT_FALSE(QelDynFolders::IsOneRunning());
    catalogue.SetObserver(nullptr);
}

TEST_F(DynFoldersTest, RequestsDuringAPassGiveExactlyOneMorePass) {
    Recent({Build(FoldersDir(), "A")});
    QelDynFolders& catalogue = Register();
    Recorder recorder;
    ASSERT_TRUE(ResumeHeldAt(catalogue, recorder, 'S'));
    EXPECT_TRUE(QelDynFolders::IsOneRunning());
    catalogue.Refresh();
    catalogue.Refresh();
    catalogue.Refresh();
    recorder.HoldPass(false);
    ASSERT_TRUE(recorder.WaitIdleAfter(2)) << recorder.Log();
    std::this_thread::sleep_for(300ms);  // a third pass would have started by now
    EXPECT_EQ(recorder.Count('S'), 2) << recorder.Log();
    EXPECT_FALSE(QelDynFolders::IsOneRunning());
    catalogue.SetObserver(nullptr);
}

TEST_F(DynFoldersTest, SuspendStopsAPassAfterItsCurrentEntry) {
    Recent({Build(FoldersDir(), "A"), Build(FoldersDir(), "B"), Build(FoldersDir(), "C")});
    QelDynFolders& catalogue = Register();
    Recorder recorder;
    ASSERT_TRUE(ResumeHeldAt(catalogue, recorder, 'U'));
    std::future<void> suspended = std::async(std::launch::async, [&] { catalogue.Suspend(); });
    while (!catalogue.IsSuspendedFlag()) {
        std::this_thread::yield();
    }
    EXPECT_EQ(suspended.wait_for(50ms), std::future_status::timeout);  // not acknowledged yet
    recorder.HoldEntry(false);
    suspended.get();
    EXPECT_EQ(recorder.Count('U'), 1) << recorder.Log();
    EXPECT_EQ(recorder.Count('E'), 1);

    catalogue.Suspend();  // already suspended: returns at once
    catalogue.Resume();
    ASSERT_TRUE(recorder.WaitIdleAfter(2)) << recorder.Log();
    EXPECT_EQ(recorder.Count('U'), 4);
    catalogue.SetObserver(nullptr);
}

TEST_F(DynFoldersTest, DestructionSavesTheRecentListAndRegistrationStartsAfresh) {
    const Chaine a = Build(FoldersDir(), "A");
    const Chaine b = Build(FoldersDir(), "B");
    QelDynFolders& catalogue = Register();
    catalogue.SetMRU(QelFolder(b), 0);
    catalogue.SetMRU(QelFolder(a), 0);
    QelDynFolders::DeleteDefaults();
    EXPECT_EQ(QelDynFolders::Find("Alpha"), nullptr);
    EXPECT_EQ(SavedPaths(), (std::vector<Chaine>{a, b}));

    QelDynFolders& again = Register();
    ASSERT_EQ(again.Count(), 2);
    EXPECT_EQ(Chaine(again.Items(0, "")[0]->Folder().GetIniPath()), a);
}

// Closed before its first pass, an application keeps its recent list as it was, though the
// values stored there were never confirmed from disk; a pass then replaces them.
TEST_F(DynFoldersTest, ClosingBeforeTheFirstPassSavesWhatWasLoaded) {
    FolderSpec layout;
    layout.raisonSociale = "On Disk SA";
    layout.key = 0x99;
    layout.exercices = {{0, "2010"}, {1, "2011"}};
    const Chaine stored = Build(FoldersDir(), "Stored", layout);
    const Chaine bare = Build(FoldersDir(), "Bare");
    Recent({stored, bare});
    const QelRegKey list("FoldersMRU\\Alpha", HKEY_QEL_ROOT);
    const QelRegKey first("00000", list);
    first["Exercice"].Set(0);
    first["Demo"].SetBool(false);
    first["QelKey"].SetQWord(0x1234);
    first["Name"].Set("Stored SA");
    first["ExerciceName"].Set("Year 2010");
    const auto values = [&](const char* rank) {
        const QelRegKey sub(rank, list);
        std::vector<std::string> text;
        for (const char* name : {"Path", "Exercice", "Demo", "QelKey", "Name", "ExerciceName"}) {
            text.push_back(sub[name].Exists() ? sub[name].Get("", true).Str() : "-");
        }
        return text;
    };
    const std::vector<std::string> before0 = values("00000");
    const std::vector<std::string> before1 = values("00001");
    ASSERT_EQ(before0[4], "Stored SA");

    Register();
    QelDynFolders::DeleteDefaults();
    EXPECT_EQ(values("00000"), before0);
    EXPECT_EQ(values("00001"), before1);

    QelDynFolders& catalogue = Register();
    Recorder recorder;
    catalogue.SetObserver(&recorder);
    catalogue.Resume();
    ASSERT_TRUE(recorder.WaitIdleAfter(1)) << recorder.Log();
    catalogue.SetObserver(nullptr);
    QelDynFolders::DeleteDefaults();
    EXPECT_EQ(values("00000")[4], "On Disk SA");
    EXPECT_EQ(QelRegKey("00000", list)["QelKey"].GetQWord(0), 0x99u);
    EXPECT_EQ(values("00000")[5], "2010");
    EXPECT_EQ(values("00001")[4], "Acme");
}

TEST_F(DynFoldersTest, RegisteringAKeyAgainReplacesTheCatalogueAndKeepsItsList) {
    const Chaine a = Build(FoldersDir(), "A");
    Register().SetMRU(QelFolder(a), 0);
    QelDynFolders& second = Register();  // the first one saved its list, the second loaded it
    EXPECT_EQ(&QelDynFolders::Default("Alpha"), &second);
    ASSERT_EQ(second.Count(), 1);
    EXPECT_EQ(Chaine(second.Items(0, "")[0]->Folder().GetIniPath()), a);
}

TEST_F(DynFoldersTest, AnUnregisteredKeyGivesAnEmptySuspendedCatalogue) {
    Build(FoldersDir(), "A");
    QelDynFolders& nobody = QelDynFolders::Default("Nobody");
    EXPECT_EQ(&QelDynFolders::Default("NOBODY"), &nobody);
    EXPECT_EQ(nobody.Applications().Size(), 0u);
    EXPECT_TRUE(nobody.IsSuspendedFlag());
    Recorder recorder;
    nobody.SetObserver(&recorder);
    QelDynFolders::ResumeDefaults();
    ASSERT_TRUE(recorder.WaitIdleAfter(1)) << recorder.Log();
    EXPECT_EQ(nobody.Count(), 0);  // it looks for no descriptor
    nobody.SetObserver(nullptr);

    QelDynFolders::SetDefaultParams("Nobody", "qel", "", true, "");
    EXPECT_EQ(QelDynFolders::Default("Nobody").Applications().Size(), 1u);
    QelDynFolders::DeleteDefaults();
    EXPECT_TRUE(SavedPaths().empty());
}

TEST_F(DynFoldersTest, SuspendOnACancelledCatalogueReturns) {
    QelDynFolders& catalogue = Register();
    catalogue.Resume();
    catalogue.Cancel();
    EXPECT_TRUE(catalogue.IsCancelled());
    catalogue.Suspend();  // no thread is left to acknowledge it
    EXPECT_FALSE(catalogue.IsSuspendedFlag());
}

TEST_F(DynFoldersTest, FolderWritesReachTheRunningApplicationsCatalogue) {
    const Chaine path = Build(FoldersDir(), "Acme");
    QelDynFolders& catalogue = Register();
    QelFolder folder(path);
    ASSERT_NE(folder.SetExerciceName("Premier", 0), 0);
    ASSERT_EQ(catalogue.Count(), 1);
    Entry* entry = catalogue.Items(0, "")[0];
    EXPECT_EQ(entry->ExerciceName(0), "Premier");
    ASSERT_NE(folder.SetRaisonSociale("Acme Industries"), 0);
    EXPECT_EQ(entry->RaisonSociale(), "Acme Industries");
    EXPECT_TRUE(entry->IsValidRaisonSociale());
}

TEST_F(DynFoldersTest, AThreadStillRunningAfterTheWaitKeepsWhatItUses) {
    Recent({Build(FoldersDir(), "A"), Build(FoldersDir(), "B")});
    QelDynFolders& catalogue = Register();
    Recorder recorder;
    ASSERT_TRUE(ResumeHeldAt(catalogue, recorder, 'U'));
    const auto start = std::chrono::steady_clock::now();
    QelDynFolders::DeleteDefaults();  // gives up waiting after 20 s: the thread is held
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20s);
    EXPECT_EQ(SavedPaths().size(), 2u);
    recorder.HoldEntry(false);  // the thread goes on with an entry of the destroyed catalogue
    ASSERT_TRUE(recorder.WaitForFirst('E'));
    while (QelDynFolders::IsOneRunning()) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(recorder.Count('U'), 1);  // cancelled: no further entry
}

TEST_F(DynFoldersTest, StressTheThreadAgainstReadersAndWriters) {
    std::vector<Chaine> folders;
    for (int i = 0; i < 12; ++i) {
        folders.push_back(Build(FoldersDir(), Chaine::Format("F%02d", i)));
    }
    Recent({folders[0], folders[1]});
    QelDynFolders& catalogue = Register();
    catalogue.Resume();
    std::atomic<bool> stop{false};
    const auto deadline = std::chrono::steady_clock::now() + 1500ms;
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            QelFoldersArray::CChangeSet shown = catalogue.FirstChangeSet(QelFoldersArray::FilterValidPath);
            for (int i = 0; i < 5000 && !stop; ++i) {
                const QelFoldersArray::CChangeSet changes = catalogue.ChangesFrom(shown);
                if (changes.Size() > 0) {
                    shown = catalogue.FirstChangeSet(QelFoldersArray::FilterValidPath);
                    const QelFoldersArray::CSortedSnapshot sorted(shown);
                    for (unsigned k = 0; k < sorted.Size(); ++k) {
                        (void)sorted[k]->RaisonSociale();
                        (void)sorted[k]->IsValid();
                        (void)sorted[k]->ExerciceName(sorted[k]->RecentExercice());
                    }
                }
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    std::thread writer([&] {
        for (int i = 0; i < 200 && !stop; ++i) {
            catalogue.SetMRU(QelFolder(folders[static_cast<std::size_t>(i) % folders.size()]), 0);
        }
    });
    int refreshes = 0;
    while (std::chrono::steady_clock::now() < deadline && refreshes < 1000) {
        catalogue.Refresh();
        ++refreshes;
        std::this_thread::sleep_for(5ms);
    }
    stop = true;
    writer.join();
    for (std::thread& reader : readers) {
        reader.join();
    }
    catalogue.Suspend();
    EXPECT_EQ(catalogue.Count(), static_cast<int>(folders.size()));
    QelDynFolders::DeleteDefaults();
    EXPECT_EQ(SavedPaths().size(), folders.size());
}

}  // namespace
