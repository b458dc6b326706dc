// The batch worker with the real kwfconv on packages built here, and with scripted stand-ins where kwfconv cannot
// be made to misbehave: naming in the output folder, passwords through standard input, failures of every kind, the
// usage records of a batch, and nothing left behind in the private work folders.
#include "kwfconverter/ConversionWorker.h"

#include "board/options/tests/UsageTestEnv.h"
#include "kwfconverter/ConvToolUsage.h"
#include "platform/base/StrConv.h"
#include "testsupport/KwfTestUtil.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace usagetest {
namespace {

using kwftest::ReadFile;
using kwftest::SimplePage;
using kwftest::WriteFile;

// What the worker posts, in order, for the test thread to wait on as the batch dialog would.
class Inbox {
  public:
    // Appends under the lock and wakes every waiter; the worker calls this from its own thread
    // through the callback handed to CConversionWorker, while Take runs on the test thread.
    void Post(WPARAM w, LPARAM l)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.emplace_back(w, l);
        m_ready.notify_all();
    }
    // Blocks until an item exists and pops the oldest one, so the posts are checked in the exact
    // order the worker made them. On a timeout it records a failure and returns {0, 0}, which no
    // job pointer compared later can equal.
    std::pair<WPARAM, LPARAM> Take()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Bounded only so that a fault shows as a failure rather than a hung run.
        if (!m_ready.wait_for(lock, std::chrono::minutes(2), [this] { return !m_items.empty(); })) {
            ADD_FAILURE() << "the worker posted nothing";
            return {0, 0};
        }
        const auto item = m_items.front();
        m_items.pop_front();
        return item;
    }
    // Used after Join to prove that nothing more was posted once the worker ended.
    bool Empty()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items.empty();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    // Each item is a (WPARAM, LPARAM) pair as posted. In these tests, WPARAM 1 comes with a job's
    // address, and WPARAM 2 with 0 marks the end of the batch.
    std::deque<std::pair<WPARAM, LPARAM>> m_items;
};

class ConversionWorkerTest : public UsageTest {
  protected:
    // Creates a private runtime root with mode 0700 and points XDG_RUNTIME_DIR at it. The worker's
    // work folders then land under m_runtime, where ExpectNoWorkLeft looks. The output folder is
    // created up front, because Setup hands its path to every job.
    void SetUp() override
    {
        UsageTest::SetUp();
        fs::create_directories(m_runtime);
        ::chmod(m_runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        // kwfconv takes the legacy code page of passwords from the locale: Windows-1252 here.
        ::setenv("LANG", "C.UTF-8", 1);
        fs::create_directories(m_output);
    }
    // Unsets XDG_RUNTIME_DIR before the base teardown, so no later code sees a root inside this
    // test's folder.
    void TearDown() override
    {
        ::unsetenv("XDG_RUNTIME_DIR");
        UsageTest::TearDown();
    }

    // A legacy package of `pages` simple pages; a password gives traditional zip encryption.
    fs::path Package(const std::string& name, int pages, const std::string& password = "")
    {
        // The pages are written into a source folder named after the package, and the external zip
        // tool packs them into m_dir/name.
        const fs::path src = m_dir.path() / ("src-" + name);
        std::vector<std::string> names;
        for (int i = 1; i <= pages; ++i) {
            char file[32];
            // File names are zero-padded to three digits: page 7 becomes page007.svg and page 61
            // becomes page061.svg.
            std::snprintf(file, sizeof file, "page%03d.svg", i);
            WriteFile(src / file, SimplePage(i));
            names.push_back(file);
        }
        const fs::path archive = m_dir.path() / name;
        kwftest::ZipWithTool(src, names, archive, password);
        return archive;
    }

    // A stand-in for kwfconv: records its arguments, standard input and working folder, then runs `body`.
    fs::path FakeConverter(const std::string& body)
    {
        // The script writes each argument on its own line into log-args, copies all of standard
        // input into log-stdin and writes its working folder into log-cwd. Only then does it run
        // body. Because cat reads to end of input, body only runs once the worker has closed the
        // script's standard input. Every call rewrites the same script and logs.
        const fs::path script = m_dir.path() / "fake-kwfconv";
        WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + Log("args") + "'\ncat > '" + Log("stdin") +
                              "'\npwd > '" + Log("cwd") + "'\n" + body + "\n");
        // owner_all includes execute permission, which the worker needs in order to start the
        // script.
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }
    // The logs lie in the test folder and are quoted with single quotes inside the generated
    // script.
    std::string Log(const std::string& name) const { return (m_dir.path() / ("log-" + name)).string(); }

    // The converter defaults to the real kwfconv. The output folder is a callable returning
    // m_output in wide form, so a case can swap it for one that returns an empty string.
    ConversionSetup Setup(fs::path converter = KWFCONV_PROGRAM)
    {
        return {std::move(converter), [this] { return PathToWide(m_output); }};
    }

    // Only inputPath is set; every other job field keeps its default.
    static std::unique_ptr<ConversionJob> Job(const fs::path& input)
    {
        auto job = std::make_unique<ConversionJob>();
        job->inputPath = PathToWide(input);
        return job;
    }

    // Sorted so that comparisons do not depend on the order the directory yields.
    std::vector<std::string> OutputNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_output))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Every job had a private folder of its own under the runtime root, and none is left.
    void ExpectNoWorkLeft() const
    {
        // A root that was never created passes just as an empty one does.
        const fs::path root = m_runtime / "slatewise";
        if (fs::exists(root)) {
            EXPECT_TRUE(fs::is_empty(root));
        }
    }

    // m_dir belongs to the UsageTest base, which is constructed before these members are
    // initialised, so the paths are valid.
    fs::path m_runtime = m_dir.path() / "runtime";
    fs::path m_output = m_dir.path() / "out";
};

// Each case lists the files already in the output folder, the package count and the expected
// names, which carry no extension. One package gives "name" and several give name_1 to name_n. The
// suffix (k) is the first one free for every name: with name_1.kwf2 and name_3(1).kwf2 present, no
// suffix is blocked by name_1, (1) is blocked by name_3(1), so (2) is chosen.
TEST_F(ConversionWorkerTest, PackagesOfOneFileShareTheFirstFreeSuffix)
{
    struct Case {
        std::vector<std::string> present;
        int count;
        std::vector<std::wstring> names;
    } cases[] = {
        {{}, 1, {L"name"}},
        {{"name.kwf2"}, 1, {L"name(1)"}},
        {{"name.kwf2", "name(1).kwf2"}, 1, {L"name(2)"}},
        {{"name(1).kwf2"}, 1, {L"name"}},
        {{}, 3, {L"name_1", L"name_2", L"name_3"}},
        // A later package's taken name moves every package to the common suffix.
        {{"name_2.kwf2"}, 3, {L"name_1(1)", L"name_2(1)", L"name_3(1)"}},
        {{"name_1.kwf2", "name_3(1).kwf2"}, 3, {L"name_1(2)", L"name_2(2)", L"name_3(2)"}},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty output folder, so the files of one case cannot affect the
        // next.
        fs::remove_all(m_output);
        fs::create_directories(m_output);
        for (const std::string& name : c.present)
            WriteFile(m_output / name, "x");
        // The streamed counts tell the failing case apart.
        EXPECT_EQ(DeliveryNames(m_output, L"name", c.count), c.names) << c.present.size() << " " << c.count;
    }
}

TEST_F(ConversionWorkerTest, BatchConvertsAsksForThePasswordAndFailsWhatIsNoPackage)
{
    // b is encrypted with the Windows-1252 bytes of p "w é, as the legacy program wrote its packages.
    const std::wstring password = L"p \"w \u00e9";
    const fs::path a = Package("a.kwf", 2);
    // The zip tool gets the Windows-1252 bytes of the password, which kwfconv must reproduce from
    // the wide text.
    const fs::path b = Package("b.kwf", 2, WideToCodePage(password, "WINDOWS-1252"));
    const fs::path c = m_dir.path() / "c.kwf";
    // Not an archive at all, so kwfconv fails on it; below this shows as exit code -201.
    WriteFile(c, "not a zip archive");
    // An existing a.kwf2 forces a's output to a(1).kwf2, and its content must stay "kept".
    WriteFile(m_output / "a.kwf2", "kept");

    std::vector<std::unique_ptr<ConversionJob>> jobs;
    for (const fs::path& input : {a, b, c})
        jobs.push_back(Job(input));
    CConvToolUsage usage([] { return 1; });
    Inbox inbox;
    // The worker gets the setup, the usage record and a callback that forwards each post into the
    // inbox.
    CConversionWorker worker(Setup(), &usage, [&](WPARAM w, LPARAM l) { inbox.Post(w, l); });
    ASSERT_TRUE(worker.Start(&jobs));
    // While the first batch runs, a second Start is refused.
    EXPECT_FALSE(worker.Start(&jobs)) << "one batch at a time";

    // A two-page package converts with exit code 1 and yields a single file.
    EXPECT_EQ(inbox.Take(), std::make_pair(WPARAM(1), reinterpret_cast<LPARAM>(jobs[0].get())));
    EXPECT_EQ(jobs[0]->state.load(), kJobDone);
    EXPECT_EQ(jobs[0]->exitCode, 1);

    // Asked first, then told the password was wrong, then converted with the typed one.
    for (const std::wstring& typed : {std::wstring(L"wrong"), password}) {
        EXPECT_EQ(inbox.Take().second, reinterpret_cast<LPARAM>(jobs[1].get()));
        ASSERT_EQ(jobs[1]->state.load(), kJobNeedsPassword);
        EXPECT_TRUE(jobs[1]->exitCode == -203 || jobs[1]->exitCode == -204) << jobs[1]->exitCode;
        jobs[1]->password = typed;
        jobs[1]->tried = true;
        jobs[1]->state = kJobPasswordGiven;
        worker.Wake();
    }
    // After the correct password, b's next post reports it done.
    EXPECT_EQ(inbox.Take().second, reinterpret_cast<LPARAM>(jobs[1].get()));
    EXPECT_EQ(jobs[1]->state.load(), kJobDone);

    // c fails as a converter failure, and its exit code comes from kwfconv's result line.
    EXPECT_EQ(inbox.Take().second, reinterpret_cast<LPARAM>(jobs[2].get()));
    EXPECT_EQ(jobs[2]->state.load(), kJobFailed);
    EXPECT_EQ(jobs[2]->result, kResultConverterFailed);
    EXPECT_EQ(jobs[2]->exitCode, -201);
    // The end of the batch is posted last, with WPARAM 2 and no job.
    EXPECT_EQ(inbox.Take(), std::make_pair(WPARAM(2), LPARAM(0)));
    // Join waits for the worker thread, after which Busy reports false.
    worker.Join();
    EXPECT_FALSE(worker.Busy());

    // c leaves nothing behind, and b takes its plain name because nothing blocks it.
    EXPECT_EQ(OutputNames(), (std::vector<std::string>{"a(1).kwf2", "a.kwf2", "b.kwf2"}));
    EXPECT_EQ(ReadFile(m_output / "a.kwf2"), "kept");
    // All three jobs are counted: here index 0 holds 2, matching the two converted files, and
    // index 3 holds 1, matching the failed one.
    EXPECT_EQ(usage.m_nJobCount, 3);
    EXPECT_EQ(usage.m_nResult[0], 2);
    EXPECT_EQ(usage.m_nResult[3], 1);
    ExpectNoWorkLeft();
}

TEST_F(ConversionWorkerTest, AFileOfMoreThanSixtyPagesArrivesWhole)
{
    ConversionJob job;
    job.inputPath = PathToWide(Package("long.kwf", 61));
    // ConvertOne runs a single job on the calling thread, without a worker or inbox.
    ConvertOne(job, Setup());
    EXPECT_EQ(job.result, kResultConverted);
    // Sixty-one pages come back as four files with exit code 4, named by the multi-package rule
    // from the first test.
    EXPECT_EQ(job.exitCode, 4);
    EXPECT_EQ(OutputNames(), (std::vector<std::string>{"long_1.kwf2", "long_2.kwf2", "long_3.kwf2", "long_4.kwf2"}));
    ExpectNoWorkLeft();
}

TEST_F(ConversionWorkerTest, JobsThatCannotRunEndWithTheirOwnResult)
{
    const fs::path a = Package("a.kwf", 1);
    struct Case {
        const char* what;
        fs::path input;
        fs::path converter;
        bool withOutputFolder;
        int result;
    } cases[] = {
        {"no converter beside the program", a, m_dir.path() / "Tools" / "kwfconv", true, kResultNotStarted},
        {"no converter path at all", a, fs::path(), true, kResultNotStarted},
        {"no file name", m_dir.path() / ".kwf", KWFCONV_PROGRAM, true, kResultNoFileName},
        {"no output folder", a, KWFCONV_PROGRAM, false, kResultNoOutputFolder},
    };
    for (const Case& c : cases) {
        ConversionJob job;
        job.inputPath = PathToWide(c.input);
        ConversionSetup setup = Setup(c.converter);
        // Replacing the callable after Setup is enough, since the job asks it for the folder.
        if (!c.withOutputFolder)
            setup.outputFolder = [] { return std::wstring(); };
        ConvertOne(job, setup);
        EXPECT_EQ(job.result, c.result) << c.what;
        // Only the missing output folder leaves exit code 1; the other cases keep 0.
        EXPECT_EQ(job.exitCode, c.result == kResultNoOutputFolder ? 1 : 0) << c.what;
        EXPECT_TRUE(OutputNames().empty()) << c.what;
        ExpectNoWorkLeft();
    }
}

TEST_F(ConversionWorkerTest, ThePasswordTravelsOnStandardInputNeverOnTheCommandLine)
{
    // The scripted converter ignores its input and reports -204 through a result line.
    const fs::path converter = FakeConverter("echo 'KWFCONV-RESULT: -204'");
    ConversionJob job;
    // A space in the input name checks that each path arrives as one argument.
    job.inputPath = PathToWide(m_dir.path() / "in put.kwf");
    job.password = L"se\"cr et \u00e9";
    // RunKwfConv is called directly with an explicit converter and output folder.
    RunKwfConv(job, converter, m_output);
    EXPECT_EQ(job.result, kResultConverterFailed);
    EXPECT_EQ(job.exitCode, -204);
    const std::string args = ReadFile(Log("args"));
    // Three arguments: the input, the output path with .kwf2 in place of .kwf, and "-", which
    // appears only when a password is set.
    EXPECT_EQ(args, (m_dir.path() / "in put.kwf").string() + "\n" + (m_output / "in put.kwf2").string() + "\n-\n");
    // Standard input carries the password in UTF-8, so é arrives as the two bytes C3 A9, followed
    // by a newline.
    EXPECT_EQ(ReadFile(Log("stdin")), "se\"cr et \xc3\xa9\n");
    // The converter runs with the output folder as its working folder; canonical resolves the path
    // for the comparison.
    EXPECT_EQ(ReadFile(Log("cwd")), fs::canonical(m_output).string() + "\n");

    // Without a password the "-" argument is absent, and the script's standard input reaches end
    // of input with nothing read.
    job.password.clear();
    RunKwfConv(job, converter, m_output);
    EXPECT_EQ(ReadFile(Log("args")).find("-\n"), std::string::npos);
    EXPECT_EQ(ReadFile(Log("stdin")), "");
}

// Cases for the result line. When several lines appear, the last one wins: 1, noise, then -301
// gives -301. Zero counts as a failure. No line, or a process killed after printing one, gives
// kResultNoExitCode. So does a number too large for an int.
TEST_F(ConversionWorkerTest, AnExitCodeIsOnlyWhatTheResultLineSays)
{
    struct Case {
        const char* body;
        int result;
        int exitCode;
    } cases[] = {
        {"echo 'KWFCONV-RESULT: 2'", kResultConverted, 2},
        {"echo 'KWFCONV-RESULT: 1'; echo noise; echo 'KWFCONV-RESULT: -301'", kResultConverterFailed, -301},
        {"echo 'KWFCONV-RESULT: 0'", kResultConverterFailed, 0},
        {"exit 1", kResultNoExitCode, 0},
        {"echo 'KWFCONV-RESULT: 3'; kill -KILL $$", kResultNoExitCode, 0},
        {"echo 'KWFCONV-RESULT: 99999999999'", kResultNoExitCode, 0},
    };
    for (const Case& c : cases) {
        ConversionJob job;
        job.inputPath = L"/nowhere/x.kwf";
        job.password = L"pw"; // the stand-in reads it; a converter that does not must not hurt the worker
        // The same script path and logs are rewritten for every case.
        RunKwfConv(job, FakeConverter(c.body), m_output);
        EXPECT_EQ(job.result, c.result) << c.body;
        EXPECT_EQ(job.exitCode, c.exitCode) << c.body;
    }
}

TEST_F(ConversionWorkerTest, AConverterThatNeverReadsThePasswordDoesNotEndTheWorker)
{
    // The script closes its standard input at once and only then prints its result line.
    const fs::path script = m_dir.path() / "closed-stdin";
    WriteFile(script, "#!/bin/sh\nexec 0<&-\necho 'KWFCONV-RESULT: -204'\n");
    fs::permissions(script, fs::perms::owner_all);
    ConversionJob job;
    job.inputPath = L"/nowhere/x.kwf";
    // 200,000 characters exceed what a pipe buffers. Writing them to a pipe whose reader has gone
    // would raise SIGPIPE. The worker must survive that, and still read -204.
    job.password = std::wstring(200000, L'p'); // more than a pipe holds
    RunKwfConv(job, script, m_output);
    EXPECT_EQ(job.exitCode, -204);
}

TEST_F(ConversionWorkerTest, StoppingEndsTheBatchWhereTheUserSaid)
{
    // The encrypted package makes the first job stop at a prompt, with the plain one waiting
    // behind it.
    const fs::path locked = Package("locked.kwf", 1, "pw");
    const fs::path plain = Package("plain.kwf", 1);

    // The prompt's stop button: the files after it stay waiting and the end is still told.
    {
        std::vector<std::unique_ptr<ConversionJob>> jobs;
        jobs.push_back(Job(locked));
        jobs.push_back(Job(plain));
        CConvToolUsage usage([] { return 1; });
        Inbox inbox;
        CConversionWorker worker(Setup(), &usage, [&](WPARAM w, LPARAM l) { inbox.Post(w, l); });
        ASSERT_TRUE(worker.Start(&jobs));
        // The first post is the password prompt for the locked job.
        EXPECT_EQ(inbox.Take().second, reinterpret_cast<LPARAM>(jobs[0].get()));
        // Answering with kJobStopRequested ends the batch. The end is still posted, and the plain
        // job is never touched.
        jobs[0]->state = kJobStopRequested;
        worker.Wake();
        EXPECT_EQ(inbox.Take(), std::make_pair(WPARAM(2), LPARAM(0)));
        worker.Join();
        EXPECT_EQ(jobs[1]->state.load(), kJobWaiting);
        // A stop counts in index 1 of the results and converts nothing.
        EXPECT_EQ(usage.m_nResult[1], 1);
        EXPECT_EQ(usage.m_nResult[0], 0);
    }
    // Closing the dialog while a file waits for its password: the worker ends and posts nothing more.
    {
        std::vector<std::unique_ptr<ConversionJob>> jobs;
        jobs.push_back(Job(locked));
        jobs.push_back(Job(plain));
        Inbox inbox;
        // The worker accepts a null usage record.
        CConversionWorker worker(Setup(), nullptr, [&](WPARAM w, LPARAM l) { inbox.Post(w, l); });
        ASSERT_TRUE(worker.Start(&jobs));
        // Waits for the prompt post; its content is not checked here.
        inbox.Take();
        // RequestStop while a prompt is pending ends the worker without the end-of-batch post the
        // stop button gives.
        worker.RequestStop();
        worker.Join();
        EXPECT_TRUE(inbox.Empty());
        EXPECT_EQ(jobs[1]->state.load(), kJobWaiting);
    }
    // Neither batch wrote output, and no work folder remains.
    EXPECT_TRUE(OutputNames().empty());
    ExpectNoWorkLeft();
}

// MoveNoReplace fails when the target exists and leaves both files as they were. A free target
// name receives the file, and the source disappears.
TEST_F(ConversionWorkerTest, AMoveNeverReplacesAFile)
{
    WriteFile(m_dir.path() / "from", "new");
    WriteFile(m_output / "to", "old");
    EXPECT_FALSE(MoveNoReplace(m_dir.path() / "from", m_output / "to"));
    EXPECT_EQ(ReadFile(m_output / "to"), "old");
    EXPECT_TRUE(fs::exists(m_dir.path() / "from"));
    EXPECT_TRUE(MoveNoReplace(m_dir.path() / "from", m_output / "fresh"));
    EXPECT_EQ(ReadFile(m_output / "fresh"), "new");
    EXPECT_FALSE(fs::exists(m_dir.path() / "from"));
}

} // namespace
} // namespace usagetest
