// Waiting on the layer's clock: a manual clock passes only when a test moves it; a notice re-asks the condition.
#include "platform/window/Clock.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

struct ClockTest : ::testing::Test {
    void TearDown() override { platform::clock::UseRealClock(); }
};

// Waits until `flag` is set or the clock reaches `dueMs`, on another thread; the future gives the clock time at
// which the wait ended.
std::future<uint64_t> WaitOn(const std::atomic<bool>& flag, uint64_t dueMs)
{
    return std::async(std::launch::async, [&flag, dueMs] {
        uint64_t endedAt = 0;
        platform::clock::WaitUntil([&](uint64_t now, uint64_t& recheckAt) {
            recheckAt = dueMs;
            endedAt = now;
            return flag.load() || now >= dueMs;
        });
        return endedAt;
    });
}

TEST_F(ClockTest, AManualDeadlinePassesOnlyWhenTheClockIsMoved)
{
    platform::clock::UseManualClock(10000);
    std::atomic<bool> flag{false};
    auto waiter = WaitOn(flag, 11000);
    platform::clock::Advance(999);
    platform::clock::Advance(1);
    ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(waiter.get(), 11000u) << "the wait ends when the clock is moved to its deadline, not before";
    EXPECT_EQ(platform::clock::NowMs(), 11000u) << "waiting never moves the clock";
}

TEST_F(ClockTest, ANoticeWakesAWaiterWhoseConditionHolds)
{
    platform::clock::UseManualClock(0);
    std::atomic<bool> flag{false};
    auto waiter = WaitOn(flag, UINT64_MAX);
    flag = true;
    platform::clock::NotifyWaiters();
    EXPECT_EQ(waiter.wait_for(10s), std::future_status::ready);
}

TEST_F(ClockTest, ARealDeadlinePassesByItself)
{
    std::atomic<bool> flag{false};
    auto waiter = WaitOn(flag, platform::clock::NowMs() + 20);
    EXPECT_EQ(waiter.wait_for(10s), std::future_status::ready);
}

} // namespace
