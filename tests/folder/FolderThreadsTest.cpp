// Folders used from several threads at once: the process-wide lock keeps every descriptor and
// record access whole.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "folder/QelFolder.h"
#include "folder/sInfos.h"
#include "platform/FdIo.h"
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

// A reader waits for a save being written (which holds the record file's byte-range lock for
// its pages) and then reads the record whole; it never waits for anything else.
TEST(QelFolderThreads, AReadWaitsForASaveBeingWritten) {
    TempDir dir;
    dir.Write("Acme/Acme.qel", "[General]\r\nApplication=Alpha\r\n");
    const QelFolder folder(dir.Family("Acme/Acme.qel"));
    sInfos infos{};
    std::strcpy(infos.raisonSociale, "Acme");
    ASSERT_EQ(QelFolder(dir.Family("Acme/Acme.qel")).CreateInfos(&infos), 0);

    const FdIo::UniqueFd saving(::open((dir.Path() / "Acme/Infos.btr").c_str(), O_RDWR | O_CLOEXEC));
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(saving.Get(), F_OFD_SETLK, &lock), 0);
    std::atomic<bool> done{false};
    int status = -1;
    sInfos read{};
    std::thread reader([&] {
        status = folder.ReadInfos(&read);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done.load()) << "read during the save";
    lock.l_type = F_UNLCK;
    ASSERT_EQ(::fcntl(saving.Get(), F_OFD_SETLK, &lock), 0);
    reader.join();
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(read.raisonSociale, "Acme");
}

}  // namespace
