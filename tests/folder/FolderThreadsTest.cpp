// Folders used from several threads at once: the process-wide lock keeps every descriptor and
// record access whole.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "folder/QelFolder.h"
#include "folder/sInfos.h"
#include "support/TempDir.h"

namespace {

TEST(QelFolderThreads, ConcurrentWritersAndReadersOfOneFolder) {
    TempDir dir;
    dir.Write("Acme/Acme.qel", "[General]\r\nApplication=Alpha\r\nDemo=0\r\n");
    const Chaine path = dir.Family("Acme/Acme.qel");
    sInfos infos{};
    std::strcpy(infos.raisonSociale, "Name0");
    ASSERT_EQ(QelFolder(path).CreateInfos(&infos), 0);

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            QelFolder folder(path);  // one object per thread
            for (int i = 1; i <= 25; ++i) {
                const std::uint64_t key = static_cast<std::uint64_t>(t) << 32 | static_cast<unsigned>(i);
                if (folder.SetQelKey(key) == 0 || folder.GetQelKey() == 0 || folder.IsDemo() != 0) {
                    ++failures;
                }
                const Chaine name = Chaine::Format("Name%d-%d", t, i);
                Chaine read;
                if (folder.SetRaisonSociale(name) == 0 || folder.GetRaisonSociale(read) == 0 ||
                    !read.StartsWith("Name")) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    Chaine software;
    EXPECT_EQ(QelFolder(path).GetSoftware(software), 1);  // the other keys survived
    EXPECT_EQ(software, "Alpha");
}

}  // namespace
