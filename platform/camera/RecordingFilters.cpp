#include "platform/camera/RecordingFilters.h"

#include "platform/audio/CaptureDevices.h"
#include "platform/base/FaultInjection.h"
#include "platform/base/StrConv.h"
#include "platform/media/FilterRegistry.h"

extern "C" {
#include <alsa/asoundlib.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

const CLSID CLSID_NullRenderer = {0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
const CLSID CLSID_VideoEncoder = {0x94297043, 0xbd82, 0x4dfd, {0xb0, 0xde, 0x81, 0x77, 0x73, 0x9c, 0x6d, 0x20}};
const CLSID CLSID_AviMux = {0xe2510970, 0xf137, 0x11ce, {0x8b, 0x67, 0x00, 0xaa, 0x00, 0xa3, 0xf1, 0xa6}};
const CLSID CLSID_FileWriter = {0x8596e5f0, 0x0da5, 0x11d0, {0xbd, 0x21, 0x00, 0xa0, 0xc9, 0x11, 0xce, 0x86}};
const CLSID CLSID_AudioCapture = {0x6b1c3f2e, 0x42a7, 0x4d19, {0x9a, 0x61, 0x3e, 0x0b, 0x7c, 0x52, 0x18, 0xd4}};
const CLSID CLSID_AudioInputDeviceCategory = {
    0x33d9a762, 0x90c8, 0x11d0, {0xbd, 0x43, 0x00, 0xa0, 0xc9, 0x11, 0xce, 0x86}};
const GUID MEDIATYPE_Audio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
const GUID MEDIATYPE_Stream = {0xe436eb83, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const GUID MEDIASUBTYPE_PCM = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
const GUID MEDIASUBTYPE_FMP4 = {0x34504d46, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
const GUID MEDIASUBTYPE_Avi = {0xe436eb88, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const GUID FORMAT_WaveFormatEx = {0x05589f81, 0xc356, 0x11ce, {0xbf, 0x01, 0x00, 0xaa, 0x00, 0x55, 0x59, 0x5a}};
const IID IID_IVideoEncoder = {0x2e8d41a7, 0x6c3b, 0x4f02, {0x9d, 0x17, 0x58, 0xa2, 0x0c, 0x6e, 0x93, 0x41}};
const IID IID_IFileSinkFilter = {0xa2104830, 0x7c70, 0x11cf, {0x8b, 0xce, 0x00, 0xaa, 0x00, 0xa3, 0xf1, 0xa6}};

namespace platform::camera {

namespace {

constexpr DWORD kFourccFmp4 = 0x34504d46; // "FMP4"

// Callers pass only positions other than 0: a negative one is an error, and any higher one just
// ends the list.
HRESULT PositionResult(int position)
{
    return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

// An input pin that hands each sample to a function of its filter.
class CallbackInputPin : public CBaseInputPin {
  public:
    using Check = std::function<HRESULT(const CMediaType*)>;
    using Take = std::function<HRESULT(IMediaSample*)>;
    // The base reports its construction result into m_hr; the check decides CheckMediaType and the
    // take, when given, gets each accepted sample.
    CallbackInputPin(CBaseFilter* filter, CCritSec* lock, const WCHAR* name, Check check, Take take)
        : CBaseInputPin(L"input", filter, lock, &m_hr, name), m_check(std::move(check)), m_take(std::move(take))
    {
    }
    // A null type is refused here, so the check functions the filters pass in may dereference the
    // type without testing it.
    HRESULT CheckMediaType(const CMediaType* pmt) override { return pmt ? m_check(pmt) : E_POINTER; }
    HRESULT Receive(IMediaSample* pSample) override
    {
        // The base Receive validates the pin and sample first; the take runs only when that gives
        // S_OK, and a pin built without a take just accepts samples.
        HRESULT hr = CBaseInputPin::Receive(pSample);
        return hr == S_OK && m_take ? m_take(pSample) : hr;
    }

  private:
    HRESULT m_hr = S_OK;
    Check m_check;
    Take m_take;
};

// ---- null renderer ----------------------------------------------------------------------------------------------

class CNullRenderer : public CBaseFilter {
  public:
    // Accepts every media type and returns S_OK for each sample without touching it, so an output
    // it is connected to can stream into nothing.
    CNullRenderer()
        : CBaseFilter(L"Null Renderer", &m_lock, CLSID_NullRenderer),
          m_in(this, &m_lock, L"In", [](const CMediaType*) { return S_OK; }, [](IMediaSample*) { return S_OK; })
    {
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_in : nullptr; }

  private:
    CCritSec m_lock;
    CallbackInputPin m_in;
};

// ---- encoder ----------------------------------------------------------------------------------------------------

class CVideoEncoderFilter : public CTransformFilter, public IVideoEncoder {
  public:
    CVideoEncoderFilter() : CTransformFilter(L"WMV Encodre", nullptr, CLSID_VideoEncoder) {}
    ~CVideoEncoderFilter() override { CloseCodec(); }

    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IVideoEncoder)
            return GetInterface(static_cast<IVideoEncoder*>(this), ppv);
        return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    // Entries are appended, never replaced, so a name written twice stays twice; they take effect
    // only at the next SetPartialOutputType, where the last matching entry wins.
    HRESULT WriteProperty(const WCHAR* name, const EncoderProperty& value) override
    {
        if (!name)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_codecLock);
        m_properties.emplace_back(name, value);
        return S_OK;
    }
    std::vector<std::pair<std::wstring, EncoderProperty>> Properties() const override
    {
        std::lock_guard<std::mutex> guard(m_codecLock);
        return m_properties;
    }

    // Width and height must be even because the codec works in YUV 4:2:0, which halves both chroma
    // dimensions. An open codec is closed first, so a second call reopens at the new size.
    HRESULT SetPartialOutputType(int width, int height, int fps) override
    {
        if (width <= 0 || height <= 0 || fps <= 0 || (width & 1) || (height & 1))
            return E_INVALIDARG;
        // The named fault point lets the encoder's opening fail before any codec state changes.
        if (platform::fault::ShouldFail("recording-encoder"))
            return E_FAIL;
        std::lock_guard<std::mutex> guard(m_codecLock);
        CloseCodecLocked();
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        if (!codec)
            return E_FAIL;
        m_ctx = avcodec_alloc_context3(codec);
        if (!m_ctx)
            return E_OUTOFMEMORY;
        // Only entries of the expected variant type count; an entry with the right name but
        // another type is skipped.
        bool vbr = false;
        int quality = 85, keyDistanceMs = 8000;
        for (const auto& [key, value] : m_properties) {
            if (key == L"_VBRENABLED" && std::holds_alternative<bool>(value))
                vbr = std::get<bool>(value);
            else if (key == L"_VBRQUALITY" && std::holds_alternative<int32_t>(value))
                quality = std::get<int32_t>(value);
            else if (key == L"_KEYDIST" && std::holds_alternative<int32_t>(value))
                keyDistanceMs = std::get<int32_t>(value);
        }
        m_ctx->width = width;
        m_ctx->height = height;
        m_ctx->pix_fmt = AV_PIX_FMT_YUV420P;
        m_ctx->time_base = AVRational{1, fps};
        m_ctx->framerate = AVRational{fps, 1};
        m_ctx->codec_tag = kFourccFmp4;
        m_ctx->max_b_frames = 0;
        m_ctx->thread_count = 1;
        // The global header flag makes the codec put its configuration into extradata, which is
        // copied below as the private data for the output format.
        m_ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The key distance turns milliseconds into frames, at least one: 30 fps with the default
        // 8000 ms gives 240 frames; 1 fps with 500 ms gives 0, raised to 1.
        m_keyDistance = std::max(1, static_cast<int>(static_cast<int64_t>(fps) * std::max(keyDistanceMs, 1) / 1000));
        m_ctx->gop_size = m_keyDistance;
        // Constant quality: one fixed quantiser; without it a plain bit rate of the size and rate.
        m_quantiser = QuantiserForQuality(vbr ? quality : 85);
        m_ctx->flags |= AV_CODEC_FLAG_QSCALE;
        // FF_QP2LAMBDA scales the quantiser into the lambda units that global_quality is measured
        // in.
        m_ctx->global_quality = FF_QP2LAMBDA * m_quantiser;
        if (avcodec_open2(m_ctx, codec, nullptr) < 0) {
            CloseCodecLocked();
            return E_FAIL;
        }
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        // Input and output have the same size, so the scaler only converts BGRA to YUV 4:2:0 and
        // point sampling is enough.
        m_sws = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr,
                               nullptr, nullptr);
        // Any failure closes everything again, leaving m_ctx null so the later calls return
        // E_UNEXPECTED instead of using half-built state.
        if (!m_frame || !m_packet || !m_sws) {
            CloseCodecLocked();
            return E_OUTOFMEMORY;
        }
        m_frame->format = AV_PIX_FMT_YUV420P;
        m_frame->width = width;
        m_frame->height = height;
        if (av_frame_get_buffer(m_frame, 0) < 0) {
            CloseCodecLocked();
            return E_OUTOFMEMORY;
        }
        // GetPrivateData hands this copy out; MakeMpeg4OutputType appends it after the
        // VIDEOINFOHEADER, where the mux reads it back as the stream's extradata.
        m_privateData.assign(m_ctx->extradata, m_ctx->extradata + m_ctx->extradata_size);
        m_width = width;
        m_height = height;
        return S_OK;
    }
    HRESULT GetPrivateData(std::vector<uint8_t>* data) override
    {
        if (!data)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_codecLock);
        if (!m_ctx)
            return E_UNEXPECTED;
        *data = m_privateData;
        return S_OK;
    }
    // Needs an opened codec; the stored type is the only one GetMediaType will then offer on the
    // output pin.
    HRESULT SetOutputType(const AM_MEDIA_TYPE* type) override
    {
        if (!type)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_codecLock);
        if (!m_ctx || type->subtype != MEDIASUBTYPE_FMP4)
            return VFW_E_INVALIDMEDIATYPE;
        m_outputType = *type;
        return S_OK;
    }
    int Quantiser() const override { return m_quantiser; }
    int KeyFrameDistance() const override { return m_keyDistance; }
    long FramesEncoded() const override { return m_encoded.load(); }

    // Before the codec is opened any RGB32 size passes. Afterwards only its size does, and a
    // negative biHeight (top-down rows) is compared by its magnitude.
    HRESULT CheckInputType(const CMediaType* mtIn) override
    {
        const VIDEOINFOHEADER* vih = mtIn ? mtIn->VideoInfo() : nullptr;
        if (!vih || mtIn->majortype != MEDIATYPE_Video || mtIn->subtype != MEDIASUBTYPE_RGB32)
            return VFW_E_INVALIDMEDIATYPE;
        std::lock_guard<std::mutex> guard(m_codecLock);
        // The codec is opened for one size; a type of another size is refused.
        if (m_ctx && (vih->bmiHeader.biWidth != m_width || std::abs(vih->bmiHeader.biHeight) != m_height))
            return VFW_E_INVALIDMEDIATYPE;
        return S_OK;
    }
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override
    {
        return mtOut && mtOut->subtype == MEDIASUBTYPE_FMP4 ? S_OK : VFW_E_INVALIDMEDIATYPE;
    }
    // Offers nothing until SetOutputType has stored a type, and then only that one type at
    // position 0.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override
    {
        std::lock_guard<std::mutex> guard(m_codecLock);
        if (!m_outputType.IsValid())
            return E_UNEXPECTED;
        if (iPosition != 0)
            return PositionResult(iPosition);
        *pMediaType = m_outputType;
        return S_OK;
    }
    // Each output buffer holds at least one raw BGRA frame plus 64 KiB: 640 x 480 gives 1228800 +
    // 65536 = 1294336 bytes. An allocator that grants less fails the connection.
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override
    {
        pProp->cBuffers = std::max(pProp->cBuffers, 1L);
        pProp->cbBuffer = std::max<long>(pProp->cbBuffer, static_cast<long>(m_width) * m_height * 4 + 65536);
        ALLOCATOR_PROPERTIES actual{};
        HRESULT hr = pAlloc->SetProperties(pProp, &actual);
        if (FAILED(hr))
            return hr;
        return actual.cbBuffer < pProp->cbBuffer ? E_FAIL : S_OK;
    }
    // Only the step out of Stopped resets the frame index, so each run's timestamps start at 0
    // while a pause and resume keep counting.
    HRESULT Pause() override
    {
        if (State() == State_Stopped)
            m_index = 0;
        return CTransformFilter::Pause();
    }
    // The codec lock is held for the whole frame, so SetPartialOutputType cannot close or swap the
    // codec while it is encoding.
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override
    {
        std::lock_guard<std::mutex> guard(m_codecLock);
        if (!m_ctx)
            return E_UNEXPECTED;
        BYTE *src = nullptr, *dst = nullptr;
        pIn->GetPointer(&src);
        pOut->GetPointer(&dst);
        const long stride = static_cast<long>(m_width) * 4;
        // A missing buffer or an input shorter than one full frame gives S_FALSE without encoding.
        if (!src || !dst || pIn->GetActualDataLength() < stride * m_height)
            return S_FALSE;
        if (av_frame_make_writable(m_frame) < 0)
            return E_FAIL;
        // Bottom-up rows: start at the last row and walk upwards.
        const uint8_t* rows[1] = {src + static_cast<size_t>(stride) * (m_height - 1)};
        const int strides[1] = {static_cast<int>(-stride)};
        sws_scale(m_sws, rows, strides, 0, m_height, m_frame->data, m_frame->linesize);
        m_frame->pts = m_index;
        if (avcodec_send_frame(m_ctx, m_frame) < 0)
            return E_FAIL;
        // EAGAIN means the encoder kept the frame and has no packet yet; S_FALSE is returned and
        // neither the index nor the encoded count moves.
        const int got = avcodec_receive_packet(m_ctx, m_packet);
        if (got == AVERROR(EAGAIN))
            return S_FALSE;
        if (got < 0)
            return E_FAIL;
        // At most the output buffer's size is copied; DecideBufferSize sized it for a whole raw
        // frame plus margin.
        const long size = std::min<long>(m_packet->size, pOut->GetSize());
        std::memcpy(dst, m_packet->data, static_cast<size_t>(size));
        pOut->SetActualDataLength(size);
        const VIDEOINFOHEADER* vih = m_outputType.VideoInfo();
        // Times are in 100 ns units from the output type's frame time: at 30 fps the step is
        // 333333, so frame 3 spans 999999 to 1333332. Without a format block the step is 0.
        const REFERENCE_TIME step = vih ? vih->AvgTimePerFrame : 0;
        REFERENCE_TIME start = m_index * step, end = start + step;
        pOut->SetTime(&start, &end);
        // Keyframes become sync points, which the mux's Take turns into AVI key flags.
        pOut->SetSyncPoint((m_packet->flags & AV_PKT_FLAG_KEY) != 0);
        av_packet_unref(m_packet);
        ++m_index;
        ++m_encoded;
        return S_OK;
    }

  private:
    void CloseCodec()
    {
        std::lock_guard<std::mutex> guard(m_codecLock);
        CloseCodecLocked();
    }
    // The caller holds m_codecLock. The libav free functions null the pointers they free, so
    // calling this again does nothing.
    void CloseCodecLocked()
    {
        if (m_sws)
            sws_freeContext(m_sws);
        m_sws = nullptr;
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_ctx);
    }

    // Mutable so the const Properties can lock it; it guards the properties, the codec objects,
    // the output type and the size.
    mutable std::mutex m_codecLock;
    std::vector<std::pair<std::wstring, EncoderProperty>> m_properties;
    AVCodecContext* m_ctx = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_sws = nullptr;
    std::vector<uint8_t> m_privateData;
    CMediaType m_outputType;
    int m_width = 0;
    int m_height = 0;
    int m_quantiser = 0;
    int m_keyDistance = 0;
    int64_t m_index = 0;
    std::atomic<long> m_encoded{0};
};

// ---- file writer ------------------------------------------------------------------------------------------------

class CFileWriter : public CBaseFilter, public IFileSinkFilter, public CFileWriterSink {
  public:
    // The pin has no take, so samples arriving on it are accepted and dropped; the file's bytes
    // come through the CFileWriterSink calls the AVI mux makes.
    CFileWriter()
        : CBaseFilter(L"File Writer", &m_lock, CLSID_FileWriter),
          m_in(this, &m_lock, L"in", [](const CMediaType*) { return S_OK; }, nullptr)
    {
    }
    ~CFileWriter() override { Close(false); }
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IFileSinkFilter)
            return GetInterface(static_cast<IFileSinkFilter*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_in : nullptr; }

    // The media type is ignored; the path is kept as UTF-8 for the POSIX calls.
    HRESULT SetFileName(const std::wstring& path, const AM_MEDIA_TYPE*) override
    {
        if (path.empty())
            return E_INVALIDARG;
        m_path = WideToUtf8(path);
        return S_OK;
    }
    HRESULT GetCurFile(std::wstring* path) override
    {
        if (!path)
            return E_POINTER;
        *path = Utf8ToWide(m_path);
        return S_OK;
    }
    // Makes the next Close delete the temporary file even when asked to keep it; Open clears the
    // flag.
    void Discard() override { m_discard = true; }

    bool Open() override
    {
        // Closing first, without keeping, deletes a temporary file left from an earlier Open.
        Close(false);
        if (m_path.empty())
            return false;
        // The temporary file is hidden next to the target, so "/rec/clip.avi" gives
        // "/rec/.clip.avi.XXXXXX", and the final rename stays within one directory.
        const size_t slash = m_path.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string(".") : m_path.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
        std::string pattern = folder + "." + name + ".XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        m_fd = ::mkstemp(buffer.data());
        if (m_fd < 0)
            return false;
        ::fchmod(m_fd, 0644);
        m_temp = buffer.data();
        m_discard = false;
        return true;
    }
    // Serves as the avio write callback, so errors return as negative AVERROR codes; short writes
    // are continued and EINTR retried until all bytes are written.
    int Write(const uint8_t* data, int size) override
    {
        if (m_fd < 0)
            return AVERROR(EBADF);
        // The named fault point makes a write report a full disk.
        if (platform::fault::ShouldFail("recording-disk-write"))
            return AVERROR(ENOSPC);
        int done = 0;
        while (done < size) {
            const ssize_t n = ::write(m_fd, data + done, static_cast<size_t>(size - done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return AVERROR(errno);
            }
            done += static_cast<int>(n);
        }
        return size;
    }
    // AVSEEK_SIZE asks for the file length without moving: the position is saved, the end read and
    // the position restored.
    int64_t Seek(int64_t offset, int whence) override
    {
        if (m_fd < 0)
            return AVERROR(EBADF);
        if (whence == AVSEEK_SIZE) {
            const off_t here = ::lseek(m_fd, 0, SEEK_CUR), end = ::lseek(m_fd, 0, SEEK_END);
            ::lseek(m_fd, here, SEEK_SET);
            return end;
        }
        // The AVSEEK_FORCE bit is cleared so only a plain SEEK_SET, SEEK_CUR or SEEK_END reaches
        // lseek.
        const off_t at = ::lseek(m_fd, offset, whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : at;
    }
    // Returns false when no file is open or it was not kept. The data is flushed with fsync before
    // the rename, so the file that takes the final name has its bytes on disk.
    bool Close(bool keep) override
    {
        if (m_fd < 0)
            return false;
        keep = keep && !m_discard;
        const bool synced = ::fsync(m_fd) == 0;
        ::close(m_fd);
        m_fd = -1;
        bool kept = false;
        // Never over an existing file: the finished file takes its name only where nothing has it.
        if (keep && synced && ::renameat2(AT_FDCWD, m_temp.c_str(), AT_FDCWD, m_path.c_str(), RENAME_NOREPLACE) == 0)
            kept = true;
        else if (keep && ::link(m_temp.c_str(), m_path.c_str()) == 0)
            kept = true; // file systems without the exclusive rename
        // After a rename the temporary name is gone; after a link both names exist, so the
        // temporary one is removed; a file that is not kept is removed too.
        if (!kept || ::access(m_temp.c_str(), F_OK) == 0)
            ::unlink(m_temp.c_str());
        m_temp.clear();
        return kept;
    }

  private:
    CCritSec m_lock;
    CallbackInputPin m_in;
    std::string m_path;
    std::string m_temp;
    int m_fd = -1;
    bool m_discard = false;
};

// ---- AVI mux ----------------------------------------------------------------------------------------------------

class CAviMux : public CBaseFilter {
  public:
    // The video pin takes only FMP4 with a VIDEOINFOHEADER, the audio pin only 16-bit PCM with a
    // full WAVEFORMATEX; each pin's samples go to Take with a flag saying which stream they are.
    CAviMux()
        : CBaseFilter(L"AviDest", &m_lock, CLSID_AviMux),
          m_video(this, &m_lock, L"Input 01",
                  [](const CMediaType* mt) {
                      return mt->majortype == MEDIATYPE_Video && mt->subtype == MEDIASUBTYPE_FMP4 && mt->VideoInfo()
                                 ? S_OK
                                 : VFW_E_INVALIDMEDIATYPE;
                  },
                  [this](IMediaSample* s) { return Take(s, true); }),
          m_audio(this, &m_lock, L"Input 02",
                  [](const CMediaType* mt) {
                      // The cast only reads the pointer; the && chain tests the pointer and
                      // cbFormat before any field is read.
                      const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
                      return mt->majortype == MEDIATYPE_Audio && mt->subtype == MEDIASUBTYPE_PCM &&
                                     mt->formattype == FORMAT_WaveFormatEx && wf &&
                                     mt->cbFormat >= sizeof(WAVEFORMATEX) && wf->wBitsPerSample == 16 &&
                                     wf->nChannels > 0 && wf->nSamplesPerSec > 0
                                 ? S_OK
                                 : VFW_E_INVALIDMEDIATYPE;
                  },
                  [this](IMediaSample* s) { return Take(s, false); }),
          m_out(this)
    {
    }
    // Finish tests each part before using it, so running it here after Stop already did does
    // nothing more.
    ~CAviMux() override { Finish(); }
    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int n) override
    {
        switch (n) {
        case 0:
            return &m_video;
        case 1:
            return &m_audio;
        case 2:
            return &m_out;
        default:
            return nullptr;
        }
    }
    // The file is opened and the header written only on the step out of Stopped; if that fails,
    // Finish closes the sink without keeping, since no header was written.
    HRESULT Pause() override
    {
        if (State() == State_Stopped) {
            HRESULT hr = Start();
            if (FAILED(hr)) {
                Finish();
                return hr;
            }
        }
        return CBaseFilter::Pause();
    }
    HRESULT Stop() override
    {
        // The base Stop runs first so the trailer is written after the pins have stopped
        // streaming.
        HRESULT hr = CBaseFilter::Stop();
        Finish();
        return hr;
    }

  private:
    class OutputPin : public CBaseOutputPin {
      public:
        // The output pin carries no data; it exists to connect to the file writer, which Start
        // finds through it.
        explicit OutputPin(CAviMux* mux) : CBaseOutputPin(L"AVI Out", mux, &mux->m_lock, &m_hr, L"AVI Out") {}
        HRESULT CheckMediaType(const CMediaType* pmt) override
        {
            return pmt && pmt->majortype == MEDIATYPE_Stream ? S_OK : VFW_E_INVALIDMEDIATYPE;
        }
        HRESULT GetMediaType(int iPosition, CMediaType* pmt) override
        {
            if (iPosition != 0)
                return PositionResult(iPosition);
            pmt->Reset();
            pmt->SetType(&MEDIATYPE_Stream);
            pmt->SetSubtype(&MEDIASUBTYPE_Avi);
            return S_OK;
        }
        HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override
        {
            // One byte is enough because bytes reach the file through the sink, not through
            // samples.
            pProp->cBuffers = 1;
            pProp->cbBuffer = 1;
            ALLOCATOR_PROPERTIES actual{};
            return pAlloc->SetProperties(pProp, &actual);
        }

      private:
        HRESULT m_hr = S_OK;
    };

    // The avio write callback; a failure is remembered so later Take calls stop writing and return
    // S_FALSE.
    static int WritePacket(void* opaque, uint8_t* buf, int size)
    {
        auto* mux = static_cast<CAviMux*>(opaque);
        const int written = mux->m_sink->Write(buf, size);
        if (written < 0)
            mux->m_writeFailed = true;
        return written;
    }
    static int64_t SeekPacket(void* opaque, int64_t offset, int whence)
    {
        return static_cast<CAviMux*>(opaque)->m_sink->Seek(offset, whence);
    }

    // Needs the output pin connected to a filter that answers IFileSinkFilter, plus a connected
    // video pin; audio is optional.
    HRESULT Start()
    {
        std::lock_guard<std::mutex> guard(m_muxLock);
        CBasePin* peer = m_out.ConnectedTo();
        void* p = nullptr;
        if (!peer || !m_video.IsConnected() || peer->Filter()->QueryInterface(IID_IFileSinkFilter, &p) != S_OK)
            return VFW_E_NOT_CONNECTED;
        // The sink interface comes from a cast of the same peer filter; Open creates the temporary
        // file that all later writes go to.
        m_sink = dynamic_cast<CFileWriterSink*>(peer->Filter());
        if (!m_sink || !m_sink->Open())
            return E_FAIL;
        if (avformat_alloc_output_context2(&m_fmt, nullptr, "avi", nullptr) < 0 || !m_fmt)
            return E_FAIL;
        // A 64 KiB avio buffer with writing enabled and no read callback; writes and seeks go to
        // the two static callbacks with this mux as opaque.
        constexpr int kBufferSize = 1 << 16;
        auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
        m_io = buffer ? avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &WritePacket, &SeekPacket) : nullptr;
        if (!m_io) {
            av_free(buffer);
            return E_OUTOFMEMORY;
        }
        m_fmt->pb = m_io;

        const CMediaType& vt = m_video.CurrentMediaType();
        const VIDEOINFOHEADER* vih = vt.VideoInfo();
        // Without a frame time 30 fps is assumed; integer division gives 10000000 / 333333 = 30
        // and 10000000 / 400000 = 25, never below 1.
        const REFERENCE_TIME perFrame = vih && vih->AvgTimePerFrame > 0 ? vih->AvgTimePerFrame : 333333;
        const int fps = std::max(1, static_cast<int>(10000000 / perFrame));
        AVStream* video = avformat_new_stream(m_fmt, nullptr);
        if (!video)
            return E_OUTOFMEMORY;
        video->time_base = AVRational{1, fps};
        video->avg_frame_rate = AVRational{fps, 1};
        AVCodecParameters* vp = video->codecpar;
        vp->codec_type = AVMEDIA_TYPE_VIDEO;
        vp->codec_id = AV_CODEC_ID_MPEG4;
        vp->codec_tag = kFourccFmp4;
        vp->width = vih->bmiHeader.biWidth;
        vp->height = std::abs(vih->bmiHeader.biHeight);
        vp->format = AV_PIX_FMT_YUV420P;
        // Bytes past the VIDEOINFOHEADER are the encoder's private data; the zeroed padding after
        // them is what libavcodec expects after extradata.
        const size_t extra = vt.cbFormat > sizeof(VIDEOINFOHEADER) ? vt.cbFormat - sizeof(VIDEOINFOHEADER) : 0;
        if (extra > 0) {
            vp->extradata = static_cast<uint8_t*>(av_mallocz(extra + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!vp->extradata)
                return E_OUTOFMEMORY;
            std::memcpy(vp->extradata, vt.pbFormat + sizeof(VIDEOINFOHEADER), extra);
            vp->extradata_size = static_cast<int>(extra);
        }
        m_videoIndex = video->index;
        m_fps = fps;
        m_audioIndex = -1;
        // An audio stream is added only when the audio pin is connected; m_audioIndex stays -1
        // otherwise.
        if (m_audio.IsConnected()) {
            const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(m_audio.CurrentMediaType().pbFormat);
            AVStream* audio = avformat_new_stream(m_fmt, nullptr);
            if (!audio)
                return E_OUTOFMEMORY;
            AVCodecParameters* ap = audio->codecpar;
            ap->codec_type = AVMEDIA_TYPE_AUDIO;
            ap->codec_id = AV_CODEC_ID_PCM_S16LE;
            ap->sample_rate = static_cast<int>(wf->nSamplesPerSec);
            av_channel_layout_default(&ap->ch_layout, wf->nChannels);
            ap->bits_per_coded_sample = 16;
            // Two bytes per channel per frame: 44100 Hz stereo gives a block of 4 and 44100 * 2 *
            // 16 = 1411200 bits per second.
            ap->block_align = wf->nChannels * 2;
            ap->bit_rate = static_cast<int64_t>(wf->nSamplesPerSec) * wf->nChannels * 16;
            audio->time_base = AVRational{1, static_cast<int>(wf->nSamplesPerSec)};
            m_audioIndex = audio->index;
            m_blockAlign = wf->nChannels * 2;
        }
        // The header's bytes go through WritePacket too, so a sink failure shows in m_writeFailed
        // even when libavformat reports success.
        if (avformat_write_header(m_fmt, nullptr) < 0 || m_writeFailed)
            return E_FAIL;
        m_headerWritten = true;
        m_videoFrames = 0;
        m_audioSamples = 0;
        return S_OK;
    }

    // Both input pins call this from their streaming threads; the mux lock orders them against
    // each other and against Start and Finish.
    HRESULT Take(IMediaSample* sample, bool video)
    {
        std::lock_guard<std::mutex> guard(m_muxLock);
        if (!m_headerWritten || m_writeFailed)
            return S_FALSE;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        const long length = sample->GetActualDataLength();
        // An empty sample is accepted and skipped.
        if (!data || length <= 0)
            return S_OK;
        AVPacket* packet = av_packet_alloc();
        if (!packet || av_new_packet(packet, static_cast<int>(length)) < 0) {
            av_packet_free(&packet);
            return E_OUTOFMEMORY;
        }
        std::memcpy(packet->data, data, static_cast<size_t>(length));
        if (video) {
            packet->stream_index = m_videoIndex;
            // Video timestamps count frames in 1/fps units and ignore the sample's own times.
            packet->pts = packet->dts = m_videoFrames++;
            packet->duration = 1;
            if (sample->IsSyncPoint() == S_OK)
                packet->flags |= AV_PKT_FLAG_KEY;
        } else {
            // Audio timestamps count sample frames: 8820 bytes at a block of 4 give 2205 frames,
            // the next packet starting 2205 later.
            const long samples = length / std::max(1, m_blockAlign);
            packet->stream_index = m_audioIndex;
            packet->pts = packet->dts = m_audioSamples;
            packet->duration = samples;
            packet->flags |= AV_PKT_FLAG_KEY;
            m_audioSamples += samples;
        }
        AVStream* st = m_fmt->streams[packet->stream_index];
        // Packets are rescaled from the counting units to whatever time base the AVI muxer chose
        // for the stream.
        av_packet_rescale_ts(packet, video ? AVRational{1, m_fps} : AVRational{1, st->codecpar->sample_rate},
                             st->time_base);
        const int rc = av_interleaved_write_frame(m_fmt, packet);
        av_packet_free(&packet);
        if (rc < 0)
            m_writeFailed = true;
        return rc < 0 ? E_FAIL : S_OK;
    }

    // The file is kept whenever the header was written, even after a failed write; the trailer's
    // index and sizes are then best effort.
    void Finish()
    {
        std::lock_guard<std::mutex> guard(m_muxLock);
        bool keep = false;
        if (m_fmt && m_headerWritten) {
            // The index and the final sizes; on a full disk what got written stays readable without them.
            av_write_trailer(m_fmt);
            keep = true;
        }
        if (m_io) {
            avio_flush(m_io);
            // The avio buffer is freed separately through m_io->buffer, because freeing the
            // context leaves it and libavformat may have replaced the original buffer.
            av_freep(&m_io->buffer);
            avio_context_free(&m_io);
        }
        if (m_fmt) {
            // The format context is detached from the freed avio context before it is freed
            // itself.
            m_fmt->pb = nullptr;
            avformat_free_context(m_fmt);
            m_fmt = nullptr;
        }
        // Close fsyncs and renames only when keep is true; otherwise the temporary file is
        // deleted.
        if (m_sink)
            m_sink->Close(keep);
        m_sink = nullptr;
        m_headerWritten = false;
        m_writeFailed = false;
    }

    CCritSec m_lock;
    CallbackInputPin m_video;
    CallbackInputPin m_audio;
    OutputPin m_out;
    std::mutex m_muxLock;
    CFileWriterSink* m_sink = nullptr;
    AVFormatContext* m_fmt = nullptr;
    AVIOContext* m_io = nullptr;
    int m_videoIndex = 0;
    int m_audioIndex = -1;
    int m_blockAlign = 2;
    int m_fps = 30;
    int64_t m_videoFrames = 0;
    int64_t m_audioSamples = 0;
    bool m_headerWritten = false;
    bool m_writeFailed = false;
};

// ---- audio capture ----------------------------------------------------------------------------------------------

// Where samples come from: ALSA or a tone paced by the steady clock.
class AudioBackend {
  public:
    // Rate and Channels must be fixed before the stream builds its media type; Start runs once per
    // streaming thread.
    virtual ~AudioBackend() = default;
    virtual int Rate() const = 0;
    virtual int Channels() const = 0;
    virtual void Start() {}
    // Frames read into `target`; 0 when none came within the wait, -1 when the device failed.
    virtual long Read(int16_t* target, long frames) = 0;
};

class AlsaBackend : public AudioBackend {
  public:
    explicit AlsaBackend(std::unique_ptr<CAlsaCapture> capture) : m_capture(std::move(capture)) {}
    int Rate() const override { return m_capture->Rate(); }
    int Channels() const override { return m_capture->Channels(); }
    // Each read waits up to 20 ms for the device, so the caller's loop can see a stop request in
    // between.
    long Read(int16_t* target, long frames) override { return m_capture->Read(target, frames, 20); }

  private:
    std::unique_ptr<CAlsaCapture> m_capture;
};

class ToneBackend : public AudioBackend {
  public:
    explicit ToneBackend(int rate) : m_rate(rate) {}
    int Rate() const override { return m_rate; }
    int Channels() const override { return 1; }
    void Start() override
    {
        m_start = std::chrono::steady_clock::now();
        m_produced = 0;
    }
    // At 48000 Hz, 10 ms after Start 480 frames are due; those not yet produced, up to the
    // request, are made now.
    long Read(int16_t* target, long frames) override
    {
        // Samples exist only once their time has come: a capture device's pace.
        const auto elapsed = std::chrono::steady_clock::now() - m_start;
        const int64_t due = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * m_rate / 1000000;
        const long ready = static_cast<long>(std::min<int64_t>(frames, due - m_produced));
        if (ready <= 0) {
            // The short sleep keeps FillBuffer's retry loop from spinning while no samples are
            // due.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return 0;
        }
        for (long i = 0; i < ready; ++i)
            target[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * double(m_produced + i) / m_rate));
        m_produced += ready;
        return ready;
    }

  private:
    int m_rate;
    std::chrono::steady_clock::time_point m_start;
    int64_t m_produced = 0;
};

class CAudioCaptureFilter;

class CAudioStream : public CSourceStream {
  public:
    CAudioStream(HRESULT* phr, CSource* filter, AudioBackend* backend)
        : CSourceStream(L"Audio stream", phr, filter, L"Capture"), m_backend(backend)
    {
    }
    // Only the exact type this pin builds is accepted, so rate and channels always match the
    // backend.
    HRESULT CheckMediaType(const CMediaType* pmt) override
    {
        CMediaType mine;
        GetMediaType(0, &mine);
        return pmt && mine.MatchesExactly(*pmt) ? S_OK : VFW_E_INVALIDMEDIATYPE;
    }
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override
    {
        if (iPosition != 0)
            return PositionResult(iPosition);
        pmt->Reset();
        pmt->SetType(&MEDIATYPE_Audio);
        pmt->SetSubtype(&MEDIASUBTYPE_PCM);
        pmt->SetFormatType(&FORMAT_WaveFormatEx);
        auto* wf = reinterpret_cast<WAVEFORMATEX*>(pmt->AllocFormatBuffer(sizeof(WAVEFORMATEX)));
        if (!wf)
            return E_OUTOFMEMORY;
        // Tag 1 is plain PCM; the block is the channels times two bytes and the byte rate follows
        // from it.
        wf->wFormatTag = 1;
        wf->nChannels = static_cast<WORD>(m_backend->Channels());
        wf->nSamplesPerSec = static_cast<DWORD>(m_backend->Rate());
        wf->wBitsPerSample = 16;
        wf->nBlockAlign = static_cast<WORD>(wf->nChannels * 2);
        wf->nAvgBytesPerSec = wf->nSamplesPerSec * wf->nBlockAlign;
        pmt->SetSampleSize(wf->nBlockAlign);
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override
    {
        pProp->cBuffers = std::max(pProp->cBuffers, 1L);
        // Buffers hold a twentieth of a second: 44100 / 20 = 2205 frames, at two channels 2205 * 2
        // * 2 = 8820 bytes.
        pProp->cbBuffer = ChunkFrames() * m_backend->Channels() * 2;
        ALLOCATOR_PROPERTIES actual{};
        HRESULT hr = pAlloc->SetProperties(pProp, &actual);
        if (FAILED(hr))
            return hr;
        return actual.cbBuffer < pProp->cbBuffer ? E_FAIL : S_OK;
    }
    // The backend's clock and the sample count restart with each streaming thread, so timestamps
    // begin at 0 each run.
    HRESULT OnThreadCreate() override
    {
        m_backend->Start();
        m_samples = 0;
        return S_OK;
    }
    HRESULT FillBuffer(IMediaSample* pSample) override
    {
        BYTE* data = nullptr;
        pSample->GetPointer(&data);
        // The frame count is also capped by the buffer the allocator gave.
        const long frames = std::min<long>(ChunkFrames(), pSample->GetSize() / (m_backend->Channels() * 2));
        long got = 0;
        // Empty reads are retried, but each pass checks for a thread request first, so stopping is
        // not held up by a silent device.
        while (got == 0) {
            if (CheckRequest(nullptr))
                return S_FALSE;
            got = m_backend->Read(reinterpret_cast<int16_t*>(data), frames);
            if (got < 0)
                return S_FALSE; // the device is gone: the stream ends, the rest of the recording goes on
        }
        pSample->SetActualDataLength(got * m_backend->Channels() * 2);
        // Times come from the sample count: the first 2205 frames at 44100 Hz span 0 to 500000 in
        // 100 ns units.
        REFERENCE_TIME start = m_samples * 10000000 / m_backend->Rate();
        m_samples += got;
        REFERENCE_TIME end = m_samples * 10000000 / m_backend->Rate();
        pSample->SetTime(&start, &end);
        pSample->SetSyncPoint(TRUE);
        return S_OK;
    }

  private:
    long ChunkFrames() const { return std::max(1, m_backend->Rate() / 20); }
    AudioBackend* m_backend;
    int64_t m_samples = 0;
};

// Owns the backend; the pin holds only a raw pointer to it.
class CAudioCaptureFilter : public CSource {
  public:
    explicit CAudioCaptureFilter(std::unique_ptr<AudioBackend> backend)
        : CSource(L"Audio source", CLSID_AudioCapture, &m_hr), m_backend(std::move(backend))
    {
        AddPin(new CAudioStream(&m_hr, this, m_backend.get()));
    }
    ~CAudioCaptureFilter() override
    {
        // Stop runs in the body, while the backend still exists, since members are destroyed only
        // after the body.
        Stop();
        m_paStreams.clear();
    }

  private:
    HRESULT m_hr = S_OK;
    std::unique_ptr<AudioBackend> m_backend;
};

// Guards the factory that SetAudioCaptureFactory swaps and MakeAudioCaptureFilter reads.
std::mutex g_audioFactoryLock;
AudioCaptureFactory g_audioFactory;

} // namespace

// Maps quality 0..100 onto quantisers 31 down to 2, rounded: 0 gives 31, 50 gives 31 - 15 = 16, 85
// gives 5, and 100 gives 1, raised to 2.
int QuantiserForQuality(int quality)
{
    quality = std::clamp(quality, 0, 100);
    return std::clamp(31 - (quality * 30 + 50) / 100, 2, 31);
}

// Builds the FMP4 output type with variable-size samples, the private data appended after the
// VIDEOINFOHEADER and counted in biSize. If the format block cannot be allocated, the type is left
// with only its major type and subtype.
void MakeMpeg4OutputType(int width, int height, int fps, const std::vector<uint8_t>& privateData, CMediaType* type)
{
    type->Reset();
    type->SetType(&MEDIATYPE_Video);
    type->SetSubtype(&MEDIASUBTYPE_FMP4);
    type->bFixedSizeSamples = FALSE;
    type->SetTemporalCompression(TRUE);
    type->SetFormatType(&FORMAT_VideoInfo);
    BYTE* block = type->AllocFormatBuffer(static_cast<ULONG>(sizeof(VIDEOINFOHEADER) + privateData.size()));
    if (!block)
        return;
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(block);
    // A nominal 24 bits per pixel per frame: 640 x 480 at 30 fps gives 221184000.
    vih->dwBitRate = static_cast<DWORD>(static_cast<float>(width * height * 24) * static_cast<float>(fps));
    // 100 ns units: 30 fps gives 333333.
    vih->AvgTimePerFrame = static_cast<REFERENCE_TIME>(10000000.0 / fps);
    vih->bmiHeader.biSize = static_cast<DWORD>(40 + privateData.size());
    vih->bmiHeader.biWidth = width;
    vih->bmiHeader.biHeight = height;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = 24;
    vih->bmiHeader.biCompression = kFourccFmp4;
    vih->bmiHeader.biSizeImage = static_cast<DWORD>(width * height * 24 / 8);
    if (!privateData.empty())
        std::memcpy(block + sizeof(VIDEOINFOHEADER), privateData.data(), privateData.size());
}

// Each maker returns a new filter owned by a shared pointer.
std::shared_ptr<IBaseFilter> MakeVideoEncoder()
{
    return std::make_shared<CVideoEncoderFilter>();
}
std::shared_ptr<IBaseFilter> MakeAviMux()
{
    return std::make_shared<CAviMux>();
}
std::shared_ptr<IBaseFilter> MakeFileWriter()
{
    return std::make_shared<CFileWriter>();
}
std::shared_ptr<IBaseFilter> MakeNullRenderer()
{
    return std::make_shared<CNullRenderer>();
}

CAlsaCapture::~CAlsaCapture()
{
    if (m_pcm)
        snd_pcm_close(static_cast<snd_pcm_t*>(m_pcm));
}

// Opens the device without blocking and asks for interleaved 16-bit little-endian stereo at 44100
// Hz; the near calls may settle on other values, which are read back. On any failure the returned
// pointer is null and the destructor of the partly built capture closes the device.
std::unique_ptr<CAlsaCapture> CAlsaCapture::Open(const std::string& device)
{
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    std::unique_ptr<CAlsaCapture> capture(new CAlsaCapture());
    capture->m_pcm = pcm;
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    unsigned rate = 44100, channels = 2;
    int dir = 0;
    if (snd_pcm_hw_params_any(pcm, hw) < 0 ||
        snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE) < 0 ||
        snd_pcm_hw_params_set_channels_near(pcm, hw, &channels) < 0 ||
        snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, &dir) < 0 || snd_pcm_hw_params(pcm, hw) < 0 ||
        snd_pcm_prepare(pcm) < 0)
        return nullptr;
    capture->m_rate = static_cast<int>(rate);
    capture->m_channels = static_cast<int>(channels);
    // Channel counts above 8 are refused along with zero rates or channels.
    if (capture->m_rate <= 0 || capture->m_channels <= 0 || capture->m_channels > 8)
        return nullptr;
    // Capture starts now, so samples are queued before the first Read.
    snd_pcm_start(pcm);
    return capture;
}

// Returns frames read, 0 when nothing came within the wait or after a recovered overrun, and -1
// when the device cannot go on, which ends the audio stream.
long CAlsaCapture::Read(int16_t* target, long frames, int timeoutMs)
{
    auto* pcm = static_cast<snd_pcm_t*>(m_pcm);
    if (!pcm || !target || frames <= 0)
        return -1;
    // A zero result is the timeout; an error from the wait falls through to readi, which reports
    // it.
    const int ready = snd_pcm_wait(pcm, timeoutMs);
    if (ready == 0)
        return 0;
    snd_pcm_sframes_t n = snd_pcm_readi(pcm, target, static_cast<snd_pcm_uframes_t>(frames));
    // In non-blocking mode EAGAIN only means no frames yet.
    if (n == -EAGAIN)
        return 0;
    if (n == -EPIPE || n == -ESTRPIPE) {
        // An overrun: start again and lose only what the device dropped.
        if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0)
            return -1;
        snd_pcm_start(pcm);
        return 0;
    }
    return n < 0 ? -1 : static_cast<long>(n);
}

// An empty factory makes MakeAudioCaptureFilter open ALSA devices again.
void SetAudioCaptureFactory(AudioCaptureFactory factory)
{
    std::lock_guard<std::mutex> guard(g_audioFactoryLock);
    g_audioFactory = std::move(factory);
}

// A set factory decides alone, and its result, null included, is returned; only without one is the
// path opened as an ALSA device.
std::shared_ptr<IBaseFilter> MakeAudioCaptureFilter(const std::wstring& path)
{
    {
        std::lock_guard<std::mutex> guard(g_audioFactoryLock);
        if (g_audioFactory)
            return g_audioFactory(path);
    }
    auto capture = CAlsaCapture::Open(WideToUtf8(path));
    if (!capture)
        return nullptr;
    return std::make_shared<CAudioCaptureFilter>(std::make_unique<AlsaBackend>(std::move(capture)));
}

std::shared_ptr<IBaseFilter> MakeFakeAudioCapture(int rate)
{
    return std::make_shared<CAudioCaptureFilter>(std::make_unique<ToneBackend>(rate));
}

void RegisterAudioDeviceProvider()
{
    // The device list is read each time the category is enumerated; each moniker carries the
    // device's properties and makes its filter only when bound.
    SetDeviceProvider(CLSID_AudioInputDeviceCategory, [] {
        std::vector<std::shared_ptr<IMoniker>> entries;
        for (const auto& device : platform::audio::ListCaptureDevices()) {
            std::map<std::wstring, std::wstring> properties{{L"FriendlyName", device.name},
                                                            {L"Description", device.description},
                                                            {L"DevicePath", device.path},
                                                            {L"WaveInID", std::to_wstring(device.waveInId)}};
            // The path is copied into the bind function so the moniker does not depend on the
            // device list outliving it.
            const std::wstring path = device.path;
            entries.push_back(std::make_shared<IMoniker>(std::move(properties),
                                                         [path](std::shared_ptr<IBaseFilter>* filter) {
                                                             *filter = MakeAudioCaptureFilter(path);
                                                             return *filter ? S_OK : E_FAIL;
                                                         }));
        }
        return entries;
    });
}

// Two named fault points can make the probe fail or report a full disk. Otherwise the result is
// the space available to unprivileged users, free blocks times fragment size: 1000 blocks of 4096
// bytes give 4096000; an empty folder or a failing statvfs gives false.
bool ProbeFreeSpace(const std::wstring& folder, uint64_t* freeBytes)
{
    if (!freeBytes || platform::fault::ShouldFail("recording-space-probe"))
        return false;
    if (platform::fault::ShouldFail("recording-disk-full")) {
        *freeBytes = 0;
        return true;
    }
    struct statvfs st {};
    if (folder.empty() || ::statvfs(WideToUtf8(folder).c_str(), &st) != 0)
        return false;
    *freeBytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    return true;
}

} // namespace platform::camera
