#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "outside/qeltools/QelCancellableThread.h"
#include "platform/QelCriticalSection.h"
#include "platform/QelEvent.h"
#include "platform/QelThread.h"

using namespace std::chrono_literals;

TEST(QelCriticalSection, IsReentrantAndExcludesOtherThreads) {
    QelCriticalSection cs;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                QelScopedLock outer(cs);
                QelScopedLock inner(cs);  // the same thread again
                ++counter;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(counter, 40000);

    QelScopedLock lock(cs);
    lock.Unlock();
    std::thread other([&] {
        EXPECT_TRUE(cs.TryLock());
        cs.Unlock();
    });
    other.join();
}

TEST(QelEvent, AutoResetReleasesOneWaiterPerSet) {
    QelEvent event;
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i) {
        waiters.emplace_back([&] {
            if (event.Wait(5000)) {
                ++released;
            }
        });
    }
    event.Set();
    // Until the second Set only one of them may pass.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (released.load() < 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(released.load(), 1);
    event.Set();
    for (auto& t : waiters) {
        t.join();
    }
    EXPECT_EQ(released.load(), 2);
    EXPECT_FALSE(event.IsSet());
}

TEST(QelEvent, WaitsTimeOutAndASetBeforeTheWaitIsKept) {
    QelEvent event;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.Wait(30));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));  // auto-reset
    event.Set();
    event.Reset();
    EXPECT_FALSE(event.Wait(0));

    QelEvent manual(true);
    manual.Set();
    EXPECT_TRUE(manual.Wait());
    EXPECT_TRUE(manual.Wait(0));
    std::thread other([&] { EXPECT_TRUE(manual.Wait(1000)); });
    other.join();
}

TEST(QelThread, BackgroundWorkRunsAtTheLowestPriority) {
    QelThread thread;
    std::atomic<int> nice{-100};
    ASSERT_TRUE(thread.Start([&] { nice = QelThread::CurrentNice(); }, QelThread::Priority::Lowest));
    EXPECT_FALSE(thread.Start([] {}));  // one at a time
    thread.Join();
    EXPECT_EQ(nice.load(), 19);
    EXPECT_NE(QelThread::CurrentNice(), 19);  // the caller keeps its own
}

TEST(QelCancellableThread, AWorkerStopsOnceItsObjectIsCancelled) {
    QelCancellableThread cancel;
    std::atomic<int> steps{0};
    std::atomic<bool> declared{false};
    QelThread worker;
    ASSERT_TRUE(worker.Start([&] {
        DeclareCancellableThread(&cancel);
        declared = true;
        while (!IsCancelledThread()) {
            ++steps;
            std::this_thread::sleep_for(1ms);
        }
        ExitCancellableThread();
        EXPECT_FALSE(IsCancelledThread());
    }));
    while (!declared.load()) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(IsCancelledThread());  // this thread declared nothing
    cancel.Cancel();
    EXPECT_FALSE(IsCancelledThread());
    worker.Join();
    EXPECT_TRUE(cancel.IsCancelled());
    cancel.Reset();
    EXPECT_FALSE(cancel.IsCancelled());
}
