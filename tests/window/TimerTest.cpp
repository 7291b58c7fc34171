#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/window/CWnd.h"
#include "platform/window/HeadlessBackend.h"
#include "platform/window/ScriptedPrompter.h"
#include "platform/window/WindowStyle.h"

namespace {

struct Ticking : CWnd {
    std::vector<std::pair<UINT_PTR, unsigned long long>> ticks;
    HeadlessBackend* clock = nullptr;
    bool stopInside = false;
    void OnTimer(UINT_PTR id) override {
        ticks.emplace_back(id, clock->Now());
        if (stopInside) {
            KillTimer(id);
        }
    }
};

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.clock = &*backend;
        window.Create(Style::kVisible, CRect{0, 0, 10, 10}, nullptr, 100);
    }
    ScriptedPrompter user;
    ScopedHeadlessBackend backend{user};
    Ticking window;
};

TEST_F(TimerTest, FiresOncePerPeriodOnTheTestClock) {
    EXPECT_EQ(window.SetTimer(751, 500), 751u);
    backend->Advance(499);
    EXPECT_TRUE(window.ticks.empty());
    backend->Advance(1);
    backend->Advance(1000);
    using Tick = std::pair<UINT_PTR, unsigned long long>;
    EXPECT_EQ(window.ticks, (std::vector<Tick>{{751, 500}, {751, 1000}, {751, 1500}}));
}

TEST_F(TimerTest, TwoTimersInTimeOrderAndRestart) {
    window.SetTimer(1, 300);
    window.SetTimer(2, 200);
    backend->Advance(600);
    using Tick = std::pair<UINT_PTR, unsigned long long>;
    EXPECT_EQ(window.ticks, (std::vector<Tick>{{2, 200}, {1, 300}, {2, 400}, {1, 600}, {2, 600}}));
    window.ticks.clear();
    window.SetTimer(1, 1000);  // a new period counts from now
    backend->Advance(1000);
    std::vector<Tick> first;
    std::copy_if(window.ticks.begin(), window.ticks.end(), std::back_inserter(first),
                 [](const Tick& t) { return t.first == 1; });
    EXPECT_EQ(first, (std::vector<Tick>{{1, 1600}}));
}

TEST_F(TimerTest, KillTimerAndDestructionStopIt) {
    window.SetTimer(751, 500);
    EXPECT_TRUE(window.KillTimer(751));
    EXPECT_FALSE(window.KillTimer(751));  // twice is harmless
    backend->Advance(2000);
    EXPECT_TRUE(window.ticks.empty());

    window.stopInside = true;
    window.SetTimer(751, 500);
    backend->Advance(2000);
    EXPECT_EQ(window.ticks.size(), 1u);

    window.SetTimer(751, 500);
    window.DestroyWindow();
    EXPECT_FALSE(backend->HasTimer(window, 751));
    EXPECT_EQ(window.SetTimer(751, 500), 0u);  // no window, no timer
    EXPECT_EQ(backend->TimerCount(), 0);
}

TEST_F(TimerTest, ObjectDestroyedWithARunningTimer) {
    {
        Ticking other;
        other.clock = &*backend;
        other.Create(0, CRect{}, nullptr, 1);
        other.SetTimer(5, 100);
        EXPECT_EQ(backend->TimerCount(), 1);
    }
    EXPECT_EQ(backend->TimerCount(), 0);
    backend->Advance(1000);
}

}  // namespace
