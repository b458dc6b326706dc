/*
 * Converts camera frames for preview and delivers them to a window. CVideoConverter, installed as
 * the graph's converter, turns MJPG, YUY2 or RGB24 input into bottom-up RGB32, or RGB24, frames of
 * the same size. CSmartTee copies each input sample to a capture pin and to a preview pin, which
 * carries no time stamps. CVideoRenderer accepts RGB32 only and keeps the latest frame under
 * m_frameLock. It posts one repaint message at a time to its window's parent, and RepaintVideo
 * draws the frame scaled, with optional letterboxing, through a DIB section cached per size.
 */
#include "platform/camera/PreviewFilters.h"

#include "platform/gdi/Gdi.h"
#include "platform/media/Graph.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include <jpeglib.h>

// Class and interface identifiers by which these filters and the display interface are created and
// queried.
const CLSID CLSID_SmartTee = {0xcc58e280, 0x8aa1, 0x11d1, {0xb3, 0xf1, 0x00, 0xaa, 0x00, 0x37, 0x61, 0xc5}};
const CLSID CLSID_VideoRenderer = {0x3a1c6f20, 0x9b4e, 0x4c0d, {0x8f, 0x55, 0x2e, 0x71, 0x0a, 0x93, 0xd4, 0x01}};
const CLSID CLSID_VideoConverter = {0x3a1c6f21, 0x9b4e, 0x4c0d, {0x8f, 0x55, 0x2e, 0x71, 0x0a, 0x93, 0xd4, 0x02}};
const IID IID_IVideoDisplay = {0x3a1c6f22, 0x9b4e, 0x4c0d, {0x8f, 0x55, 0x2e, 0x71, 0x0a, 0x93, 0xd4, 0x03}};

namespace platform::camera {

namespace {

inline uint8_t Clamp8(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// BT.601 studio range, in integers.
inline void YuvToBgr(int y, int u, int v, uint8_t* bgr)
{
    const int c = (y - 16) * 298, d = u - 128, e = v - 128;
    bgr[2] = Clamp8((c + 409 * e + 128) >> 8);
    bgr[1] = Clamp8((c - 100 * d - 208 * e + 128) >> 8);
    bgr[0] = Clamp8((c + 516 * d + 128) >> 8);
}

// Each four bytes Y0 U Y1 V give two pixels sharing U and V. Source row y goes to target row
// height-1-y, so the target is a bottom-up DIB.
template <int N>
void Yuy2To(const uint8_t* yuy2, int width, int height, uint8_t* target)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = yuy2 + static_cast<size_t>(y) * width * 2;
        uint8_t* dst = target + static_cast<size_t>(height - 1 - y) * width * N;
        for (int x = 0; x + 1 < width; x += 2, src += 4) {
            YuvToBgr(src[0], src[1], src[3], dst + x * N);
            YuvToBgr(src[2], src[1], src[3], dst + (x + 1) * N);
            if (N == 4)
                dst[x * N + 3] = dst[(x + 1) * N + 3] = 0xFF;
        }
    }
}

// `mgr` must stay the first member: JpegFail casts the error manager pointer back to the whole
// struct.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error exit, which ends the process, with a jump back into DecodeJpeg.
void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Only FORMAT_VideoInfo blocks are read; any other format type yields null, which callers treat as
// unusable.
const VIDEOINFOHEADER* Vih(const CMediaType& mt)
{
    return mt.formattype == FORMAT_VideoInfo ? mt.VideoInfo() : nullptr;
}

// Positive height means a bottom-up DIB; the image size has no row padding, e.g. 640x480 at 32
// bits gives 1228800 bytes. If the format buffer cannot be allocated, `mt` is left as it was.
void MakeRgbType(const VIDEOINFOHEADER& in, const GUID& subtype, int bits, CMediaType* mt)
{
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (!vih)
        return;
    const LONG w = in.bmiHeader.biWidth, h = std::abs(in.bmiHeader.biHeight);
    vih->AvgTimePerFrame = in.AvgTimePerFrame;
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = w;
    vih->bmiHeader.biHeight = h;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = static_cast<WORD>(bits);
    vih->bmiHeader.biCompression = BI_RGB;
    vih->bmiHeader.biSizeImage = static_cast<DWORD>(w * h * bits / 8);
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(&subtype);
    mt->SetFormatType(&FORMAT_VideoInfo);
    mt->SetTemporalCompression(FALSE);
    mt->SetSampleSize(vih->bmiHeader.biSizeImage);
}

} // namespace

void Yuy2ToBgra(const uint8_t* yuy2, int width, int height, uint8_t* bgra)
{
    Yuy2To<4>(yuy2, width, height, bgra);
}

void Yuy2ToBgr24(const uint8_t* yuy2, int width, int height, uint8_t* bgr)
{
    Yuy2To<3>(yuy2, width, height, bgr);
}

void Bgr24ToBgra(const uint8_t* bgr, int width, int height, uint8_t* bgra)
{
    const size_t n = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < n; ++i, bgr += 3, bgra += 4) {
        bgra[0] = bgr[0];
        bgra[1] = bgr[1];
        bgra[2] = bgr[2];
        bgra[3] = 0xFF;
    }
}

bool DecodeJpeg(const uint8_t* data, size_t length, int width, int height, int bytesPerPixel, uint8_t* target)
{
    // Fails when the stream's size differs from the expected width and height, so a mismatched
    // frame cannot overrun `target`.
    if (!data || length < 4 || (bytesPerPixel != 3 && bytesPerPixel != 4))
        return false;
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    // The no-op handler keeps libjpeg from printing warnings and errors.
    err.mgr.output_message = [](j_common_ptr) {};
    // setjmp returns nonzero when JpegFail jumps back here; the decompressor is torn down and the
    // frame is rejected.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(length));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || static_cast<int>(cinfo.image_width) != width ||
        static_cast<int>(cinfo.image_height) != height) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // JCS_EXT_BGRA and JCS_EXT_BGR are libjpeg-turbo extensions that write DIB byte order
    // directly.
    cinfo.out_color_space = bytesPerPixel == 4 ? JCS_EXT_BGRA : JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Scanlines arrive top-down and are stored flipped, giving a bottom-up DIB.
        JSAMPROW row = target + static_cast<size_t>(height - 1 - cinfo.output_scanline) * width * bytesPerPixel;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

void RegisterPreviewConverters()
{
    SetGraphConverterFactory([] { return std::make_shared<CVideoConverter>(); });
}

// ---- converter -------------------------------------------------------------------------------------------------

CVideoConverter::CVideoConverter() : CTransformFilter(L"Video converter", nullptr, CLSID_VideoConverter) {}

// A VideoInfo format with positive width and nonzero height is required; its sign of height is
// ignored later through abs.
HRESULT CVideoConverter::CheckInputType(const CMediaType* mtIn)
{
    if (!mtIn)
        return E_POINTER;
    const VIDEOINFOHEADER* vih = Vih(*mtIn);
    if (mtIn->majortype != MEDIATYPE_Video || !vih || vih->bmiHeader.biWidth <= 0 || vih->bmiHeader.biHeight == 0)
        return VFW_E_INVALIDMEDIATYPE;
    if (mtIn->subtype == MEDIASUBTYPE_MJPG || mtIn->subtype == MEDIASUBTYPE_YUY2 ||
        mtIn->subtype == MEDIASUBTYPE_RGB24)
        return S_OK;
    return VFW_E_INVALIDMEDIATYPE;
}

// Position 0 is RGB32 and position 1 is RGB24, the latter only for non-RGB24 input. For RGB24
// input, position 1 gives VFW_S_NO_MORE_ITEMS, since Transform only turns RGB24 into RGB32.
HRESULT CVideoConverter::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (!m_pInput->IsConnected())
        return E_UNEXPECTED;
    if (!pMediaType)
        return E_POINTER;
    const CMediaType& in = m_pInput->CurrentMediaType();
    const VIDEOINFOHEADER* vih = Vih(in);
    if (!vih)
        return E_UNEXPECTED;
    // RGB32 first (the grabber); RGB24 for the zoom filter where the input is not RGB24 already.
    const bool offer24 = in.subtype != MEDIASUBTYPE_RGB24;
    if (iPosition == 0) {
        MakeRgbType(*vih, MEDIASUBTYPE_RGB32, 32, pMediaType);
        return S_OK;
    }
    if (iPosition == 1 && offer24) {
        MakeRgbType(*vih, MEDIASUBTYPE_RGB24, 24, pMediaType);
        return S_OK;
    }
    return iPosition < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

// An output type is accepted only when it exactly matches one the filter offers for the current
// input; `mtIn` itself is not examined.
HRESULT CVideoConverter::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    if (!mtIn || !mtOut)
        return E_POINTER;
    for (int pos = 0; pos < 2; ++pos) {
        CMediaType offered;
        if (GetMediaType(pos, &offered) == S_OK && offered.MatchesExactly(*mtOut))
            return S_OK;
    }
    return VFW_E_INVALIDMEDIATYPE;
}

// One buffer of the output sample size; an allocator that grants less fails the connection.
HRESULT CVideoConverter::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    if (!pAlloc || !pProp)
        return E_POINTER;
    pProp->cBuffers = 1;
    pProp->cbBuffer = static_cast<long>(m_pOutput->CurrentMediaType().lSampleSize);
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cbBuffer < pProp->cbBuffer ? E_FAIL : S_OK;
}

// Returning S_FALSE makes the transform base skip delivery for that sample. The output length is
// the full bottom-up frame, width*height*bpp.
HRESULT CVideoConverter::Transform(IMediaSample* pIn, IMediaSample* pOut)
{
    const CMediaType& in = m_pInput->CurrentMediaType();
    const CMediaType& out = m_pOutput->CurrentMediaType();
    const VIDEOINFOHEADER* vih = Vih(in);
    if (!vih)
        return E_UNEXPECTED;
    const int w = vih->bmiHeader.biWidth, h = std::abs(vih->bmiHeader.biHeight);
    const int bpp = out.subtype == MEDIASUBTYPE_RGB32 ? 4 : 3;
    const long need = static_cast<long>(w) * h * bpp;
    BYTE *src = nullptr, *dst = nullptr;
    pIn->GetPointer(&src);
    pOut->GetPointer(&dst);
    const long length = pIn->GetActualDataLength();
    if (!src || !dst || pOut->GetSize() < need)
        return E_FAIL;
    REFERENCE_TIME start = 0, end = 0;
    if (pIn->GetTime(&start, &end) == S_OK)
        pOut->SetTime(&start, &end);
    if (in.subtype == MEDIASUBTYPE_MJPG) {
        // A broken frame is dropped; the picture keeps the last good one.
        if (!DecodeJpeg(src, static_cast<size_t>(length), w, h, bpp, dst))
            return S_FALSE;
    } else if (in.subtype == MEDIASUBTYPE_YUY2) {
        // YUY2 needs two bytes per pixel, so a short sample is dropped.
        if (length < static_cast<long>(w) * h * 2)
            return S_FALSE;
        if (bpp == 4)
            Yuy2ToBgra(src, w, h, dst);
        else
            Yuy2ToBgr24(src, w, h, dst);
    } else {
        // This branch is RGB24, the only other input CheckInputType admits; it converts only to
        // RGB32.
        if (length < static_cast<long>(w) * h * 3 || bpp != 4)
            return S_FALSE;
        Bgr24ToBgra(src, w, h, dst);
    }
    pOut->SetActualDataLength(need);
    return S_OK;
}

// ---- Smart Tee -------------------------------------------------------------------------------------------------

class CSmartTee::InputPin : public CBaseInputPin {
  public:
    // The pin shares the tee's lock.
    InputPin(CSmartTee* tee, HRESULT* phr) : CBaseInputPin(L"Smart Tee input", tee, &tee->m_lock, phr, L"Input"), m_tee(tee)
    {
    }
    HRESULT CheckMediaType(const CMediaType* pmt) override
    {
        return pmt && pmt->majortype == MEDIATYPE_Video ? S_OK : VFW_E_INVALIDMEDIATYPE;
    }
    // The base Receive rejects samples while stopped or flushing; only an accepted sample is
    // forwarded.
    HRESULT Receive(IMediaSample* pSample) override
    {
        HRESULT hr = CBaseInputPin::Receive(pSample);
        return hr == S_OK ? m_tee->Deliver(pSample) : hr;
    }

  private:
    CSmartTee* m_tee;
};

class CSmartTee::OutputPin : public CBaseOutputPin {
  public:
    OutputPin(CSmartTee* tee, HRESULT* phr, const WCHAR* name, bool preview)
        : CBaseOutputPin(L"Smart Tee output", tee, &tee->m_lock, phr, name), m_tee(tee), m_preview(preview)
    {
    }
    // No conversion takes place, so an output accepts only the exact input type.
    HRESULT CheckMediaType(const CMediaType* pmt) override
    {
        const CMediaType& in = m_tee->InputType();
        return pmt && in.IsValid() && in.MatchesExactly(*pmt) ? S_OK : VFW_E_INVALIDMEDIATYPE;
    }
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override
    {
        if (!m_tee->InputType().IsValid())
            return E_UNEXPECTED;
        if (iPosition != 0)
            return iPosition < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
        *pmt = m_tee->InputType();
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override
    {
        // At least one buffer, each at least the input sample size, and at least one byte.
        pProp->cBuffers = std::max(pProp->cBuffers, 1L);
        pProp->cbBuffer = std::max<long>(static_cast<long>(m_tee->InputType().lSampleSize), 1);
        ALLOCATOR_PROPERTIES actual{};
        HRESULT hr = pAlloc->SetProperties(pProp, &actual);
        if (FAILED(hr))
            return hr;
        return actual.cbBuffer < pProp->cbBuffer ? E_FAIL : S_OK;
    }
    // An unconnected pin is skipped. Failing to get a buffer, as while stopping, is swallowed so
    // the other pin still gets the sample. At most the output buffer's size is copied.
    HRESULT Forward(IMediaSample* in)
    {
        if (!IsConnected())
            return S_OK;
        IMediaSample* out = nullptr;
        HRESULT hr = GetDeliveryBuffer(&out);
        if (FAILED(hr) || !out)
            return S_OK; // stopping
        BYTE *src = nullptr, *dst = nullptr;
        in->GetPointer(&src);
        out->GetPointer(&dst);
        const long n = std::min(in->GetActualDataLength(), out->GetSize());
        if (src && dst && n > 0)
            std::memcpy(dst, src, static_cast<size_t>(n));
        out->SetActualDataLength(n);
        REFERENCE_TIME start = 0, end = 0;
        // The preview copy has no time stamps, so a renderer never waits for it.
        if (m_preview)
            out->SetTime(nullptr, nullptr);
        else if (in->GetTime(&start, &end) == S_OK)
            out->SetTime(&start, &end);
        hr = Deliver(out);
        // The tee's reference to the buffer is released after delivery; the downstream pin keeps
        // its own if it holds the sample.
        ReleaseDeliveryBuffer(out);
        return hr;
    }

  private:
    CSmartTee* m_tee;
    bool m_preview;
};

// Pins are numbered 0 input, 1 capture, 2 preview, the order GetPin uses; the pins' construction
// results are not checked.
CSmartTee::CSmartTee() : CBaseFilter(L"Smart Tee", &m_lock, CLSID_SmartTee)
{
    HRESULT hr = S_OK;
    m_in = std::make_unique<InputPin>(this, &hr);
    m_capture = std::make_unique<OutputPin>(this, &hr, L"Capture", false);
    m_preview = std::make_unique<OutputPin>(this, &hr, L"Preview", true);
}

CSmartTee::~CSmartTee() = default;

CBasePin* CSmartTee::GetPin(int n)
{
    switch (n) {
    case 0:
        return m_in.get();
    case 1:
        return m_capture.get();
    case 2:
        return m_preview.get();
    default:
        return nullptr;
    }
}

const CMediaType& CSmartTee::InputType() const
{
    return m_in->CurrentMediaType();
}

HRESULT CSmartTee::Deliver(IMediaSample* sample)
{
    // Both outputs are fed and their results ignored, so a failing branch neither stops the other
    // nor stalls upstream.
    m_capture->Forward(sample);
    m_preview->Forward(sample);
    return S_OK;
}

// ---- renderer --------------------------------------------------------------------------------------------------

class CVideoRenderer::InputPin : public CBaseInputPin {
  public:
    InputPin(CVideoRenderer* r, HRESULT* phr) : CBaseInputPin(L"Renderer input", r, &r->m_lock, phr, L"Input"), m_r(r)
    {
    }
    // Only RGB32 with a VideoInfo format of positive width and nonzero height is accepted.
    HRESULT CheckMediaType(const CMediaType* pmt) override
    {
        if (!pmt || pmt->majortype != MEDIATYPE_Video || pmt->subtype != MEDIASUBTYPE_RGB32)
            return VFW_E_INVALIDMEDIATYPE;
        const VIDEOINFOHEADER* vih = Vih(*pmt);
        return vih && vih->bmiHeader.biWidth > 0 && vih->bmiHeader.biHeight != 0 ? S_OK : VFW_E_INVALIDMEDIATYPE;
    }
    HRESULT Receive(IMediaSample* pSample) override
    {
        HRESULT hr = CBaseInputPin::Receive(pSample);
        return hr == S_OK ? m_r->Receive(pSample) : hr;
    }

  private:
    CVideoRenderer* m_r;
};

CVideoRenderer::CVideoRenderer() : CBaseFilter(L"Video Renderer", &m_lock, CLSID_VideoRenderer)
{
    HRESULT hr = S_OK;
    m_in = std::make_unique<InputPin>(this, &hr);
}


HRESULT CVideoRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IVideoDisplay)
        return GetInterface(static_cast<IVideoDisplay*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* CVideoRenderer::GetPin(int n)
{
    return n == 0 ? m_in.get() : nullptr;
}

// A short sample is ignored but still reported as S_OK, so upstream keeps streaming. The exchange
// ensures at most one WM_VIDEO_REPAINT is pending: RepaintVideo clears the flag, and so does a
// failed post. The message goes to the window's parent when it has one.
HRESULT CVideoRenderer::Receive(IMediaSample* sample)
{
    const VIDEOINFOHEADER* vih = Vih(m_in->CurrentMediaType());
    if (!vih)
        return E_UNEXPECTED;
    const int w = vih->bmiHeader.biWidth, h = std::abs(vih->bmiHeader.biHeight);
    const size_t need = static_cast<size_t>(w) * h * 4;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    if (!data || static_cast<size_t>(sample->GetActualDataLength()) < need)
        return S_OK;
    TakeFrame(data, w, h);
    HWND window = m_window.load();
    if (window && !m_repaintPosted.exchange(true)) {
        HWND target = ::GetParent(window);
        if (!::PostMessageW(target ? target : window, WM_VIDEO_REPAINT, 0, 0))
            m_repaintPosted = false;
    }
    return S_OK;
}

// resize is a no-op when the size is unchanged. `m_received` counts frames taken and is updated
// after the lock is released.
void CVideoRenderer::TakeFrame(const uint8_t* bgra, int width, int height)
{
    const size_t need = static_cast<size_t>(width) * height * 4;
    {
        std::lock_guard<std::mutex> guard(m_frameLock);
        m_frame.resize(need); // sized once; later frames reuse it
        std::memcpy(m_frame.data(), bgra, need);
        m_width = width;
        m_height = height;
    }
    ++m_received;
}

// Stored atomically since Receive reads it on the streaming thread; a null window stops repaint
// posts.
HRESULT CVideoRenderer::SetVideoWindow(HWND window)
{
    m_window = window;
    return S_OK;
}

// Guarded by m_frameLock because RepaintVideo copies it from another thread.
HRESULT CVideoRenderer::SetVideoPosition(const RECT* destination)
{
    if (!destination)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_frameLock);
    m_position = *destination;
    return S_OK;
}

// Draw keeps the aspect ratio for mode 1 only; any other value stretches the frame to the whole
// rectangle.
HRESULT CVideoRenderer::SetAspectRatioMode(DWORD mode)
{
    m_aspectMode = mode;
    return S_OK;
}

// Returns a copy of the latest frame, bottom-up BGRA; false before the first frame. Null outputs
// are skipped.
bool CVideoRenderer::LatestFrame(std::vector<uint8_t>* pixels, int* width, int* height)
{
    std::lock_guard<std::mutex> guard(m_frameLock);
    if (m_frame.empty())
        return false;
    if (pixels)
        *pixels = m_frame;
    if (width)
        *width = m_width;
    if (height)
        *height = m_height;
    return true;
}

// The flag is cleared before drawing, so a frame arriving meanwhile posts another repaint. An
// empty position means the whole client area.
HRESULT CVideoRenderer::RepaintVideo()
{
    m_repaintPosted = false;
    HWND window = m_window.load();
    if (!window)
        return VFW_E_WRONG_STATE;
    RECT position;
    {
        std::lock_guard<std::mutex> guard(m_frameLock);
        position = m_position;
    }
    if (::IsRectEmpty(&position))
        ::GetClientRect(window, &position);
    HDC dc = ::GetDC(window);
    if (!dc)
        return E_FAIL;
    Draw(dc, position);
    ::ReleaseDC(window, dc);
    return S_OK;
}

// Maps the centre of each target pixel into the source with 8-bit weights. Example: sw=640, dw=320
// gives stepX = 131072, and at x=0, fx = 65536-32768 = 32768, so x0=0, x1=1 and wx=128, an even
// blend. The target's width and height must be nonzero.
void ScaleBilinear(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh)
{
    // Fixed point 16.16; the source rows run bottom-up, the target's top-down.
    const int64_t stepX = (static_cast<int64_t>(sw) << 16) / dw;
    const int64_t stepY = (static_cast<int64_t>(sh) << 16) / dh;
    for (int y = 0; y < dh; ++y) {
        // Clamped at 0 because, when enlarging, the first centres fall before the first source
        // pixel.
        const int64_t fy = std::max<int64_t>(0, y * stepY + stepY / 2 - 0x8000);
        const int y0 = std::min(static_cast<int>(fy >> 16), sh - 1);
        const int y1 = std::min(y0 + 1, sh - 1);
        const uint32_t wy = static_cast<uint32_t>((fy >> 8) & 0xFF);
        const uint8_t* r0 = src + static_cast<size_t>(sh - 1 - y0) * sw * 4;
        const uint8_t* r1 = src + static_cast<size_t>(sh - 1 - y1) * sw * 4;
        uint8_t* out = dst + static_cast<size_t>(y) * dw * 4;
        for (int x = 0; x < dw; ++x, out += 4) {
            const int64_t fx = std::max<int64_t>(0, x * stepX + stepX / 2 - 0x8000);
            const int x0 = std::min(static_cast<int>(fx >> 16), sw - 1);
            const int x1 = std::min(x0 + 1, sw - 1);
            const uint32_t wx = static_cast<uint32_t>((fx >> 8) & 0xFF);
            const uint8_t *a = r0 + x0 * 4, *b = r0 + x1 * 4, *c = r1 + x0 * 4, *d = r1 + x1 * 4;
            for (int k = 0; k < 3; ++k) {
                const uint32_t top = a[k] * (256 - wx) + b[k] * wx;
                const uint32_t bottom = c[k] * (256 - wx) + d[k] * wx;
                // Each weight pair sums to 256, so the product is divided by 65536; alpha is set
                // opaque.
                out[k] = static_cast<uint8_t>((top * (256 - wy) + bottom * wy) >> 16);
            }
            out[3] = 0xFF;
        }
    }
}

CVideoRenderer::~CVideoRenderer()
{
    ReleaseScaled();
}

// The original bitmap is selected back before the DC is deleted, so the section is no longer
// selected when it is deleted. Zeroing the size forces Draw to rebuild.
void CVideoRenderer::ReleaseScaled()
{
    if (m_scaledDc) {
        ::SelectObject(m_scaledDc, m_scaledOld);
        ::DeleteDC(m_scaledDc);
    }
    if (m_scaledBitmap)
        ::DeleteObject(m_scaledBitmap);
    m_scaledDc = nullptr;
    m_scaledBitmap = nullptr;
    m_scaledOld = nullptr;
    m_scaledBits = nullptr;
    m_scaledWidth = m_scaledHeight = 0;
}

// Holds m_frameLock through scaling and the blit. Aspect example: a 800x600 target with a 640x360
// frame gives 800*360 = 288000, not above 600*640 = 384000, so h = 800*360/640 = 450 and y moves
// down (600-450)/2 = 75, with 75-row bars at top and bottom.
void CVideoRenderer::Draw(HDC dc, const RECT& destination)
{
    const int dw = destination.right - destination.left, dh = destination.bottom - destination.top;
    if (dw <= 0 || dh <= 0)
        return;
    HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    std::lock_guard<std::mutex> guard(m_frameLock);
    if (m_frame.empty()) {
        ::FillRect(dc, &destination, black);
        return;
    }
    int x = destination.left, y = destination.top, w = dw, h = dh;
    if (m_aspectMode == 1) {
        // The picture's aspect is kept: as large as fits, centred, black bars on the other axis.
        if (static_cast<long long>(dw) * m_height > static_cast<long long>(dh) * m_width) {
            w = static_cast<int>(static_cast<long long>(dh) * m_width / m_height);
            x += (dw - w) / 2;
        } else {
            h = static_cast<int>(static_cast<long long>(dw) * m_height / m_width);
            y += (dh - h) / 2;
        }
    }
    if (w <= 0 || h <= 0)
        return;
    // Top, bottom, left and right bars around the picture; in stretch mode all four are empty and
    // skipped.
    const RECT bars[4] = {{destination.left, destination.top, destination.right, y},
                          {destination.left, y + h, destination.right, destination.bottom},
                          {destination.left, y, x, y + h},
                          {x + w, y, destination.right, y + h}};
    for (const RECT& bar : bars)
        if (!::IsRectEmpty(&bar))
            ::FillRect(dc, &bar, black);
    // The picture is scaled into a section of the shown size, made once per size, then copied in one blit.
    if (w != m_scaledWidth || h != m_scaledHeight || !m_scaledDc) {
        ReleaseScaled();
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // A negative height makes the section top-down, matching ScaleBilinear's top-down output
        // rows.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        m_scaledBitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // If the section cannot be made, nothing is drawn and the next Draw tries again.
        if (!m_scaledBitmap || !bits) {
            ReleaseScaled();
            return;
        }
        m_scaledDc = ::CreateCompatibleDC(dc);
        m_scaledOld = ::SelectObject(m_scaledDc, m_scaledBitmap);
        m_scaledBits = static_cast<uint8_t*>(bits);
        m_scaledWidth = w;
        m_scaledHeight = h;
    }
    ScaleBilinear(m_frame.data(), m_width, m_height, m_scaledBits, w, h);
    ::GdiFlush();
    ::BitBlt(dc, x, y, w, h, m_scaledDc, 0, 0, SRCCOPY);
}

} // namespace platform::camera
