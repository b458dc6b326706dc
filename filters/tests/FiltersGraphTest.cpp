// Both filters as the program uses them: found through the registry, connected in a graph, and a camera picture
// run through Orbiscale into a sample grabber.
#include "filters/orbiscale/Orbiscale.h"
#include "filters/slwsource/SLWSource.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/media/FrameMapping.h"
#include "platform/media/Graph.h"
#include "platform/media/SampleGrabber.h"
#include "platform/media/testing/FakeCapture.h"
#include "platform/media/tests/MediaTestFilters.h"
#include "platform/window/Clock.h"

#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::media::testing::CFakeCapture;
using platform::media::testing::FakeFrame;

namespace {

class RegisteredFilters : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, slwsource::DllRegisterServer());
        ASSERT_EQ(S_OK, orbiscale::DllRegisterServer());
    }
    void TearDown() override
    {
        slwsource::DllUnregisterServer();
        orbiscale::DllUnregisterServer();
    }
    static std::shared_ptr<IMoniker> FindByName(const std::wstring& wanted)
    {
        std::vector<std::shared_ptr<IMoniker>> entries;
        CreateClassEnumerator(CLSID_LegacyAmFilterCategory, &entries);
        for (auto& e : entries) {
            std::wstring name;
            if (e->Read(L"FriendlyName", &name) == S_OK && name == wanted)
                return e;
        }
        return nullptr;
    }
};

TEST_F(RegisteredFilters, FoundByNameAndClassAndGoneOnceUnregistered)
{
    auto entry = FindByName(L"Slatewise Filter");
    ASSERT_TRUE(entry);
    std::shared_ptr<IBaseFilter> first, second;
    ASSERT_EQ(S_OK, entry->BindToObject(&first));
    ASSERT_EQ(S_OK, entry->BindToObject(&second));
    // Every bind is a new filter with fresh settings.
    EXPECT_NE(first, second);
    void* orbiscale = nullptr;
    EXPECT_EQ(S_OK, first->QueryInterface(IID_IIPOrbiscale, &orbiscale));
    EXPECT_TRUE(FindByName(L"Slatewise Source Filter"));

    std::shared_ptr<IBaseFilter> source;
    ASSERT_EQ(S_OK, CoCreateFilter(CLSID_SLWSource, &source));
    void* slw = nullptr;
    EXPECT_EQ(S_OK, source->QueryInterface(IID_ISLWSource, &slw));
    CBasePin* out = nullptr;
    EXPECT_EQ(S_OK, source->FindPin(L"Out", &out));

    // Class objects come from the library that holds the class; it stays while objects of it live.
    std::shared_ptr<CClassFactory> factory;
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, slwsource::DllGetClassObject(CLSID_Orbiscale, &factory));
    ASSERT_EQ(S_OK, orbiscale::DllGetClassObject(CLSID_Orbiscale, &factory));
    std::shared_ptr<CUnknown> made;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, &made));
    EXPECT_EQ(S_FALSE, orbiscale::DllCanUnloadNow());
    EXPECT_EQ(S_FALSE, slwsource::DllCanUnloadNow());
    made.reset();
    first.reset();
    second.reset();
    source.reset();
    EXPECT_EQ(S_OK, orbiscale::DllCanUnloadNow());
    EXPECT_EQ(S_OK, slwsource::DllCanUnloadNow());

    ASSERT_EQ(S_OK, slwsource::DllUnregisterServer());
    ASSERT_EQ(S_OK, orbiscale::DllUnregisterServer());
    EXPECT_FALSE(FindByName(L"Slatewise Filter"));
    EXPECT_FALSE(FindByName(L"Slatewise Source Filter"));
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateFilter(CLSID_SLWSource, &source));
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateFilter(CLSID_Orbiscale, &source));
}

TEST_F(RegisteredFilters, SourceOutputIsRefusedByOrbiscaleAndBothStayFree)
{
    CFilterGraph graph;
    std::shared_ptr<IBaseFilter> source, orbiscale;
    ASSERT_EQ(S_OK, CoCreateFilter(CLSID_SLWSource, &source));
    ASSERT_EQ(S_OK, CoCreateFilter(CLSID_Orbiscale, &orbiscale));
    graph.AddFilter(source, L"Source");
    graph.AddFilter(orbiscale, L"Slatewise Filter");
    EXPECT_TRUE(FAILED(graph.Connect(source->GetPin(0), orbiscale->GetPin(0))));
    EXPECT_FALSE(source->GetPin(0)->IsConnected());
    EXPECT_FALSE(orbiscale->GetPin(0)->IsConnected());
}

TEST_F(RegisteredFilters, SourceStreamsPacedSamplesUntilTheGraphStops)
{
    platform::clock::UseManualClock(0);
    platform::media::SetFrameMappingName("/slw-test-graph-" + std::to_string(getpid()));
    {
        CFilterGraph graph;
        std::shared_ptr<IBaseFilter> source;
        ASSERT_EQ(S_OK, CoCreateFilter(CLSID_SLWSource, &source));
        auto stingy = std::make_shared<mediatest::CTestSink>(640 * 480 * 4 - 4);
        auto sink = std::make_shared<mediatest::CTestSink>();
        graph.AddFilter(source, L"Source");
        graph.AddFilter(stingy, L"Video Renderer");
        graph.AddFilter(sink, L"Video Renderer");
        // An allocator granting less than a frame is no connection.
        EXPECT_EQ(E_FAIL, graph.Connect(source->GetPin(0), &stingy->Pin()));
        EXPECT_FALSE(source->GetPin(0)->IsConnected());
        ASSERT_EQ(S_OK, graph.Connect(source->GetPin(0), &sink->Pin()));

        ISLWSource* control = nullptr;
        ASSERT_EQ(S_OK, source->QueryInterface(IID_ISLWSource, reinterpret_cast<void**>(&control)));
        control->SetFrameInterval(100);
        const uint64_t start = platform::clock::NowMs();
        ASSERT_EQ(S_OK, graph.Run());
        while (sink->Pin().received < 4)
            std::this_thread::yield();
        ASSERT_EQ(S_OK, graph.Stop());
        // The streaming thread paced itself on the manual clock: three waits of 100 ms behind the first sample.
        EXPECT_GE(platform::clock::NowMs() - start, 300u);
        EXPECT_FALSE(static_cast<CSourceStream*>(source->GetPin(0))->ThreadExists());
    }
    platform::media::SetFrameMappingName("");
    platform::clock::UseRealClock();
}

// Keeps a copy of every buffer the grabber hands over.
class Collector : public ISampleGrabberCB {
  public:
    HRESULT SampleCB(double, IMediaSample*) override { return S_OK; }
    HRESULT BufferCB(double, BYTE* data, long length) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        frames.emplace_back(data, data + length);
        arrived.notify_all();
        return S_OK;
    }
    void WaitFor(size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        arrived.wait(lock, [&] { return frames.size() >= n; });
    }
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::vector<uint8_t>> frames;
};

constexpr int kW = 640, kH = 480;
constexpr int32_t kZoom = 2000, kPanX = 40, kPanY = -30;

// The zoom's source position of an output position, as the filter's description states it (single precision,
// truncation towards zero); `up` is +1 for RGB24's vertical pan and -1 for YUY2's.
struct Zoom {
    float f = kZoom / 1000.0f;
    int x0 = static_cast<int>((kW - kW / f) * 0.5f);
    int y0 = static_cast<int>((kH - kH / f) * 0.5f);
    int offX = static_cast<int>(x0 - kPanX * 1000.0f / kZoom);
    int OffY(int up) const { return static_cast<int>(y0 + up * (kPanY * 1000.0f / kZoom)); }
};

// RGB24 output pixel (memory row r, column c) of frame n: the input turned by 180 degrees, then zoomed.
void ExpectedRgb(int n, int r, int c, uint8_t bgr[3])
{
    const Zoom z;
    const int sy = static_cast<int>(r / z.f) + z.OffY(+1);
    const int sx = static_cast<int>(c / z.f) + z.offX;
    // Turned memory position (sy, sx) holds input memory position (H-1-sy, W-1-sx); input memory rows run from
    // the picture's bottom, so that is picture row sy, column W-1-sx.
    FakeFrame::Rgb(n, kW - 1 - sx, sy, kW, kH, bgr);
}

// YUY2 output macropixel (row r, pair k) of frame n.
void ExpectedYuy2(int n, int r, int k, uint8_t m[4])
{
    const Zoom z;
    const int c = 2 * k;
    const int sy = static_cast<int>(r / z.f + z.OffY(-1));
    const int sx1 = static_cast<int>(c / z.f + z.offX);
    const int sx2 = static_cast<int>((c + 1) / z.f + z.offX);
    if (sx1 < 0 || sx1 >= kW || sx2 < 0 || sx2 >= kW || sy < 0 || sy >= kH) {
        m[0] = 0, m[1] = 0x7F, m[2] = 0, m[3] = 0x7F;
        return;
    }
    // Turned pixel (sy, x) is input pixel (H-1-sy, W-1-x); its macropixel's chroma is that input macropixel's.
    m[0] = FakeFrame::Luma(n, kW - 1 - sx1, kH - 1 - sy, kW, kH);
    m[2] = FakeFrame::Luma(n, kW - 1 - sx2, kH - 1 - sy, kW, kH);
    FakeFrame::Chroma(n, kW - 2 - 2 * (sx1 / 2), kH - 1 - sy, &m[1], &m[3]);
}

std::filesystem::path OutputFolder()
{
    std::filesystem::path dir = std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "pictures";
    std::filesystem::create_directories(dir);
    return dir;
}

bool PngEncoder(CLSID& out)
{
    UINT n = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&n, &size);
    std::vector<BYTE> buf(size);
    auto* list = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buf.data());
    if (Gdiplus::GetImageEncoders(n, size, list) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < n; ++i)
        if (std::wstring(list[i].MimeType) == L"image/png") {
            out = list[i].Clsid;
            return true;
        }
    return false;
}

class CameraPicture : public RegisteredFilters, public ::testing::WithParamInterface<bool> {};

TEST_P(CameraPicture, ZoomedPannedAndTurnedFramesMatchTheFormula)
{
    const bool yuy2 = GetParam();
    const GUID& subtype = yuy2 ? MEDIASUBTYPE_YUY2 : MEDIASUBTYPE_RGB24;
    CFilterGraph graph;
    auto capture = std::make_shared<CFakeCapture>(kW, kH, subtype);
    std::shared_ptr<IBaseFilter> orbiscale;
    ASSERT_EQ(S_OK, CoCreateFilter(CLSID_Orbiscale, &orbiscale));
    IIPOrbiscale* control = nullptr;
    ASSERT_EQ(S_OK, orbiscale->QueryInterface(IID_IIPOrbiscale, reinterpret_cast<void**>(&control)));
    auto grabber = std::make_shared<CSampleGrabber>();
    CMediaType want;
    want.SetType(&MEDIATYPE_Video);
    want.SetSubtype(&subtype);
    want.SetFormatType(&FORMAT_VideoInfo);
    grabber->SetMediaType(&want);
    graph.AddFilter(capture, L"Video Capture");
    graph.AddFilter(orbiscale, L"Slatewise Filter");
    graph.AddFilter(grabber, L"SampleGrabber");
    ASSERT_EQ(S_OK, graph.Connect(capture->GetPin(0), orbiscale->GetPin(0)));
    ASSERT_EQ(S_OK, graph.Connect(orbiscale->GetPin(1), grabber->GetPin(0)));
    Collector collector;
    grabber->SetCallback(&collector, 1);

    // The pan is clamped against the frame size, which the filter learns from its first frame.
    capture->SetFrameLimit(1);
    ASSERT_EQ(S_OK, graph.Run());
    collector.WaitFor(1);
    graph.Stop();
    control->SetRotation(180);
    control->SetZoom(kZoom);
    control->SetPan(kPanX, kPanY);
    int32_t x = 0, y = 0;
    control->GetPan(&x, &y);
    ASSERT_EQ(kPanX, x);
    ASSERT_EQ(kPanY, y);

    collector.frames.clear();
    capture->SetFrameLimit(30);
    ASSERT_EQ(S_OK, graph.Run());
    collector.WaitFor(30);
    graph.Stop();
    ASSERT_EQ(30u, collector.frames.size());

    const int unit = yuy2 ? 4 : 3;
    const size_t rowBytes = static_cast<size_t>(kW) * (yuy2 ? 2 : 3);
    for (int n = 0; n < 30; ++n) {
        const auto& frame = collector.frames[static_cast<size_t>(n)];
        ASSERT_EQ(static_cast<size_t>(capture->FrameBytes()), frame.size());
        int wrong = 0;
        for (int r = 0; r < kH; r += 7) {
            for (int c = 0; c < (yuy2 ? kW / 2 : kW); c += 5) {
                uint8_t expected[4];
                if (yuy2)
                    ExpectedYuy2(n, r, c, expected);
                else
                    ExpectedRgb(n, r, c, expected);
                wrong += std::memcmp(frame.data() + r * rowBytes + static_cast<size_t>(c) * unit, expected, unit) != 0;
            }
        }
        EXPECT_EQ(0, wrong) << "frame " << n;
    }

    // The last frame as a picture: the corner marker, turned to the bottom right, sits where the formula puts it.
    const auto& last = collector.frames.back();
    Gdiplus::Bitmap picture(kW, kH, PixelFormat24bppRGB);
    for (int py = 0; py < kH; ++py) {
        for (int px = 0; px < kW; ++px) {
            if (yuy2) {
                const uint8_t luma = last[static_cast<size_t>(py) * rowBytes + static_cast<size_t>(px) * 2];
                picture.SetPixel(px, py, Gdiplus::Color(luma, luma, luma));
            } else {
                const uint8_t* p = last.data() + static_cast<size_t>(kH - 1 - py) * rowBytes + px * 3;
                picture.SetPixel(px, py, Gdiplus::Color(p[2], p[1], p[0]));
            }
        }
    }
    CLSID png;
    ASSERT_TRUE(PngEncoder(png));
    const auto file = OutputFolder() / (yuy2 ? "orbiscale-yuy2.png" : "orbiscale-rgb24.png");
    ASSERT_EQ(Gdiplus::Ok, picture.Save(Utf8ToWide(file.string()).c_str(), &png));
    std::unique_ptr<Gdiplus::Bitmap> back(Gdiplus::Bitmap::FromFile(Utf8ToWide(file.string()).c_str()));
    ASSERT_EQ(Gdiplus::Ok, back->GetLastStatus());

    // Output column 600 of memory row 50 (RGB24) or of picture row 50 (YUY2) samples the input's top-left third.
    const Zoom z;
    const int sx = static_cast<int>(600 / z.f) + z.offX;
    Gdiplus::Color marker, plain;
    if (yuy2) {
        const int sy = static_cast<int>(50 / z.f + z.OffY(-1));
        ASSERT_TRUE(FakeFrame::InMarker(kW - 1 - sx, kH - 1 - sy, kW, kH) == false);
        // YUY2 rows run top-down: the turned marker is at the bottom right of the picture.
        const int row = kH - 1 - 50;
        const int syMarker = static_cast<int>(row / z.f + z.OffY(-1));
        ASSERT_TRUE(FakeFrame::InMarker(kW - 1 - sx, kH - 1 - syMarker, kW, kH));
        back->GetPixel(600, row, &marker);
        back->GetPixel(600, 50, &plain);
        EXPECT_EQ(235, marker.GetR());
        EXPECT_NE(235, plain.GetR());
    } else {
        const int sy = static_cast<int>(50 / z.f) + z.OffY(+1);
        ASSERT_TRUE(FakeFrame::InMarker(kW - 1 - sx, sy, kW, kH));
        back->GetPixel(600, kH - 1 - 50, &marker);
        back->GetPixel(100, 100, &plain);
        EXPECT_EQ(255, marker.GetR());
        EXPECT_EQ(0, marker.GetG());
        EXPECT_EQ(0, marker.GetB());
        EXPECT_NE(plain.GetValue(), marker.GetValue());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CameraPicture, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Yuy2" : "Rgb24"; });

} // namespace
