/*
 * Drives COrbiscale through a filter graph with a fake capture source. Each test connects the
 * capture to the filter's input with Feed, then pushes frames through Transform directly and
 * checks pixels against a saved copy of the input. Coverage spans the mapping of angles to
 * rotation modes, zoom range and pan limits with their worked values, the turn of both pixel
 * types, YUY2 edges, a stored pan outliving a larger frame, short samples, copying of sample
 * properties, and the negotiation codes. Settings persist on the filter across Feed calls, so
 * tests set zoom back to 1000 before switching subtype.
 */
#include "filters/orbiscale/Orbiscale.h"

#include "platform/media/Graph.h"
#include "platform/media/testing/FakeCapture.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using platform::media::testing::CFakeCapture;

namespace {

// An Orbiscale whose input is connected to a fake capture of the given size and type; frames are handed to
// Transform directly.
class OrbiscaleTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        HRESULT hr = S_OK;
        // CreateInstance returns the base CUnknown, which is cast back to reach the filter's own
        // methods.
        filter = std::dynamic_pointer_cast<COrbiscale>(COrbiscale::CreateInstance(nullptr, &hr));
        ASSERT_TRUE(filter);
        graph.AddFilter(filter, L"Slatewise Filter");
    }
    void Feed(int w, int h, const GUID& subtype)
    {
        // A second Feed disconnects and removes the earlier capture, so the filter's input can
        // take the new size or subtype.
        if (capture) {
            graph.Disconnect(filter->GetPin(0));
            graph.RemoveFilter(capture.get());
        }
        capture = std::make_shared<CFakeCapture>(w, h, subtype);
        graph.AddFilter(capture, L"Video Capture");
        ASSERT_EQ(S_OK, graph.Connect(capture->GetPin(0), filter->GetPin(0)));
    }
    // Runs frame n of the capture through Transform; the output is in `out`.
    HRESULT Frame(int n, long outSize = -1)
    {
        in.assign(static_cast<size_t>(capture->FrameBytes()), 0);
        capture->MakeFrame(n, in.data(), static_cast<long>(in.size()));
        // The input is kept because a zoomed frame overwrites the input buffer with the turned
        // picture.
        original = in;
        // The output starts filled with 0xEE so any byte the filter leaves unwritten stands out; a
        // non-negative outSize sets the output buffer's length.
        out.assign(static_cast<size_t>(outSize < 0 ? capture->FrameBytes() : outSize), 0xEE);
        CMediaSample a(in.data(), static_cast<long>(in.size()));
        CMediaSample b(out.data(), static_cast<long>(out.size()));
        return filter->Transform(&a, &b);
    }
    bool HasOutsideMacropixel() const
    {
        // Scans 4-byte aligned groups for the bytes OrbiscaleFrame writes where a macropixel has
        // no source.
        for (size_t i = 0; i + 4 <= out.size(); i += 4)
            if (out[i] == 0 && out[i + 1] == 0x7F && out[i + 2] == 0 && out[i + 3] == 0x7F)
                return true;
        return false;
    }

    CFilterGraph graph;
    std::shared_ptr<COrbiscale> filter;
    std::shared_ptr<CFakeCapture> capture;
    std::vector<uint8_t> in, original, out;
};

TEST_F(OrbiscaleTest, RotationIsUprightFromMinus90To90)
{
    // -90 and 90 bound the upright range; 270, INT_MAX and INT_MIN all land above 180 after the
    // unsigned shift.
    const std::pair<int32_t, int32_t> rows[] = {{0, 0},     {90, 0},    {-90, 0},       {91, 180},     {180, 180},
                                                {-91, 180}, {270, 180}, {INT_MAX, 180}, {INT_MIN, 180}};
    for (auto [degrees, answer] : rows) {
        EXPECT_EQ(S_OK, filter->SetRotation(degrees));
        int32_t got = -1;
        EXPECT_EQ(S_OK, filter->GetRotation(&got));
        EXPECT_EQ(answer, got) << degrees;
    }
}

TEST_F(OrbiscaleTest, ZoomRangeAndPanLimits)
{
    int32_t zoom = 0, x = 1, y = 1;
    // Before any frame the size is unknown and the pan stays.
    EXPECT_EQ(S_OK, filter->SetZoom(2000));
    EXPECT_EQ(S_OK, filter->SetPan(50, 50));
    filter->GetPan(&x, &y);
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);

    Feed(640, 480, MEDIASUBTYPE_RGB24);
    // The first frame records 640 × 480, so the next SetPan clamps to the limits of 320 and 240 at
    // zoom 2000.
    ASSERT_EQ(S_OK, Frame(0));
    filter->SetPan(1000, -1000);
    filter->GetPan(&x, &y);
    EXPECT_EQ(320, x);
    EXPECT_EQ(-240, y);

    EXPECT_EQ(-1, filter->SetZoom(999));
    EXPECT_EQ(-1, filter->SetZoom(100001));
    filter->GetZoom(&zoom);
    EXPECT_EQ(2000, zoom);

    // Rescaled with the zoom, then clamped to the new limits.
    filter->SetPan(100, 0);
    EXPECT_EQ(S_OK, filter->SetZoom(1500));
    filter->GetPan(&x, &y);
    // Pan 100 at zoom 2000 rescales to 100·1500/2000 = 75 at zoom 1500.
    EXPECT_EQ(75, x);
    filter->SetPan(1000, 1000);
    filter->GetPan(&x, &y);
    // At zoom 1500 the limits are (500·640/1000)/2 = 160 and (500·480/1000)/2 = 120.
    EXPECT_EQ(160, x);
    EXPECT_EQ(120, y);

    EXPECT_EQ(S_OK, filter->SetZoom(1000));
    filter->GetPan(&x, &y);
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
    // At zoom 1000 SetPan zeroes whatever it is given.
    filter->SetPan(10, 10);
    filter->GetPan(&x, &y);
    EXPECT_EQ(0, x);

    // GetZoom answers -1 for a null pointer, whereas GetPan answers E_POINTER.
    EXPECT_EQ(-1, filter->GetZoom(nullptr));
    EXPECT_EQ(E_POINTER, filter->GetPan(&x, nullptr));
    filter->SetUserValue(42);
    int32_t user = 0;
    EXPECT_EQ(S_OK, filter->GetUserValue(&user));
    EXPECT_EQ(42, user);
}

TEST_F(OrbiscaleTest, TurnedFrameStartsWithTheLastPixel)
{
    filter->SetRotation(180);
    Feed(64, 48, MEDIASUBTYPE_RGB24);
    ASSERT_EQ(S_OK, Frame(3));
    const size_t n = in.size();
    // At zoom 1000 the input is not overwritten. The first output pixel is the last input pixel,
    // and the last output pixel is the first input pixel.
    EXPECT_EQ(0, std::memcmp(out.data(), original.data() + n - 3, 3));
    EXPECT_EQ(0, std::memcmp(out.data() + n - 3, original.data(), 3));

    Feed(64, 48, MEDIASUBTYPE_YUY2);
    ASSERT_EQ(S_OK, Frame(3));
    // m is the offset of the last macropixel; its two luma bytes swap and its chroma stays in
    // place.
    const size_t m = in.size() - 4;
    EXPECT_EQ(original[m + 2], out[0]);
    EXPECT_EQ(original[m + 1], out[1]);
    EXPECT_EQ(original[m + 0], out[2]);
    EXPECT_EQ(original[m + 3], out[3]);

    // Upright at zoom 1000 the frame passes unchanged.
    filter->SetRotation(0);
    // With rotation 0 and zoom 1000 a frame is a straight copy.
    ASSERT_EQ(S_OK, Frame(4));
    EXPECT_EQ(original, out);
}

TEST_F(OrbiscaleTest, Yuy2AtTheEdgeOfItsPanShowsNoOutside)
{
    Feed(640, 480, MEDIASUBTYPE_YUY2);
    ASSERT_EQ(S_OK, Frame(0));
    // At zoom 4000 the pan limit for width 640 is (3000·640/1000)/2 = 960, which becomes 240
    // source pixels. offX is therefore 0 or 480, and the farthest column, 639/4 + 480, truncates
    // to 639, still inside the frame.
    ASSERT_EQ(S_OK, filter->SetZoom(4000));
    for (auto [x, y] : {std::pair{100000, 100000}, std::pair{-100000, -100000}, std::pair{100000, -100000}}) {
        filter->SetPan(x, y);
        ASSERT_EQ(S_OK, Frame(1));
        EXPECT_FALSE(HasOutsideMacropixel()) << x << ", " << y;
    }
}

TEST_F(OrbiscaleTest, ShrunkenFrameUnderAStoredPan)
{
    // A pan at the limits of 640 × 480, then frames of a quarter of that size.
    for (const GUID& subtype : {MEDIASUBTYPE_YUY2, MEDIASUBTYPE_RGB24}) {
        Feed(640, 480, subtype);
        ASSERT_EQ(S_OK, Frame(0));
        filter->SetZoom(2000);
        filter->SetPan(320, -240);
        // The pan stored for 640 × 480 survives the smaller frame. At 320 × 240 and zoom 2000, x0
        // = 80 and the pan moves by 160, so sampling starts at column -80.
        Feed(320, 240, subtype);
        ASSERT_EQ(S_OK, Frame(1));
        if (subtype == MEDIASUBTYPE_YUY2) {
            // YUY2 shows the outside pattern at those positions, while RGB24 clamps them to the
            // edge.
            EXPECT_TRUE(HasOutsideMacropixel());
        } else {
            // Sampling positions above and left of the frame are clamped to its first pixel.
            EXPECT_EQ(0, std::memcmp(out.data(), original.data(), 3));
        }
        filter->SetZoom(1000);
    }
}

TEST_F(OrbiscaleTest, ShortSamplesAreNeverReadOrWrittenPastTheirEnd)
{
    filter->SetRotation(180);
    for (const GUID& subtype : {MEDIASUBTYPE_RGB24, MEDIASUBTYPE_YUY2}) {
        Feed(64, 48, subtype);
        ASSERT_EQ(S_OK, Frame(0));
        filter->SetZoom(3000);
        filter->SetPan(5, 5);
        // Lengths of 0, 7 and 1000 bytes are all shorter than a 64 × 48 frame, and each sample is
        // made with that length, so the turn, the copy back and the zoom must all stay within it.
        for (long length : {0L, 7L, 1000L}) {
            std::vector<uint8_t> data(static_cast<size_t>(length) + 1, 0x11);
            std::vector<uint8_t> target(static_cast<size_t>(capture->FrameBytes()), 0xEE);
            CMediaSample a(data.data(), length);
            CMediaSample b(target.data(), static_cast<long>(target.size()));
            EXPECT_EQ(S_OK, filter->Transform(&a, &b));
        }
        // An output buffer smaller than the frame.
        EXPECT_EQ(VFW_E_BUFFER_OVERFLOW, Frame(1, 100));
        filter->SetZoom(1000);
    }
}

// A sample whose flag queries answer what the test says.
class OddSample : public CMediaSample {
  public:
    OddSample(BYTE* b, long n) : CMediaSample(b, n) {}
    HRESULT IsSyncPoint() override { return sync; }
    HRESULT IsPreroll() override { return preroll; }
    HRESULT IsDiscontinuity() override { return discontinuity; }
    // The defaults are answers CopyFlag accepts: S_OK sets a flag, S_FALSE clears it.
    HRESULT sync = S_OK, preroll = S_FALSE, discontinuity = S_FALSE;
};

TEST_F(OrbiscaleTest, SamplePropertiesAreCopiedAndOddAnswersRefused)
{
    Feed(64, 48, MEDIASUBTYPE_RGB24);
    std::vector<uint8_t> a(static_cast<size_t>(capture->FrameBytes())), b(a.size());
    struct Case {
        HRESULT sync, preroll, discontinuity, result;
    };
    // Any answer other than S_OK or S_FALSE, whether 2, E_FAIL or E_POINTER, turns Transform's
    // result into E_UNEXPECTED.
    const Case cases[] = {{S_OK, S_FALSE, S_OK, S_OK},
                          {S_FALSE, S_OK, S_FALSE, S_OK},
                          {E_FAIL, S_OK, S_OK, E_UNEXPECTED},
                          {S_OK, 2, S_OK, E_UNEXPECTED},
                          {S_OK, S_OK, E_POINTER, E_UNEXPECTED}};
    for (const Case& c : cases) {
        OddSample source(a.data(), static_cast<long>(a.size()));
        source.sync = c.sync;
        source.preroll = c.preroll;
        source.discontinuity = c.discontinuity;
        REFERENCE_TIME t0 = 10, t1 = 20;
        LONGLONG m0 = 3, m1 = 4;
        source.SetTime(&t0, &t1);
        source.SetMediaTime(&m0, &m1);
        CMediaType type = capture->GetPin(0)->CurrentMediaType();
        source.SetMediaType(&type);
        // An actual length 3 bytes short of the buffer shows that the length is copied, not the
        // size.
        source.SetActualDataLength(static_cast<long>(a.size()) - 3);
        CMediaSample target(b.data(), static_cast<long>(b.size()));
        EXPECT_EQ(c.result, filter->Transform(&source, &target));
        if (c.result != S_OK)
            continue;
        REFERENCE_TIME s = 0, e = 0;
        ASSERT_EQ(S_OK, target.GetTime(&s, &e));
        EXPECT_EQ(10, s);
        EXPECT_EQ(20, e);
        ASSERT_EQ(S_OK, target.GetMediaTime(&s, &e));
        EXPECT_EQ(3, s);
        EXPECT_EQ(c.sync, target.IsSyncPoint());
        EXPECT_EQ(c.preroll, target.IsPreroll());
        EXPECT_EQ(c.discontinuity, target.IsDiscontinuity());
        EXPECT_EQ(static_cast<long>(a.size()) - 3, target.GetActualDataLength());
        AM_MEDIA_TYPE* copied = nullptr;
        ASSERT_EQ(S_OK, target.GetMediaType(&copied));
        EXPECT_TRUE(type.MatchesExactly(*copied));
        DeleteMediaType(copied);
    }
    EXPECT_EQ(E_POINTER, filter->Transform(nullptr, nullptr));
}

CMediaType VideoType(const GUID& subtype, WORD bits, LONG w, LONG h)
{
    CMediaType mt;
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    vih->bmiHeader.biWidth = w;
    vih->bmiHeader.biHeight = h;
    vih->bmiHeader.biBitCount = bits;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    return mt;
}

TEST_F(OrbiscaleTest, MediaChecksAnswerTheirCodes)
{
    struct Case {
        const char* what;
        CMediaType type;
        HRESULT result;
    };
    CMediaType otherFormat = VideoType(MEDIASUBTYPE_RGB24, 24, 640, 480);
    otherFormat.SetFormatType(&GUID_NULL);
    CMediaType audio = VideoType(MEDIASUBTYPE_RGB24, 24, 640, 480);
    audio.SetType(&GUID_NULL);
    CMediaType shortBlock = VideoType(MEDIASUBTYPE_RGB24, 24, 640, 480);
    // A 40-byte format block, smaller than VIDEOINFOHEADER, must be refused with E_FAIL.
    shortBlock.cbFormat = 40;
    // 638 × 3 = 1914 bytes leaves row padding, and 641 is an odd YUY2 width; both fail with
    // E_FAIL, while a wrong format type fails earlier with E_INVALIDARG.
    const Case cases[] = {
        {"rgb24", VideoType(MEDIASUBTYPE_RGB24, 24, 640, 480), S_OK},
        {"yuy2", VideoType(MEDIASUBTYPE_YUY2, 16, 640, 480), S_OK},
        {"rgb24 at 32 bits", VideoType(MEDIASUBTYPE_RGB24, 32, 640, 480), E_FAIL},
        {"yuy2 at 24 bits", VideoType(MEDIASUBTYPE_YUY2, 24, 640, 480), E_FAIL},
        {"rgb32", VideoType(MEDIASUBTYPE_RGB32, 32, 640, 480), E_FAIL},
        {"top-down rgb24", VideoType(MEDIASUBTYPE_RGB24, 24, 640, -480), E_FAIL},
        {"padded rgb24", VideoType(MEDIASUBTYPE_RGB24, 24, 638, 480), E_FAIL},
        {"odd yuy2", VideoType(MEDIASUBTYPE_YUY2, 16, 641, 480), E_FAIL},
        {"other major type", audio, E_FAIL},
        {"short format block", shortBlock, E_FAIL},
        {"other format type", otherFormat, E_INVALIDARG},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, filter->CheckInputType(&c.type)) << c.what;
    EXPECT_EQ(E_POINTER, filter->CheckInputType(nullptr));

    const CMediaType rgb = VideoType(MEDIASUBTYPE_RGB24, 24, 640, 480);
    const CMediaType bigger = VideoType(MEDIASUBTYPE_RGB24, 24, 800, 600);
    EXPECT_EQ(S_OK, filter->CheckTransform(&rgb, &rgb));
    EXPECT_EQ(E_FAIL, filter->CheckTransform(&rgb, &bigger));
    EXPECT_EQ(E_POINTER, filter->CheckTransform(&rgb, nullptr));

    // Output type and buffers wait for the input.
    CMediaType mt;
    EXPECT_EQ(E_UNEXPECTED, filter->GetMediaType(0, &mt));
    CMemAllocator allocator;
    ALLOCATOR_PROPERTIES props{};
    EXPECT_EQ(E_UNEXPECTED, filter->DecideBufferSize(&allocator, &props));
    Feed(64, 48, MEDIASUBTYPE_YUY2);
    EXPECT_EQ(E_INVALIDARG, filter->GetMediaType(-1, &mt));
    EXPECT_EQ(VFW_S_NO_MORE_ITEMS, filter->GetMediaType(1, &mt));
    EXPECT_EQ(E_POINTER, filter->GetMediaType(0, nullptr));
    ASSERT_EQ(S_OK, filter->GetMediaType(0, &mt));
    EXPECT_TRUE(mt.MatchesExactly(capture->GetPin(0)->CurrentMediaType()));
    EXPECT_EQ(E_POINTER, filter->DecideBufferSize(nullptr, &props));
    EXPECT_EQ(S_OK, filter->DecideBufferSize(&allocator, &props));
    // 64 × 48 × 2 = 6144 bytes, one YUY2 sample of the connected type.
    EXPECT_EQ(64 * 48 * 2, props.cbBuffer);
    CMemAllocator stingy(100);
    // An allocator granting 100 bytes falls below one sample, so the granted-size check refuses
    // it.
    EXPECT_EQ(E_FAIL, filter->DecideBufferSize(&stingy, &props));

    void* p = nullptr;
    ASSERT_EQ(S_OK, filter->QueryInterface(IID_IIPOrbiscale, &p));
    // The pointer handed out is the filter's IIPOrbiscale base, which need not share the filter's
    // own address.
    EXPECT_EQ(static_cast<IIPOrbiscale*>(filter.get()), p);
    CBasePin* pin = nullptr;
    // The pins keep the base transform filter's names.
    EXPECT_EQ(S_OK, filter->FindPin(L"XForm In", &pin));
    EXPECT_EQ(S_OK, filter->FindPin(L"XForm Out", &pin));
}

} // namespace
