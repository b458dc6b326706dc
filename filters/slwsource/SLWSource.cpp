/*
 * Implements a one-pin video source. CSLWSource owns a single CSLWStream, which offers one RGB32
 * format whose size and duration change through SetFormat or SetMediaType, and which answers
 * capability queries from a table of 10 sizes × 6 durations. On each streaming-thread call,
 * FillBuffer opens the shared frame mapping if needed, waits on a private clock until the next
 * sample time, copies the frame, zero-fills the rest and stamps the sample using the frame step
 * set by SetFrameInterval. Wherever both locks are held, the filter state lock is taken before
 * m_cSharedState. OnThreadCreate sets up the clock and run start; OnThreadDestroy drops the
 * mapping and the clock.
 */
#include "filters/slwsource/SLWSource.h"

#include "platform/media/Graph.h"
#include "platform/window/Clock.h"

#include <cstdlib>
#include <cstring>
#include <new>

const CLSID CLSID_SLWSource = {0x0B3E23F4, 0xF903, 0x4CAA, {0x8E, 0x00, 0x50, 0x69, 0x23, 0xE1, 0x95, 0x20}};
const IID IID_ISLWSource = {0xD50A3CBE, 0x19AB, 0x47F1, {0xA1, 0xF8, 0x62, 0xE7, 0x65, 0xF9, 0x68, 0x7F}};

namespace {

// Counts live CSLWSource objects; DllCanUnloadNow allows unloading only at zero.
std::atomic<long> g_liveObjects{0};

// Registration data: one output pin of video with any subtype (GUID_NULL), and MERIT_DO_NOT_USE so
// graph building does not pick the filter on its own.
const REGPINTYPES sudOpPinTypes = {&MEDIATYPE_Video, &GUID_NULL};
const AMOVIESETUP_PIN sudOpPin = {L"Output", FALSE, TRUE, FALSE, FALSE, &GUID_NULL, nullptr, 1, &sudOpPinTypes};
const AMOVIESETUP_FILTER sudSLWSource = {&CLSID_SLWSource, L"Slatewise Source Filter", MERIT_DO_NOT_USE, 1, &sudOpPin};
const CFactoryTemplate g_Templates[] = {
    {L"Slatewise Source Filter Templates", &CLSID_SLWSource, CSLWSource::CreateInstance, nullptr, &sudSLWSource}};
constexpr int g_cTemplates = 1;

struct CapsSize {
    LONG width;
    LONG height;
};
// Capability index i uses size i % 10 and duration i / 10, so the 60 capabilities are every
// pairing.
constexpr CapsSize kCapsSizes[10] = {{640, 480},  {320, 240},  {800, 600},   {1024, 576},  {1024, 768},
                                     {1280, 720}, {1280, 800}, {1280, 1024}, {1600, 1200}, {1920, 1080}};
constexpr REFERENCE_TIME kCapsDurations[6] = {333333, 500000, 666666, 1000000, 1111111, 2000000};

int64_t AbsHeight(LONG height)
{
    // The height is widened before negating, so -2147483648 gives 2147483648 instead of
    // overflowing.
    return height < 0 ? -static_cast<int64_t>(height) : height;
}

// The sizes the offered format can describe: what CheckMediaType takes, with the image size and the bit rate
// (width × height × 960) still fitting their 32-bit fields.
bool SizeFits(LONG width, LONG height)
{
    const int64_t h = AbsHeight(height);
    if (width < 20 || h < 20)
        return false;
    // 1920 × 1080 × 960 = 1,990,656,000 fits. 100000 × 100000 × 960 does not, so that size is
    // refused.
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(h) * 960u <= 0xFFFFFFFFull;
}

void FillVideoHeader(VIDEOINFOHEADER* vih, LONG width, LONG height, REFERENCE_TIME duration)
{
    // The product is computed in 64 bits and cut to 32. Callers pass only table sizes or sizes
    // that SizeFits accepted, so nothing is lost.
    const DWORD pixels = static_cast<DWORD>(width * AbsHeight(height));
    vih->dwBitRate = pixels * 960u;
    vih->AvgTimePerFrame = duration;
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = width;
    vih->bmiHeader.biHeight = height;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = 32;
    vih->bmiHeader.biCompression = BI_RGB;
    vih->bmiHeader.biSizeImage = pixels * 4u;
    vih->bmiHeader.biClrImportant = 0;
}

} // namespace

// Starts at 640 × 480 with duration 333333. The frame step stays 0 until SetFrameInterval is
// called.
CSLWStream::CSLWStream(HRESULT* phr, CSLWSource* parent, const WCHAR* pinName)
    : CSourceStream(L"SLW stream", phr, parent, pinName)
{
    CAutoLock lock(&m_cSharedState);
    m_iImageWidth = 640;
    m_iImageHeight = 480;
    m_rtFormatFrameDuration = 333333;
}

CSLWStream::~CSLWStream()
{
    Stop();
}

REFERENCE_TIME CSLWStream::FormatFrameDuration()
{
    CAutoLock lock(&m_cSharedState);
    return m_rtFormatFrameDuration;
}

DWORD CSLWStream::ImageSize() const
{
    // 640 × 480 × 4 = 1,228,800 bytes, which is the offered sample size.
    return static_cast<DWORD>(m_iImageWidth * AbsHeight(m_iImageHeight) * 4);
}

HRESULT CSLWStream::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IAMStreamConfig)
        return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    if (riid == IID_IQualityControl)
        return GetInterface(static_cast<IQualityControl*>(this), ppv);
    return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CSLWStream::BuildOfferedType(CMediaType* pmt)
{
    // A block of the larger video-info size, declared as the 88-byte header.
    auto* vi = reinterpret_cast<VIDEOINFO*>(pmt->AllocFormatBuffer(sizeof(VIDEOINFO)));
    if (!vi)
        return E_OUTOFMEMORY;
    // Only the header counts as the format block, which gives the 88 bytes callers see in
    // cbFormat.
    pmt->cbFormat = sizeof(VIDEOINFOHEADER);
    DWORD imageSize = 0;
    {
        CAutoLock lock(&m_cSharedState);
        FillVideoHeader(reinterpret_cast<VIDEOINFOHEADER*>(vi), m_iImageWidth, m_iImageHeight, m_rtFormatFrameDuration);
        imageSize = ImageSize();
    }
    // Empty source and target rectangles stand for the whole image.
    SetRectEmpty(&vi->rcSource);
    SetRectEmpty(&vi->rcTarget);
    pmt->SetType(&MEDIATYPE_Video);
    pmt->SetFormatType(&FORMAT_VideoInfo);
    pmt->SetTemporalCompression(FALSE);
    pmt->SetSubtype(&MEDIASUBTYPE_RGB32);
    pmt->SetSampleSize(imageSize);
    return S_OK;
}

HRESULT CSLWStream::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    // The filter state lock is taken before BuildOfferedType takes m_cSharedState, which keeps the
    // lock order.
    CAutoLock lock(m_pFilter->pStateLock());
    if (iPosition < 0)
        return E_INVALIDARG;
    // Only position 0 exists, because exactly one type is offered.
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    return BuildOfferedType(pmt);
}

HRESULT CSLWStream::CheckMediaType(const CMediaType* pMediaType)
{
    if (!pMediaType)
        return E_POINTER;
    if (pMediaType->majortype != MEDIATYPE_Video || !pMediaType->bFixedSizeSamples ||
        pMediaType->subtype != MEDIASUBTYPE_RGB32)
        return E_INVALIDARG;
    // A block too short for the header is no format block.
    if (!pMediaType->pbFormat || pMediaType->cbFormat < sizeof(VIDEOINFOHEADER))
        return E_INVALIDARG;
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(pMediaType->pbFormat);
    // The width must be at least 20 and positive. The height may have either sign, with a
    // magnitude of at least 20. There is no upper bound here; SizeFits adds one in SetFormat and
    // SetMediaType.
    if (vih->bmiHeader.biWidth < 20 || AbsHeight(vih->bmiHeader.biHeight) < 20)
        return E_INVALIDARG;
    return S_OK;
}

HRESULT CSLWStream::SetMediaType(const CMediaType* pMediaType)
{
    if (!pMediaType)
        return E_POINTER;
    CAutoLock lock(m_pFilter->pStateLock());
    // With no usable format block, the stored size stays as it was, and the base class still
    // records the type.
    if (pMediaType->pbFormat && pMediaType->cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(pMediaType->pbFormat);
        // Sizes whose image size would wrap are refused, as SetFormat refuses them.
        if (!SizeFits(vih->bmiHeader.biWidth, vih->bmiHeader.biHeight))
            return E_INVALIDARG;
        CAutoLock state(&m_cSharedState);
        m_iImageWidth = vih->bmiHeader.biWidth;
        m_iImageHeight = vih->bmiHeader.biHeight;
    }
    // The base class keeps its own copy of the type in m_mt.
    HRESULT hr = CSourceStream::SetMediaType(pMediaType);
    if (FAILED(hr))
        return hr;
    if (!m_mt.pbFormat)
        return E_UNEXPECTED;
    return S_OK;
}

HRESULT CSLWStream::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties)
{
    if (!pAlloc || !pProperties)
        return E_POINTER;
    CAutoLock lock(m_pFilter->pStateLock());
    // One buffer that holds one whole image.
    pProperties->cBuffers = 1;
    {
        CAutoLock state(&m_cSharedState);
        pProperties->cbBuffer = static_cast<long>(ImageSize());
    }
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = pAlloc->SetProperties(pProperties, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator that grants smaller buffers than asked fails the connection.
    if (actual.cbBuffer < pProperties->cbBuffer)
        return E_FAIL;
    return S_OK;
}

HRESULT CSLWStream::SetFormat(AM_MEDIA_TYPE* pmt)
{
    if (!pmt)
        return E_POINTER;
    if (!pmt->pbFormat || pmt->cbFormat < sizeof(VIDEOINFOHEADER))
        return E_UNEXPECTED;
    // Sizes the offered format cannot describe would wrap its image size and bit rate.
    const CMediaType asked(*pmt);
    // This also checks the major type, the subtype and fixed-size samples, not only the size.
    if (CheckMediaType(&asked) != S_OK)
        return E_INVALIDARG;
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->pbFormat);
    if (!SizeFits(vih->bmiHeader.biWidth, vih->bmiHeader.biHeight))
        return E_INVALIDARG;
    CAutoLock lock(&m_cSharedState);
    // Only SetFormat changes the duration; SetMediaType leaves it alone.
    m_rtFormatFrameDuration = vih->AvgTimePerFrame;
    m_iImageWidth = vih->bmiHeader.biWidth;
    m_iImageHeight = vih->bmiHeader.biHeight;
    return S_OK;
}

HRESULT CSLWStream::GetFormat(AM_MEDIA_TYPE** ppmt)
{
    if (!ppmt)
        return E_POINTER;
    CMediaType mt;
    // The current offered type is returned, not a table entry.
    HRESULT hr = GetMediaType(0, &mt);
    if (FAILED(hr))
        return hr;
    *ppmt = CreateMediaType(&mt);
    return *ppmt ? S_OK : E_OUTOFMEMORY;
}

HRESULT CSLWStream::GetNumberOfCapabilities(int* piCount, int* piSize)
{
    if (!piCount || !piSize)
        return E_POINTER;
    *piCount = kCapabilityCount;
    *piSize = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    return S_OK;
}

HRESULT CSLWStream::GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC)
{
    if (!ppmt || !pSCC)
        return E_POINTER;
    CMediaType mt;
    HRESULT hr = GetMediaType(0, &mt);
    if (FAILED(hr))
        return hr;
    AM_MEDIA_TYPE* copy = CreateMediaType(&mt);
    if (!copy)
        return E_OUTOFMEMORY;
    if (!copy->pbFormat) {
        DeleteMediaType(copy);
        return E_UNEXPECTED;
    }
    // No table entry below 0 either.
    if (iIndex < 0) {
        DeleteMediaType(copy);
        return E_INVALIDARG;
    }
    // pSCC is zeroed before the table check, so an index past the table leaves zeroed caps (guid
    // GUID_NULL).
    std::memset(pSCC, 0, sizeof(VIDEO_STREAM_CONFIG_CAPS));
    *ppmt = copy;
    // Past the table, the current format is still handed out, together with S_FALSE.
    if (iIndex >= kCapabilityCount)
        return S_FALSE;
    // Index 13 gives size 3 (1024 × 576) and duration 1 (500000). Index 59 gives 1920 × 1080 and
    // 2000000.
    const CapsSize size = kCapsSizes[iIndex % 10];
    const REFERENCE_TIME duration = kCapsDurations[iIndex / 10];
    const LONG w = size.width, h = size.height;
    // Only the format block is rewritten, so lSampleSize still reflects the current format.
    FillVideoHeader(reinterpret_cast<VIDEOINFOHEADER*>(copy->pbFormat), w, h, duration);

    VIDEO_STREAM_CONFIG_CAPS caps{};
    caps.guid = FORMAT_VideoInfo;
    caps.VideoStandard = 0;
    // Minimum and maximum are the same size, so each capability allows exactly one size and one
    // interval.
    caps.InputSize = {w, h};
    caps.MinCroppingSize = {w, h};
    caps.MaxCroppingSize = {w, h};
    caps.CropGranularityX = w;
    caps.CropGranularityY = h;
    caps.CropAlignX = 1;
    caps.CropAlignY = 1;
    caps.MinOutputSize = {w, h};
    caps.MaxOutputSize = {w, h};
    caps.OutputGranularityX = 1;
    caps.OutputGranularityY = 1;
    caps.MinFrameInterval = duration;
    caps.MaxFrameInterval = duration;
    // 1920 × 1080 × 960 = 1,990,656,000 still fits in a LONG.
    caps.MinBitsPerSecond = w * h * 960;
    caps.MaxBitsPerSecond = w * h * 960;
    std::memcpy(pSCC, &caps, sizeof(caps));
    return S_OK;
}

HRESULT CSLWStream::OnThreadCreate()
{
    CAutoLock lock(&m_cSharedState);
    // Each run gets a fresh clock and a new start time. If creating the clock fails, m_pClock
    // stays empty and samples are not paced.
    m_pClock.reset();
    if (SUCCEEDED(CreateSystemClock(&m_pClock)) && m_pClock)
        m_pClock->GetTime(&m_rtStart);
    // Sample times restart at 0 on every run.
    m_rtSampleTime = 0;
    return S_OK;
}

HRESULT CSLWStream::OnThreadDestroy()
{
    CAutoLock lock(&m_cSharedState);
    // Dropping the mapping makes the first sample of the next run go out unpaced again.
    m_mapping.reset();
    m_pClock.reset();
    return S_OK;
}

HRESULT CSLWStream::FillBuffer(IMediaSample* pms)
{
    if (!pms)
        return E_POINTER;
    // These values are copied under the lock so that the wait below runs without holding it.
    REFERENCE_TIME start = 0;
    bool paced = false;
    std::shared_ptr<IReferenceClock> clock;
    REFERENCE_TIME runStart = 0;
    {
        CAutoLock lock(&m_cSharedState);
        start = m_rtSampleTime;
        paced = m_mapping != nullptr;
        clock = m_pClock;
        runStart = m_rtStart;
    }
    // The first sample of a run goes out at once; later ones wait for the private clock.
    if (paced && clock) {
        for (;;) {
            Command com;
            // A pending command ends the stream with S_FALSE before any further sleep.
            if (CheckRequest(&com))
                return S_FALSE;
            Sleep(1);
            REFERENCE_TIME now = 0;
            clock->GetTime(&now);
            // The comparison is strict. With a step of 1,000,000, sample 2 waits until more than
            // 2,000,000 has elapsed, which is the first 1 ms tick after 200 ms.
            if (now - runStart > start)
                break;
        }
    }

    BYTE* data = nullptr;
    pms->GetPointer(&data);
    const long size = pms->GetSize();

    CAutoLock lock(&m_cSharedState);
    if (!m_mapping)
        m_mapping = platform::media::CFrameMapping::OpenOrCreate(platform::media::FrameMappingName(), kMappingSize);
    // The sample is the frame followed by zeros (all zeros without a frame); bytes the copy covers are not
    // cleared first, so a frame is written once.
    size_t copied = 0;
    if (m_mapping && data && size > 0)
        copied = m_mapping->ReadFrame(data, static_cast<size_t>(size));
    if (data && static_cast<size_t>(size) > copied)
        std::memset(data + copied, 0, static_cast<size_t>(size) - copied);
    if (m_mapping) {
        // The step is read at stamping time, so a new interval applies from the next sample on. A
        // step of 0 stamps every sample [0, 0].
        REFERENCE_TIME end = start + m_rtFrameStep.load();
        m_rtSampleTime = end;
        pms->SetTime(&start, &end);
    }
    pms->SetSyncPoint(TRUE);
    return S_OK;
}

CSLWSource::CSLWSource(HRESULT* phr) : CSource(L"", CLSID_SLWSource, phr)
{
    // Counted before the pin is added, and matched by the destructor.
    ++g_liveObjects;
    CAutoLock lock(&m_cStateLock);
    // The filter's only pin. Stream() relies on it being at index 0.
    AddPin(new CSLWStream(phr, this, L"Out"));
}

CSLWSource::~CSLWSource()
{
    --g_liveObjects;
}

std::shared_ptr<CUnknown> CSLWSource::CreateInstance(IUnknown* outer, HRESULT* phr)
{
    try {
        // Only allocation failure is caught; on that path phr becomes E_OUTOFMEMORY and the result
        // is null.
        return std::make_shared<CSLWSource>(phr);
    } catch (const std::bad_alloc&) {
        if (phr)
            *phr = E_OUTOFMEMORY;
        return nullptr;
    }
}

HRESULT CSLWSource::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_ISLWSource)
        return GetInterface(static_cast<ISLWSource*>(this), ppv);
    return CSource::NonDelegatingQueryInterface(riid, ppv);
}

CSLWStream* CSLWSource::Stream()
{
    CAutoLock lock(&m_cStateLock);
    // Null when the pin list is empty. Otherwise this is the first pin, which the constructor
    // created as a CSLWStream.
    return m_paStreams.empty() ? nullptr : static_cast<CSLWStream*>(m_paStreams[0].get());
}

HRESULT CSLWSource::SetFrameInterval(int32_t milliseconds)
{
    CSLWStream* stream = Stream();
    // Without a pin, S_OK is still returned.
    if (!stream)
        return S_OK;
    // 33 and 66 stand for exact thirtieths and fifteenths of a second.
    if (milliseconds == 33)
        stream->SetFrameStep(333333);
    else if (milliseconds == 66)
        stream->SetFrameStep(666666);
    else
        stream->SetFrameStep(static_cast<REFERENCE_TIME>(milliseconds) * 10000);
    return S_OK;
}

namespace slwsource {

HRESULT DllRegisterServer()
{
    return AMovieSetupRegisterServer(g_Templates, g_cTemplates, TRUE);
}

HRESULT DllUnregisterServer()
{
    return AMovieSetupRegisterServer(g_Templates, g_cTemplates, FALSE);
}

HRESULT DllGetClassObject(REFCLSID clsid, std::shared_ptr<CClassFactory>* factory)
{
    return AMovieDllGetClassObject(g_Templates, g_cTemplates, clsid, factory);
}

HRESULT DllCanUnloadNow()
{
    // Unloading is allowed only when no filter is alive and the class factory holds no server
    // locks.
    return g_liveObjects == 0 && CClassFactory::ServerLocks() == 0 ? S_OK : S_FALSE;
}

} // namespace slwsource
