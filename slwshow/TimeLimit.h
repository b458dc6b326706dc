// Bounds a call into another program: a presentation program that hangs must not hang its caller.
#pragma once

#include <chrono>
#include <functional>

namespace slwshow {

// Runs `call` on a worker thread and returns its result, or `fallback` when it has not returned within `limit`.
// The late call is left to finish on its own; until it has, every further call gets `fallback` at once, so a
// hung program costs one waiting thread and no more. The call runs with SIGPIPE blocked, so a program that went
// away makes its writes fail rather than end this process.
int CallWithTimeLimit(std::function<int()> call, std::chrono::milliseconds limit, int fallback);

}  // namespace slwshow
