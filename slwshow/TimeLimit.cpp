#include "slwshow/TimeLimit.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace slwshow {
namespace {

struct Outcome {
    std::mutex mx;
    std::condition_variable cv;
    bool done = false;
    int result = 0;
};

std::atomic<bool> g_lateCallRunning{false};

}  // namespace

int CallWithTimeLimit(std::function<int()> call, std::chrono::milliseconds limit, int fallback)
{
    if (g_lateCallRunning.load())
        return fallback;
    auto outcome = std::make_shared<Outcome>();
    try {
        std::thread([call = std::move(call), outcome, fallback] {
            // Writing to a program that has gone raises SIGPIPE, which would end the caller's process; blocked
            // here (and in the threads the call starts, which inherit the mask) the write fails instead.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            int result = fallback;
            try {
                result = call();
            } catch (...) {
            }
            std::lock_guard<std::mutex> lock(outcome->mx);
            outcome->result = result;
            outcome->done = true;
            g_lateCallRunning = false;
            outcome->cv.notify_all();
        }).detach();
    } catch (...) {
        return fallback;  // no thread could be started
    }
    std::unique_lock<std::mutex> lock(outcome->mx);
    if (outcome->cv.wait_for(lock, limit, [&] { return outcome->done; }))
        return outcome->result;
    g_lateCallRunning = true;
    return fallback;
}

}  // namespace slwshow
