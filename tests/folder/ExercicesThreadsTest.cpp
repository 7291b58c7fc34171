// Fiscal years of one folder named and listed from several threads at once: every name written
// survives, and the directory scans, which take no lock, see the fiscal years throughout.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "folder/QelFolder.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"

namespace {

TEST(ExercicesThreads, NamesWrittenConcurrentlyAreAllKept) {
    constexpr int kThreads = 4;
    constexpr int kNamesEach = 25;
    TempDir temp;
    TestFolders::FolderSpec spec;
    spec.directory = temp.Family("Acme");
    spec.exercices = {0, 1, 2};
    const Chaine descriptor = TestFolders::Build(spec);
    ASSERT_FALSE(descriptor.IsEmpty());

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            QelFolder folder(descriptor);  // one object per thread
            for (int i = 0; i < kNamesEach; ++i) {
                const int n = 100 + t * kNamesEach + i;
                if (folder.SetExerciceName(Chaine::Format("Year %d", n), n) == 0 ||
                    folder.GetExercicesCount("Alpha") != 3 || folder.GetLastExercice("Alpha") != 2) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    const QelFolder folder(descriptor);
    for (int n = 100; n < 100 + kThreads * kNamesEach; ++n) {
        Chaine name;
        folder.GetExerciceName(name, n);
        EXPECT_EQ(name, Chaine::Format("Year %d", n));
    }
}

}  // namespace
