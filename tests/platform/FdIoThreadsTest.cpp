#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/FdIo.h"

using namespace std::chrono_literals;

// Descriptors of regular files may stay non-blocking, which Linux ignores for their reads; where
// a read gives EAGAIN all the same, it waits for the bytes. An empty pipe shows it: the writer
// gives its bytes only once the reader's descriptor has been made blocking.
TEST(FdIoThreads, AReadThatMeetsEagainIsMadeBlockingAndRepeated) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    FdIo::UniqueFd reader(ends[0]);
    FdIo::UniqueFd writer(ends[1]);
    std::atomic<bool> done{false};
    std::thread feed([&] {
        while (!done && (::fcntl(reader.Get(), F_GETFL) & O_NONBLOCK) != 0) {
            std::this_thread::sleep_for(1ms);
        }
        if (!done) {
            EXPECT_EQ(::write(writer.Get(), "abc", 3), 3);
            writer.Reset();
        }
    });
    char buffer[16] = {};
    const long long n = FdIo::ReadFully(reader.Get(), buffer, sizeof buffer);
    done = true;
    feed.join();
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
}
