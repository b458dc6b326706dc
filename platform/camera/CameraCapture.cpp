/*
 * Exposes a Video4Linux2 camera through a DirectShow-style source filter with a single output pin,
 * plus stream-config, camera-control, proc-amp and topology interfaces. The filter opens the
 * device node on first use, enumerates pixel formats, sizes and shortest frame intervals once, and
 * turns a chosen media type into driver format and rate settings. Run maps and queues driver
 * buffers and turns streaming on; the pin's thread then dequeues one buffer per sample, copies it
 * and requeues it. Stop releases the buffers after that thread has joined. Controls go through a
 * fixed table of V4L2 ids, and extension-unit requests are matched by GUID against USB descriptors
 * read from sysfs.
 */
#include "platform/camera/CameraCapture.h"

#include "platform/media/CameraControls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/mman.h>

namespace platform::camera {

namespace {

// g_factory is only read or written while holding g_factoryLock. While it is empty,
// MakeCaptureFilter builds the V4L2 filter.
std::mutex g_factoryLock;
CaptureFilterFactory g_factory;

const CLSID CLSID_V4L2Capture = {0x7b1e44c2, 0x5d0a, 0x4f63, {0x8e, 0x2a, 0x31, 0x90, 0x6c, 0x4d, 0xa5, 0x18}};

// Keeps the low 16 bits of errno under fixed high bits that carry the failure bit, so SUCCEEDED is
// always false for the result. For example, errno 16 gives 0x80070010.
HRESULT FromErrno(int e)
{
    return static_cast<HRESULT>(0x80070000L | (e & 0xFFFF));
}

// One entry per supported pixel format and frame size. fourcc is the driver's code, and subtype is
// the media subtype reported for it.
struct Caps {
    uint32_t fourcc;
    GUID subtype;
    int width;
    int height;
    REFERENCE_TIME interval; // shortest frame interval, 100 ns
};

// Camera control properties and their V4L2 controls; the auto control gives flag 1.
struct ControlMap {
    // true for IAMVideoProcAmp properties and false for IAMCameraControl ones. FindControl matches
    // on both this field and property.
    bool procAmp;
    long property;
    uint32_t id;
    // 0 when the control has no automatic companion. This makes RangeOf, GetOf and SetOf skip the
    // auto steps.
    uint32_t autoId;
};
constexpr ControlMap kControls[] = {
    {false, CameraControl_Pan, V4L2_CID_PAN_ABSOLUTE, 0},
    {false, CameraControl_Tilt, V4L2_CID_TILT_ABSOLUTE, 0},
    {false, CameraControl_Zoom, V4L2_CID_ZOOM_ABSOLUTE, 0},
    {false, CameraControl_Focus, V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO},
    {false, CameraControl_Privacy, V4L2_CID_PRIVACY, 0},
    {true, VideoProcAmp_Brightness, V4L2_CID_BRIGHTNESS, 0},
    {true, VideoProcAmp_Contrast, V4L2_CID_CONTRAST, 0},
    {true, VideoProcAmp_WhiteBalance, V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE},
};

// Linear search of kControls. Unmapped properties give nullptr, which callers turn into
// E_PROP_ID_UNSUPPORTED.
const ControlMap* FindControl(bool procAmp, long property)
{
    for (const ControlMap& c : kControls)
        if (c.procAmp == procAmp && c.property == property)
            return &c;
    return nullptr; // roll has no V4L2 control
}

class CV4L2Capture;

// The filter's only output pin. The constructor registers it with the filter, and format and frame
// work is forwarded to the owning capture object.
class CV4L2Stream : public CSourceStream {
  public:
    CV4L2Stream(HRESULT* phr, CSource* filter, CV4L2Capture* capture)
        : CSourceStream(L"V4L2 stream", phr, filter, L"Capture"), m_capture(capture)
    {
        filter->AddPin(this);
    }
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties) override;
    HRESULT FillBuffer(IMediaSample* pSample) override;

  private:
    CV4L2Capture* m_capture;
};

// IAMVideoProcAmp and IAMCameraControl declare GetRange, Set and Get with identical signatures.
// The proc-amp side therefore lives in this separate object, which forwards with procAmp set to
// true.
class CProcAmp : public IAMVideoProcAmp {
  public:
    explicit CProcAmp(CV4L2Capture* owner) : m_owner(owner) {}
    HRESULT GetRange(long property, long* min, long* max, long* step, long* def, long* capsFlags) override;
    HRESULT Set(long property, long value, long flags) override;
    HRESULT Get(long property, long* value, long* flags) override;

  private:
    CV4L2Capture* m_owner;
};

// A topology node. Node numbers do not name UVC units on Linux: a request goes to the extension unit whose GUID
// it names.
class CUnitNode : public IKsControl {
  public:
    explicit CUnitNode(CV4L2Capture* owner) : m_owner(owner) {}
    HRESULT KsProperty(const KSP_NODE* request, ULONG requestLength, void* data, ULONG dataLength,
                       ULONG* returned) override;

  private:
    CV4L2Capture* m_owner;
};

class CV4L2Capture : public CSource,
                     public CCameraCaptureInfo,
                     public IAMStreamConfig,
                     public IAMCameraControl,
                     public IKsTopologyInfo {
  public:
    explicit CV4L2Capture(const CameraDevice& device)
        : CSource(device.friendlyName.c_str(), CLSID_V4L2Capture, nullptr), m_device(device), m_procAmp(this)
    {
        HRESULT hr = S_OK;
        new CV4L2Stream(&hr, this, this);
    }
    // Streaming is stopped and buffers are unmapped before the descriptor they were mapped from is
    // closed.
    ~CV4L2Capture() override
    {
        Stop();
        ReleaseBuffers();
        if (m_fd >= 0)
            v4l2_close(m_fd);
    }

    const std::string& Node() const override { return m_device.node; }
    const std::wstring& DevicePath() const override { return m_device.devicePath; }

    // IAMVideoProcAmp hands out the m_procAmp member rather than this, because the filter's own
    // Get, Set and GetRange serve camera controls.
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IAMStreamConfig)
            return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
        if (riid == IID_IAMCameraControl)
            return GetInterface(static_cast<IAMCameraControl*>(this), ppv);
        if (riid == IID_IAMVideoProcAmp)
            return GetInterface(static_cast<IAMVideoProcAmp*>(&m_procAmp), ppv);
        if (riid == IID_IKsTopologyInfo)
            return GetInterface(static_cast<IKsTopologyInfo*>(this), ppv);
        return CSource::NonDelegatingQueryInterface(riid, ppv);
    }

    // Opens the device on first use under m_fdLock. A failed open leaves -1, so the next call
    // tries again. O_NONBLOCK is what makes DQBUF report EAGAIN in ReadFrame.
    int Fd()
    {
        std::lock_guard<std::mutex> guard(m_fdLock);
        if (m_fd < 0) {
            const std::string dev = "/dev/" + m_device.node;
            m_fd = v4l2_open(dev.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        }
        return m_fd;
    }

    // ---- formats ----
    const std::vector<Caps>& CapsList()
    {
        if (m_capsRead)
            return m_caps;
        // The flag is set before the open, so a device that cannot be opened keeps an empty list
        // for the rest of the filter's life.
        m_capsRead = true;
        const int fd = Fd();
        if (fd < 0)
            return m_caps;
        for (uint32_t fi = 0;; ++fi) {
            v4l2_fmtdesc desc{};
            desc.index = fi;
            desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            if (v4l2_ioctl(fd, VIDIOC_ENUM_FMT, &desc) != 0)
                break;
            GUID subtype;
            if (desc.pixelformat == V4L2_PIX_FMT_MJPEG)
                subtype = MEDIASUBTYPE_MJPG;
            else if (desc.pixelformat == V4L2_PIX_FMT_YUYV)
                subtype = MEDIASUBTYPE_YUY2;
            else if (desc.pixelformat == V4L2_PIX_FMT_BGR24)
                subtype = MEDIASUBTYPE_RGB24;
            else
                continue;
            for (uint32_t si = 0;; ++si) {
                v4l2_frmsizeenum size{};
                size.index = si;
                size.pixel_format = desc.pixelformat;
                if (v4l2_ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0)
                    break;
                int w = 0, h = 0;
                if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                    w = static_cast<int>(size.discrete.width);
                    h = static_cast<int>(size.discrete.height);
                } else {
                    // A stepwise or continuous range contributes only its largest size, and the
                    // loop ends after that single entry.
                    w = static_cast<int>(size.stepwise.max_width);
                    h = static_cast<int>(size.stepwise.max_height);
                }
                m_caps.push_back({desc.pixelformat, subtype, w, h, ShortestInterval(fd, desc.pixelformat, w, h)});
                if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE)
                    break;
            }
        }
        return m_caps;
    }

    // Converts each interval fraction to 100 ns units and keeps the smallest. For example, 1/15 s
    // gives 1 * 10000000 / 15 = 666666. For a stepwise range, its min is the shortest interval, so
    // one entry is enough.
    static REFERENCE_TIME ShortestInterval(int fd, uint32_t fourcc, int w, int h)
    {
        REFERENCE_TIME best = 0;
        for (uint32_t i = 0;; ++i) {
            v4l2_frmivalenum iv{};
            iv.index = i;
            iv.pixel_format = fourcc;
            iv.width = static_cast<uint32_t>(w);
            iv.height = static_cast<uint32_t>(h);
            if (v4l2_ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &iv) != 0)
                break;
            const v4l2_fract f = iv.type == V4L2_FRMIVAL_TYPE_DISCRETE ? iv.discrete : iv.stepwise.min;
            // A zero denominator is skipped to avoid dividing by zero.
            if (f.denominator == 0)
                continue;
            const REFERENCE_TIME t = static_cast<REFERENCE_TIME>(f.numerator) * 10000000 / f.denominator;
            if (best == 0 || t < best)
                best = t;
            if (iv.type != V4L2_FRMIVAL_TYPE_DISCRETE)
                break;
        }
        // 333333 is the fallback when the driver reports no usable interval.
        return best ? best : 333333;
    }

    static CMediaType TypeOf(const Caps& c)
    {
        CMediaType mt;
        mt.SetType(&MEDIATYPE_Video);
        mt.SetSubtype(&c.subtype);
        mt.SetFormatType(&FORMAT_VideoInfo);
        const bool yuy2 = c.subtype == MEDIASUBTYPE_YUY2;
        // Sample size is width * height * bytes per pixel. For example, 640x480 YUY2 gives 640 *
        // 480 * 2 = 614400. Every other subtype is counted at 3 bytes per pixel.
        const long bytes = static_cast<long>(c.width) * c.height * (yuy2 ? 2 : 3);
        mt.SetSampleSize(static_cast<ULONG>(bytes));
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
        if (!vih)
            return mt;
        vih->AvgTimePerFrame = c.interval;
        vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih->bmiHeader.biWidth = c.width;
        // YUY2 arrives top-down; RGB24 from the device too, so its height is negative.
        vih->bmiHeader.biHeight = c.subtype == MEDIASUBTYPE_RGB24 ? -c.height : c.height;
        vih->bmiHeader.biPlanes = 1;
        vih->bmiHeader.biBitCount = yuy2 ? 16 : 24;
        // BGR24 is described as BI_RGB; other formats put the driver's fourcc in biCompression.
        vih->bmiHeader.biCompression = c.fourcc == V4L2_PIX_FMT_BGR24 ? BI_RGB : c.fourcc;
        vih->bmiHeader.biSizeImage = static_cast<DWORD>(bytes);
        return mt;
    }

    HRESULT GetNumberOfCapabilities(int* piCount, int* piSize) override
    {
        if (!piCount || !piSize)
            return E_POINTER;
        *piCount = static_cast<int>(CapsList().size());
        *piSize = sizeof(VIDEO_STREAM_CONFIG_CAPS);
        return S_OK;
    }

    // Each capability is a single size, so min and max output sizes are equal. An index past the
    // end gives S_FALSE rather than an error.
    HRESULT GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) override
    {
        if (!ppmt || !pSCC)
            return E_POINTER;
        const auto& caps = CapsList();
        if (iIndex < 0 || iIndex >= static_cast<int>(caps.size()))
            return S_FALSE;
        const Caps& c = caps[static_cast<size_t>(iIndex)];
        CMediaType mt = TypeOf(c);
        *ppmt = CreateMediaType(&mt);
        VIDEO_STREAM_CONFIG_CAPS scc{};
        scc.guid = FORMAT_VideoInfo;
        scc.InputSize = SIZE{c.width, c.height};
        scc.MinOutputSize = scc.MaxOutputSize = scc.InputSize;
        scc.MinFrameInterval = c.interval;
        // 10000000 units of 100 ns is one second, the longest interval offered.
        scc.MaxFrameInterval = 10000000;
        std::memcpy(pSCC, &scc, sizeof(scc));
        return *ppmt ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT SetFormat(AM_MEDIA_TYPE* pmt) override
    {
        if (!pmt)
            return E_POINTER;
        // Changing the format is allowed only while the filter is stopped.
        if (State() != State_Stopped)
            return VFW_E_WRONG_STATE;
        const CMediaType wanted(*pmt);
        const VIDEOINFOHEADER* vih = wanted.VideoInfo();
        for (const Caps& c : CapsList()) {
            // Heights are compared by absolute value because TypeOf stores RGB24 heights as
            // negative.
            if (c.subtype != pmt->subtype || (vih && (vih->bmiHeader.biWidth != c.width ||
                                                      std::abs(vih->bmiHeader.biHeight) != c.height)))
                continue;
            const int fd = Fd();
            v4l2_format fmt{};
            fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            fmt.fmt.pix.width = static_cast<uint32_t>(c.width);
            fmt.fmt.pix.height = static_cast<uint32_t>(c.height);
            fmt.fmt.pix.pixelformat = c.fourcc;
            fmt.fmt.pix.field = V4L2_FIELD_NONE;
            if (v4l2_ioctl(fd, VIDIOC_S_FMT, &fmt) != 0)
                return FromErrno(errno);
            // S_FMT may adjust the request. A result that differs in size or pixel format is
            // refused, not silently accepted.
            if (static_cast<int>(fmt.fmt.pix.width) != c.width || static_cast<int>(fmt.fmt.pix.height) != c.height ||
                fmt.fmt.pix.pixelformat != c.fourcc)
                return VFW_E_INVALIDMEDIATYPE;
            CMediaType chosen = TypeOf(c);
            // The wanted frame time goes to the driver as numerator over 10000000. The returned
            // fraction, which the driver may have changed, is converted back into the chosen type.
            if (vih && vih->AvgTimePerFrame > 0) {
                v4l2_streamparm parm{};
                parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
                parm.parm.capture.timeperframe.numerator = static_cast<uint32_t>(vih->AvgTimePerFrame);
                parm.parm.capture.timeperframe.denominator = 10000000;
                if (v4l2_ioctl(fd, VIDIOC_S_PARM, &parm) == 0 && parm.parm.capture.timeperframe.denominator) {
                    auto* out = reinterpret_cast<VIDEOINFOHEADER*>(chosen.pbFormat);
                    out->AvgTimePerFrame = static_cast<REFERENCE_TIME>(parm.parm.capture.timeperframe.numerator) *
                                           10000000 / parm.parm.capture.timeperframe.denominator;
                }
            }
            m_current = chosen;
            // The driver's sizeimage can exceed the computed sample size, so the larger value
            // sizes the buffers.
            m_frameBytes = std::max<long>(static_cast<long>(fmt.fmt.pix.sizeimage), static_cast<long>(chosen.lSampleSize));
            return S_OK;
        }
        return VFW_E_INVALIDMEDIATYPE;
    }

    HRESULT GetFormat(AM_MEDIA_TYPE** ppmt) override
    {
        if (!ppmt)
            return E_POINTER;
        // With nothing chosen yet, the first capability becomes the current type. This only
        // records the type; the device is not reconfigured.
        if (!m_current.IsValid()) {
            const auto& caps = CapsList();
            if (caps.empty())
                return VFW_E_NOT_CONNECTED;
            m_current = TypeOf(caps[0]);
        }
        *ppmt = CreateMediaType(&m_current);
        return *ppmt ? S_OK : E_OUTOFMEMORY;
    }

    // Calls GetFormat for its side effect of filling m_current and frees the copy it returns. The
    // result stays invalid only when the device lists no formats.
    const CMediaType& Current()
    {
        if (!m_current.IsValid()) {
            AM_MEDIA_TYPE* mt = nullptr;
            if (GetFormat(&mt) == S_OK)
                DeleteMediaType(mt);
        }
        return m_current;
    }
    long FrameBytes() { return std::max<long>(m_frameBytes, static_cast<long>(Current().lSampleSize)); }

    // ---- streaming ----
    HRESULT Run(REFERENCE_TIME tStart) override
    {
        // Buffers are set up only on the transition into running, so a repeated Run does not
        // request them again.
        if (State() != State_Running) {
            HRESULT hr = StartStreaming();
            if (FAILED(hr))
                return hr;
        }
        return CSource::Run(tStart);
    }
    HRESULT Stop() override
    {
        HRESULT hr = CSource::Stop(); // joins the streaming thread first
        // Runs after the base Stop so the joined streaming thread no longer reads the mapped
        // buffers while they are unmapped.
        ReleaseBuffers();
        return hr;
    }

    HRESULT StartStreaming()
    {
        const int fd = Fd();
        if (fd < 0)
            return FromErrno(errno);
        // If no format has been chosen, the default from GetFormat is applied to the device before
        // buffers are requested.
        if (!m_current.IsValid()) {
            AM_MEDIA_TYPE* mt = nullptr;
            if (GetFormat(&mt) != S_OK)
                return VFW_E_NOT_CONNECTED;
            HRESULT hr = SetFormat(mt);
            DeleteMediaType(mt);
            if (FAILED(hr))
                return hr;
        }
        v4l2_requestbuffers req{};
        // Four buffers are asked for. The driver writes back the count it granted, and the loop
        // below uses that count.
        req.count = 4;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        // Another program streaming from the camera makes this fail with EBUSY.
        if (v4l2_ioctl(fd, VIDIOC_REQBUFS, &req) != 0)
            return FromErrno(errno);
        for (uint32_t i = 0; i < req.count; ++i) {
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            buf.index = i;
            if (v4l2_ioctl(fd, VIDIOC_QUERYBUF, &buf) != 0)
                return FailStart(errno);
            // Each granted buffer is mapped, recorded and then queued, so FailStart can unmap
            // whatever was mapped before a failure.
            void* p = v4l2_mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, buf.m.offset);
            if (p == MAP_FAILED)
                return FailStart(errno);
            m_buffers.push_back({p, buf.length});
            if (v4l2_ioctl(fd, VIDIOC_QBUF, &buf) != 0)
                return FailStart(errno);
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (v4l2_ioctl(fd, VIDIOC_STREAMON, &type) != 0)
            return FailStart(errno);
        // Set only after STREAMON succeeds, so ReleaseBuffers issues STREAMOFF only when streaming
        // is really on.
        m_streaming = true;
        return S_OK;
    }
    HRESULT FailStart(int e)
    {
        ReleaseBuffers();
        return FromErrno(e);
    }
    void ReleaseBuffers()
    {
        // Without a descriptor nothing was mapped, so there is nothing to undo.
        if (m_fd < 0)
            return;
        if (m_streaming) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            v4l2_ioctl(m_fd, VIDIOC_STREAMOFF, &type);
            m_streaming = false;
        }
        for (auto& b : m_buffers)
            v4l2_munmap(b.first, b.second);
        if (!m_buffers.empty()) {
            // The zeroed count asks the driver to free its buffers after they are unmapped.
            v4l2_requestbuffers req{};
            req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            req.memory = V4L2_MEMORY_MMAP;
            v4l2_ioctl(m_fd, VIDIOC_REQBUFS, &req);
        }
        m_buffers.clear();
    }

    // One frame into the sample: waits for the device (checking for a stop every 50 ms), then copies what it
    // filled, never more than the sample holds. S_FALSE ends the stream.
    HRESULT ReadFrame(CSourceStream* stream, IMediaSample* sample)
    {
        // Loops until the pin has a pending request such as stop. The 50 ms poll timeout is what
        // bounds how late a stop is noticed.
        while (!stream->CheckRequest(nullptr)) {
            pollfd p{m_fd, POLLIN, 0};
            const int r = poll(&p, 1, 50);
            // EINTR is retried; any other poll error ends the stream.
            if (r < 0 && errno != EINTR)
                return S_FALSE;
            if (r <= 0)
                continue;
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            if (v4l2_ioctl(m_fd, VIDIOC_DQBUF, &buf) != 0) {
                // The descriptor is non-blocking, so a wakeup without a ready frame gives EAGAIN
                // and the wait resumes.
                if (errno == EAGAIN)
                    continue;
                return S_FALSE; // unplugged
            }
            BYTE* data = nullptr;
            sample->GetPointer(&data);
            // The copy is capped by the bytes the driver filled, the sample's size and the mapped
            // length. An out-of-range index gives 0, and then nothing is copied.
            const size_t n = std::min<size_t>({buf.bytesused, static_cast<size_t>(sample->GetSize()),
                                               buf.index < m_buffers.size() ? m_buffers[buf.index].second : 0});
            if (data && n)
                std::memcpy(data, m_buffers[buf.index].first, n);
            sample->SetActualDataLength(static_cast<long>(n));
            // Converts the driver timestamp to 100 ns units. For example, 2 s and 500 us give
            // 20000000 + 5000 = 20005000. The end time is one unit later.
            const REFERENCE_TIME t = static_cast<REFERENCE_TIME>(buf.timestamp.tv_sec) * 10000000 +
                                     buf.timestamp.tv_usec * 10;
            REFERENCE_TIME end = t + 1;
            REFERENCE_TIME start = t;
            sample->SetTime(&start, &end);
            // The buffer goes back to the driver after the copy so it can be filled again.
            v4l2_ioctl(m_fd, VIDIOC_QBUF, &buf);
            return S_OK;
        }
        return S_FALSE;
    }

    // ---- controls ----
    HRESULT RangeOf(bool procAmp, long property, long* min, long* max, long* step, long* def, long* caps)
    {
        if (!min || !max || !step || !def || !caps)
            return E_POINTER;
        const ControlMap* c = FindControl(procAmp, property);
        const int fd = Fd();
        if (!c || fd < 0)
            return E_PROP_ID_UNSUPPORTED;
        v4l2_queryctrl q{};
        q.id = c->id;
        if (v4l2_ioctl(fd, VIDIOC_QUERYCTRL, &q) != 0 || (q.flags & V4L2_CTRL_FLAG_DISABLED))
            return E_PROP_ID_UNSUPPORTED;
        *min = q.minimum, *max = q.maximum, *step = q.step, *def = q.default_value;
        *caps = CameraControl_Flags_Manual;
        v4l2_queryctrl a{};
        a.id = c->autoId;
        if (c->autoId && v4l2_ioctl(fd, VIDIOC_QUERYCTRL, &a) == 0 && !(a.flags & V4L2_CTRL_FLAG_DISABLED))
            *caps |= CameraControl_Flags_Auto;
        return S_OK;
    }
    HRESULT GetOf(bool procAmp, long property, long* value, long* flags)
    {
        if (!value || !flags)
            return E_POINTER;
        const ControlMap* c = FindControl(procAmp, property);
        const int fd = Fd();
        if (!c || fd < 0)
            return E_PROP_ID_UNSUPPORTED;
        v4l2_control ctrl{c->id, 0};
        if (v4l2_ioctl(fd, VIDIOC_G_CTRL, &ctrl) != 0)
            return FromErrno(errno);
        *value = ctrl.value;
        *flags = CameraControl_Flags_Manual;
        v4l2_control automatic{c->autoId, 0};
        // A nonzero auto control replaces the Manual flag with Auto.
        if (c->autoId && v4l2_ioctl(fd, VIDIOC_G_CTRL, &automatic) == 0 && automatic.value)
            *flags = CameraControl_Flags_Auto;
        return S_OK;
    }
    HRESULT SetOf(bool procAmp, long property, long value, long flags)
    {
        const ControlMap* c = FindControl(procAmp, property);
        const int fd = Fd();
        if (!c || fd < 0)
            return E_PROP_ID_UNSUPPORTED;
        // The auto control is written first on every call. When auto is requested, the manual
        // value is not sent.
        if (c->autoId) {
            v4l2_control automatic{c->autoId, (flags & CameraControl_Flags_Auto) ? 1 : 0};
            v4l2_ioctl(fd, VIDIOC_S_CTRL, &automatic);
            if (flags & CameraControl_Flags_Auto)
                return S_OK;
        }
        // The driver clamps an out-of-range value to the control's range.
        v4l2_control ctrl{c->id, static_cast<int32_t>(value)};
        return v4l2_ioctl(fd, VIDIOC_S_CTRL, &ctrl) == 0 ? S_OK : FromErrno(errno);
    }
    HRESULT GetRange(long property, long* min, long* max, long* step, long* def, long* caps) override
    {
        return RangeOf(false, property, min, max, step, def, caps);
    }
    HRESULT Set(long property, long value, long flags) override { return SetOf(false, property, value, flags); }
    HRESULT Get(long property, long* value, long* flags) override { return GetOf(false, property, value, flags); }

    // ---- extension units ----
    const std::vector<ExtensionUnit>& Units()
    {
        // Descriptors are read once. A failed read leaves an empty list for the rest of the
        // filter's life.
        if (!m_unitsRead) {
            m_unitsRead = true;
            m_units = ParseExtensionUnits(ReadUsbDescriptors("/sys", m_device.node));
        }
        return m_units;
    }
    HRESULT get_NumNodes(DWORD* count) override
    {
        if (!count)
            return E_POINTER;
        *count = static_cast<DWORD>(Units().size());
        return S_OK;
    }
    // Every node gets the same kind of object, because requests are routed by GUID and not by node
    // number. With no extension units, there are no nodes.
    HRESULT CreateNodeInstance(DWORD node, std::shared_ptr<IKsControl>* control) override
    {
        if (!control)
            return E_POINTER;
        (void)node;
        if (Units().empty())
            return E_INVALIDARG;
        *control = std::make_shared<CUnitNode>(this);
        return S_OK;
    }
    // Sends one UVC extension-unit query through the driver. Unit, selector and query are narrowed
    // to 8 bits and the size to 16 bits.
    HRESULT UnitQuery(int unit, int selector, int query, void* data, uint16_t size)
    {
        const int fd = Fd();
        if (fd < 0)
            return E_FAIL;
        uvc_xu_control_query q{};
        q.unit = static_cast<uint8_t>(unit);
        q.selector = static_cast<uint8_t>(selector);
        q.query = static_cast<uint8_t>(query);
        q.size = size;
        q.data = static_cast<uint8_t*>(data);
        return v4l2_ioctl(fd, UVCIOC_CTRL_QUERY, &q) == 0 ? S_OK : FromErrno(errno);
    }

  private:
    CameraDevice m_device;
    CProcAmp m_procAmp;
    std::mutex m_fdLock;
    int m_fd = -1;
    bool m_capsRead = false;
    std::vector<Caps> m_caps;
    CMediaType m_current;
    long m_frameBytes = 0;
    bool m_streaming = false;
    std::vector<std::pair<void*, size_t>> m_buffers;
    bool m_unitsRead = false;
    std::vector<ExtensionUnit> m_units;
};

HRESULT CV4L2Stream::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (iPosition != 0)
        return iPosition < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
    const CMediaType& current = m_capture->Current();
    if (!current.IsValid())
        return VFW_S_NO_MORE_ITEMS;
    *pmt = current;
    return S_OK;
}

HRESULT CV4L2Stream::CheckMediaType(const CMediaType* pmt)
{
    return pmt && m_capture->Current().MatchesExactly(*pmt) ? S_OK : VFW_E_INVALIDMEDIATYPE;
}

HRESULT CV4L2Stream::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties)
{
    pProperties->cBuffers = std::max(pProperties->cBuffers, 2L);
    pProperties->cbBuffer = m_capture->FrameBytes();
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = pAlloc->SetProperties(pProperties, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cbBuffer < pProperties->cbBuffer ? E_FAIL : S_OK;
}

HRESULT CV4L2Stream::FillBuffer(IMediaSample* pSample)
{
    return m_capture->ReadFrame(this, pSample);
}

HRESULT CProcAmp::GetRange(long property, long* min, long* max, long* step, long* def, long* capsFlags)
{
    return m_owner->RangeOf(true, property, min, max, step, def, capsFlags);
}
HRESULT CProcAmp::Set(long property, long value, long flags)
{
    return m_owner->SetOf(true, property, value, flags);
}
HRESULT CProcAmp::Get(long property, long* value, long* flags)
{
    return m_owner->GetOf(true, property, value, flags);
}

HRESULT CUnitNode::KsProperty(const KSP_NODE* request, ULONG requestLength, void* data, ULONG dataLength,
                              ULONG* returned)
{
    if (!request || requestLength < sizeof(KSP_NODE))
        return E_INVALIDARG;
    const ExtensionUnit* unit = nullptr;
    // The GUID in request->Set is compared with each unit. When GUIDs repeat, the last matching
    // unit wins.
    for (const ExtensionUnit& u : m_owner->Units())
        if (std::memcmp(&request->Set, u.guid.data(), 16) == 0)
            unit = &u;
    if (!unit)
        return E_PROP_SET_UNSUPPORTED;
    if (returned)
        *returned = 0;
    // The topology flag is stripped so that only the request kind is compared.
    const ULONG kind = request->Flags & ~KSPROPERTY_TYPE_TOPOLOGY;
    if (kind == KSPROPERTY_TYPE_SETSUPPORT) {
        // The unit answers GET_INFO of its first control when it is there.
        uint8_t info = 0;
        return m_owner->UnitQuery(unit->unitId, 1, UVC_GET_INFO, &info, 1);
    }
    // The limit of 0xFFFF matches the 16-bit size field of the UVC query.
    if (!data || dataLength == 0 || dataLength > 0xFFFF)
        return E_INVALIDARG;
    // Set maps to SET_CUR and get to GET_CUR, with the property Id as the control selector. Any
    // other kind is refused.
    const int query = kind == KSPROPERTY_TYPE_SET ? UVC_SET_CUR : kind == KSPROPERTY_TYPE_GET ? UVC_GET_CUR : -1;
    if (query < 0)
        return E_INVALIDARG;
    HRESULT hr = m_owner->UnitQuery(unit->unitId, static_cast<int>(request->Id), query, data,
                                    static_cast<uint16_t>(dataLength));
    // On success, the whole buffer is reported as transferred.
    if (SUCCEEDED(hr) && returned)
        *returned = dataLength;
    return hr;
}

} // namespace

void SetCaptureFilterFactory(CaptureFilterFactory factory)
{
    std::lock_guard<std::mutex> guard(g_factoryLock);
    g_factory = std::move(factory);
}

// The factory is copied under the lock and called outside it, so a slow factory or one that calls
// SetCaptureFilterFactory does not hold or re-enter g_factoryLock.
std::shared_ptr<IBaseFilter> MakeCaptureFilter(const CameraDevice& device)
{
    CaptureFilterFactory factory;
    {
        std::lock_guard<std::mutex> guard(g_factoryLock);
        factory = g_factory;
    }
    return factory ? factory(device) : MakeV4L2CaptureFilter(device);
}

std::shared_ptr<IBaseFilter> MakeV4L2CaptureFilter(const CameraDevice& device)
{
    return std::make_shared<CV4L2Capture>(device);
}

// Walks the descriptors by their leading length byte, with the type in the second byte. For
// example, a 9-byte descriptor at offset 0 moves the walk to offset 9. The walk stops at a length
// below 2 or one that runs past the end.
std::vector<ExtensionUnit> ParseExtensionUnits(const std::vector<uint8_t>& d)
{
    std::vector<ExtensionUnit> units;
    bool inVideoControl = false;
    for (size_t i = 0; i + 2 <= d.size();) {
        const size_t length = d[i];
        if (length < 2 || i + length > d.size())
            break;
        const uint8_t type = d[i + 1];
        // Each interface descriptor sets whether the class-specific descriptors that follow are
        // collected.
        if (type == 0x04 && length >= 9) // interface: class video (0x0E), subclass control (0x01)
            inVideoControl = d[i + 5] == 0x0E && d[i + 6] == 0x01;
        else if (type == 0x24 && inVideoControl && length >= 20 && d[i + 2] == 0x06) {
            // The unit id is at offset 3 and the 16-byte GUID at offsets 4 to 19, which is why a
            // length of at least 20 is required.
            ExtensionUnit unit{d[i + 3], {}};
            std::copy_n(d.begin() + static_cast<std::ptrdiff_t>(i + 4), 16, unit.guid.begin());
            units.push_back(unit);
        }
        i += length;
    }
    return units;
}

std::vector<uint8_t> ReadUsbDescriptors(const std::filesystem::path& sysfsRoot, const std::string& node)
{
    std::error_code ec;
    // The node's device is the USB interface; the descriptors belong to its parent, the USB device.
    const auto iface = std::filesystem::canonical(sysfsRoot / "class" / "video4linux" / node / "device", ec);
    // A node without a resolvable device link yields an empty descriptor list, and so no extension
    // units.
    if (ec)
        return {};
    std::ifstream in(iface.parent_path() / "descriptors", std::ios::binary);
    if (!in)
        return {};
    // Reads the whole binary file as bytes. An unreadable file also gives an empty result.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace platform::camera
