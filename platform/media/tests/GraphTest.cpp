/*
 * Tests graph building and streaming on a 64x48 fake capture feeding a sample grabber or a test
 * sink: refused types and buffers, unique filter names, Stop joining the streaming thread, and the
 * grabber's copy of the latest buffer. It also covers the getters of CMediaSample, allocator
 * decommit, and the registry for the legacy filter category and the provider-backed video input
 * category. Where frame contents are compared, the expected bytes come from
 * CFakeCapture::MakeFrame.
 */
#include "platform/media/Graph.h"

#include "platform/media/FilterRegistry.h"
#include "platform/media/SampleGrabber.h"
#include "platform/media/testing/FakeCapture.h"
#include "platform/media/tests/MediaTestFilters.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using platform::media::testing::CFakeCapture;
using platform::media::testing::CLSID_FakeCapture;

namespace {

CMediaType GrabberType(const GUID& subtype)
{
    // Only the major type, subtype and format type are set, with no format block.
    // GrabberHandsOutTheLatestBuffer passes GUID_NULL as the subtype and still connects to a YUY2
    // capture.
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    return mt;
}

// Counts buffers and notes any that arrive after the test said the graph had stopped.
class CountingCallback : public ISampleGrabberCB {
  public:
    HRESULT SampleCB(double, IMediaSample*) override { return S_OK; }
    // This runs on the streaming thread. The lock guards the counters shared with the test thread,
    // and the notify wakes WaitFor.
    HRESULT BufferCB(double, BYTE*, long length) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopped)
            ++afterStop;
        ++count;
        lastLength = length;
        changed.notify_all();
        return S_OK;
    }
    void WaitFor(int n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers buffers that arrived before the wait began, as well as spurious
        // wakeups.
        changed.wait(lock, [&] { return count >= n; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    int afterStop = 0;
    long lastLength = 0;
    bool stopped = false;
};

struct CaptureToGrabber {
    explicit CaptureToGrabber(const GUID& subtype, const GUID& grabberSubtype)
        : capture(std::make_shared<CFakeCapture>(64, 48, subtype)), grabber(std::make_shared<CSampleGrabber>())
    {
        CMediaType want = GrabberType(grabberSubtype);
        // This is set before Connect so that the grabber accepts only matching types.
        grabber->SetMediaType(&want);
        graph.AddFilter(capture, L"Video Capture");
        graph.AddFilter(grabber, L"SampleGrabber");
    }
    HRESULT Connect() { return graph.Connect(capture->GetPin(0), grabber->GetPin(0)); }
    CFilterGraph graph;
    std::shared_ptr<CFakeCapture> capture;
    std::shared_ptr<CSampleGrabber> grabber;
};

TEST(MediaGraph, RefusedTypeLeavesBothPinsUnconnected)
{
    // The capture offers RGB24 and the grabber wants RGB32, so the connection fails and neither
    // pin stays connected.
    CaptureToGrabber g(MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB32);
    EXPECT_TRUE(FAILED(g.Connect()));
    EXPECT_FALSE(g.capture->GetPin(0)->IsConnected());
    EXPECT_FALSE(g.grabber->GetPin(0)->IsConnected());
    AM_MEDIA_TYPE mt{};
    EXPECT_EQ(VFW_E_NOT_CONNECTED, g.grabber->GetConnectedMediaType(&mt));
}

TEST(MediaGraph, SmallerGrantedBufferFailsTheConnection)
{
    CFilterGraph graph;
    auto capture = std::make_shared<CFakeCapture>(64, 48, MEDIASUBTYPE_RGB24);
    // The sink's allocator grants 9215 bytes, one short of an RGB24 frame, so the connection fails
    // with E_FAIL.
    auto sink = std::make_shared<mediatest::CTestSink>(64 * 48 * 3 - 1);
    graph.AddFilter(capture, L"Video Capture");
    graph.AddFilter(sink, L"Sink");
    EXPECT_EQ(E_FAIL, graph.Connect(capture->GetPin(0), &sink->Pin()));
    EXPECT_FALSE(capture->GetPin(0)->IsConnected());
    EXPECT_FALSE(sink->Pin().IsConnected());

    // The same pins connect once the allocator grants the whole frame.
    auto roomy = std::make_shared<mediatest::CTestSink>(64 * 48 * 3);
    // A second "Sink" is renamed by the graph (see AddFilterKeepsNamesUnique) but is still added,
    // so the capture can connect to it.
    graph.AddFilter(roomy, L"Sink");
    EXPECT_EQ(S_OK, graph.Connect(capture->GetPin(0), &roomy->Pin()));
    EXPECT_EQ(&roomy->Pin(), capture->GetPin(0)->ConnectedTo());
}

TEST(MediaGraph, AddFilterKeepsNamesUnique)
{
    CFilterGraph graph;
    auto a = std::make_shared<mediatest::CTestSink>();
    auto b = std::make_shared<mediatest::CTestSink>();
    EXPECT_EQ(S_OK, graph.AddFilter(a, L"Sink"));
    // S_FALSE signals that the name was changed. The first filter keeps "Sink", and the second
    // gets some other name.
    EXPECT_EQ(S_FALSE, graph.AddFilter(b, L"Sink"));
    std::shared_ptr<IBaseFilter> found;
    ASSERT_EQ(S_OK, graph.FindFilterByName(L"Sink", &found));
    EXPECT_EQ(a, found);
    EXPECT_NE(L"Sink", b->GraphName());
    EXPECT_EQ(VFW_E_NOT_FOUND, graph.FindFilterByName(L"Smart Tee", &found));
}

TEST(MediaGraph, StopMidStreamJoinsAndNothingRunsAfterIt)
{
    CaptureToGrabber g(MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB24);
    ASSERT_EQ(S_OK, g.Connect());
    CountingCallback cb;
    g.grabber->SetCallback(&cb, 1);
    g.grabber->SetBufferSamples(TRUE);
    // The second pass shows the same graph can run again after a Stop.
    for (int run = 0; run < 2; ++run) {
        {
            std::lock_guard<std::mutex> lock(cb.mutex);
            cb.stopped = false;
        }
        const int before = cb.count;
        ASSERT_EQ(S_OK, g.graph.Run());
        cb.WaitFor(before + 5);
        // Stop has to join the streaming thread before it returns. Because stopped is set only
        // after Stop, any afterStop count means a buffer was delivered after Stop returned.
        ASSERT_EQ(S_OK, g.graph.Stop());
        {
            std::lock_guard<std::mutex> lock(cb.mutex);
            cb.stopped = true;
        }
        EXPECT_FALSE(static_cast<CSourceStream*>(g.capture->GetPin(0))->ThreadExists());
        EXPECT_EQ(State_Stopped, g.grabber->State());
    }
    std::lock_guard<std::mutex> lock(cb.mutex);
    EXPECT_EQ(0, cb.afterStop);
    EXPECT_EQ(64 * 48 * 3, cb.lastLength);
}

TEST(MediaGraph, GrabberHandsOutTheLatestBuffer)
{
    CaptureToGrabber g(MEDIASUBTYPE_YUY2, GUID_NULL);
    ASSERT_EQ(S_OK, g.Connect());
    long size = 0;
    g.grabber->SetBufferSamples(TRUE);
    // No sample has been buffered yet, so there is nothing to hand out.
    EXPECT_EQ(VFW_E_WRONG_STATE, g.grabber->GetCurrentBuffer(&size, nullptr));

    // With a limit of 3, frames 0, 1 and 2 are sent, so the buffer kept is frame 2, which is why
    // MakeFrame(2) is the expected content.
    g.capture->SetFrameLimit(3);
    CountingCallback cb;
    g.grabber->SetCallback(&cb, 1);
    ASSERT_EQ(S_OK, g.graph.Run());
    cb.WaitFor(3);
    g.graph.Stop();

    ASSERT_EQ(S_OK, g.grabber->GetCurrentBuffer(&size, nullptr));
    ASSERT_EQ(64 * 48 * 2, size);
    // This is a long-typed vector sized to hold at least the 6144 bytes.
    std::vector<long> buffer(static_cast<size_t>(size) / sizeof(long) + 1);
    long tooSmall = size - 1;
    // One byte short of the sample, so the grabber refuses with E_OUTOFMEMORY.
    EXPECT_EQ(E_OUTOFMEMORY, g.grabber->GetCurrentBuffer(&tooSmall, buffer.data()));
    ASSERT_EQ(S_OK, g.grabber->GetCurrentBuffer(&size, buffer.data()));
    std::vector<uint8_t> want(static_cast<size_t>(size));
    g.capture->MakeFrame(2, want.data(), size);
    EXPECT_EQ(0, std::memcmp(want.data(), buffer.data(), want.size()));
    // The callback mode 2 is rejected, while mode 1 was accepted earlier in this test.
    EXPECT_EQ(E_INVALIDARG, g.grabber->SetCallback(&cb, 2));
}

TEST(MediaSample, GettersAnswerOkOrFalse)
{
    std::vector<BYTE> memory(16);
    CMediaSample s(memory.data(), 16);
    REFERENCE_TIME a = 0, b = 0;
    EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, s.GetTime(&a, &b));
    EXPECT_EQ(VFW_E_MEDIA_TIME_NOT_SET, s.GetMediaTime(&a, &b));
    // The pointer is preset to a non-null value so the test can see that GetMediaType clears it
    // when no type is attached.
    AM_MEDIA_TYPE* type = reinterpret_cast<AM_MEDIA_TYPE*>(1);
    EXPECT_EQ(S_FALSE, s.GetMediaType(&type));
    EXPECT_EQ(nullptr, type);
    // Each flag reads S_FALSE until it is set, then S_OK.
    for (auto [get, set] : {std::pair{&CMediaSample::IsSyncPoint, &CMediaSample::SetSyncPoint},
                            std::pair{&CMediaSample::IsPreroll, &CMediaSample::SetPreroll},
                            std::pair{&CMediaSample::IsDiscontinuity, &CMediaSample::SetDiscontinuity}}) {
        EXPECT_EQ(S_FALSE, (s.*get)());
        (s.*set)(TRUE);
        EXPECT_EQ(S_OK, (s.*get)());
    }
    REFERENCE_TIME start = 5, end = 9;
    s.SetTime(&start, &end);
    ASSERT_EQ(S_OK, s.GetTime(&a, &b));
    EXPECT_EQ(5, a);
    EXPECT_EQ(9, b);
    // Passing null times clears the stored times again.
    s.SetTime(nullptr, nullptr);
    EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, s.GetTime(&a, &b));
    // The sample wraps 16 bytes, so a length of 17 overflows it.
    EXPECT_EQ(VFW_E_BUFFER_OVERFLOW, s.SetActualDataLength(17));
    EXPECT_EQ(S_OK, s.SetActualDataLength(4));
    EXPECT_EQ(4, s.GetActualDataLength());
}

TEST(MediaAllocator, DecommitWakesAWaitingGetBuffer)
{
    CMemAllocator allocator;
    // This asks for one buffer of 8 bytes, with alignment 1 and no prefix.
    ALLOCATOR_PROPERTIES want{1, 8, 1, 0}, got{};
    ASSERT_EQ(S_OK, allocator.SetProperties(&want, &got));
    ASSERT_EQ(S_OK, allocator.Commit());
    IMediaSample* first = nullptr;
    ASSERT_EQ(S_OK, allocator.GetBuffer(&first));
    HRESULT second = S_OK;
    // The only buffer is held by first, so this GetBuffer cannot get one. The test expects
    // VFW_E_NOT_COMMITTED once Decommit has run.
    std::thread waiter([&] {
        IMediaSample* s = nullptr;
        second = allocator.GetBuffer(&s);
    });
    allocator.Decommit();
    waiter.join();
    EXPECT_EQ(VFW_E_NOT_COMMITTED, second);
    // The held sample is returned after the decommit.
    allocator.ReleaseBuffer(first);
}

const CLSID kTestClsid = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
const AMOVIESETUP_FILTER kTestSetup = {&kTestClsid, L"Test Capture Filter", MERIT_DO_NOT_USE, 0, nullptr};
std::shared_ptr<CUnknown> NewTestCapture(IUnknown*, HRESULT*)
{
    // Each call builds a new filter, so two binds yield distinct objects.
    return std::make_shared<CFakeCapture>(32, 32, MEDIASUBTYPE_RGB24);
}
const CFactoryTemplate kTestTemplates[] = {{L"Test Capture", &kTestClsid, NewTestCapture, nullptr, &kTestSetup}};

TEST(MediaRegistry, LegacyCategoryListsRegisteredFiltersAndBindsNewOnes)
{
    // TRUE registers the template. The same call with FALSE, further down, unregisters it.
    ASSERT_EQ(S_OK, AMovieSetupRegisterServer(kTestTemplates, 1, TRUE));
    std::vector<std::shared_ptr<IMoniker>> entries;
    ASSERT_EQ(S_OK, CreateClassEnumerator(CLSID_LegacyAmFilterCategory, &entries));
    std::shared_ptr<IMoniker> mine;
    for (auto& e : entries) {
        std::wstring name;
        if (e->Read(L"FriendlyName", &name) == S_OK && name == L"Test Capture Filter")
            mine = e;
    }
    ASSERT_TRUE(mine);
    std::wstring clsid;
    EXPECT_EQ(S_OK, mine->Read(L"CLSID", &clsid));
    EXPECT_EQ(L"{11111111-2222-3333-4444-555555555555}", clsid);
    // Legacy entries have no DevicePath, so reading it fails with E_INVALIDARG.
    EXPECT_EQ(E_INVALIDARG, mine->Read(L"DevicePath", &clsid));
    std::shared_ptr<IBaseFilter> a, b;
    ASSERT_EQ(S_OK, mine->BindToObject(&a));
    ASSERT_EQ(S_OK, mine->BindToObject(&b));
    EXPECT_NE(a, b);
    EXPECT_EQ(CLSID_FakeCapture, a->GetClassID());

    ASSERT_EQ(S_OK, AMovieSetupRegisterServer(kTestTemplates, 1, FALSE));
    // After unregistering, creation fails with REGDB_E_CLASSNOTREG, and the filter's name is gone
    // from the category.
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateFilter(kTestClsid, &a));
    CreateClassEnumerator(CLSID_LegacyAmFilterCategory, &entries);
    for (auto& e : entries) {
        std::wstring name;
        e->Read(L"FriendlyName", &name);
        EXPECT_NE(L"Test Capture Filter", name);
    }
}

TEST(MediaRegistry, VideoInputCategoryComesFromItsProvider)
{
    std::vector<std::shared_ptr<IMoniker>> entries;
    // With an empty provider, enumeration gives S_FALSE and an empty list.
    SetDeviceProvider(CLSID_VideoInputDeviceCategory, {});
    EXPECT_EQ(S_FALSE, CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &entries));
    EXPECT_TRUE(entries.empty());

    // The provider builds a fresh moniker list on each enumeration. Each moniker carries its
    // properties and a bind function that makes the filter.
    SetDeviceProvider(CLSID_VideoInputDeviceCategory, [] {
        std::vector<std::shared_ptr<IMoniker>> list;
        list.push_back(std::make_shared<CDeviceMoniker>(
            std::map<std::wstring, std::wstring>{{L"FriendlyName", L"Fake Camera"},
                                                 {L"DevicePath", L"\\\\?\\usb#vid_0000&pid_0001"}},
            [](std::shared_ptr<IBaseFilter>* f) {
                *f = std::make_shared<CFakeCapture>(32, 32, MEDIASUBTYPE_YUY2);
                return S_OK;
            }));
        return list;
    });
    ASSERT_EQ(S_OK, CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &entries));
    ASSERT_EQ(1u, entries.size());
    std::wstring path;
    EXPECT_EQ(S_OK, entries[0]->Read(L"DevicePath", &path));
    EXPECT_EQ(L"\\\\?\\usb#vid_0000&pid_0001", path);
    std::shared_ptr<IBaseFilter> camera;
    EXPECT_EQ(S_OK, entries[0]->BindToObject(&camera));
    EXPECT_TRUE(camera);
    // The provider is cleared so that later tests see an empty category.
    SetDeviceProvider(CLSID_VideoInputDeviceCategory, {});
}

} // namespace
