/*
 * Tests CSLWSource and CSLWStream through direct calls, with each test using its own mapping name
 * and the manual clock, so that pacing can be measured in exact milliseconds. A fixture builds the
 * filter, hands out byte-filled samples backed by `memory`, and edits sizes inside a media type.
 * The tests cover frame-step conversion, pacing and time stamps, zero-filling when the mapping is
 * missing or undersized, capability and format negotiation, and interface lookup. The last test
 * starts the frame writer as a child process over two pipes and checks each published frame byte
 * for byte.
 */
#include "filters/slwsource/SLWSource.h"

#include "platform/base/FaultInjection.h"
#include "platform/media/FrameMapping.h"
#include "platform/window/Clock.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using platform::media::CFrameMapping;

namespace {

std::string UniqueName()
{
    static std::atomic<int> n{0};
    // The process id plus a counter keeps each test's mapping apart from the other tests and from
    // parallel runs.
    return "/slw-test-source-" + std::to_string(getpid()) + "-" + std::to_string(n++);
}

// A source filter on the manual clock with its own mapping name; FillBuffer is called as the streaming thread
// would call it.
class SLWSourceTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        platform::clock::UseManualClock(1000);
        // FillBuffer opens its mapping under this name, so each test sees only the mapping it
        // creates itself.
        platform::media::SetFrameMappingName(name);
        HRESULT hr = S_OK;
        filter = std::dynamic_pointer_cast<CSLWSource>(CSLWSource::CreateInstance(nullptr, &hr));
        ASSERT_TRUE(filter);
        stream = filter->Stream();
        ASSERT_TRUE(stream);
    }
    void TearDown() override
    {
        // Drops the mapping and clock that FillBuffer or OnThreadCreate created, so that no
        // mapping outlives the test.
        if (stream)
            stream->OnThreadDestroy();
        // Restores the default name and the real clock for whatever runs next.
        platform::media::SetFrameMappingName("");
        platform::clock::UseRealClock();
    }
    // A sample of `size` bytes filled with 0xAB, so zeroing shows.
    CMediaSample& Sample(long size)
    {
        memory.assign(static_cast<size_t>(size), 0xAB);
        // Each call replaces the earlier sample and its memory, so `sample` and `memory` always
        // refer to the latest call.
        sample = std::make_unique<CMediaSample>(memory.data(), size);
        return *sample;
    }
    bool AllZero() const
    {
        for (uint8_t b : memory)
            if (b)
                return false;
        return true;
    }
    static void SetSize(CMediaType& mt, LONG w, LONG h)
    {
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat);
        vih->bmiHeader.biWidth = w;
        vih->bmiHeader.biHeight = h;
    }

    std::string name = UniqueName();
    std::shared_ptr<CSLWSource> filter;
    CSLWStream* stream = nullptr;
    std::vector<uint8_t> memory;
    std::unique_ptr<CMediaSample> sample;
};

TEST_F(SLWSourceTest, FrameIntervalInMillisecondsBecomesTheFrameStep)
{
    // The 33 and 66 rows take the special cases. The others are ms × 10000, for example 34 →
    // 340000 and 0 → 0.
    const std::pair<int32_t, REFERENCE_TIME> rows[] = {{33, 333333}, {66, 666666},     {100, 1000000}, {0, 0},
                                                       {1, 10000},   {1000, 10000000}, {34, 340000}};
    for (auto [ms, step] : rows) {
        EXPECT_EQ(S_OK, filter->SetFrameInterval(ms));
        EXPECT_EQ(step, stream->FrameStep()) << ms;
    }
    // The offered format keeps its own duration.
    EXPECT_EQ(333333, stream->FormatFrameDuration());
}

TEST_F(SLWSourceTest, FirstSampleAtOnceThenPacedAndStampedByTheFrameStep)
{
    filter->SetFrameInterval(100);
    stream->OnThreadCreate();
    const uint64_t start = platform::clock::NowMs();
    for (int k = 0; k < 5; ++k) {
        ASSERT_EQ(S_OK, stream->FillBuffer(&Sample(640 * 480 * 4)));
        // Delivered at the first 1 ms step past k × 100 ms (the first one without waiting).
        EXPECT_EQ(k == 0 ? 0u : static_cast<uint64_t>(k) * 100 + 1, platform::clock::NowMs() - start) << k;
        REFERENCE_TIME a = 0, b = 0;
        ASSERT_EQ(S_OK, sample->GetTime(&a, &b));
        EXPECT_EQ(k * 1000000LL, a);
        EXPECT_EQ((k + 1) * 1000000LL, b);
        EXPECT_EQ(S_OK, sample->IsSyncPoint());
        // No writer has published: black.
        EXPECT_TRUE(AllZero()) << k;
    }
}

TEST_F(SLWSourceTest, ZeroIntervalStampsEverySampleAtZeroAfterOneSleep)
{
    filter->SetFrameInterval(0);
    stream->OnThreadCreate();
    for (int k = 0; k < 3; ++k) {
        const uint64_t before = platform::clock::NowMs();
        ASSERT_EQ(S_OK, stream->FillBuffer(&Sample(64)));
        // The start time stays 0, so every later call needs exactly one 1 ms sleep before the
        // elapsed time exceeds it.
        EXPECT_EQ(k == 0 ? 0u : 1u, platform::clock::NowMs() - before);
        REFERENCE_TIME a = -1, b = -1;
        ASSERT_EQ(S_OK, sample->GetTime(&a, &b));
        EXPECT_EQ(0, a);
        EXPECT_EQ(0, b);
    }
}

TEST_F(SLWSourceTest, WithoutAMappingSamplesAreZeroedUnstampedAndUnpaced)
{
    // With the mapping fault set, no mapping opens. Samples are then neither paced nor stamped,
    // and the clock never moves.
    platform::fault::ScopedFault fault("media.frame-mapping");
    filter->SetFrameInterval(100);
    stream->OnThreadCreate();
    const uint64_t start = platform::clock::NowMs();
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(S_OK, stream->FillBuffer(&Sample(256)));
        EXPECT_TRUE(AllZero());
        REFERENCE_TIME a = 0, b = 0;
        EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, sample->GetTime(&a, &b));
        EXPECT_EQ(S_OK, sample->IsSyncPoint());
    }
    EXPECT_EQ(start, platform::clock::NowMs());
}

TEST_F(SLWSourceTest, StopDuringPacingEndsTheStreamAtTheNextSleep)
{
    filter->SetFrameInterval(100);
    stream->OnThreadCreate();
    // The first call opens the mapping, so the next one would be paced.
    ASSERT_EQ(S_OK, stream->FillBuffer(&Sample(64)));
    stream->Stop();
    const uint64_t before = platform::clock::NowMs();
    // The request left by Stop is seen before the first sleep, so the call returns S_FALSE with no
    // time passed.
    EXPECT_EQ(S_FALSE, stream->FillBuffer(&Sample(64)));
    EXPECT_EQ(before, platform::clock::NowMs());
}

TEST_F(SLWSourceTest, OversizedStateWordCopiesOnlyWhatTheMappingHolds)
{
    // Another creator's 64-byte object claiming a huge frame, read into a 1920 × 1080 sample.
    auto small = CFrameMapping::OpenOrCreate(name, 64);
    ASSERT_TRUE(small);
    for (size_t i = 0; i < 44; ++i)
        small->Data()[20 + i] = static_cast<uint8_t>(0x40 + i);
    small->StoreState(0x7FFFFFFF);

    CMediaType mt;
    ASSERT_EQ(S_OK, stream->GetMediaType(0, &mt));
    SetSize(mt, 1920, 1080);
    // A 1920 × 1080 sample holds 8,294,400 bytes, far more than the mapping.
    ASSERT_EQ(S_OK, stream->SetFormat(&mt));
    stream->OnThreadCreate();
    ASSERT_EQ(S_OK, stream->FillBuffer(&Sample(1920 * 1080 * 4)));
    for (size_t i = 0; i < 44; ++i)
        ASSERT_EQ(0x40 + i, memory[i]) << i;
    // Only the 44 bytes the mapping actually has are copied, whatever size the state word claims.
    // The rest is zeroed.
    EXPECT_TRUE(std::all_of(memory.begin() + 44, memory.end(), [](uint8_t b) { return b == 0; }));
    // Reading does not alter the state word.
    EXPECT_EQ(0x7FFFFFFF, small->LoadState());
}

TEST_F(SLWSourceTest, MappingTooSmallForItsHeaderGivesZeroedSamples)
{
    // Twelve bytes cannot hold the header, so nothing is copied, and the 0x55 filler must not leak
    // into the sample.
    auto tiny = CFrameMapping::OpenOrCreate(name, 12);
    ASSERT_TRUE(tiny);
    std::memset(tiny->Data(), 0x55, 12);
    stream->OnThreadCreate();
    ASSERT_EQ(S_OK, stream->FillBuffer(&Sample(640)));
    EXPECT_TRUE(AllZero());
}

TEST_F(SLWSourceTest, StreamCapsDescribeTheTableAndStopAfterIt)
{
    int count = 0, size = 0;
    ASSERT_EQ(S_OK, stream->GetNumberOfCapabilities(&count, &size));
    EXPECT_EQ(60, count);
    EXPECT_EQ(128, size);
    EXPECT_EQ(E_POINTER, stream->GetNumberOfCapabilities(nullptr, &size));

    struct Row {
        int index;
        LONG w, h;
        REFERENCE_TIME t;
    };
    // Index 13 is size 3 with duration 1. Index 59 is size 9 with duration 5.
    for (const Row& row : {Row{0, 640, 480, 333333}, Row{59, 1920, 1080, 2000000}, Row{13, 1024, 576, 500000}}) {
        AM_MEDIA_TYPE* pmt = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps;
        // Filling with 0xCD shows which bytes GetStreamCaps writes and which it zeroes.
        std::memset(static_cast<void*>(&caps), 0xCD, sizeof caps);
        ASSERT_EQ(S_OK, stream->GetStreamCaps(row.index, &pmt, reinterpret_cast<BYTE*>(&caps)));
        ASSERT_TRUE(pmt);
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->pbFormat);
        EXPECT_EQ(row.w, vih->bmiHeader.biWidth);
        EXPECT_EQ(row.h, vih->bmiHeader.biHeight);
        EXPECT_EQ(row.t, vih->AvgTimePerFrame);
        EXPECT_EQ(static_cast<DWORD>(row.w * row.h * 960), vih->dwBitRate);
        EXPECT_EQ(static_cast<DWORD>(row.w * row.h * 4), vih->bmiHeader.biSizeImage);
        // The sample size stays that of the current format.
        EXPECT_EQ(640u * 480u * 4u, pmt->lSampleSize);
        EXPECT_EQ(FORMAT_VideoInfo, caps.guid);
        EXPECT_EQ(row.w, caps.InputSize.cx);
        EXPECT_EQ(row.h, caps.MaxOutputSize.cy);
        EXPECT_EQ(row.w, caps.CropGranularityX);
        EXPECT_EQ(1, caps.OutputGranularityY);
        EXPECT_EQ(0, caps.StretchTapsX);
        EXPECT_EQ(row.t, caps.MinFrameInterval);
        EXPECT_EQ(row.t, caps.MaxFrameInterval);
        EXPECT_EQ(row.w * row.h * 960, caps.MaxBitsPerSecond);
        DeleteMediaType(pmt);
    }

    AM_MEDIA_TYPE* pmt = nullptr;
    VIDEO_STREAM_CONFIG_CAPS caps;
    std::memset(static_cast<void*>(&caps), 0xCD, sizeof caps);
    // Index 60 is one past the table: S_FALSE, the current 640-wide format, and zeroed caps.
    ASSERT_EQ(S_FALSE, stream->GetStreamCaps(60, &pmt, reinterpret_cast<BYTE*>(&caps)));
    ASSERT_TRUE(pmt);
    EXPECT_EQ(640, reinterpret_cast<const VIDEOINFOHEADER*>(pmt->pbFormat)->bmiHeader.biWidth);
    EXPECT_EQ(GUID_NULL, caps.guid);
    DeleteMediaType(pmt);
    EXPECT_EQ(E_INVALIDARG, stream->GetStreamCaps(-1, &pmt, reinterpret_cast<BYTE*>(&caps)));
    EXPECT_EQ(E_POINTER, stream->GetStreamCaps(0, nullptr, reinterpret_cast<BYTE*>(&caps)));
}

TEST_F(SLWSourceTest, OfferedTypeIsBottomUpRgb32OfTheCurrentSize)
{
    CMediaType mt;
    EXPECT_EQ(E_POINTER, stream->GetMediaType(0, nullptr));
    EXPECT_EQ(E_INVALIDARG, stream->GetMediaType(-1, &mt));
    EXPECT_EQ(VFW_S_NO_MORE_ITEMS, stream->GetMediaType(1, &mt));
    ASSERT_EQ(S_OK, stream->GetMediaType(0, &mt));
    EXPECT_EQ(MEDIATYPE_Video, mt.majortype);
    EXPECT_EQ(MEDIASUBTYPE_RGB32, mt.subtype);
    EXPECT_EQ(FORMAT_VideoInfo, mt.formattype);
    // 88 bytes is the video-info header alone, not the larger block that is allocated.
    EXPECT_EQ(88u, mt.cbFormat);
    EXPECT_TRUE(mt.bFixedSizeSamples);
    EXPECT_FALSE(mt.bTemporalCompression);
    EXPECT_EQ(640u * 480u * 4u, mt.lSampleSize);
    const VIDEOINFOHEADER* vih = mt.VideoInfo();
    ASSERT_TRUE(vih);
    EXPECT_EQ(640u * 480u * 960u, vih->dwBitRate);
    EXPECT_EQ(333333, vih->AvgTimePerFrame);
    EXPECT_EQ(40u, vih->bmiHeader.biSize);
    // A positive height means a bottom-up image.
    EXPECT_EQ(480, vih->bmiHeader.biHeight);
    EXPECT_EQ(32, vih->bmiHeader.biBitCount);
    EXPECT_EQ(1, vih->bmiHeader.biPlanes);

    AM_MEDIA_TYPE* copy = nullptr;
    ASSERT_EQ(S_OK, stream->GetFormat(&copy));
    // GetFormat hands out a copy of position 0.
    EXPECT_TRUE(mt.MatchesExactly(*copy));
    DeleteMediaType(copy);
}

TEST_F(SLWSourceTest, MediaChecksAndFormatChanges)
{
    CMediaType base;
    ASSERT_EQ(S_OK, stream->GetMediaType(0, &base));
    struct Case {
        LONG w, h;
        HRESULT check;
        HRESULT setFormat;
    };
    // The check only enforces minimums. 100000 × 100000 passes it, but SetFormat refuses it
    // because 10^10 × 960 overflows 32 bits. A negative width fails, while a negative height is
    // accepted.
    const Case cases[] = {
        {640, 480, S_OK, S_OK},
        {640, -480, S_OK, S_OK},
        {19, 480, E_INVALIDARG, E_INVALIDARG},
        {20, 20, S_OK, S_OK},
        {640, -19, E_INVALIDARG, E_INVALIDARG},
        {0, 0, E_INVALIDARG, E_INVALIDARG},
        {100000, 100000, S_OK, E_INVALIDARG},
        {-640, 480, E_INVALIDARG, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        CMediaType mt(base);
        SetSize(mt, c.w, c.h);
        EXPECT_EQ(c.check, stream->CheckMediaType(&mt)) << c.w << " x " << c.h;
        EXPECT_EQ(c.setFormat, stream->SetFormat(&mt)) << c.w << " x " << c.h;
    }
    // A refused format leaves the last accepted one offered (20 × 20).
    CMediaType now;
    ASSERT_EQ(S_OK, stream->GetMediaType(0, &now));
    EXPECT_EQ(20, now.VideoInfo()->bmiHeader.biWidth);
    EXPECT_EQ(20u * 20u * 4u, now.lSampleSize);

    CMediaType other(base);
    other.SetSubtype(&MEDIASUBTYPE_RGB24);
    EXPECT_EQ(E_INVALIDARG, stream->CheckMediaType(&other));
    CMediaType variable(base);
    variable.bFixedSizeSamples = FALSE;
    EXPECT_EQ(E_INVALIDARG, stream->CheckMediaType(&variable));
    CMediaType noFormat(base);
    // A zero-length format block: CheckMediaType reports E_INVALIDARG, while SetFormat reports
    // E_UNEXPECTED.
    noFormat.AllocFormatBuffer(0);
    EXPECT_EQ(E_INVALIDARG, stream->CheckMediaType(&noFormat));
    EXPECT_EQ(E_UNEXPECTED, stream->SetFormat(&noFormat));
    EXPECT_EQ(E_POINTER, stream->CheckMediaType(nullptr));
    EXPECT_EQ(E_POINTER, stream->SetFormat(nullptr));
}

TEST_F(SLWSourceTest, InterfacesByIdentifier)
{
    void* p = nullptr;
    ASSERT_EQ(S_OK, filter->QueryInterface(IID_ISLWSource, &p));
    EXPECT_EQ(static_cast<ISLWSource*>(filter.get()), p);
    ASSERT_EQ(S_OK, stream->QueryInterface(IID_IAMStreamConfig, &p));
    EXPECT_EQ(static_cast<IAMStreamConfig*>(stream), p);
    ASSERT_EQ(S_OK, stream->QueryInterface(IID_IQualityControl, &p));
    EXPECT_EQ(static_cast<IQualityControl*>(stream), p);
    // IAMStreamConfig is reached through the pin, ISLWSource only through the filter.
    EXPECT_EQ(E_NOINTERFACE, filter->QueryInterface(IID_IAMStreamConfig, &p));
    EXPECT_EQ(E_NOINTERFACE, stream->QueryInterface(IID_ISLWSource, &p));
    EXPECT_EQ(L"Out", stream->Name());
    EXPECT_EQ(CLSID_SLWSource, filter->GetClassID());
}

// Reads one line of the writer's answers.
std::string ReadLine(FILE* f)
{
    char buf[128];
    // Returns "" at end of input, so a writer that exits early makes the comparisons fail.
    return std::fgets(buf, sizeof buf, f) ? std::string(buf) : std::string();
}

TEST_F(SLWSourceTest, WriterProcessFramesArriveInOrderAndWhole)
{
    int toChild[2], fromChild[2];
    ASSERT_EQ(0, pipe(toChild));
    ASSERT_EQ(0, pipe(fromChild));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads the commands from toChild and answers on fromChild. Closing the unused ends
    // lets each side see end of input once the other closes.
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    const std::string program = SLW_FRAME_WRITER;
    std::vector<std::string> args = {program, name, "10", "64", "48"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(0, posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ));
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    FILE* in = fdopen(fromChild[0], "r");
    FILE* out = fdopen(toChild[1], "w");
    // After "ready", the writer has created the mapping at 64 × 48 × 4 + 64 bytes, so FillBuffer
    // opens it instead of creating its own.
    ASSERT_EQ("ready\n", ReadLine(in));

    CMediaType mt;
    ASSERT_EQ(S_OK, stream->GetMediaType(0, &mt));
    SetSize(mt, 64, 48);
    ASSERT_EQ(S_OK, stream->SetFormat(&mt));
    // 33 ms becomes a step of 333333, so sample n starts at n × 333333.
    filter->SetFrameInterval(33);
    stream->OnThreadCreate();
    const size_t bytes = 64 * 48 * 4;
    for (int n = 0; n < 10; ++n) {
        std::fputs("next\n", out);
        std::fflush(out);
        // Waiting for this answer ensures frame n is in the mapping before it is read.
        ASSERT_EQ("published " + std::to_string(n) + "\n", ReadLine(in));
        ASSERT_EQ(S_OK, stream->FillBuffer(&Sample(static_cast<long>(bytes))));
        // Every byte of frame n, none of another frame.
        size_t wrong = 0;
        for (size_t i = 0; i < bytes; ++i)
            wrong += memory[i] != static_cast<uint8_t>(n * 31 + i % 251);
        EXPECT_EQ(0u, wrong) << "frame " << n;
        REFERENCE_TIME a = 0, b = 0;
        ASSERT_EQ(S_OK, sample->GetTime(&a, &b));
        EXPECT_EQ(n * 333333LL, a);
    }
    // This releases the writer's last read, letting it exit with status 0.
    std::fputs("done\n", out);
    std::fclose(out);
    std::fclose(in);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
