// Work spread over the processors this process may use.
#pragma once

#include <cstddef>
#include <functional>

// How many threads this process may run at once: its processor affinity (so `taskset` counts), at least 1.
unsigned UsableCpus();

// Runs task(0) .. task(count - 1), each once, on the calling thread and up to `threads` - 1 more, never more than
// there are tasks. A thread that cannot be made leaves its share to the others. A task must not throw.
void RunOnWorkers(size_t count, unsigned threads, const std::function<void(size_t)>& task);
