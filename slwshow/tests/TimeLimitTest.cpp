/*
 * Tests CallWithTimeLimit. A call that finishes in time gives its result, and one that throws
 * gives the fallback. A hung call gives the fallback once the limit passes, and while it still
 * hangs, later calls also get the fallback without starting (started stays 1). Once it returns,
 * calls run again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "slwshow/TimeLimit.h"

namespace {

using namespace std::chrono_literals;
using slwshow::CallWithTimeLimit;

TEST(TimeLimit, ResultsAndExceptionsOfACallInTime)
{
    EXPECT_EQ(CallWithTimeLimit([] { return 7; }, 5s, -1), 7);
    EXPECT_EQ(CallWithTimeLimit([]() -> int { throw std::runtime_error("gone"); }, 5s, -1), -1);
}

TEST(TimeLimit, AHungCallGivesTheFallbackAndBlocksFurtherCallsUntilItReturns)
{
    std::mutex mx;
    std::condition_variable cv;
    bool release = false;
    std::atomic<int> started{0};
    // Blocks until release is set under mx, counting each start so the test can tell whether a
    // second call began.
    auto hang = [&] {
        ++started;
        std::unique_lock<std::mutex> lock(mx);
        cv.wait(lock, [&] { return release; });
        return 1;
    };
    EXPECT_EQ(CallWithTimeLimit(hang, 50ms, 0), 0);
    // While the late call still hangs, no second thread is spent on the program.
    EXPECT_EQ(CallWithTimeLimit(hang, 5s, -2), -2);
    EXPECT_EQ(started.load(), 1);
    {
        std::lock_guard<std::mutex> lock(mx);
        release = true;
    }
    cv.notify_all();
    // Once it has returned, calls run again.
    int result = -2;
    // The hung call's end is seen asynchronously, so the test retries for up to 10 seconds until a
    // call gives something other than -2.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (result == -2 && std::chrono::steady_clock::now() < deadline) {
        result = CallWithTimeLimit([] { return 3; }, 5s, -2);
        std::this_thread::yield();
    }
    EXPECT_EQ(result, 3);
}

}  // namespace
