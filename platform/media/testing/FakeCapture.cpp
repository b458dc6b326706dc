/*
 * Implements a scripted capture source for tests. The filter produces synthetic RGB24, YUY2 or
 * MJPG frames and answers format, camera-control, proc-amp and node-property queries from tables
 * the test sets. Each pixel is a pure function of frame number and position. An optional band of
 * eight blocks in the bottom rows encodes the frame number in binary, and ReadNumber recovers it
 * from a rendered picture. FillBuffer asks WaitForFrame for permission before each frame, then
 * fills and stamps the sample. m_scriptLock guards the script state shared by the test and
 * streaming threads, and successful control writes and node requests are logged.
 */
#include "platform/media/testing/FakeCapture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace platform::media::testing {

const CLSID CLSID_FakeCapture = {0x5e0f7a10, 0x3c1b, 0x4d2e, {0x9a, 0x41, 0x6b, 0x2c, 0x11, 0x7e, 0x90, 0x01}};

// Writes blue, green, red in that order; a marker pixel is pure red. Example: frame 1, x 10, y 4
// gives blue 71, green 23 and red 4. Larger values wrap modulo 256 through the uint8_t casts.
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

// Outside the marker, luma stays within 16 to 215 because of the % 200. For example, frame 0, x
// 10, y 5 gives 16 + 40 = 56. Marker pixels use 235, which is above that range.
uint8_t FakeFrame::Luma(int frame, int x, int y, int width, int height)
{
    if (InMarker(x, y, width, height))
        return 235;
    return static_cast<uint8_t>(16 + (x * 3 + y * 2 + frame) % 200);
}

// Depends on x only through x / 2, so for even x both pixels of a YUY2 pair give the same chroma.
void FakeFrame::Chroma(int frame, int x, int y, uint8_t* u, uint8_t* v)
{
    *u = static_cast<uint8_t>(x / 2 + frame);
    *v = static_cast<uint8_t>(y + frame * 2);
}

// Only rows from height - height/8 downward carry the band, which is split into eight equal blocks
// across the width. Block b is white when bit 7 - b of the frame number is set, so the most
// significant bit comes first and only the low 8 bits show. Example: 640×480, frame 5, x 500: the
// row must be 420 or more, 500 falls in block 6, and bit 1 of 5 is 0, so the pixel is black.
bool FakeFrame::NumberBlock(int frame, int x, int y, int width, int height, bool* white)
{
    if (y < height - height / 8)
        return false;
    const int block = std::clamp(x * 8 / std::max(width, 1), 0, 7);
    *white = ((frame >> (7 - block)) & 1) != 0;
    return true;
}

// Reads one BGRA pixel at the centre of each block on row height - height/16, which lies inside
// the band. An average above 160 counts as 1 and one at or below 90 as 0; anything in between
// makes the band unreadable and gives -1. Example: height 480 samples row 450 from the top, which
// is memory row 29 when bottomUp; block 0 of width 640 is sampled at x 40.
int FakeFrame::ReadNumber(const uint8_t* bgra, int width, int height, bool bottomUp)
{
    const int y = height - height / 16; // the middle of the band, counted from the top
    const int row = bottomUp ? height - 1 - y : y;
    int number = 0;
    for (int b = 0; b < 8; ++b) {
        const int x = (2 * b + 1) * width / 16;
        const uint8_t* p = bgra + (static_cast<size_t>(row) * width + x) * 4;
        const int level = (p[0] + p[1] + p[2]) / 3;
        if (level > 160)
            number |= 1 << (7 - b);
        else if (level > 90)
            return -1;
    }
    return number;
}

// Forwards each proc-amp call to the owner with the procAmp key set to true, so it uses the same
// control table and write log as the other control interface.
class CFakeCapture::ProcAmp : public IAMVideoProcAmp {
  public:
    explicit ProcAmp(CFakeCapture* owner) : m_owner(owner) {}
    HRESULT GetRange(long property, long* min, long* max, long* step, long* def, long* capsFlags) override
    {
        return m_owner->RangeOf(true, property, min, max, step, def, capsFlags);
    }
    HRESULT Set(long property, long value, long flags) override { return m_owner->SetOf(true, property, value, flags); }
    HRESULT Get(long property, long* value, long* flags) override { return m_owner->GetOf(true, property, value, flags); }

  private:
    CFakeCapture* m_owner;
};

namespace {

// Holds only its node index. Each request must carry a complete KSP_NODE and is then handled by
// the owner under m_scriptLock.
class CFakeNode : public IKsControl {
  public:
    CFakeNode(CFakeCapture* owner, DWORD node) : m_owner(owner), m_node(node) {}
    HRESULT KsProperty(const KSP_NODE* request, ULONG requestLength, void* data, ULONG dataLength,
                       ULONG* returned) override
    {
        if (!request || requestLength < sizeof(KSP_NODE))
            return E_INVALIDARG;
        return m_owner->UnitRequest(m_node, request, data, dataLength, returned);
    }

  private:
    CFakeCapture* m_owner;
    DWORD m_node;
};

// Packs one RGB24 bottom-up frame as a baseline JPEG.
long EncodeJpeg(const uint8_t* rgb, int width, int height, uint8_t* target, long size)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // libjpeg allocates and grows the output buffer itself. The result is copied into target only
    // if it fits, and the buffer is freed either way.
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    // The input bytes are in blue, green, red order, the same order MakeFrameSized stores RGB24
    // in, so no swap is needed.
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Memory is bottom-up while JPEG scanlines run top-down, so scanline 0 reads the last row
        // in memory; with height 480, row 479 is read first.
        JSAMPROW row = const_cast<uint8_t*>(rgb) + static_cast<size_t>(height - 1 - cinfo.next_scanline) * width * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    long written = 0;
    // An encoded frame that is larger than the target leaves 0 as the result, and FillBuffer then
    // sets 0 as the actual data length.
    if (out && static_cast<long>(outSize) <= size) {
        std::memcpy(target, out, outSize);
        written = static_cast<long>(outSize);
    }
    free(out);
    return written;
}

} // namespace

CFakeCapture::CFakeCapture(int width, int height, const GUID& subtype)
    : CSource(L"Fake capture", CLSID_FakeCapture, nullptr), m_width(width), m_height(height), m_subtype(subtype),
      m_procAmp(std::make_unique<ProcAmp>(this))
{
    HRESULT hr = S_OK;
    // The stream's constructor registers it with the filter through AddPin.
    new CFakeCaptureStream(&hr, this);
}

CFakeCapture::~CFakeCapture()
{
    Stop();
}

// Each optional interface appears only once the test has scripted it: stream config needs at least
// one capability, camera control or proc amp at least one control of that kind, and topology info
// at least one unit. Tests can therefore model devices that lack any of them.
HRESULT CFakeCapture::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    std::lock_guard<std::mutex> guard(m_scriptLock);
    if (riid == IID_IAMStreamConfig && !m_caps.empty())
        return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    bool camera = false, proc = false;
    // key.first is the procAmp flag, so each scripted control enables exactly one of the two
    // control interfaces.
    for (const auto& [key, control] : m_controls)
        (key.first ? proc : camera) = true;
    if (riid == IID_IAMCameraControl && camera)
        return GetInterface(static_cast<IAMCameraControl*>(this), ppv);
    if (riid == IID_IAMVideoProcAmp && proc)
        return GetInterface(static_cast<IAMVideoProcAmp*>(m_procAmp.get()), ppv);
    if (riid == IID_IKsTopologyInfo && !m_units.empty())
        return GetInterface(static_cast<IKsTopologyInfo*>(this), ppv);
    return CSource::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CFakeCapture::Run(REFERENCE_TIME tStart)
{
    // What the device answers when another program streams from it.
    if (m_busy)
        return static_cast<HRESULT>(0x800700AAL);
    // Resets the frame count used for pacing, so real-time pacing starts again from the first
    // frame of this run.
    m_paced = 0;
    return CSource::Run(tStart);
}

void CFakeCapture::SetCaps(std::vector<FakeCaps> caps)
{
    std::lock_guard<std::mutex> guard(m_scriptLock);
    // Replaces the whole capability list. Once the list is empty, IAMStreamConfig is no longer
    // offered.
    m_caps = std::move(caps);
}

void CFakeCapture::SetControl(bool procAmp, long property, FakeControl control)
{
    std::lock_guard<std::mutex> guard(m_scriptLock);
    // Replaces any earlier control with the same kind and property, including its current value.
    m_controls[{procAmp, property}] = control;
}

FakeControl CFakeCapture::Control(bool procAmp, long property)
{
    std::lock_guard<std::mutex> guard(m_scriptLock);
    auto it = m_controls.find({procAmp, property});
    return it == m_controls.end() ? FakeControl{} : it->second;
}

std::vector<FakeControlWrite> CFakeCapture::ControlWrites()
{
    std::lock_guard<std::mutex> guard(m_scriptLock);
    // Returns a copy, so the test can inspect the log while streaming goes on.
    return m_writes;
}

void CFakeCapture::SetUnits(std::vector<FakeUnit> units)
{
    std::lock_guard<std::mutex> guard(m_scriptLock);
    m_units = std::move(units);
}

std::vector<FakeUnitRequest> CFakeCapture::UnitRequests()
{
    std::lock_guard<std::mutex> guard(m_scriptLock);
    return m_requests;
}

void CFakeCapture::ReleaseFrames(int count)
{
    {
        std::lock_guard<std::mutex> guard(m_scriptLock);
        // Each released frame lets one manual-mode WaitForFrame return true. Releases add up:
        // releasing 3 before streaming lets three frames through without waiting.
        m_released += count;
    }
    m_frameReleased.notify_all();
}

// In real-time mode, without manual stepping, frame n is due n / fps seconds after the first; at
// 30 fps, frame 3 waits until 100 ms after the start. In manual mode it waits for a released
// frame. Otherwise it returns at once. False means CheckRequest reported a request, and FillBuffer
// then ends the stream.
bool CFakeCapture::WaitForFrame(CSourceStream* stream)
{
    if (const int fps = m_realTimeFps.load(); fps > 0 && !m_manual) {
        const auto now = std::chrono::steady_clock::now();
        if (m_paced == 0)
            m_paceStart = now;
        // Due times are measured from the first frame, not from the previous one, so one late
        // frame does not push back the frames after it.
        const auto due = m_paceStart + std::chrono::microseconds(1000000LL * m_paced / fps);
        while (std::chrono::steady_clock::now() < due) {
            if (stream->CheckRequest(nullptr))
                return false;
            // Polls every millisecond, so a stop request is noticed while waiting.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ++m_paced;
        return true;
    }
    if (!m_manual)
        return true;
    std::unique_lock<std::mutex> lock(m_scriptLock);
    while (m_released == 0) {
        if (stream->CheckRequest(nullptr))
            return false;
        // A stop is a flag of the stream, not a notification here, so look again now and then.
        m_frameReleased.wait_for(lock, std::chrono::milliseconds(1));
    }
    --m_released;
    return true;
}

CMediaType CFakeCapture::LastSetFormat()
{
    std::lock_guard<std::mutex> guard(m_scriptLock);
    return m_lastSet;
}

CMediaType CFakeCapture::TypeOf(const FakeCaps& caps) const
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&caps.subtype);
    const bool yuy2 = caps.subtype == MEDIASUBTYPE_YUY2;
    const bool mjpg = caps.subtype == MEDIASUBTYPE_MJPG;
    // The sample size is width × height × 2 for YUY2 and × 3 for the others, MJPG included;
    // 640×480 YUY2 gives 614400 bytes.
    const long bytes = static_cast<long>(caps.width) * caps.height * (yuy2 ? 2 : 3);
    mt.SetSampleSize(static_cast<ULONG>(bytes));
    mt.SetTemporalCompression(FALSE);
    // Without formatBlock, the type has neither a format type nor a format block.
    if (!caps.formatBlock)
        return mt;
    mt.SetFormatType(&FORMAT_VideoInfo);
    // AllocFormatBuffer zero-fills, so the rectangles, the bit rates and the other header fields
    // left unset here stay 0.
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (!vih)
        return mt;
    vih->AvgTimePerFrame = 333333;
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = caps.width;
    vih->bmiHeader.biHeight = caps.height;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = yuy2 ? 16 : 24;
    vih->bmiHeader.biCompression = yuy2 ? 0x32595559 : mjpg ? 0x47504A4D : BI_RGB;
    vih->bmiHeader.biSizeImage = static_cast<DWORD>(bytes);
    return mt;
}

// The reported size is that of the 128-byte record that GetStreamCaps writes into pSCC.
HRESULT CFakeCapture::GetNumberOfCapabilities(int* piCount, int* piSize)
{
    if (!piCount || !piSize)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_scriptLock);
    *piCount = static_cast<int>(m_caps.size());
    *piSize = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    return S_OK;
}

// An index outside the list gives S_FALSE and writes neither output. The record fixes the output
// size at the capability's width and height and the frame interval range at 333333 to 10000000
// units; every other field stays zero.
HRESULT CFakeCapture::GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC)
{
    if (!ppmt || !pSCC)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_scriptLock);
    if (iIndex < 0 || iIndex >= static_cast<int>(m_caps.size()))
        return S_FALSE;
    const FakeCaps& c = m_caps[static_cast<size_t>(iIndex)];
    CMediaType mt = TypeOf(c);
    *ppmt = CreateMediaType(&mt);
    VIDEO_STREAM_CONFIG_CAPS caps{};
    caps.guid = FORMAT_VideoInfo;
    caps.InputSize = SIZE{c.width, c.height};
    caps.MinOutputSize = caps.MaxOutputSize = caps.InputSize;
    caps.MinFrameInterval = 333333;
    caps.MaxFrameInterval = 10000000;
    std::memcpy(pSCC, &caps, sizeof(caps));
    return *ppmt ? S_OK : E_OUTOFMEMORY;
}

// Accepted only while stopped. The first capability with the same subtype and a matching block
// wins. A matching block means neither type has a format block, or both have one of equal length
// and the requested header has the capability's width and height. Other header fields are not
// compared.
HRESULT CFakeCapture::SetFormat(AM_MEDIA_TYPE* pmt)
{
    if (!pmt)
        return E_POINTER;
    if (State() != State_Stopped)
        return VFW_E_WRONG_STATE;
    std::lock_guard<std::mutex> guard(m_scriptLock);
    for (size_t i = 0; i < m_caps.size(); ++i) {
        const FakeCaps& c = m_caps[i];
        if (c.subtype != pmt->subtype)
            continue;
        const CMediaType offered = TypeOf(c);
        const bool sameBlock = offered.cbFormat == pmt->cbFormat && (pmt->cbFormat == 0 || (offered.VideoInfo() &&
                               reinterpret_cast<const VIDEOINFOHEADER*>(pmt->pbFormat)->bmiHeader.biWidth ==
                                   c.width &&
                               reinterpret_cast<const VIDEOINFOHEADER*>(pmt->pbFormat)->bmiHeader.biHeight ==
                                   c.height));
        if (!sameBlock)
            continue;
        // The requested type is stored as given. From now on GetFormat and CurrentType, and
        // through CurrentType the stream's MJPG type, report this copy.
        m_lastSet = *pmt;
        m_currentCaps = static_cast<int>(i);
        m_width = c.width;
        m_height = c.height;
        m_subtype = c.subtype;
        return S_OK;
    }
    return VFW_E_INVALIDMEDIATYPE;
}

CMediaType CFakeCapture::CurrentType()
{
    std::lock_guard<std::mutex> guard(m_scriptLock);
    // Until SetFormat succeeds, the type is built from the constructor's subtype and size.
    if (m_currentCaps >= 0 && m_lastSet.IsValid())
        return m_lastSet;
    return TypeOf(FakeCaps{m_subtype, m_width, m_height});
}

// Makes the same choice as CurrentType, but returns a heap copy that the caller frees with
// DeleteMediaType.
HRESULT CFakeCapture::GetFormat(AM_MEDIA_TYPE** ppmt)
{
    if (!ppmt)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_scriptLock);
    CMediaType mt;
    if (m_currentCaps >= 0 && m_lastSet.IsValid())
        mt = m_lastSet;
    else
        mt = TypeOf(FakeCaps{m_subtype, m_width, m_height});
    *ppmt = CreateMediaType(&mt);
    return *ppmt ? S_OK : E_OUTOFMEMORY;
}

HRESULT CFakeCapture::RangeOf(bool procAmp, long property, long* min, long* max, long* step, long* def,
                              long* capsFlags)
{
    if (!min || !max || !step || !def || !capsFlags)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_scriptLock);
    auto it = m_controls.find({procAmp, property});
    // A control marked unreadable answers like an absent one, although it still makes its
    // interface available.
    if (it == m_controls.end() || !it->second.readable)
        return E_PROP_ID_UNSUPPORTED;
    const FakeControl& c = it->second;
    *min = c.min, *max = c.max, *step = c.step, *def = c.def, *capsFlags = c.caps;
    return S_OK;
}

// Values are not checked against min, max or step. Any value is stored, and only successful writes
// reach the log.
HRESULT CFakeCapture::SetOf(bool procAmp, long property, long value, long flags)
{
    std::lock_guard<std::mutex> guard(m_scriptLock);
    auto it = m_controls.find({procAmp, property});
    if (it == m_controls.end() || !it->second.writable)
        return E_PROP_ID_UNSUPPORTED;
    it->second.value = value;
    it->second.flags = flags;
    m_writes.push_back({procAmp, property, value, flags});
    return S_OK;
}

// Returns the last written value and flags, or the scripted ones if nothing has been written.
HRESULT CFakeCapture::GetOf(bool procAmp, long property, long* value, long* flags)
{
    if (!value || !flags)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_scriptLock);
    auto it = m_controls.find({procAmp, property});
    if (it == m_controls.end() || !it->second.readable)
        return E_PROP_ID_UNSUPPORTED;
    *value = it->second.value;
    *flags = it->second.flags;
    return S_OK;
}

HRESULT CFakeCapture::get_NumNodes(DWORD* count)
{
    if (!count)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_scriptLock);
    *count = static_cast<DWORD>(m_units.size());
    return S_OK;
}

// Each call makes a new node object bound to the index. It keeps a raw pointer to this filter,
// which must outlive it.
HRESULT CFakeCapture::CreateNodeInstance(DWORD node, std::shared_ptr<IKsControl>* control)
{
    if (!control)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_scriptLock);
    if (node >= m_units.size())
        return E_INVALIDARG;
    *control = std::make_shared<CFakeNode>(this, node);
    return S_OK;
}

// Every request to an existing node is logged before it is answered, including requests the unit
// then refuses, and set requests log a copy of their data. A unit answers only its own property
// set. A get copies at most length bytes of the scripted reply, so a 2-byte reply into a 4-byte
// buffer reports 2.
HRESULT CFakeCapture::UnitRequest(DWORD node, const KSP_NODE* request, void* data, ULONG length, ULONG* returned)
{
    std::lock_guard<std::mutex> guard(m_scriptLock);
    if (node >= m_units.size())
        return E_INVALIDARG;
    FakeUnitRequest logged{node, request->Set, request->Id, request->Flags, {}};
    if (data && length && (request->Flags & KSPROPERTY_TYPE_SET))
        logged.data.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
    m_requests.push_back(logged);
    const FakeUnit& unit = m_units[node];
    if (!unit.answers || unit.set != request->Set)
        return E_PROP_SET_UNSUPPORTED;
    if (returned)
        *returned = 0;
    if (request->Flags & KSPROPERTY_TYPE_GET) {
        const ULONG n = std::min<ULONG>(length, static_cast<ULONG>(unit.reply.size()));
        if (data && n)
            std::memcpy(data, unit.reply.data(), n);
        if (returned)
            *returned = n;
    }
    return S_OK;
}

// 320×240 needs 153600 bytes for YUY2 and 230400 for RGB24 or MJPG.
long CFakeCapture::FrameBytes() const
{
    // An MJPG frame never exceeds the packed RGB24 frame it was made from.
    return static_cast<long>(m_width) * m_height * (m_subtype == MEDIASUBTYPE_YUY2 ? 2 : 3);
}

void CFakeCapture::MakeFrame(int frame, uint8_t* target, long size) const
{
    (void)MakeFrameSized(frame, target, size);
}

// Returns the number of bytes written, or 0 when size is below FrameBytes. YUY2 is written
// top-down in pixel pairs and RGB24 bottom-up. MJPG is first drawn as RGB24 and then compressed
// into the same target.
long CFakeCapture::MakeFrameSized(int frame, uint8_t* target, long size) const
{
    const long need = FrameBytes();
    if (size < need)
        return 0;
    const int width = m_width, height = m_height;
    const bool blocks = m_numberBlocks;
    if (m_subtype == MEDIASUBTYPE_YUY2) {
        for (int y = 0; y < height; ++y) {
            uint8_t* row = target + static_cast<size_t>(y) * width * 2;
            // Each step writes two pixels as Y0, U, Y1, V, so the pair shares one chroma sample.
            for (int x = 0; x + 1 < width; x += 2) {
                uint8_t* m = row + x * 2;
                m[0] = FakeFrame::Luma(frame, x, y, width, height);
                m[2] = FakeFrame::Luma(frame, x + 1, y, width, height);
                FakeFrame::Chroma(frame, x, y, &m[1], &m[3]);
                bool white = false;
                // Inside the band, each pixel's luma becomes 235 or 16 and the chroma becomes 128,
                // so the blocks carry no colour.
                if (blocks && FakeFrame::NumberBlock(frame, x, y, width, height, &white)) {
                    m[0] = white ? 235 : 16;
                    FakeFrame::NumberBlock(frame, x + 1, y, width, height, &white);
                    m[2] = white ? 235 : 16;
                    m[1] = m[3] = 128;
                }
            }
        }
        return need;
    }
    // RGB24 rows run bottom-up: the first row in memory is the picture's bottom row.
    for (int y = 0; y < height; ++y) {
        // Picture row y goes to memory row height - 1 - y; with height 240, row 0 lands at memory
        // row 239.
        uint8_t* row = target + static_cast<size_t>(height - 1 - y) * width * 3;
        for (int x = 0; x < width; ++x) {
            FakeFrame::Rgb(frame, x, y, width, height, row + x * 3);
            bool white = false;
            if (blocks && FakeFrame::NumberBlock(frame, x, y, width, height, &white))
                std::memset(row + x * 3, white ? 255 : 0, 3);
        }
    }
    if (m_subtype != MEDIASUBTYPE_MJPG)
        return need;
    // The drawn frame is copied out first, because the encoder writes its output into the same
    // target buffer.
    std::vector<uint8_t> rgb(target, target + need);
    return EncodeJpeg(rgb.data(), width, height, target, size);
}

CFakeCaptureStream::CFakeCaptureStream(HRESULT* phr, CFakeCapture* filter)
    : CSourceStream(L"Fake capture stream", phr, filter, L"Capture"), m_capture(filter)
{
    filter->AddPin(this);
}

// Non-MJPG types are rebuilt from the filter's current subtype and size and always carry a
// video-info block. MJPG uses CurrentType, so a format set through SetFormat is offered unchanged.
HRESULT CFakeCaptureStream::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    if (m_capture->Subtype() == MEDIASUBTYPE_MJPG) {
        *pmt = m_capture->CurrentType();
        return S_OK;
    }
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

// Accepts only the exact type that GetMediaType offers, format bytes included.
HRESULT CFakeCaptureStream::CheckMediaType(const CMediaType* pmt)
{
    CMediaType mine;
    GetMediaType(0, &mine);
    return pmt && mine.MatchesExactly(*pmt) ? S_OK : VFW_E_INVALIDMEDIATYPE;
}

// Keeps the requested buffer count, with a minimum of 1, and requires whole-frame buffers. An
// allocator that grants less than FrameBytes makes the connection fail with E_FAIL.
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
    // Each streaming run numbers its frames from 0 again, so the timestamps and the encoded number
    // restart.
    m_next = 0;
    return S_OK;
}

// S_FALSE ends the stream, either after FrameLimit frames when a positive limit is set or when
// WaitForFrame is interrupted. Frame n is stamped from n × 333333 to (n + 1) × 333333, so frame 2
// covers 666666 to 999999. Every frame is a sync point.
HRESULT CFakeCaptureStream::FillBuffer(IMediaSample* pSample)
{
    const int limit = m_capture->FrameLimit();
    if (limit > 0 && m_next >= limit)
        return S_FALSE;
    if (!m_capture->WaitForFrame(this))
        return S_FALSE;
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    const long length = m_capture->MakeFrameSized(m_next, data, pSample->GetSize());
    // For MJPG the length is the encoded size, and 0 when the encoded frame did not fit.
    pSample->SetActualDataLength(length);
    REFERENCE_TIME start = m_next * 333333LL, end = start + 333333;
    pSample->SetTime(&start, &end);
    pSample->SetSyncPoint(TRUE);
    ++m_next;
    return S_OK;
}

} // namespace platform::media::testing
