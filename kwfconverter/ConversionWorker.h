// The batch of KWFConverter: one worker thread converts the listed .kwf files one after the other, each by a run of
// kwfconv in a private work folder, and moves the packages into the output folder under names that replace nothing.
// An encrypted file is handed back to the dialog for its password; the worker waits and converts it again.
#pragma once

#include "platform/base/WinTypes.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CConvToolUsage;

// Posted to the batch dialog: wParam 1 with lParam = the job after each attempt; wParam 2 with lParam 1 (every
// job converted) or 0 when the batch has ended.
constexpr UINT WM_APP_CONVERT_NOTIFY = 0x9000; // WM_APP + 0x1000

enum : int {
    kJobWaiting = 0,
    kJobNeedsPassword = 1,
    kJobPasswordGiven = 2,
    kJobDone = 3,
    kJobFailed = 4,
    kJobSkipped = 5,
    kJobStopRequested = 6,
};

// Job results.
enum : int {
    kResultConverted = 1,
    kResultNoFileName = -1,
    kResultConverterFailed = -2,
    kResultNotStarted = -3,
    kResultNoExitCode = -4,
    kResultNoWorkFolder = -5,
    kResultNoBaseName = -7,
    kResultNoOutputFolder = -8,
    kResultNotMoved = -9,
    kResultUnexpected = -10,
};

struct ConversionJob {
    // The dialog sets 2, 5 or 6 only while the worker waits on state 1; the worker owns every other state.
    std::atomic<int> state{kJobWaiting};
    std::wstring inputPath;
    // Written by the dialog before it stores state 2, read by the worker after it has seen state 2.
    std::wstring password;
    bool tried = false;
    int result = 0;
    // kwfconv's exit code of the last attempt, 0 when it reported none.
    int exitCode = 0;
};

// How a job reaches kwfconv and the output folder.
struct ConversionSetup {
    std::filesystem::path converter;                  // the kwfconv program
    std::function<std::wstring()> outputFolder;       // the settings' output folder, read for every job
};

// Runs kwfconv once for `job` with `workFolder` as its output folder and working folder; sets result and exit code.
void RunKwfConv(ConversionJob& job, const std::filesystem::path& converter, const std::filesystem::path& workFolder);

// Converts one job in a private work folder of its own, removed again whatever happens.
void ConvertOne(ConversionJob& job, const ConversionSetup& setup);

// The names the packages of `baseName` get in `outputFolder` when kwfconv wrote `count` of them: one common
// "(k)" suffix, the first at which the earlier names were free, so the packages of one file stay together.
std::vector<std::wstring> DeliveryNames(const std::filesystem::path& outputFolder, const std::wstring& baseName,
                                        int count);

// Moves `from` to `to` without ever replacing a file at `to`; across file systems through a synced copy.
bool MoveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

class CConversionWorker {
  public:
    // `notify` is how the batch dialog hears of the worker (it posts WM_APP_CONVERT_NOTIFY to itself).
    CConversionWorker(ConversionSetup setup, CConvToolUsage* usage, std::function<void(WPARAM, LPARAM)> notify);
    ~CConversionWorker();
    CConversionWorker(const CConversionWorker&) = delete;
    CConversionWorker& operator=(const CConversionWorker&) = delete;

    // Starts the batch on its own thread; false while a batch is still running.
    bool Start(std::vector<std::unique_ptr<ConversionJob>>* jobs);
    // The dialog changed a job waiting for its password: the worker looks again now rather than at its next poll.
    void Wake();
    // Ends the batch after the job in hand; nothing more is posted.
    void RequestStop();
    // Waits for the thread without a limit (kwfconv itself is waited for without one).
    void Join();
    bool Busy() const { return m_busy.load(); }

  private:
    void Run();

    ConversionSetup m_setup;
    CConvToolUsage* m_usage;
    std::function<void(WPARAM, LPARAM)> m_notify;
    std::vector<std::unique_ptr<ConversionJob>>* m_jobs = nullptr;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_woken = false;
    std::thread m_thread;
};
