// The engine client over the real engine with a scripted converter: password loop, result codes, two clients,
// saves that fail part-way, the private working folder.
#include "board/document/SLWContentXml.h"
#include "board/engine/KEXEngineClient.h"
#include "board/engine/KEXTools.h"
#include "board/engine/tests/EngineTestSupport.h"
#include "platform/base/FaultInjection.h"
#include "platform/base/PrivateDir.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// Scripted answers of the password prompt.
struct PromptScript {
    std::vector<std::pair<int, std::wstring>> answers; // (dialog result, typed text)
    std::vector<bool> retryFlags;
};

// Each call takes the next scripted answer: the index is the number of retry flags recorded so
// far, so the n-th prompt gets the n-th answer. A prompt past the end of the script leaves the
// request as it is but still returns 1. Any other mode, or a null context, returns 0 without
// recording anything.
unsigned char ScriptedPrompt(void* context, int mode, _PASSWORD_REQUEST* request)
{
    auto* script = static_cast<PromptScript*>(context);
    if (mode != 0 || !script) {
        return 0;
    }
    script->retryFlags.push_back(request->retry);
    const size_t i = script->retryFlags.size() - 1;
    if (i < script->answers.size()) {
        request->dialogResult = script->answers[i].first;
        request->password = script->answers[i].second;
    }
    return 1;
}

class EngineClientTest : public testing::Test {
  protected:
    // Each test starts from a reset converter script, with ".fake" files mapped to the fake
    // converter.
    void SetUp() override
    {
        Script().Reset();
        KEXRegisterConverter(L".fake", &MakeFakeConverter);
    }
};

} // namespace

TEST_F(EngineClientTest, PasswordLoopReadsPromptsAndGivesUp)
{
    // reads counts the first read plus one per accepted answer. "four wrong" is the first read
    // plus three wrong answers, after which the loop gives up with -9. Cancelling (dialog result
    // 2) or having no prompt gives -8 with no further read. retry is false only on the first
    // prompt.
    const struct {
        const char* what;
        std::string rightPassword;
        bool withPrompt;
        std::vector<std::pair<int, std::wstring>> answers;
        int result;
        int reads;
        std::vector<bool> retryFlags;
    } cases[] = {
        {"not protected", "", true, {}, 0, 1, {}},
        {"right at the first prompt", "pw", true, {{1, L"pw"}}, 0, 2, {false}},
        {"right at the third prompt", "pw", true, {{1, L"a"}, {1, L"b"}, {1, L"pw"}}, 0, 4, {false, true, true}},
        {"four wrong", "pw", true, {{1, L"a"}, {1, L"b"}, {1, L"c"}}, -9, 4, {false, true, true}},
        {"cancelled", "pw", true, {{2, L"pw"}}, -8, 1, {false}},
        {"cancelled later", "pw", true, {{1, L"a"}, {2, L""}}, -8, 2, {false, true}},
        {"no prompt installed", "pw", false, {}, -8, 1, {}},
        {"legacy code page", "caf\xE9", true, {{1, L"caf\u00e9"}}, 0, 2, {false}},
    };
    Scratch scratch;
    WriteFile(scratch / "doc.fake", "<slw/>");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Script().Reset();
        // In the legacy row the converter expects the bytes "caf" plus 0xE9, which the typed wide
        // "café" must match.
        Script().rightPassword = c.rightPassword;
        PromptScript prompt{c.answers, {}};
        CKEXEngineClient client;
        if (c.withPrompt) {
            client.SetPasswordCallback(&ScriptedPrompt);
        }
        // The prompt script goes in as the context that ScriptedPrompt receives as its first
        // argument.
        ASSERT_TRUE(client.Initialize(&prompt, nullptr, nullptr, 12.0f));
        int kind = 0;
        EXPECT_EQ(c.result, client.LoadFile(PathToWide(scratch / "doc.fake"), 800, 600, kind));
        EXPECT_EQ(4, kind);
        EXPECT_EQ(c.reads, Script().reads.load());
        EXPECT_EQ(0, Script().alive.load()); // each converter was deleted before its result was sent
        EXPECT_EQ(c.retryFlags, prompt.retryFlags);
        if (c.result == 0) {
            EXPECT_EQ("<slw/>", ReadFile(WideToPath(client.getDataPath()) / "content.xml"));
        }
        // Each pass deletes its folder and releases the engine, so no case reads a previous case's
        // output.
        client.DeleteWorkingFolder();
        client.ReleaseEngine();
    }
}

TEST_F(EngineClientTest, FailuresThatAreNotPasswordsNeverPrompt)
{
    Scratch scratch;
    WriteFile(scratch / "doc.fake", "x");
    WriteFile(scratch / "doc.kwf", "x");
    PromptScript prompt{{{1, L"never"}}, {}};
    CKEXEngineClient client;
    client.SetPasswordCallback(&ScriptedPrompt);
    ASSERT_TRUE(client.Initialize(&prompt, nullptr, nullptr, 0));
    int kind = 0;

    // A damaged entry of a package that is not encrypted: a plain failure.
    Script().unzipError = "Unzip() returns invalid -105";
    // The test expects an unzip failure on a package that is not encrypted to give -2 without
    // prompting.
    EXPECT_EQ(-2, client.LoadFile(PathToWide(scratch / "doc.fake"), 1, 1, kind));
    // No converter takes the extension (yet).
    EXPECT_EQ(-2, client.LoadFile(PathToWide(scratch / "doc.kwf"), 1, 1, kind));
    // No converter takes ".kwf", yet the kind is still set from the extension, to 6.
    EXPECT_EQ(6, kind);
    // A missing file: reported after the validation delay.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-2, client.LoadFile(PathToWide(scratch / "missing.fake"), 1, 1, kind));
    // Only a lower bound on the elapsed time is checked, so a slow machine cannot fail it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(95));
    // None of the three failures led to a prompt, so no retry flag was recorded.
    EXPECT_TRUE(prompt.retryFlags.empty());
    // Saving to an empty path fails with -5, the same code every failed save gives below.
    EXPECT_EQ(-5, client.SaveFile(L"", 1, 1));
    client.DeleteWorkingFolder();
}

TEST_F(EngineClientTest, ExtensionsMatchWithoutRegardToCase)
{
    Scratch scratch;
    const struct {
        const char* name;
        int kind;
    } cases[] = {{"A.FAKE", 4}, {"b.Fake", 4}, {"c.fake", 4}};
    CKEXEngineClient client;
    ASSERT_TRUE(client.Initialize(nullptr, nullptr, nullptr, 0));
    for (const auto& c : cases) {
        WriteFile(scratch / c.name, c.name);
        int kind = 0;
        // Upper, mixed and lower case ".fake" all reach the fake converter and load with 0.
        EXPECT_EQ(0, client.LoadFile(PathToWide(scratch / c.name), 1, 1, kind)) << c.name;
        EXPECT_EQ(c.kind, kind);
    }
    const struct {
        const char* path;
        int kind;
    } kinds[] = {{"x.IWB", 5}, {"x.Kwf", 6}, {"x.kwf2", 7}, {"x.slw", 4}, {"noext", 4}, {"dir.kwf/file", 4}};
    for (const auto& k : kinds) {
        int kind = 0;
        // Only the kind is checked here, since most of these paths do not exist. The extension
        // comes from the last path component, so "dir.kwf/file" has none and gives 4, while
        // ".kwf2" has its own kind, 7.
        client.LoadFile(PathToWide(scratch / k.path), 1, 1, kind);
        EXPECT_EQ(k.kind, kind) << k.path;
    }
    client.DeleteWorkingFolder();
}

TEST_F(EngineClientTest, TwoClientsInOneProcessEachGetTheirOwnResult)
{
    Scratch scratch;
    WriteFile(scratch / "good.fake", "good");
    WriteFile(scratch / "fail.fake", "fail");
    CKEXEngineClient whiteboard;
    CKEXEngineClient desktop;
    ASSERT_TRUE(whiteboard.Initialize(nullptr, nullptr, nullptr, 0));
    // Initialising the second client must not take over the first client's working folder or
    // results.
    ASSERT_TRUE(desktop.Initialize(nullptr, nullptr, nullptr, 0)); // initialised last
    EXPECT_NE(whiteboard.getWorkingPath(), desktop.getWorkingPath());

    int kind = 0;
    EXPECT_EQ(0, whiteboard.LoadFile(PathToWide(scratch / "good.fake"), 1, 1, kind));
    EXPECT_EQ(-2, desktop.LoadFile(PathToWide(scratch / "fail.fake"), 1, 1, kind));
    EXPECT_EQ("good", ReadFile(WideToPath(whiteboard.getDataPath()) / "content.xml"));

    // Requests from two threads at once are served one after the other, each with its own outcome.
    std::vector<int> results(20, 99);
    // Thread a writes slots 0 to 9 and thread b writes 10 to 19, so no slot is shared.
    std::thread a([&] {
        for (int i = 0; i < 10; ++i) {
            int k = 0;
            results[i] = whiteboard.LoadFile(PathToWide(scratch / "good.fake"), 1, 1, k);
        }
    });
    std::thread b([&] {
        for (int i = 10; i < 20; ++i) {
            int k = 0;
            results[i] = desktop.LoadFile(PathToWide(scratch / "fail.fake"), 1, 1, k);
        }
    });
    a.join();
    b.join();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(i < 10 ? 0 : -2, results[i]) << i;
    }
    whiteboard.DeleteWorkingFolder();
    desktop.DeleteWorkingFolder();
}

namespace {

// A load that stays in its first step until the test lets it go on.
struct HeldLoad {
    // The mutex guards both flags, and changed is notified when either one is set.
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
};

// The function-local static is shared between the converter and the test, because the factory that
// makes converters takes no arguments.
HeldLoad& Held()
{
    static HeldLoad held;
    return held;
}

class HeldConverter : public FakeConverter {
  public:
    // Sets entered and then blocks inside unzip until released is set, which holds the load in its
    // first step.
    bool unzip() override
    {
        std::unique_lock lock(Held().mutex);
        Held().entered = true;
        Held().changed.notify_all();
        Held().changed.wait(lock, [] { return Held().released; });
        return true;
    }
};

std::unique_ptr<CBaseConverter> MakeHeldConverter()
{
    return std::make_unique<HeldConverter>();
}

} // namespace

TEST_F(EngineClientTest, ClientInitialisedDuringAnotherClientsLoadLeavesThatLoadAlone)
{
    Scratch scratch;
    WriteFile(scratch / "doc.held", "held");
    KEXRegisterConverter(L".held", &MakeHeldConverter);
    {
        // Held() outlives each test, so its flags are reset before use.
        std::lock_guard lock(Held().mutex);
        Held().entered = Held().released = false;
    }
    CKEXEngineClient first;
    ASSERT_TRUE(first.Initialize(nullptr, nullptr, nullptr, 0));
    int result = 99;
    std::thread load([&] {
        int kind = 0;
        result = first.LoadFile(PathToWide(scratch / "doc.held"), 1, 1, kind);
    });
    {
        std::unique_lock lock(Held().mutex);
        // Waiting for entered ensures the second client starts while the load is still inside
        // unzip.
        Held().changed.wait(lock, [] { return Held().entered; });
    }
    // A second canvas starts up while the first one's load runs: the load must keep its own working folder and
    // its own result.
    CKEXEngineClient second;
    std::thread init([&] { EXPECT_TRUE(second.Initialize(nullptr, nullptr, nullptr, 0)); });
    // The pause gives the second Initialize time to run while the load is held. Releasing at once
    // could let the load finish first.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        std::lock_guard lock(Held().mutex);
        Held().released = true;
        Held().changed.notify_all();
    }
    load.join();
    init.join();
    EXPECT_EQ(0, result);
    EXPECT_EQ("held", ReadFile(WideToPath(first.getDataPath()) / "content.xml"));
    EXPECT_FALSE(fs::exists(WideToPath(second.getWorkingPath()) / "process2"));
    first.DeleteWorkingFolder();
    second.DeleteWorkingFolder();
}

TEST_F(EngineClientTest, SaveStopsAtTheFirstFailingStepAndLeavesTheTarget)
{
    Scratch scratch;
    const fs::path target = scratch / "doc.fake";
    // The explicit length keeps every byte from the embedded NUL on, including the literal's own
    // terminator, so binary content is compared too.
    const std::string old = std::string("OLD PACKAGE\0\x01\xff", 15);
    const struct {
        const char* what;
        bool convertResult;
        bool zipResult;
        const char* fault;
        int result;
    } cases[] = {
        {"conversion fails", false, true, nullptr, -5},
        {"packing fails", true, false, nullptr, -5},
        {"replacing fails", true, true, "atomic-commit", -5},
        {"all steps succeed", true, true, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(target, old);
        Script().Reset();
        Script().convertFromSLWResult = c.convertResult;
        Script().zipResult = c.zipResult;
        CKEXEngineClient client;
        ASSERT_TRUE(client.Initialize(nullptr, nullptr, nullptr, 0));
        // The new content is written into the data folder directly, so the save has something to
        // write.
        WriteFile(WideToPath(client.getDataPath()) / "content.xml", "NEW");
        // When a fault is named, it stays active for the whole save and ends when the pointer is
        // replaced on the next pass or leaves scope.
        std::unique_ptr<platform::fault::ScopedFault> fault;
        if (c.fault) {
            fault = std::make_unique<platform::fault::ScopedFault>(c.fault);
        }
        // Each failing step gives -5 and leaves the target with its old bytes.
        EXPECT_EQ(c.result, client.SaveFile(PathToWide(target), 1, 1));
        EXPECT_EQ(c.result == 0 ? "NEW" : old, ReadFile(target));
        // Nothing is left beside the target.
        EXPECT_EQ(1, std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()));
        client.DeleteWorkingFolder();
    }
}

TEST_F(EngineClientTest, WorkingFolderIsPrivateAndGoesAwayWithTheClient)
{
    CKEXEngineClient client;
    ASSERT_TRUE(client.Initialize(nullptr, nullptr, nullptr, 0));
    const fs::path working = WideToPath(client.getWorkingPath());
    // lstat does not follow a symbolic link, so a link in place of the folder would not pass the
    // directory check.
    struct stat st {};
    ASSERT_EQ(0, lstat(working.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the owner bits 0700 may be set, with no set-id or sticky bits.
    EXPECT_EQ(0700u, st.st_mode & 07777);
    EXPECT_EQ(getuid(), st.st_uid);
    EXPECT_EQ(UserRuntimeRoot(), working.parent_path());
    EXPECT_EQ(working / "data", WideToPath(client.getDataPath()));
    EXPECT_TRUE(client.DeleteWorkingFolder());
    EXPECT_FALSE(fs::exists(working));

    CKEXEngineClient never;
    // A client that was never initialised has no folder, so deleting returns false.
    EXPECT_FALSE(never.DeleteWorkingFolder());
    int kind = 0;
    EXPECT_EQ(-2, never.LoadFile(L"/nonexistent.fake", 1, 1, kind)); // no engine: no wait, plain failure
    EXPECT_EQ(-5, never.SaveFile(L"/nonexistent.fake", 1, 1));
}

TEST_F(EngineClientTest, TraceTextsAndTimes)
{
    CKEXEngineClient client;
    // The test expects TraceLog to put a prefix ending in a tab before the formatted text, and to
    // turn each line feed into a carriage return and line feed.
    const std::wstring text = client.TraceLog(L"a[%s]\nb %d\n", L"x", 5);
    const size_t tab = text.find(L'\t');
    ASSERT_NE(std::wstring::npos, tab);
    EXPECT_EQ(L"a[x]\r\nb 5\r\n", text.substr(tab + 1));
    EXPECT_EQ(19, GetCurrentDateTimeText().GetLength()); // YYYY/MM/DD hh:mm:ss
    EXPECT_FALSE(GetOSDescription().IsEmpty());
}
