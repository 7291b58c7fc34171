#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/FdIo.h"
#include "platform/NativePath.h"
#include "platform/QelFile.h"
#include "platform/QelFileSystem.h"
#include "support/TempDir.h"

// Threads copying into one directory: every copy is found afterwards under any case, whichever
// thread remembered the directory's names.
TEST(CopyThreads, CopiesIntoOneDirectoryFromSeveralThreadsAreAllFoundIgnoringCase) {
    TempDir dir;
    dir.Write("src/a.bin", std::string(4096, 'a'));
    std::filesystem::create_directory(dir.Path() / "dst");
    constexpr int kThreads = 4;
    constexpr int kFiles = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kFiles; ++i) {
                const Chaine name = Chaine::Format("dst\\File%d-%d.bin", t, i);
                EXPECT_TRUE(
                    QelFileSystem::CopyFile(dir.Family("src\\a.bin"), dir.Family() + "\\" + name, true));
                // Another thread's earlier copy, asked for in upper case.
                const std::string other = Chaine::Format("FILE%d-%d.BIN", (t + 1) % kThreads, i / 2).Str();
                NativePath::FindNoCase((dir.Path() / "dst").string(), other);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    const std::string dst = (dir.Path() / "dst").string();
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kFiles; ++i) {
            EXPECT_EQ(NativePath::FindNoCase(dst, Chaine::Format("FILE%d-%d.BIN", t, i).Str()),
                      Chaine::Format("File%d-%d.bin", t, i).Str());
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dst), std::filesystem::directory_iterator()),
              kThreads * kFiles);
}

// A placeholder the run holds is filled under the byte-range lock that brief readers of a
// record file take: the fill waits for a read under way, and no reader sees it half filled.
TEST(CopyThreads, AHeldPlaceholderIsFilledUnderTheReadersLock) {
    TempDir dir;
    dir.Write("src/Infos.btr", std::string(100000, 'r'));
    std::filesystem::create_directory(dir.Path() / "dst");
    QelFile held;
    ASSERT_TRUE(held.Open(dir.Family("dst\\Infos.btr"), QelFile::GenericRead, QelFile::ShareNone,
                          QelFile::Disposition::OpenAlways));
    const FdIo::UniqueFd reader(::open((dir.Path() / "dst/Infos.btr").c_str(), O_RDONLY | O_CLOEXEC));
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(reader.Get(), F_OFD_SETLK, &lock), 0);

    std::atomic<bool> copied{false};
    std::thread copy([&] {
        copied = QelFileSystem::CopyFileOntoPlaceholder(dir.Family("src\\Infos.btr"),
                                                        dir.Family("dst\\Infos.btr"), &held);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(std::filesystem::file_size(dir.Path() / "dst/Infos.btr"), 0u) << "filled during a read";
    lock.l_type = F_UNLCK;
    ASSERT_EQ(::fcntl(reader.Get(), F_OFD_SETLK, &lock), 0);
    copy.join();
    EXPECT_TRUE(copied.load());
    EXPECT_EQ(dir.Read("dst/Infos.btr"), std::string(100000, 'r'));
}
