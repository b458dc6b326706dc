/*
 * Counts the processors this process may use and spreads indexed tasks over threads. The threads
 * share one atomic counter, so each index is claimed by exactly one of them, whatever their
 * number.
 */
#include "platform/base/Workers.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

unsigned UsableCpus()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    return std::max(1u, std::thread::hardware_concurrency());
}

void RunOnWorkers(size_t count, unsigned threads, const std::function<void(size_t)>& task)
{
    std::atomic<size_t> next{0};
    const auto work = [&] {
        // Each fetch-and-increment hands out a distinct index, and a thread stops once the counter
        // passes count.
        for (size_t i = next++; i < count; i = next++)
            task(i);
    };
    std::vector<std::thread> helpers;
    // Starting at 1 leaves one share for the calling thread, which works before joining the
    // helpers.
    for (size_t t = 1; t < std::min<size_t>(threads, count); ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads only take longer
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
}
