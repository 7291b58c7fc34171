#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "platform/NativePath.h"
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
