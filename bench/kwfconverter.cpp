// KWFConverter's batch against kwfconv alone: ten legacy packages of 20 pages each, converted once through the
// batch worker (private work folder, delivery under free names, notifications) and once by starting kwfconv on the
// same files directly. Reports the ratio of the two times; the worker's own work should stay a small part.
#include "kwfconverter/ConversionWorker.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "testsupport/LegacyPackage.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

// Declared here so posix_spawn can hand the benchmark's own environment to each kwfconv child.
extern char** environ;

namespace {

// Ten inputs of 20 pages each, built once and converted both ways in every iteration.
constexpr int kPackages = 10;
constexpr int kPages = 20;

// Held as a function-level static in the benchmark, so the packages are written on the first call
// only and the folder is removed when the program exits.
struct Fixture {
    Fixture() : root(MakePrivateTempDir("bench-kwfconverter-"))
    {
        for (int i = 0; i < kPackages; ++i) {
            inputs.push_back(root / ("lesson" + std::to_string(i) + ".kwf"));
            // Each call gets its own third argument, 1000 for the first package up to 1009 for the
            // tenth.
            kwftest::WriteLegacyPackage(inputs.back(), kPages, 1000u + static_cast<unsigned>(i));
        }
    }
    ~Fixture() { RemoveTreeNoFollow(root); }
    fs::path root;
    std::vector<fs::path> inputs;
};

// Deletes the folder and everything in it, then recreates it, so each iteration writes its outputs
// into an empty folder.
void Fresh(const fs::path& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
}

// Starts kwfconv with the input and output paths as its only arguments and blocks until it exits;
// a failed spawn returns at once, and the exit status is not looked at.
void RunDirect(const fs::path& input, const fs::path& output)
{
    std::string program = KWFCONV_PROGRAM;
    std::string in = input.string();
    std::string out = output.string();
    char* argv[] = {program.data(), in.data(), out.data(), nullptr};
    // Its result line goes nowhere, as the worker reads it from a pipe.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so KWFCONV_PROGRAM has to be a usable path; the child
    // inherits everything except the redirected stdout.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return;
    int status = 0;
    waitpid(pid, &status, 0);
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both halves use the same ten inputs in each iteration, so the ratio compares like with like.
void BM_BatchAgainstDirectRuns(benchmark::State& state)
{
    static Fixture fixture;
    const fs::path direct = fixture.root / "direct";
    const fs::path delivered = fixture.root / "delivered";
    double directSeconds = 0;
    double workerSeconds = 0;
    for (auto _ : state) {
        Fresh(direct);
        auto start = std::chrono::steady_clock::now();
        for (const fs::path& input : fixture.inputs)
            RunDirect(input, direct / (input.stem().string() + ".kwf2"));
        directSeconds += Seconds(start);

        Fresh(delivered);
        std::vector<std::unique_ptr<ConversionJob>> jobs;
        for (const fs::path& input : fixture.inputs) {
            jobs.push_back(std::make_unique<ConversionJob>());
            jobs.back()->inputPath = PathToWide(input);
        }
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        // Only a notification whose first value is 2 ends the wait; every other notification is
        // ignored.
        CConversionWorker worker({KWFCONV_PROGRAM, [&] { return PathToWide(delivered); }}, nullptr,
                                 [&](WPARAM w, LPARAM) {
                                     if (w != 2)
                                         return;
                                     std::lock_guard<std::mutex> lock(mutex);
                                     done = true;
                                     ended.notify_all();
                                 });
        start = std::chrono::steady_clock::now();
        worker.Start(&jobs);
        {
            std::unique_lock<std::mutex> lock(mutex);
            ended.wait(lock, [&] { return done; });
        }
        // Join comes after the wait, so the worker's thread is finished before the jobs are
        // checked and before they go out of scope.
        worker.Join();
        workerSeconds += Seconds(start);
        for (const auto& job : jobs)
            if (job->state.load() != kJobDone)
                state.SkipWithError("a package was not converted");
    }
    // The ratio is taken from the totals, which gives the same value as a ratio of the averages:
    // 10 s direct against 11 s through the worker over five iterations gives 1.1.
    state.counters["direct_s"] = directSeconds / static_cast<double>(state.iterations());
    state.counters["worker_s"] = workerSeconds / static_cast<double>(state.iterations());
    state.counters["ratio"] = directSeconds > 0 ? workerSeconds / directSeconds : 0;
}
// A fixed count of five, because every iteration starts twenty conversions.
BENCHMARK(BM_BatchAgainstDirectRuns)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
