/*
 * Runs a batch of .kwf conversions on one worker thread. Run walks the job list in order and calls
 * ConvertOne for each job; ConvertOne makes a private work folder, RunKwfConv spawns kwfconv there
 * with any password sent through a pipe and reads the result code from its output, then
 * DeliveryNames picks free names and MoveNoReplace moves each package out. Each job's state atomic
 * is shared with the dialog: when kwfconv asks for a password the job is left waiting, and the
 * worker polls or is woken until the dialog changes it. Start, RequestStop and Join bracket the
 * thread, and the destructor calls the last two.
 */
#include "kwfconverter/ConversionWorker.h"

#include "kwfconverter/ConvToolUsage.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// The process environment, passed unchanged to kwfconv.
extern char** environ;

namespace {

// The highest "(k)" suffix DeliveryNames tries when looking for a free name.
constexpr int kMaxSuffix = 65535;

// The file name without its extension, as the job's name is split: ".kwf" has an empty one.
std::wstring BaseName(const std::wstring& inputPath)
{
    // Example: "/in/report.v2.kwf" has the file name "report.v2.kwf", and the last dot gives
    // "report.v2"; a name without any dot is returned whole.
    const std::wstring name = WideToPath(inputPath).filename().wstring();
    const auto dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

void CloseIfOpen(int& fd)
{
    // Resetting to -1 makes a second call on the same descriptor harmless, as on RunKwfConv's
    // error paths.
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Writes the password line; a child that ended without reading it must not take this process down with SIGPIPE.
void WriteAll(int fd, const std::string& data)
{
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // Only this thread blocks SIGPIPE, so a write to a pipe whose reader is gone returns EPIPE
    // instead of ending the process; the old mask is kept for restoring.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    bool brokenPipe = false;
    // Partial writes continue from where they stopped; any other error or a zero count ends the
    // loop.
    for (std::size_t done = 0; done < data.size();) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            brokenPipe = errno == EPIPE;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (brokenPipe) {
        // The SIGPIPE raised by the failed write stays pending while blocked; taking it here with
        // a zero timeout keeps it from arriving once the old mask is restored.
        const timespec none{};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// kwfconv's last "KWFCONV-RESULT: <code>" line holds the full signed code (an exit status keeps only 8 bits).
bool LastResultLine(const std::string& output, int& code)
{
    static constexpr std::string_view kKey = "KWFCONV-RESULT:";
    bool found = false;
    std::size_t start = 0;
    // Each valid result line overwrites code, so the last valid one wins and a malformed one
    // leaves an earlier value. Example: "KWFCONV-RESULT: -203" followed by "KWFCONV-RESULT: 2"
    // gives 2.
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string_view line(output.data() + start, end - start);
        if (line.substr(0, kKey.size()) == kKey) {
            const std::string number(line.substr(kKey.size()));
            char* rest = nullptr;
            errno = 0;
            // strtol skips the blank after the colon and stops at the first non-digit, so trailing
            // text such as "\r" is accepted; errno and the range check reject values that do not
            // fit in an int.
            const long value = std::strtol(number.c_str(), &rest, 10);
            if (rest != number.c_str() && errno == 0 && value >= INT32_MIN && value <= INT32_MAX) {
                code = static_cast<int>(value);
                found = true;
            }
        }
        start = end + 1;
    }
    return found;
}

// Copies in 64 KiB blocks and returns true only when every byte was written and fsync succeeded,
// so success means the data reached the disk.
bool CopyAndSync(const fs::path& from, int toFd)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // Retries partial writes until the whole block is out.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(toFd, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    close(in);
    return ok && fsync(toFd) == 0;
}

bool RenameNoReplace(const fs::path& from, const fs::path& to)
{
    // With RENAME_NOREPLACE the rename fails with EEXIST instead of overwriting an existing
    // target.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only an unsupported flag falls through; EEXIST, EXDEV and other errors return false with
    // errno kept for MoveNoReplace.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: a hard link fails on an existing name just the same.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    // The package already has its new name, so a failed unlink only leaves the source behind and
    // still counts as moved.
    unlink(from.c_str());
    return true;
}

} // namespace

bool MoveNoReplace(const fs::path& from, const fs::path& to)
{
    if (RenameNoReplace(from, to))
        return true;
    // Only a cross-device failure takes the copy path; a taken target or any other error ends
    // here.
    if (errno != EXDEV)
        return false;
    // Another file system: a complete, synced copy under a temporary name beside the target, then the same
    // no-replace rename, so the output folder never shows half a package.
    std::string pattern = (to.parent_path() / ("." + to.filename().string() + ".XXXXXX")).string();
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool copied = CopyAndSync(from, fd);
    close(fd);
    // A failed copy or a name taken in the meantime removes the temporary file, so nothing partial
    // remains in the output folder.
    if (!copied || !RenameNoReplace(pattern, to)) {
        unlink(pattern.c_str());
        return false;
    }
    // The source is removed only once the target is complete.
    unlink(from.c_str());
    return true;
}

void RunKwfConv(ConversionJob& job, const fs::path& converter, const fs::path& workFolder)
{
    // Cleared first so values from an earlier attempt of the same job never survive an early
    // return.
    job.result = 0;
    job.exitCode = 0;
    const std::wstring base = BaseName(job.inputPath);
    // A file named only by its extension, such as ".kwf", gives an empty base name that cannot
    // name the output.
    if (base.empty()) {
        job.result = kResultNoFileName;
        return;
    }
    if (converter.empty()) {
        job.result = kResultNotStarted;
        return;
    }
    const bool withPassword = !job.password.empty();
    // The password never goes on the command line, where every user could read it: "-" makes kwfconv read it
    // as one line from its standard input.
    std::vector<std::string> args{converter.string(), WideToPath(job.inputPath).string(),
                                  (workFolder / WideToPath(base + L".kwf2")).string()};
    if (withPassword)
        args.emplace_back("-");
    // argv points into the strings of args, so args must stay unchanged until posix_spawn has run;
    // the list ends with the null that posix_spawn requires.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    // Both pipes are close-on-exec, so kwfconv keeps only the ends dup2'd onto its stdin and
    // stdout; the input pipe exists only when there is a password.
    if ((withPassword && pipe2(input, O_CLOEXEC) != 0) || pipe2(output, O_CLOEXEC) != 0) {
        CloseIfOpen(input[0]);
        CloseIfOpen(input[1]);
        job.result = kResultNotStarted;
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without a password stdin is /dev/null, so a kwfconv that reads it finds end of file instead
    // of this process's input.
    if (withPassword)
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // kwfconv runs inside the work folder, so whatever it writes by relative path lands there and
    // is removed with it.
    posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child gets an empty signal mask and default SIGPIPE handling, because a spawned process
    // otherwise inherits this thread's mask and any ignored disposition.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copies of the child's ends are closed at once: while output[1] stays open here,
    // the read loop below would never see end of file.
    CloseIfOpen(input[0]);
    CloseIfOpen(output[1]);
    if (spawned != 0) {
        CloseIfOpen(input[1]);
        CloseIfOpen(output[0]);
        job.result = kResultNotStarted;
        return;
    }
    if (withPassword) {
        // The password goes as one UTF-8 line, and closing the pipe then gives kwfconv end of
        // file.
        WriteAll(input[1], WideToUtf8(job.password) + "\n");
        CloseIfOpen(input[1]);
    }
    std::string text;
    char buffer[4096];
    // Collects all of stdout until end of file, which comes once every holder of the write end has
    // exited; a read error also ends the loop.
    for (;;) {
        const ssize_t n = read(output[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    CloseIfOpen(output[0]);
    int status = 0;
    // Retries only on EINTR and reaps the child so it does not remain a zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    int code = 0;
    // A child killed by a signal, or output without a valid result line, counts as no exit code
    // whatever the exit status was.
    if (!WIFEXITED(status) || !LastResultLine(text, code)) {
        job.result = kResultNoExitCode;
        return;
    }
    // The full code is kept: the package count when positive, otherwise the failure code that Run
    // checks for the password cases.
    job.exitCode = code;
    // Any number of packages is a success: a file of more than 60 pages is delivered whole, not thrown away.
    job.result = code >= 1 ? kResultConverted : kResultConverterFailed;
}

std::vector<std::wstring> DeliveryNames(const fs::path& outputFolder, const std::wstring& baseName, int count)
{
    // kwfconv's own names: the base alone for one package, base_1 to base_count otherwise; a count
    // of zero or less gives an empty list.
    std::vector<std::wstring> plain;
    for (int j = 1; j <= count; ++j)
        plain.push_back(count == 1 ? baseName : baseName + L"_" + std::to_wstring(j));
    const auto candidate = [](const std::wstring& name, int k) {
        return k == 0 ? name : name + L"(" + std::to_wstring(k) + L")";
    };
    // The suffix only grows: each name is searched from the suffix the earlier names reached, and
    // every name gets the final one. Example: base "doc" with count 2, doc_1.kwf2 present and
    // doc_1(1).kwf2 free: doc_1 settles on 1, doc_2(1) is checked next, and if it is free the
    // result is doc_1(1) and doc_2(1).
    int suffix = 0;
    for (const std::wstring& name : plain) {
        for (int k = suffix; k <= kMaxSuffix; ++k) {
            std::error_code error;
            // An existing file and an error while checking both count as taken; when no candidate
            // up to kMaxSuffix is free, the suffix keeps its last value.
            if (!fs::exists(outputFolder / WideToPath(candidate(name, k) + L".kwf2"), error) && !error) {
                suffix = k;
                break;
            }
        }
    }
    std::vector<std::wstring> names;
    for (const std::wstring& name : plain)
        names.push_back(candidate(name, suffix));
    return names;
}

void ConvertOne(ConversionJob& job, const ConversionSetup& setup)
{
    // Cleared as in RunKwfConv so an early return here leaves no stale values.
    job.result = 0;
    job.exitCode = 0;
    try {
        fs::path work;
        try {
            // Only a runtime_error from creating the folder maps to NoWorkFolder; anything else
            // thrown reaches the outer catch.
            work = MakePrivateTempDir("kwfconverter-");
        } catch (const std::runtime_error&) {
            job.result = kResultNoWorkFolder;
            return;
        }
        // A folder of its own per job, removed without following links whatever the job's end.
        struct Removal {
            fs::path folder;
            // Declared inside the try, so the folder is removed on every way out of it, exceptions
            // included, before the outer catch sets the result.
            ~Removal() { RemoveTreeNoFollow(folder); }
        } removal{work};

        RunKwfConv(job, setup.converter, work);
        if (job.result != kResultConverted)
            return;
        const std::wstring base = BaseName(job.inputPath);
        if (base.empty()) {
            job.result = kResultNoBaseName;
            return;
        }
        // An unset callback and an empty setting both end here; because the folder is read for
        // each job, a change to the setting reaches the next job.
        const std::wstring folder = setup.outputFolder ? setup.outputFolder() : std::wstring();
        if (folder.empty()) {
            job.result = kResultNoOutputFolder;
            return;
        }
        const fs::path outputFolder = WideToPath(folder);
        // On success RunKwfConv leaves the package count in exitCode, and that count is at least
        // 1.
        const int count = job.exitCode;
        // All names are chosen before any move, so the packages of one file share one suffix.
        const std::vector<std::wstring> names = DeliveryNames(outputFolder, base, count);
        for (int j = 1; j <= count; ++j) {
            // The name kwfconv wrote: the base for a single package, base_j otherwise, for example
            // doc_2 for j 2 of 3.
            const std::wstring written = count == 1 ? base : base + L"_" + std::to_wstring(j);
            // A package that cannot be moved is lost with the work folder; the others still arrive.
            if (!MoveNoReplace(work / WideToPath(written + L".kwf2"),
                               outputFolder / WideToPath(names[static_cast<std::size_t>(j - 1)] + L".kwf2"))) {
                // The loop goes on after a failure; the job ends as NotMoved with exitCode 0 even
                // when other packages arrived.
                job.result = kResultNotMoved;
                job.exitCode = 0;
            }
        }
    } catch (...) {
        // Any other exception ends the job as Unexpected.
        job.result = kResultUnexpected;
        job.exitCode = 0;
    }
}

CConversionWorker::CConversionWorker(ConversionSetup setup, CConvToolUsage* usage,
                                     std::function<void(WPARAM, LPARAM)> notify)
    : m_setup(std::move(setup)), m_usage(usage), m_notify(std::move(notify))
{
}

CConversionWorker::~CConversionWorker()
{
    // Stopping before joining keeps the thread from running past the members it reads.
    RequestStop();
    Join();
}

bool CConversionWorker::Start(std::vector<std::unique_ptr<ConversionJob>>* jobs)
{
    if (m_busy.load())
        return false;
    // Reaps an earlier thread that has finished, since assigning to a joinable std::thread would
    // terminate the program.
    Join();
    // The thread reads this list until it ends, so the list must outlive the batch.
    m_jobs = jobs;
    m_stop = false;
    m_woken = false;
    // The flags are set before the thread starts, so Busy is already true when Start returns.
    m_busy = true;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CConversionWorker::Wake()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Setting the flag under the mutex means a Wake that comes before the wait begins is not lost:
    // the wait's predicate sees it and returns at once.
    m_woken = true;
    m_wake.notify_one();
}

void CConversionWorker::RequestStop()
{
    // Run checks the flag between jobs and after each conversion; Wake ends a password wait at
    // once instead of after its second.
    m_stop = true;
    Wake();
}

void CConversionWorker::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CConversionWorker::Run()
{
    std::vector<std::unique_ptr<ConversionJob>>& jobs = *m_jobs;
    if (m_usage)
        m_usage->BeginBatch(static_cast<int>(jobs.size()));
    bool allConverted = true;
    std::size_t i = 0;
    // i advances only when a job is finished with; a job needing a password keeps i, so each pass
    // rereads that job's state.
    while (!m_stop.load() && i < jobs.size()) {
        ConversionJob& job = *jobs[i];
        const int state = job.state.load();
        if (state == kJobWaiting || state == kJobPasswordGiven) {
            ConvertOne(job, m_setup);
            if (job.result == kResultConverted) {
                job.state = kJobDone;
                if (m_usage)
                    m_usage->CountConverted();
                ++i;
            } else if (job.exitCode == -203 || job.exitCode == -204) {
                // kwfconv needs the password or found it wrong: the dialog asks and changes the state.
                job.state = kJobNeedsPassword;
            } else {
                // Any other failure is final for this batch and is counted with its exit code.
                job.state = kJobFailed;
                allConverted = false;
                if (m_usage)
                    m_usage->CountFailed(job.exitCode);
                ++i;
            }
            // A stop during a conversion ends the batch without telling the dialog about this job.
            if (m_stop.load())
                break;
            // For a job left needing a password, this message is how the dialog learns to prompt.
            m_notify(1, reinterpret_cast<LPARAM>(&job));
        } else if (state == kJobNeedsPassword) {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Waits at most one second, or less when Wake is called, then loops to reread the
            // job's state; m_woken is cleared for the next wait.
            m_wake.wait_for(lock, std::chrono::milliseconds(1000), [this] { return m_woken; });
            m_woken = false;
        } else if (state == kJobSkipped) {
            allConverted = false;
            if (m_usage)
                m_usage->CountSkipped();
            ++i;
        } else if (state == kJobStopRequested) {
            allConverted = false;
            if (m_usage)
                m_usage->CountSkipped();
            break;
        } else {
            // Any other state, such as Done or Failed from an earlier batch, is passed over
            // without being counted.
            ++i;
        }
    }
    // Usage is recorded even for a stopped batch.
    if (m_usage) {
        m_usage->RecordConvertNum();
        m_usage->RecordResult();
    }
    // Only a batch that was not stopped gets the end message, with lParam 1 only when no job
    // failed or was skipped.
    if (!m_stop.load())
        m_notify(2, allConverted ? 1 : 0);
    // Cleared last, after the final message, so Start refuses a new batch until this point.
    m_busy = false;
}
