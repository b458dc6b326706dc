/*
 * Connects a video transform filter into the graph, accepts only an RGB24 or YUY2 input type, and
 * offers that same type as its output. For each sample it copies the sample's properties and then
 * hands the pixels to OrbiscaleFrame. Zoom, pan, rotation and a user value are set through
 * IIPOrbiscale under m_settingsLock. Transform takes one snapshot of these settings per frame and
 * records the frame size, which SetPan needs before it will clamp a pan. SetZoom rescales the
 * stored pan and then calls SetPan. A process-wide object count and the server lock count decide
 * whether the module may unload.
 */
#include "filters/orbiscale/Orbiscale.h"

#include <atomic>
#include <new>

const CLSID CLSID_Orbiscale = {0xD819C6ED, 0x8C90, 0x45FB, {0xBA, 0xE9, 0x9E, 0xB4, 0xD3, 0xD1, 0x46, 0x5F}};
const IID IID_IIPOrbiscale = {0x33373BCB, 0x5A06, 0x4327, {0xA5, 0xF5, 0x24, 0x28, 0xBC, 0x30, 0x41, 0xF0}};

namespace {

// Raised by each constructor and lowered by each destructor; DllCanUnloadNow reads it.
std::atomic<long> g_liveObjects{0};

const REGPINTYPES sudPinTypes = {&MEDIATYPE_Video, &GUID_NULL};
const AMOVIESETUP_PIN sudPins[] = {
    {L"Input", FALSE, FALSE, FALSE, FALSE, &GUID_NULL, nullptr, 1, &sudPinTypes},
    {L"Output", FALSE, TRUE, FALSE, FALSE, &GUID_NULL, nullptr, 1, &sudPinTypes},
};
// Registered with MERIT_DO_NOT_USE, so the filter is only used when a graph adds it explicitly.
const AMOVIESETUP_FILTER sudOrbiscale = {&CLSID_Orbiscale, L"Slatewise Filter", MERIT_DO_NOT_USE, 2, sudPins};
const CFactoryTemplate g_Templates[] = {
    {L"Slatewise Filter", &CLSID_Orbiscale, COrbiscale::CreateInstance, nullptr, &sudOrbiscale}};
// Must equal the number of entries in g_Templates, since registration and class-object lookup walk
// that many.
constexpr int g_cTemplates = 1;

// Returned by SetZoom for a zoom outside 1000…100000 and by GetZoom for a null pointer, in place
// of a standard HRESULT.
constexpr HRESULT kOutOfRange = -1;

// Packed RGB24 with rows needing no padding, or YUY2 of whole macropixels; upright frames of a size whose bytes
// can be counted.
bool IsAcceptedType(const CMediaType& mt)
{
    if (mt.majortype != MEDIATYPE_Video)
        return false;
    const VIDEOINFOHEADER* vih = mt.VideoInfo();
    // Without a video header there is no size to check, so the type is refused.
    if (!vih)
        return false;
    const LONG w = vih->bmiHeader.biWidth, h = vih->bmiHeader.biHeight;
    // A zero or negative height is refused, so top-down RGB24 (negative height) never connects.
    if (w <= 0 || h <= 0)
        return false;
    const bool rgb24 = mt.subtype == MEDIASUBTYPE_RGB24 && vih->bmiHeader.biBitCount == 24;
    const bool yuy2 = mt.subtype == MEDIASUBTYPE_YUY2 && vih->bmiHeader.biBitCount == 16;
    if (rgb24)
        return (static_cast<int64_t>(w) * 3) % 4 == 0 && static_cast<int64_t>(w) * h * 3 <= INT32_MAX;
    if (yuy2)
        return w % 2 == 0 && static_cast<int64_t>(w) * h * 2 <= INT32_MAX;
    return false;
}

// S_OK sets the flag, S_FALSE clears it; anything else is no answer.
template <typename Get, typename Set> HRESULT CopyFlag(Get get, Set set)
{
    const HRESULT hr = get();
    if (hr == S_OK)
        return set(TRUE);
    if (hr == S_FALSE)
        return set(FALSE);
    // A failing or unexpected answer from the getter stops the copy rather than guessing a flag.
    return E_UNEXPECTED;
}

} // namespace

COrbiscale::COrbiscale(IUnknown* outer, HRESULT* phr) : CTransformFilter(L"", outer, CLSID_Orbiscale)
{
    ++g_liveObjects;
}

COrbiscale::~COrbiscale()
{
    --g_liveObjects;
}

// Only allocation failure is caught; it becomes E_OUTOFMEMORY in phr and a null object.
std::shared_ptr<CUnknown> COrbiscale::CreateInstance(IUnknown* outer, HRESULT* phr)
{
    try {
        return std::make_shared<COrbiscale>(outer, phr);
    } catch (const std::bad_alloc&) {
        if (phr)
            *phr = E_OUTOFMEMORY;
        return nullptr;
    }
}

HRESULT COrbiscale::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    // IIPOrbiscale is served by this object itself; every other interface goes to the base filter.
    if (riid == IID_IIPOrbiscale)
        return GetInterface(static_cast<IIPOrbiscale*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT COrbiscale::CheckInputType(const CMediaType* mtIn)
{
    if (!mtIn)
        return E_POINTER;
    // The format type is checked first, so a non-VideoInfo format answers E_INVALIDARG, while a
    // VideoInfo type that fails IsAcceptedType answers E_FAIL.
    if (mtIn->formattype != FORMAT_VideoInfo)
        return E_INVALIDARG;
    return IsAcceptedType(*mtIn) ? S_OK : E_FAIL;
}

HRESULT COrbiscale::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    if (!mtIn || !mtOut)
        return E_POINTER;
    // The filter never converts: the output must match the accepted input type exactly, so a
    // different size or subtype fails.
    if (IsAcceptedType(*mtIn) && mtIn->MatchesExactly(*mtOut))
        return S_OK;
    return E_FAIL;
}

HRESULT COrbiscale::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (!m_pInput->IsConnected())
        return E_UNEXPECTED;
    if (iPosition < 0)
        return E_INVALIDARG;
    // Only position 0 is offered, and it is the input's current type.
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    if (!pMediaType)
        return E_POINTER;
    *pMediaType = m_pInput->CurrentMediaType();
    return S_OK;
}

HRESULT COrbiscale::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    if (!m_pInput->IsConnected())
        return E_UNEXPECTED;
    if (!pAlloc || !pProp)
        return E_POINTER;
    // One buffer the size of an input sample is enough, since the output keeps the input's type
    // and size.
    pProp->cBuffers = 1;
    pProp->cbBuffer = static_cast<long>(m_pInput->CurrentMediaType().lSampleSize);
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr))
        return hr;
    // The allocator may grant less than was asked; fewer than one buffer, or a buffer smaller than
    // one sample, is refused.
    if (actual.cBuffers < 1 || actual.cbBuffer < pProp->cbBuffer)
        return E_FAIL;
    return S_OK;
}

HRESULT COrbiscale::CopySampleProperties(IMediaSample* pIn, IMediaSample* pOut)
{
    REFERENCE_TIME start = 0, end = 0;
    // Times and media times are copied only when the input reports them as set.
    if (pIn->GetTime(&start, &end) == S_OK)
        pOut->SetTime(&start, &end);
    LONGLONG mediaStart = 0, mediaEnd = 0;
    if (pIn->GetMediaTime(&mediaStart, &mediaEnd) == S_OK)
        pOut->SetMediaTime(&mediaStart, &mediaEnd);
    // Sync point, media type, preroll and discontinuity are copied in that order. The first odd
    // flag answer stops the copy and leaves the later properties unset.
    HRESULT hr = CopyFlag([&] { return pIn->IsSyncPoint(); }, [&](BOOL v) { return pOut->SetSyncPoint(v); });
    if (FAILED(hr))
        return hr;
    AM_MEDIA_TYPE* type = nullptr;
    // The sample hands out its own copy of the type, which is freed here once the output has taken
    // it.
    if (pIn->GetMediaType(&type) == S_OK && type) {
        pOut->SetMediaType(type);
        DeleteMediaType(type);
    }
    hr = CopyFlag([&] { return pIn->IsPreroll(); }, [&](BOOL v) { return pOut->SetPreroll(v); });
    if (FAILED(hr))
        return hr;
    hr = CopyFlag([&] { return pIn->IsDiscontinuity(); }, [&](BOOL v) { return pOut->SetDiscontinuity(v); });
    if (FAILED(hr))
        return hr;
    // An output buffer smaller than the input's data length fails here, which stops Transform
    // before any pixel is written.
    return pOut->SetActualDataLength(pIn->GetActualDataLength());
}

HRESULT COrbiscale::Transform(IMediaSample* pIn, IMediaSample* pOut)
{
    if (!pIn || !pOut)
        return E_POINTER;
    HRESULT hr = CopySampleProperties(pIn, pOut);
    if (FAILED(hr))
        return hr;
    // The pixel layout comes from the input pin's connected type, not from any type the sample
    // carries.
    const CMediaType& type = m_pInput->CurrentMediaType();
    const VIDEOINFOHEADER* vih = type.VideoInfo();
    // Without a video header the sample keeps its copied properties, but no pixel work is done.
    if (!vih)
        return S_OK;
    const int width = vih->bmiHeader.biWidth;
    const int height = vih->bmiHeader.biHeight;
    OrbiscaleSettings settings;
    {
        // One snapshot per frame: a frame never mixes one setting's zoom with another's pan.
        CAutoLock lock(&m_settingsLock);
        settings = m_settings;
        // SetPan clamps against the size of the latest frame, so the size is stored under the same
        // lock as the snapshot.
        m_frameWidth = width;
        m_frameHeight = height;
    }
    BYTE* in = nullptr;
    BYTE* out = nullptr;
    pIn->GetPointer(&in);
    pOut->GetPointer(&out);
    // inLength bounds what is read of the input. inSize is the input buffer's capacity, which
    // limits how much of the turned frame is copied back over it as the zoom's source.
    OrbiscaleFrame(type.subtype == MEDIASUBTYPE_YUY2, width, height, settings, in, pIn->GetActualDataLength(),
                   pIn->GetSize(), out, pOut->GetSize());
    return S_OK;
}

HRESULT COrbiscale::SetRotation(int32_t degrees)
{
    CAutoLock lock(&m_settingsLock);
    // −90 … 90 is upright: shifted by 90 and taken unsigned, everything else lies above 180.
    m_settings.rotationMode = static_cast<uint32_t>(degrees) + 90u <= 180u ? 0 : 2;
    return S_OK;
}

HRESULT COrbiscale::GetRotation(int32_t* degrees)
{
    if (!degrees)
        return E_POINTER;
    CAutoLock lock(&m_settingsLock);
    *degrees = m_settings.rotationMode * 90;
    return S_OK;
}

HRESULT COrbiscale::SetUserValue(int32_t value)
{
    CAutoLock lock(&m_settingsLock);
    // Stored and returned only; no frame uses it.
    m_userValue = value;
    return S_OK;
}

HRESULT COrbiscale::GetUserValue(int32_t* value)
{
    if (!value)
        return E_POINTER;
    CAutoLock lock(&m_settingsLock);
    *value = m_userValue;
    return S_OK;
}

HRESULT COrbiscale::SetZoom(int32_t zoom)
{
    if (zoom < 1000 || zoom > 100000)
        return kOutOfRange;
    CAutoLock lock(&m_settingsLock);
    // The pan is rescaled with the zoom: pan 100 at zoom 2000 becomes 100·1500/2000 = 75 at zoom
    // 1500. The stored zoom starts at 1000 and only validated values replace it, so the divisor is
    // never zero.
    int32_t panX = static_cast<int32_t>(static_cast<int64_t>(m_settings.panX) * zoom / m_settings.zoom);
    int32_t panY = static_cast<int32_t>(static_cast<int64_t>(m_settings.panY) * zoom / m_settings.zoom);
    // Zoom 1000 shows the whole frame, where no pan is possible.
    if (zoom == 1000)
        panX = panY = 0;
    m_settings.zoom = zoom;
    m_settings.panX = panX;
    m_settings.panY = panY;
    // SetPan then clamps the rescaled pan to the new zoom's limits.
    return SetPan(panX, panY);
}

HRESULT COrbiscale::GetZoom(int32_t* zoom)
{
    if (!zoom)
        return kOutOfRange;
    CAutoLock lock(&m_settingsLock);
    *zoom = m_settings.zoom;
    return S_OK;
}

HRESULT COrbiscale::SetPan(int32_t x, int32_t y)
{
    CAutoLock lock(&m_settingsLock);
    // Before the first frame the size is unknown, so the request is dropped and the stored pan
    // stays as it is.
    if (m_frameWidth == 0 || m_frameHeight == 0)
        return S_OK;
    const int64_t extra = static_cast<int64_t>(m_settings.zoom) - 1000;
    // The pan may move half of what the zoom crops. At zoom 2000 on 640 × 480 the limits are
    // (1000·640/1000)/2 = 320 and 240; at zoom 1500 they are 160 and 120.
    const int64_t limX = (extra * m_frameWidth / 1000) / 2;
    const int64_t limY = (extra * m_frameHeight / 1000) / 2;
    auto clampTo = [](int64_t v, int64_t lim) { return v >= lim ? lim : (v <= -lim ? -lim : v); };
    m_settings.panX = static_cast<int32_t>(clampTo(x, limX));
    m_settings.panY = static_cast<int32_t>(clampTo(y, limY));
    if (m_settings.zoom == 1000)
        m_settings.panX = m_settings.panY = 0;
    return S_OK;
}

HRESULT COrbiscale::GetPan(int32_t* x, int32_t* y)
{
    if (!x || !y)
        return E_POINTER;
    CAutoLock lock(&m_settingsLock);
    *x = m_settings.panX;
    *y = m_settings.panY;
    return S_OK;
}

namespace orbiscale {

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
    // The module may unload only when no filter object is alive and no server lock is held.
    return g_liveObjects == 0 && CClassFactory::ServerLocks() == 0 ? S_OK : S_FALSE;
}

} // namespace orbiscale
