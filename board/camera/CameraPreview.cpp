// The preview graph (capture -> zoom filter -> sample grabber -> Smart Tee -> renderer into the view), the
// capture format and frame rate, and the frame path into the shared frame mapping.
#include "board/camera/DlgCamera.h"

#include "board/services/AppMessageBox.h"
#include "board/services/DIB.h"
#include "board/services/DpiPlacement.h"
#include "filters/orbiscale/Orbiscale.h"
#include "platform/camera/PreviewFilters.h"
#include "platform/media/CameraControls.h"
#include "platform/media/FilterRegistry.h"
#include "platform/media/FrameMapping.h"
#include "platform/media/Graph.h"
#include "platform/window/Clock.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

using platform::camera::IVideoDisplay;

namespace {

// Counts the frames the mapping accepted since the last reset. It also numbers each header, so the
// first frame published is frame 0. It is atomic because the grabber callback and the pump thread
// add to it while other code reads or resets it.
std::atomic<int> g_publishedFrames{0};

// The machine's OS code is asked only when nobody set one.
constexpr int kAskSystem = -1;

// A capture size to look for, in pixels; the candidates are tried in the order they are pushed.
struct FormatSize {
    int width;
    int height;
};

// Matches only a capability whose input size equals the wanted size exactly and whose type is MJPG
// video with a plain VIDEOINFOHEADER format. A null media type never matches.
bool IsMjpgCapability(const AM_MEDIA_TYPE* mt, const VIDEO_STREAM_CONFIG_CAPS& caps, const FormatSize& size)
{
    return mt && caps.InputSize.cx == size.width && caps.InputSize.cy == size.height &&
           mt->majortype == MEDIATYPE_Video && mt->subtype == MEDIASUBTYPE_MJPG && mt->formattype == FORMAT_VideoInfo;
}

} // namespace

int PublishedFrameCounter()
{
    return g_publishedFrames.load();
}

void ResetPublishedFrameCounter()
{
    g_publishedFrames = 0;
}

// Takes the first free output pin of upstream (the one with the given name when a name is passed,
// as with the Smart Tee's "Preview" pin) and any free input pin of downstream, then lets the graph
// connect them. A null filter gives E_POINTER, and a failed pin lookup returns its own code.
HRESULT ConnectFilters(CFilterGraph* graph, IBaseFilter* upstream, IBaseFilter* downstream, const WCHAR* name)
{
    if (!graph || !upstream || !downstream)
        return E_POINTER;
    IPin* out = nullptr;
    IPin* in = nullptr;
    HRESULT hr = FindUnconnectedPin(upstream, PINDIR_OUTPUT, name, &out);
    if (FAILED(hr))
        return hr;
    hr = FindUnconnectedPin(downstream, PINDIR_INPUT, nullptr, &in);
    if (FAILED(hr))
        return hr;
    return graph->Connect(out, in);
}

// Picks 10 or 20 frames per second. The marker file SLN_TH.ini in the program folder forces 10. So
// does OS code 600 with a rating below 3.51, or 601 with a rating below 4.01. A rating of 0 counts
// as unknown, not low: for example, 601 with a rating of 3.9 gives 10, and 601 with 0 gives 20.
int CDlgCamera::PreviewFrameRate()
{
    CString folder = m_strProgramFolder;
    if (folder.IsEmpty())
        GetModuleFolder(folder);
    // The error_code keeps exists() from throwing; a folder it cannot check counts as having no
    // marker.
    std::error_code ec;
    const std::filesystem::path marker =
        std::filesystem::path(static_cast<const wchar_t*>(folder)) / std::filesystem::path(L"SLN_TH.ini");
    if (!folder.IsEmpty() && std::filesystem::exists(marker, ec))
        return 10;
    const int os = m_nOSVersionCode == kAskSystem ? GetOSVersionCode() : m_nOSVersionCode;
    const double rating = m_fSystemRating;
    if (os == 600 && rating != 0 && rating < 3.51)
        return 10;
    if (os == 601 && rating != 0 && rating < 4.01)
        return 10;
    return 20;
}

// Binds only the first legacy filter whose friendly name matches exactly and keeps it in
// m_pOrbiscaleFilter, returning 1. It returns 0 when enumeration fails, nothing matches, or that
// first match cannot be bound; later matches are not tried.
int CDlgCamera::FindOrbiscaleFilter()
{
    std::vector<std::shared_ptr<IMoniker>> entries;
    if (CreateClassEnumerator(CLSID_LegacyAmFilterCategory, &entries) != S_OK)
        return 0;
    for (auto& entry : entries) {
        std::wstring name;
        if (entry->Read(L"FriendlyName", &name) != S_OK || name != L"Slatewise Filter")
            continue;
        // A new instance each preview: zoom, pan and rotation start from their initial values.
        std::shared_ptr<IBaseFilter> filter;
        if (entry->BindToObject(&filter) != S_OK || !filter)
            return 0;
        m_pOrbiscaleFilter = filter;
        return 1;
    }
    return 0;
}

// Returns 1 with the negotiated frame size once the device is ready and the frame is known.
// Otherwise it fills in 640x480 and returns 0. Null outputs give -1 and nothing is written.
int CDlgCamera::GetImageSize(int* width, int* height)
{
    if (!width || !height)
        return -1;
    if (m_bDeviceReady && !::IsRectEmpty(&m_rcFrame)) {
        *width = m_rcFrame.right - m_rcFrame.left;
        *height = m_rcFrame.bottom - m_rcFrame.top;
        return 1;
    }
    *width = 640;
    *height = 480;
    return 0;
}

// Returns 1 only when the graph runs. The format is chosen on the capture filter before it joins
// the graph. The chain is capture, then the optional zoom filter, grabber, Smart Tee and renderer,
// each connected to the previous tail. Commands are enabled only after Run succeeds.
int CDlgCamera::BuildPreviewGraph()
{
    if (!m_pCaptureFilter || !IsSelectedCameraPresent())
        return 0;
    // What a failed build left holds the device (one streamer per V4L2 node): release it first.
    if (m_pGraph)
        TearDownPreviewGraph();
    if (m_nModelCode == 3 || m_nModelCode == 4)
        ::Sleep(500);
    platform::camera::RegisterPreviewConverters();
    m_pGraph = std::make_unique<CFilterGraph>();
    m_pSmartTee = std::make_shared<platform::camera::CSmartTee>();

    // Capture format.
    const int rate = PreviewFrameRate();
    void* p = nullptr;
    IPin* pin = m_pCaptureFilter->GetPinCount() > 0 ? m_pCaptureFilter->GetPin(0) : nullptr;
    IAMStreamConfig* config =
        m_pCaptureFilter->QueryInterface(IID_IAMStreamConfig, &p) == S_OK ? static_cast<IAMStreamConfig*>(p) : nullptr;
    // Default interval in 100 ns units: 500000 is 50 ms, that is 20 frames per second. An empty
    // frame rect remains if no format reports a size.
    m_nFrameInterval = 500000;
    m_rcFrame = RECT{0, 0, 0, 0};
    if (pin && config) {
        int count = 0, size = 0;
        config->GetNumberOfCapabilities(&count, &size);
        std::vector<FormatSize> sizes;
        // At 20 fps with aspect 0 the order is 1280x720, 1024x768, 800x600, 640x480. At 10 fps
        // only 800x600 and 640x480 are tried.
        if (rate == 20 && m_nAspect == 0)
            sizes.push_back({1280, 720});
        if (rate == 20)
            sizes.push_back({1024, 768});
        sizes.push_back({800, 600});
        sizes.push_back({640, 480});
        bool matched = false;
        SIZE input{0, 0};
        // The last capability is never looked at.
        for (const FormatSize& s : sizes) {
            // The first capability matching the first size that has any match wins; matched ends
            // both loops.
            for (int i = 0; i + 1 < count && !matched; ++i) {
                AM_MEDIA_TYPE* mt = nullptr;
                VIDEO_STREAM_CONFIG_CAPS caps{};
                if (config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&caps)) != S_OK)
                    continue;
                if (IsMjpgCapability(mt, caps, s)) {
                    matched = true;
                    input = caps.InputSize;
                    if (mt->pbFormat && mt->cbFormat >= sizeof(VIDEOINFOHEADER))
                        reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat)->AvgTimePerFrame = 10000000 / rate;
                    config->SetFormat(mt);
                }
                DeleteMediaType(mt);
            }
            if (matched)
                break;
        }
        // With no MJPG match, capability 0 is applied whatever its type, and its input size
        // becomes the frame.
        if (!matched && count > 0) {
            AM_MEDIA_TYPE* mt = nullptr;
            VIDEO_STREAM_CONFIG_CAPS caps{};
            if (config->GetStreamCaps(0, &mt, reinterpret_cast<BYTE*>(&caps)) == S_OK) {
                input = caps.InputSize;
                config->SetFormat(mt);
                DeleteMediaType(mt);
            }
        }
        // The interval is read back from what the device accepted, so a device that ignored the
        // requested rate keeps its own.
        AM_MEDIA_TYPE* current = nullptr;
        if (config->GetFormat(&current) == S_OK && current) {
            if (current->pbFormat && current->cbFormat >= sizeof(VIDEOINFOHEADER))
                m_nFrameInterval = reinterpret_cast<VIDEOINFOHEADER*>(current->pbFormat)->AvgTimePerFrame;
            DeleteMediaType(current);
        }
        // The frame size comes from the capability's input size, not from the format's bitmap
        // header.
        m_rcFrame = RECT{0, 0, input.cx, input.cy};
    } else if (pin) {
        // A camera without formats to choose from: its one type gives the frame.
        CMediaType mt;
        if (pin->GetMediaType(0, &mt) == S_OK && mt.VideoInfo()) {
            const VIDEOINFOHEADER* vih = mt.VideoInfo();
            m_rcFrame = RECT{0, 0, vih->bmiHeader.biWidth, std::abs(vih->bmiHeader.biHeight)};
            if (vih->AvgTimePerFrame > 0)
                m_nFrameInterval = vih->AvgTimePerFrame;
        }
    }

    // previous tracks the tail of the chain, so the grabber attaches after the zoom filter when
    // one is found and after capture otherwise.
    m_pGraph->AddFilter(m_pCaptureFilter, L"Video Capture");
    std::shared_ptr<IBaseFilter> previous = m_pCaptureFilter;
    if (FindOrbiscaleFilter()) {
        m_bOrbiscaleInUse = 1;
        if (FAILED(m_pGraph->AddFilter(m_pOrbiscaleFilter, L"Slatewise Filter")))
            return 0;
        // Connection results on this chain are not checked; only AddFilter failures stop the
        // build.
        ConnectFilters(m_pGraph.get(), m_pCaptureFilter.get(), m_pOrbiscaleFilter.get(), nullptr);
        previous = m_pOrbiscaleFilter;
    } else {
        m_bOrbiscaleInUse = 0;
    }

    auto grabber = std::make_shared<CSampleGrabber>();
    m_pGrabberFilter = grabber;
    if (FAILED(m_pGraph->AddFilter(m_pGrabberFilter, L"SampleGrabber")))
        return 0;
    if (m_pGrabberFilter->QueryInterface(IID_ISampleGrabber, &p) != S_OK)
        return 0;
    m_pGrabber = static_cast<ISampleGrabber*>(p);
    // The grabber accepts only RGB32 video. m_bGrabberRgb32 tells ConvertFrameToBgra that the
    // buffer can be copied straight into the 32-bit frame bitmap.
    AM_MEDIA_TYPE wanted{};
    wanted.majortype = MEDIATYPE_Video;
    wanted.subtype = MEDIASUBTYPE_RGB32;
    wanted.formattype = FORMAT_VideoInfo;
    m_bGrabberRgb32 = 1;
    // Buffered samples are what GetCurrentBuffer reads when the pump pulls frames without a
    // callback.
    if (FAILED(m_pGrabber->SetMediaType(&wanted)) || FAILED(m_pGrabber->SetBufferSamples(TRUE)))
        return 0;
    ConnectFilters(m_pGraph.get(), previous.get(), m_pGrabberFilter.get(), nullptr);

    if (FAILED(m_pGraph->AddFilter(m_pSmartTee, L"Smart Tee")))
        return 0;
    ConnectFilters(m_pGraph.get(), m_pGrabberFilter.get(), m_pSmartTee.get(), nullptr);

    m_pRenderer = std::make_shared<platform::camera::CVideoRenderer>();
    if (m_pRenderer->QueryInterface(IID_IVideoDisplay, &p) != S_OK)
        return 0;
    m_pDisplay = static_cast<IVideoDisplay*>(p);
    m_pDisplay->SetAspectRatioMode(1);
    if (FAILED(m_pGraph->AddFilter(m_pRenderer, L"Video Renderer")))
        return 0;
    ConnectFilters(m_pGraph.get(), m_pSmartTee.get(), m_pRenderer.get(), L"Preview");

    // The renderer draws into the view and covers its whole client area; an absent view window
    // gives an empty rectangle.
    m_pDisplay->SetVideoWindow(m_view.m_hWnd);
    RECT client{0, 0, 0, 0};
    if (m_view.m_hWnd)
        m_view.GetClientRect(&client);
    m_pDisplay->SetVideoPosition(&client);
    m_pDisplay->RepaintVideo();

    LayoutView();
    {
        // The work buffer is emptied under the frame lock, so the next conversion rebuilds it at
        // the new frame size.
        std::lock_guard<std::mutex> guard(m_frameLock);
        m_workBitmap.clear();
        m_workBitmap.shrink_to_fit();
        m_nWorkWidth = m_nWorkHeight = 0;
    }

    // A graph that will not run leaves the view showing its busy text, disables the commands and
    // tears everything down, returning 0.
    if (FAILED(m_pGraph->Run())) {
        m_pDisplay->SetVideoWindow(nullptr);
        m_view.m_bBusy = 1;
        m_view.InvalidateRect(nullptr, FALSE);
        for (int command : {406, 402, 400, 401, 410, 412, 411})
            EnableCommand(command, FALSE);
        TearDownPreviewGraph();
        return 0;
    }
    m_view.m_bBusy = 0;
    m_view.m_bRunning = 1;
    InvalidateRect(nullptr, FALSE);
    SyncAdjustmentPanel();
    // In capture mode commands 400, 410 and 414 stay disabled.
    const bool capture = m_nCaptureMode != 0;
    for (int command : {400, 410, 414})
        EnableCommand(command, !capture);
    EnableCommand(401, FALSE);
    for (int command : {406, 403, 409, 413})
        EnableCommand(command, TRUE);
    // Only model codes 7 to 9 enable commands 404 and 408 and read the camera's pan and tilt
    // ranges.
    const bool cameraZoom = m_nModelCode >= 7 && m_nModelCode <= 9;
    EnableCommand(404, cameraZoom);
    EnableCommand(408, cameraZoom);
    if (cameraZoom) {
        m_cameraControl.GetPropertyRange(m_pCaptureFilter.get(), IID_IAMCameraControl, CameraControl_Pan, &m_panRange);
        m_cameraControl.GetPropertyRange(m_pCaptureFilter.get(), IID_IAMCameraControl, CameraControl_Tilt,
                                         &m_tiltRange);
    }
    m_bPreviewRunning = 1;
    return 1;
}

// Works with or without a graph and always returns 1. Timer 8 is killed only when a graph existed;
// StopRecording also kills it.
int CDlgCamera::TearDownPreviewGraph()
{
    for (int command : {406, 402, 400, 401, 412, 410, 411})
        EnableCommand(command, FALSE);
    if (m_pGraph) {
        // Returns once the streaming threads are joined: nothing calls the grabber callback after it.
        m_pGraph->Stop();
        KillTimer(8);
    }
    if (m_pGrabber)
        m_pGrabber->SetCallback(nullptr, 0);
    if (m_pDisplay)
        m_pDisplay->SetVideoWindow(nullptr);
    m_pDisplay = nullptr;
    m_pGrabber = nullptr;
    m_pGraph.reset();
    m_pSmartTee.reset();
    m_pOrbiscaleFilter.reset();
    m_pGrabberFilter.reset();
    m_pRenderer.reset();
    m_bOrbiscaleInUse = 0;
    // The device path is kept while the capture filter exists, so the same camera can be rebuilt.
    if (!m_pCaptureFilter)
        m_strDevicePath.clear();
    if (m_bRecording) {
        // A recording that outlives its picture: the file is finished first, then its frame rate is measured.
        m_nEndTime = static_cast<DWORD>(platform::clock::NowMs());
        if (m_pRecordGraph)
            m_pRecordGraph->Stop();
        FixAviFrameRate(m_strOutputPath);
        StopRecording();
    }
    m_bRecording = 0;
    PlaceIndicator();
    m_bPreviewRunning = 0;
    return 1;
}

// Returns a 32-bit top-down DIB (negative height) of the frame size, created again only when the
// size or depth differs: 640x480 gives Create(640, -480, 32). It returns null for an empty frame.
CDIB* CDlgCamera::PrepareFrameBitmap()
{
    const int w = m_rcFrame.right - m_rcFrame.left, h = m_rcFrame.bottom - m_rcFrame.top;
    if (w <= 0 || h <= 0)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_frameLock);
    if (!m_pFrameBitmap)
        m_pFrameBitmap = std::make_unique<CDIB>();
    if (m_pFrameBitmap->m_nWidth != w || m_pFrameBitmap->m_nHeight != h || m_pFrameBitmap->m_nBitCount != 32)
        m_pFrameBitmap->Create(w, -h, 32);
    return m_pFrameBitmap.get();
}

void CDlgCamera::RepaintVideo()
{
    if (m_pDisplay && m_bPreviewRunning)
        m_pDisplay->RepaintVideo();
}

// The renderer is given the whole client area, while m_rcVideo and m_rcPicture get the
// aspect-fitted rectangle. The picture size falls back to m_nPictureWidth and m_nPictureHeight
// before a frame size is known. While minimized the renderer is not moved.
void CDlgCamera::OnVideoPositionTimer()
{
    m_view.InvalidateRect(nullptr, TRUE);
    RECT client{0, 0, 0, 0};
    if (m_view.m_hWnd)
        m_view.GetClientRect(&client);
    const int cw = client.right - client.left, ch = client.bottom - client.top;
    if (m_bDeviceReady && cw > 0 && ch > 0) {
        const int pw = m_rcFrame.right > 0 ? m_rcFrame.right - m_rcFrame.left : m_nPictureWidth;
        const int ph = m_rcFrame.bottom > 0 ? m_rcFrame.bottom - m_rcFrame.top : m_nPictureHeight;
        const RECT fit = CalcAspectFitRect(cw, ch, pw, ph);
        if (m_pDisplay && m_nSizeType != SIZE_MINIMIZED) {
            m_pDisplay->SetVideoPosition(&client);
            m_pDisplay->RepaintVideo();
        }
        m_rcVideo = fit;
        m_rcPicture = fit;
    }
    PlaceCanvas();
    InvalidateViewFrame();
    InvalidateRect(nullptr, TRUE);
}

// ---- frame path ------------------------------------------------------------------------------------------------

void ConvertFrameToBgra(CDlgCamera* window, CDIB* target, const BYTE* data, long length)
{
    // Copies one frame through the work buffer into target, or into the window's frame bitmap when
    // target is null. The frame comes from data when given (the grabber callback) or from the
    // grabber's current buffer (the pump). Everything runs under m_frameLock, so PublishFrame
    // never reads a half-copied frame.
    if (!window || !window->m_pGrabber)
        return;
    std::lock_guard<std::mutex> guard(window->m_frameLock);
    if (!target)
        target = window->m_pFrameBitmap.get();
    if (!target || !target->m_pBits)
        return;
    // Bytes of a 32-bit target: 640x480 gives 1228800.
    const size_t targetBytes = static_cast<size_t>(target->m_nWidth) * target->m_nHeight * 4;
    if (window->m_workBitmap.empty() || window->m_nWorkWidth != target->m_nWidth ||
        window->m_nWorkHeight != target->m_nHeight) {
        // Made once per size: later frames reuse it.
        window->m_workBitmap.assign(targetBytes, 0);
        window->m_nWorkWidth = target->m_nWidth;
        window->m_nWorkHeight = target->m_nHeight;
    }
    // The conversion count rises even when no pixels are copied afterwards.
    ++window->m_nConvertedFrames;
    BYTE* work = window->m_workBitmap.data();
    const size_t workBytes = window->m_workBitmap.size();
    if (data && length > 0) {
        // A sample shorter than the work buffer leaves the tail of the previous frame in place.
        std::memcpy(work, data, std::min(workBytes, static_cast<size_t>(length)));
    } else {
        long size = 0;
        // GetCurrentBuffer with a null buffer only reports the size. A buffer larger than the work
        // buffer is skipped, not cut.
        if (window->m_pGrabber->GetCurrentBuffer(&size, nullptr) != S_OK || size <= 0)
            return;
        // The grabber copies only when the size given is at least its buffer's; never more than the work holds.
        if (static_cast<size_t>(size) > workBytes)
            return;
        long given = static_cast<long>(workBytes);
        if (window->m_pGrabber->GetCurrentBuffer(&given, reinterpret_cast<long*>(work)) != S_OK)
            return;
    }
    // Without RGB32 the target keeps its previous pixels.
    if (window->m_bGrabberRgb32)
        std::memcpy(target->m_pBits, work, std::min(targetBytes, workBytes));
}

// Writes the frame bitmap to the shared mapping under the frame lock. The counter rises only when
// the mapping accepts the frame; nothing happens without a mapping, a header or pixels.
void PublishFrame(CDlgCamera* window)
{
    if (!window)
        return;
    std::lock_guard<std::mutex> guard(window->m_frameLock);
    platform::media::CFrameMapping* mapping = window->m_pFrameMapping.get();
    CDIB* frame = window->m_pFrameBitmap.get();
    if (!mapping || !mapping->HasHeader() || !frame || !frame->m_pBits)
        return;
    platform::media::FrameHeader header;
    header.frameNumber = g_publishedFrames.load();
    header.width = frame->m_nWidth;
    header.height = frame->m_nHeight;
    // Only the low 32 bits of the interval fit into the header.
    header.frameInterval = static_cast<int32_t>(window->m_nFrameInterval & 0xFFFFFFFF);
    const size_t bytes = static_cast<size_t>(frame->m_nBitCount / 8) * frame->m_nWidth * frame->m_nHeight;
    // A mapping smaller than the frame (made by a reader for another size) is never written past.
    if (mapping->PublishFrame(header, frame->m_pBits, bytes))
        ++g_publishedFrames;
}

// Runs on the streaming thread for each sample once the callback is set; it always returns S_OK so
// streaming continues.
HRESULT ISLWSampleGrabberCB::BufferCB(double, BYTE* buffer, long length)
{
    if (m_pWindow) {
        ConvertFrameToBgra(m_pWindow, nullptr, buffer, length);
        PublishFrame(m_pWindow);
    }
    return S_OK;
}

// Publishes one frame per frame interval until m_bPumpStop is set. Each publish advances m_pumpDue
// by one interval, so a pump that is several intervals behind publishes back to back until it
// catches up, and sleeps 1 ms at a time otherwise. m_pumpClock, when set, replaces the steady
// clock.
int FramePumpThread(CDlgCamera* window)
{
    if (!window)
        return -1;
    using namespace std::chrono;
    auto now = [window] {
        return window->m_pumpClock ? window->m_pumpClock()
                                   : duration_cast<nanoseconds>(steady_clock::now().time_since_epoch());
    };
    // Durations, not counter products: nothing overflows however long the machine has been up.
    const nanoseconds interval = duration_cast<nanoseconds>(duration<LONGLONG, std::ratio<1, 10000000>>(
        std::max<LONGLONG>(window->m_nFrameInterval, 1)));
    while (!window->m_bPumpStop.load()) {
        if (window->m_pumpDue + interval < now()) {
            window->m_pumpDue += interval;
            ConvertFrameToBgra(window, nullptr, nullptr, 0);
            PublishFrame(window);
        } else {
            std::this_thread::sleep_for(milliseconds(1));
        }
    }
    return 0;
}
