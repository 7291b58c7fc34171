// The worker threads of a copy run: every copy comes back once with its own result, copies
// overlap, and a cancel drops exactly the copies that had not started.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "operations/QelCopyWorkers.h"

namespace {

using namespace std::chrono_literals;

// Holds the tasks that pass it until Open, and counts how many wait at once.
class Gate {
public:
    void Pass() {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    // Whether `count` tasks were waiting at once within a few seconds.
    bool WaitForWaiting(int count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_waiting >= count; });
    }
    void Open() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = false;
};

// Takes every pending result, failing the test if one does not come within seconds.
std::map<std::string, QelCopyWorkers::Result> TakeAll(QelCopyWorkers& workers) {
    std::map<std::string, QelCopyWorkers::Result> results;
    while (workers.Pending() > 0) {
        auto done = workers.Next(10s);
        if (!done) {
            ADD_FAILURE() << "a copy never ended";
            break;
        }
        EXPECT_TRUE(results.emplace(done->object.ToUtf8(), *done).second) << "given twice";
    }
    return results;
}

}  // namespace

TEST(CopyWorkersTest, EveryCopyComesBackOnceWithItsOwnResultAndCopiesOverlap) {
    QelCopyWorkers workers(3);
    Gate gate;
    for (int i = 0; i < 3; ++i) {
        workers.Submit(Chaine::FromUtf8("held" + std::to_string(i)), [&gate] {
            gate.Pass();
            return 0u;
        });
    }
    EXPECT_TRUE(gate.WaitForWaiting(3)) << "the copies did not run side by side";
    gate.Open();
    for (unsigned i = 0; i < 40; ++i) {
        workers.Submit(Chaine::FromUtf8("file" + std::to_string(i)), [i] { return i % 7 == 0 ? 112u : 0u; });
    }
    EXPECT_EQ(workers.Submitted(), 43);

    const auto results = TakeAll(workers);
    ASSERT_EQ(results.size(), 43u);
    for (unsigned i = 0; i < 40; ++i) {
        const auto& result = results.at("file" + std::to_string(i));
        EXPECT_TRUE(result.ran);
        EXPECT_EQ(result.error, i % 7 == 0 ? 112u : 0u) << i;
    }
    EXPECT_FALSE(workers.Next(10ms)) << "nothing is pending";
}

// A wait for several results ends when they are all in, not at the first; a wait for more than
// are pending ends with those.
TEST(CopyWorkersTest, AWaitForSeveralResultsEndsWhenTheyAreAllIn) {
    QelCopyWorkers workers(2);
    Gate gate;
    workers.Submit("quick", [] { return 0u; });
    workers.Submit("held", [&gate] {
        gate.Pass();
        return 0u;
    });
    ASSERT_TRUE(gate.WaitForWaiting(1));
    EXPECT_EQ(workers.WaitForReady(1, 10s), 1);
    EXPECT_EQ(workers.WaitForReady(2, 20ms), 1) << "the held copy is not done";
    std::thread opener([&gate] {
        std::this_thread::sleep_for(20ms);
        gate.Open();
    });
    EXPECT_EQ(workers.WaitForReady(5, 10s), 2);
    opener.join();
    EXPECT_EQ(TakeAll(workers).size(), 2u);
}

TEST(CopyWorkersTest, CancelDropsTheCopiesNotStartedAndKeepsThoseUnderWay) {
    QelCopyWorkers workers(2);
    Gate gate;
    std::atomic<int> ran{0};
    for (int i = 0; i < 2; ++i) {
        workers.Submit(Chaine::FromUtf8("running" + std::to_string(i)), [&] {
            gate.Pass();
            ++ran;
            return 0u;
        });
    }
    ASSERT_TRUE(gate.WaitForWaiting(2));
    for (int i = 0; i < 5; ++i) {
        workers.Submit(Chaine::FromUtf8("queued" + std::to_string(i)), [&] {
            ++ran;
            return 0u;
        });
    }
    workers.Cancel();
    gate.Open();

    const auto results = TakeAll(workers);
    ASSERT_EQ(results.size(), 7u);
    for (const auto& [object, result] : results) {
        EXPECT_EQ(result.ran, object.rfind("running", 0) == 0) << object;
    }
    EXPECT_EQ(ran.load(), 2);
}

TEST(CopyWorkersTest, DestructionWaitsForTheCopyUnderWay) {
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    {
        QelCopyWorkers workers(1);
        workers.Submit("slow", [&] {
            started = true;
            std::this_thread::sleep_for(20ms);
            finished = true;
            return 0u;
        });
        while (!started) {
            std::this_thread::yield();
        }
    }
    EXPECT_TRUE(finished.load());
}
