#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "outside/qeltools/QelRegKey.h"
#include "tests/platform/RegistryFixture.h"

using RegistryThreads = RegistryFixture;

TEST_F(RegistryThreads, ThreadsSharingTheConnectionLoseNothing) {
    constexpr int kThreads = 4;
    constexpr int kValues = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            QelRegKey key(Chaine::Format("T\\%d", t % 2), HKEY_QEL_ROOT);
            for (int i = 0; i < kValues; ++i) {
                EXPECT_TRUE(key[Chaine::Format("%d-%d", t, i)].Set(i));
                EXPECT_EQ(key[Chaine::Format("%d-%d", t, i)].Get(-1), i);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(QelRegKey("T\\0", HKEY_QEL_ROOT).ValueNames().size() +
                  QelRegKey("T\\1", HKEY_QEL_ROOT).ValueNames().size(),
              static_cast<std::size_t>(kThreads * kValues));
}
