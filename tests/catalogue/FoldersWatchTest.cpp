// The directory watch of a catalogue: which directories it watches (within its cap), and how
// changes in them wake the catalogue, once per burst.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "catalogue/QelFoldersWatch.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class FoldersWatchTest : public ::testing::Test {
protected:
    FoldersWatchTest() {
        for (const char* dir : {"root/a", "root/b", "elsewhere/c", "elsewhere/d"}) {
            fs::create_directories(m_temp.Path() / dir);
        }
    }
    std::string Dir(const char* relative) const { return (m_temp.Path() / relative).string(); }
    void Touch(const char* relative) const { std::ofstream(m_temp.Path() / relative) << "x"; }

    // Called by the watch's thread.
    void Woken() {
        const std::lock_guard lock(m_mutex);
        ++m_wakes;
        m_changed.notify_all();
    }
    // Waits (at most a minute, for a busy machine) until the watch has woken `n` times.
    bool WaitForWakes(int n) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 60s, [&] { return m_wakes >= n; });
    }
    int Wakes() {
        const std::lock_guard lock(m_mutex);
        return m_wakes;
    }

    TempDir m_temp;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_wakes = 0;
};

TEST_F(FoldersWatchTest, WatchesRootsAndEntriesWithinItsCap) {
    QelFoldersWatch watch([this] { Woken(); }, 4);
    if (!watch.IsActive()) {
        GTEST_SKIP() << "no inotify here";
    }
    // Priority: the root, the entries' directories, then the other directories below the root.
    watch.Watch({Dir("root")}, {Dir("elsewhere/c"), Dir("root/a"), Dir("elsewhere/c"), Dir("missing")});
    EXPECT_EQ(watch.Count(), 4u);
    for (const char* watched : {"root", "elsewhere/c", "root/a", "root/b"}) {
        EXPECT_TRUE(watch.IsWatched(Dir(watched))) << watched;
    }
    // Over the cap: d is not watched, and a change there wakes nothing (it waits for a request).
    watch.Watch({Dir("root")}, {Dir("elsewhere/c"), Dir("elsewhere/d"), Dir("root/a")});
    EXPECT_FALSE(watch.IsWatched(Dir("elsewhere/d")));
    Touch("elsewhere/d/file");
    std::this_thread::sleep_for(QelFoldersWatch::kQuiet * 3);
    EXPECT_EQ(Wakes(), 0);

    // Directories no longer asked for are let go, which makes room.
    watch.Watch({}, {Dir("elsewhere/d")});
    EXPECT_EQ(watch.Count(), 1u);
    EXPECT_TRUE(watch.IsWatched(Dir("elsewhere/d")));
    Touch("elsewhere/d/other");
    EXPECT_TRUE(WaitForWakes(1));
}

TEST_F(FoldersWatchTest, ABurstOfChangesWakesOnceAndNewFolderDirectoriesAreWatched) {
    QelFoldersWatch watch([this] { Woken(); });
    if (!watch.IsActive()) {
        GTEST_SKIP() << "no inotify here";
    }
    watch.Watch({Dir("root")}, {Dir("elsewhere/c")});
    for (int i = 0; i < 100; ++i) {
        Touch(("elsewhere/c/file" + std::to_string(i)).c_str());
    }
    ASSERT_TRUE(WaitForWakes(1));
    std::this_thread::sleep_for(QelFoldersWatch::kLongestBurst);
    EXPECT_LE(Wakes(), 2);  // a hundred changes, one burst (two on a slow machine)

    // A folder directory made in a root is watched at once, before any further pass, so that
    // the descriptor written into it next is seen too.
    const int before = Wakes();
    fs::create_directory(m_temp.Path() / "root" / "New");
    ASSERT_TRUE(WaitForWakes(before + 1));
    EXPECT_TRUE(watch.IsWatched(Dir("root/New")));
    const int made = Wakes();
    Touch("root/New/New.qel");
    EXPECT_TRUE(WaitForWakes(made + 1));

    // A watched directory that goes is let go.
    fs::remove_all(m_temp.Path() / "elsewhere" / "c");
    ASSERT_TRUE(WaitForWakes(made + 2));
    EXPECT_FALSE(watch.IsWatched(Dir("elsewhere/c")));
}

}  // namespace
