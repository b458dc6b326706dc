#include "platform/media/testing/FakeCapture.h"

#include <algorithm>
#include <cstring>

namespace platform::media::testing {

const CLSID CLSID_FakeCapture = {0x5e0f7a10, 0x3c1b, 0x4d2e, {0x9a, 0x41, 0x6b, 0x2c, 0x11, 0x7e, 0x90, 0x01}};

void FakeFrame::Rgb(int frame, int x, int y, int width, int height, uint8_t bgr[3])
{
    if (InMarker(x, y, width, height)) {
        bgr[0] = 0;
        bgr[1] = 0;
        bgr[2] = 255;
        return;
    }
    bgr[0] = static_cast<uint8_t>(x * 7 + frame);
    bgr[1] = static_cast<uint8_t>(y * 5 + frame * 3);
    bgr[2] = static_cast<uint8_t>((x + y) / 4 + 1);
}

uint8_t FakeFrame::Luma(int frame, int x, int y, int width, int height)
{
    if (InMarker(x, y, width, height))
        return 235;
    return static_cast<uint8_t>(16 + (x * 3 + y * 2 + frame) % 200);
}

void FakeFrame::Chroma(int frame, int x, int y, uint8_t* u, uint8_t* v)
{
    *u = static_cast<uint8_t>(x / 2 + frame);
    *v = static_cast<uint8_t>(y + frame * 2);
}

CFakeCapture::CFakeCapture(int width, int height, const GUID& subtype)
    : CSource(L"Fake capture", CLSID_FakeCapture, nullptr), m_width(width), m_height(height), m_subtype(subtype)
{
    HRESULT hr = S_OK;
    new CFakeCaptureStream(&hr, this);
}

long CFakeCapture::FrameBytes() const
{
    return static_cast<long>(m_width) * m_height * (m_subtype == MEDIASUBTYPE_YUY2 ? 2 : 3);
}

void CFakeCapture::MakeFrame(int frame, uint8_t* target, long size) const
{
    const long need = FrameBytes();
    if (size < need)
        return;
    if (m_subtype == MEDIASUBTYPE_YUY2) {
        for (int y = 0; y < m_height; ++y) {
            uint8_t* row = target + static_cast<size_t>(y) * m_width * 2;
            for (int x = 0; x + 1 < m_width; x += 2) {
                uint8_t* m = row + x * 2;
                m[0] = FakeFrame::Luma(frame, x, y, m_width, m_height);
                m[2] = FakeFrame::Luma(frame, x + 1, y, m_width, m_height);
                FakeFrame::Chroma(frame, x, y, &m[1], &m[3]);
            }
        }
        return;
    }
    // RGB24 rows run bottom-up: the first row in memory is the picture's bottom row.
    for (int y = 0; y < m_height; ++y) {
        uint8_t* row = target + static_cast<size_t>(m_height - 1 - y) * m_width * 3;
        for (int x = 0; x < m_width; ++x)
            FakeFrame::Rgb(frame, x, y, m_width, m_height, row + x * 3);
    }
}

CFakeCaptureStream::CFakeCaptureStream(HRESULT* phr, CFakeCapture* filter)
    : CSourceStream(L"Fake capture stream", phr, filter, L"Capture"), m_capture(filter)
{
    filter->AddPin(this);
}

HRESULT CFakeCaptureStream::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(pmt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (!vih)
        return E_OUTOFMEMORY;
    const bool yuy2 = m_capture->Subtype() == MEDIASUBTYPE_YUY2;
    vih->AvgTimePerFrame = 333333;
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = m_capture->Width();
    vih->bmiHeader.biHeight = m_capture->Height();
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = yuy2 ? 16 : 24;
    vih->bmiHeader.biCompression = yuy2 ? 0x32595559 : BI_RGB;
    vih->bmiHeader.biSizeImage = static_cast<DWORD>(m_capture->FrameBytes());
    pmt->SetType(&MEDIATYPE_Video);
    pmt->SetSubtype(&m_capture->Subtype());
    pmt->SetFormatType(&FORMAT_VideoInfo);
    pmt->SetTemporalCompression(FALSE);
    pmt->SetSampleSize(static_cast<ULONG>(m_capture->FrameBytes()));
    return S_OK;
}

HRESULT CFakeCaptureStream::CheckMediaType(const CMediaType* pmt)
{
    CMediaType mine;
    GetMediaType(0, &mine);
    return pmt && mine.MatchesExactly(*pmt) ? S_OK : VFW_E_INVALIDMEDIATYPE;
}

HRESULT CFakeCaptureStream::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties)
{
    pProperties->cBuffers = std::max(pProperties->cBuffers, 1L);
    pProperties->cbBuffer = m_capture->FrameBytes();
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = pAlloc->SetProperties(pProperties, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cbBuffer < pProperties->cbBuffer ? E_FAIL : S_OK;
}

HRESULT CFakeCaptureStream::OnThreadCreate()
{
    m_next = 0;
    return S_OK;
}

HRESULT CFakeCaptureStream::FillBuffer(IMediaSample* pSample)
{
    const int limit = m_capture->FrameLimit();
    if (limit > 0 && m_next >= limit)
        return S_FALSE;
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    m_capture->MakeFrame(m_next, data, pSample->GetSize());
    pSample->SetActualDataLength(m_capture->FrameBytes());
    REFERENCE_TIME start = m_next * 333333LL, end = start + 333333;
    pSample->SetTime(&start, &end);
    pSample->SetSyncPoint(TRUE);
    ++m_next;
    return S_OK;
}

} // namespace platform::media::testing
