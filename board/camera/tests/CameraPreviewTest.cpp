// The live preview with a scripted camera: capture format and rate, the graph end to end (picture, numbered
// frames, commands, a busy camera), zoom, pan and tilt, the adjustment panel, the frame path into the shared
// mapping, and the timers on the manual clock (zoom buttons, the button helper, camera loss, the drawing
// question, the pan / tilt follow).
#include "board/camera/tests/CameraFixture.h"

#include "board/services/DIB.h"
#include "platform/base/StrConv.h"
#include "filters/orbiscale/Orbiscale.h"
#include "platform/camera/CameraCapture.h"
#include "platform/camera/DeviceMonitor.h"
#include "platform/camera/HelperApps.h"
#include "platform/camera/PreviewFilters.h"
#include "platform/media/CameraControls.h"
#include "platform/media/FrameMapping.h"
#include "platform/media/testing/FakeCapture.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>

using namespace camtest;
namespace wt = platform::window::testing;
using platform::media::testing::CFakeCapture;
using platform::media::testing::FakeCaps;
using platform::media::testing::FakeControl;
using platform::media::testing::FakeFrame;
using platform::media::testing::FakeUnit;

namespace {

// Identifier of the extension unit that the model 1 cases answer through SetUnits. The button-read
// requests checked in the held-zoom test are addressed to this unit.
const GUID kModel1Unit = {0x5A215226, 0x3289, 0x4156, {0x89, 0x4A, 0x5C, 0x55, 0x7C, 0xDF, 0x96, 0x64}};
// Identifier of the unit that the model 6 cases script three replies under. Only the third reply
// carries the button bits, in its first byte.
const GUID kModel6Buttons = {0x74183E0A, 0x5482, 0x481A, {0xB4, 0x02, 0x48, 0xB8, 0xB8, 0xC4, 0x9C, 0xC8}};

// Counts the grabber's buffers and reads the frame number drawn into each.
class FrameCounter : public ISampleGrabberCB {
  public:
    // Width and height are the frame size a buffer must cover, at four bytes per pixel, before its
    // number is read. For 640 x 480 that is 1,228,800 bytes.
    FrameCounter(int width, int height) : m_width(width), m_height(height) {}
    // Nothing is recorded here. Every test installs this object with SetCallback mode 1, which
    // delivers buffers through BufferCB instead.
    HRESULT SampleCB(double, IMediaSample*) override { return S_OK; }
    HRESULT BufferCB(double, BYTE* buffer, long length) override
    {
        // BufferCB runs on the grabber's streaming thread while WaitFor runs on the test thread,
        // so both take the same mutex.
        std::lock_guard<std::mutex> guard(m_lock);
        // A shorter buffer is not read, but waiters are still woken below and re-check the count.
        // The cast keeps the size product in long.
        if (length >= static_cast<long>(m_width) * m_height * 4)
            m_numbers.push_back(FakeFrame::ReadNumber(buffer, m_width, m_height, true));
        // Waiters are notified after every buffer, so WaitFor's predicate is re-evaluated as soon
        // as the vector may have grown.
        m_changed.notify_all();
        return S_OK;
    }
    // Waits (for a notification, not for time) until `count` frames came; the bound only ends a broken run.
    std::vector<int> WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Returns when the predicate holds or after 20 s, whichever comes first. The predicate
        // form also handles spurious wake-ups.
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_numbers.size() >= count; });
        // Returns a copy of every number seen so far, which can be fewer than `count` after a
        // timeout. Callers therefore assert the size or compare the whole vector.
        return m_numbers;
    }

  private:
    int m_width, m_height;
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Frame numbers in arrival order. The numbered-frames test relies on this order being 0, 1, 2,
    // and so on.
    std::vector<int> m_numbers;
};

// Scripted button helper. Find reports m_window, Query returns m_mask, and Start records its argv
// and always reports success.
class FakeHelper : public platform::camera::IButtonHelper {
  public:
    bool Find() override { return m_window; }
    bool Start(const std::vector<std::string>& argv) override
    {
        // Each start is kept, so a test can check both how many times the helper was launched and
        // with which arguments.
        m_starts.push_back(argv);
        return true;
    }
    // Query returns the button mask directly. The model 1 case sets 0x40 and expects a zoom-out
    // step.
    int Query() override { return m_mask; }
    void Close() override {}
    bool m_window = false;
    int m_mask = 0;
    std::vector<std::vector<std::string>> m_starts;
};

// Builds a control description whose default is its minimum. Capabilities and current flags both
// default to manual, which the adjustment panel treats as adjustable.
FakeControl Range(long min, long max, long step, long value, long caps = CameraControl_Flags_Manual,
                  long flags = CameraControl_Flags_Manual)
{
    FakeControl c;
    // The comma operator sets each field in turn. `writable` keeps whatever FakeControl gives it
    // by default, and the stuck-axis test clears it by hand.
    c.min = min, c.max = max, c.step = step, c.def = min, c.caps = caps, c.value = value, c.flags = flags;
    return c;
}

// Scripted viewer application. Find succeeds only while m_running is set and then returns a fixed
// path and folder, while Close and Restart are counted or recorded.
class FakeViewer : public platform::camera::IViewerApp {
  public:
    bool Find(std::string* path, std::string* folder) override
    {
        // With the viewer not running, Find fails and the camera window has nothing to close or
        // restart.
        if (!m_running)
            return false;
        *path = "/opt/viewer/viewer";
        *folder = "/opt/viewer/";
        return true;
    }
    void Close() override
    {
        // Close also clears m_running. A later show therefore finds no viewer, which is why the
        // viewer test sees exactly one restart across two show/hide rounds.
        m_running = false;
        ++m_closes;
    }
    // Restart records the path it was given, which the viewer test compares with the path Find
    // returned.
    void Restart(const std::string& path) override { m_restarts.push_back(path); }
    bool m_running = false;
    int m_closes = 0;
    std::vector<std::string> m_restarts;
};

class PreviewTest : public CameraTest {
  protected:
    void SetUp() override
    {
        // The base fixture is set up first; everything below adds preview-specific hooks on top of
        // it.
        CameraTest::SetUp();
        // Registers the zoom filter's COM server so the graph build can create it. TearDown
        // unregisters it again.
        orbiscale::DllRegisterServer();
        // Every device selection receives whatever capture_ holds at that moment, because the
        // lambda reads the member when it is called. Calling UseCapture before Preview therefore
        // decides which scripted camera the graph binds.
        platform::camera::SetCaptureFilterFactory([this](const platform::camera::CameraDevice&) {
            return std::static_pointer_cast<IBaseFilter>(capture_);
        });
        // Only the button helper is injected here. The viewer slot stays empty unless a test
        // installs one itself, as the viewer test does.
        platform::camera::SetHelperApps(helper_, nullptr);
        // The mapping name carries the process id, so concurrent test processes never open each
        // other's shared memory.
        platform::media::SetFrameMappingName("/slw-preview-test-" + std::to_string(getpid()));
        // The published-frame counter starts from zero for each test, so the counts checked in the
        // frame-path tests cover only that test.
        ResetPublishedFrameCounter();
        // Default camera for every test: 640 x 480 RGB24. Tests that need another size or caps
        // list call UseCapture again before Preview.
        UseCapture(640, 480, MEDIASUBTYPE_RGB24);
    }
    void TearDown() override
    {
        // The graph is torn down while the window still exists. camera_ is empty only when a test
        // ended right after Remake.
        if (camera_)
            camera_->TearDownPreviewGraph();
        CameraTest::TearDown();
        // The capture object is released only after the graph that referenced it is gone.
        capture_.reset();
        // Each global hook installed in SetUp is reset here, so the next test starts without this
        // fixture's factory, helper, mapping name or filter registration.
        platform::camera::SetCaptureFilterFactory({});
        platform::camera::SetHelperApps(nullptr, nullptr);
        platform::media::SetFrameMappingName("");
        orbiscale::DllUnregisterServer();
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ec;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ec);
    }
    // The camera the next selection binds: frames only when the test releases them, numbers drawn in.
    CFakeCapture& UseCapture(int width, int height, const GUID& subtype)
    {
        // Each call replaces the previous object. A window built earlier keeps whatever graph it
        // built, while the next selection binds this new one.
        capture_ = std::make_shared<CFakeCapture>(width, height, subtype);
        // Manual frames: nothing flows until the test calls ReleaseFrames(n), so frame counts and
        // numbers are deterministic.
        capture_->SetManualFrames(true);
        // Each frame gets its number drawn in blocks, which FakeFrame::ReadNumber decodes on the
        // far side of the graph.
        capture_->SetNumberBlocks(true);
        return *capture_;
    }
    // A window with one camera of `product` ("Other" when 0), selected and its preview built.
    CDlgCamera& Preview(int product = 0, const char* card = "Cam", bool build = true)
    {
        // A nonzero product makes a maker device with that product code; zero makes an "Other"
        // device. Both use the same node and bus path.
        CDlgCamera& camera = MakeCamera({product ? Maker("video0", card, product, "1-1") : Other("video0", card, "1-1")});
        camera.m_cmbCamera.SetCurSel(0);
        EXPECT_EQ(camera.OnCbnSelchangeCamera(), 0);
        // Kills timer 0 so the delayed start never races the build below. Timer 0 is the one the
        // drawing-question test arms to start the preview.
        camera.KillTimer(0);
        // The folder must be set before any build, because the build looks there for the
        // SLN_TH.ini marker file that the format table test creates.
        camera.m_strProgramFolder = ProgramFolder().c_str();
        if (build) {
            // Build result 1 means the graph was built. The format and command tests pass build =
            // false to adjust fields first and then build themselves.
            EXPECT_EQ(camera.BuildPreviewGraph(), 1);
        }
        return camera;
    }
    std::wstring ProgramFolder()
    {
        // The temporary folder is made once per test on first use and removed in TearDown.
        // Repeated calls return the same path.
        if (folder_.empty()) {
            folder_ = std::filesystem::temp_directory_path() / ("slw-preview-" + std::to_string(getpid()));
            std::filesystem::create_directories(folder_);
        }
        // The trailing slash lets callers append a file name directly, as in the expected helper
        // argv ProgramFolder() + "slwbm".
        return folder_.wstring() + L"/";
    }
    IIPOrbiscale* Orbiscale(CDlgCamera& camera)
    {
        void* p = nullptr;
        // Yields null both when no zoom filter was built and when the filter does not offer
        // IIPOrbiscale. Callers assert non-null before use.
        return camera.m_pOrbiscaleFilter && camera.m_pOrbiscaleFilter->QueryInterface(IID_IIPOrbiscale, &p) == S_OK
                   ? static_cast<IIPOrbiscale*>(p)
                   : nullptr;
    }
    // Drops the window and its canvas so the next case makes new ones.
    void Remake()
    {
        // The order matters: the graph goes first, then the main window's canvas pointer is
        // cleared before the canvas itself is dropped. This keeps main_ from being left pointing
        // at a destroyed canvas.
        camera_->TearDownPreviewGraph();
        main_->m_pCameraCanvas = nullptr;
        camera_.reset();
        canvas_.reset();
    }
    // The command must have a button, because the result of FindCommandButton is dereferenced
    // unchecked.
    bool Enabled(CDlgCamera& camera, int command) { return camera.FindCommandButton(command)->IsWindowEnabled(); }

    std::shared_ptr<CFakeCapture> capture_;
    // A single helper per fixture, shared with the platform layer in SetUp, so its recorded starts
    // survive across Remake calls.
    std::shared_ptr<FakeHelper> helper_ = std::make_shared<FakeHelper>();
    std::filesystem::path folder_;
};

} // namespace

// ---- capture format and rate -----------------------------------------------------------------------------------

TEST_F(PreviewTest, FormatTableChoosesSizeRateAndInterval)
{
    // Frame-interval figures below are in DirectShow's 100 ns units: 333333 is 30 frames per
    // second, 500000 is 20, and 1000000 is 10.
    const GUID mjpg = MEDIASUBTYPE_MJPG, yuy2 = MEDIASUBTYPE_YUY2;
    struct Case {
        const char* name;
        std::vector<FakeCaps> caps;
        // Stored in m_nAspect. The cases use 1 for the 4:3 choice and 0 for 16:9.
        int aspect;
        // When set, the SLN_TH.ini marker is present in the program folder during the build. The
        // case shows this forces 800 x 600 at 10 frames per second.
        bool marker;
        // OS version code paired with the rating. At 601 a rating of 3.9 drops to 10 frames per
        // second, while at 602 the same rating keeps 20.
        int os;
        double rating;
        int width, height;
        LONGLONG interval;
        bool setFormatWithRate; // the chosen type carries the rate's frame time
    } cases[] = {
        {"1280x720 only last", {{yuy2, 640, 480}, {mjpg, 1024, 600}, {mjpg, 1280, 720}}, 0, false, 10000, 0, 640, 480,
         333333, false},
        {"4:3 prefers 1024x768", {{mjpg, 1280, 720}, {mjpg, 1024, 768}, {mjpg, 640, 480}, {yuy2, 320, 240}}, 1, false,
         10000, 0, 1024, 768, 500000, true},
        {"16:9 takes 1280x720", {{mjpg, 1024, 768}, {mjpg, 1280, 720}, {yuy2, 320, 240}}, 0, false, 10000, 0, 1280,
         720, 500000, true},
        {"marker file: 800x600 at 10", {{mjpg, 1280, 720}, {mjpg, 1024, 768}, {mjpg, 800, 600}, {yuy2, 320, 240}}, 0,
         true, 10000, 0, 800, 600, 1000000, true},
        {"601 rating 0 stays 20", {{mjpg, 1280, 720}, {mjpg, 800, 600}, {yuy2, 320, 240}}, 0, false, 601, 0, 1280,
         720, 500000, true},
        {"601 rating 3.9 drops to 10", {{mjpg, 1280, 720}, {mjpg, 800, 600}, {yuy2, 320, 240}}, 0, false, 601, 3.9,
         800, 600, 1000000, true},
        {"602 rating 3.9 stays 20", {{mjpg, 1280, 720}, {mjpg, 800, 600}, {yuy2, 320, 240}}, 0, false, 602, 3.9, 1280,
         720, 500000, true},
        {"no format block", {{mjpg, 640, 480, false}, {yuy2, 320, 240}}, 0, false, 10000, 0, 640, 480, 500000,
         false},
    };
    // Each case gets its own camera and window, and Remake at the end drops them so the next case
    // selects afresh.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The size given to UseCapture is only the fallback. The caps list set here is what the
        // format choice reads.
        UseCapture(320, 240, MEDIASUBTYPE_YUY2).SetCaps(c.caps);
        CDlgCamera& camera = Preview(0, "Cam", false);
        camera.m_nAspect = c.aspect;
        camera.m_nOSVersionCode = c.os;
        camera.m_fSystemRating = c.rating;
        // The marker exists only for this one build and is deleted right after, so later cases
        // never see it.
        const auto marker = std::filesystem::path(ProgramFolder()) / "SLN_TH.ini";
        if (c.marker)
            std::ofstream(marker) << "\n";
        EXPECT_EQ(camera.BuildPreviewGraph(), 1);
        std::filesystem::remove(marker);
        EXPECT_EQ(camera.m_rcFrame.right, c.width);
        EXPECT_EQ(camera.m_rcFrame.bottom, c.height);
        EXPECT_EQ(camera.m_nFrameInterval, c.interval);
        // The media type last applied to the capture pin, which is what the camera will actually
        // deliver.
        const CMediaType set = capture_->LastSetFormat();
        ASSERT_TRUE(set.IsValid());
        if (c.setFormatWithRate)
            EXPECT_EQ(set.VideoInfo()->AvgTimePerFrame, c.interval);
        else if (set.VideoInfo()) {
            EXPECT_EQ(set.VideoInfo()->AvgTimePerFrame, 333333); // capability 0 as offered
        }
        // Drops the window, canvas and graph so the next case builds from a fresh selection.
        Remake();
    }
}

// ---- the graph end to end --------------------------------------------------------------------------------------

TEST_F(PreviewTest, PictureReachesTheViewAspectFitted)
{
    // Goes through the real selection path, without the Preview helper, so the delayed start timer
    // stays armed.
    CDlgCamera& camera = MakeCamera({Other("video0", "Cam", "1-1")});
    ShowCameraWindow(camera, nullptr);
    wt::AdvanceAndPump(300);
    camera.m_cmbCamera.SetCurSel(0);
    camera.OnCbnSelchangeCamera();
    FrameCounter counter(640, 480);
    // The manual clock is advanced past the start delay, so the preview starts without any real
    // waiting.
    wt::AdvanceAndPump(2000); // the preview starts after 2 s
    ASSERT_EQ(camera.m_bPreviewRunning, 1);
    EXPECT_TRUE(Enabled(camera, 403));
    EXPECT_TRUE(Enabled(camera, 400));
    // Mode 1 delivers raw buffers to BufferCB, where the frame number is read.
    camera.m_pGrabber->SetCallback(&counter, 1);
    capture_->ReleaseFrames(1);
    ASSERT_EQ(counter.WaitFor(1).size(), 1u);
    // Gives the view time to repaint with the frame before the screen is composed.
    wt::AdvanceAndPump(200);
    EXPECT_TRUE(Enabled(camera, 403));
    platform::screen::Compose();
    ASSERT_TRUE(platform::screen::WritePng(std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "camera-preview.png"));

    RECT view;
    camera.m_view.GetWindowRect(&view);
    const int vw = view.right - view.left, vh = view.bottom - view.top;
    // 640 x 480 in the 16:9 view: full height, centred, black at the sides.
    const int pw = vh * 640 / 480;
    // Left edge of the fitted picture. For a 640 x 360 view, pw = 360 x 640 / 480 = 480, so the
    // picture starts 80 pixels in from the view's left.
    const int left = view.left + (vw - pw) / 2;
    // Three pixels inside each side of the view lie outside the fitted picture, so they stay
    // black.
    EXPECT_EQ(platform::screen::GetPixel(view.left + 3, view.top + vh / 2) & 0xFFFFFF, 0u);
    EXPECT_EQ(platform::screen::GetPixel(view.right - 3, view.top + vh / 2) & 0xFFFFFF, 0u);
    // The red marker in the picture's top-left third, the number band (frame 0: all black) at its bottom.
    EXPECT_EQ(platform::screen::GetPixel(left + 10, view.top + 10) & 0xFFFFFF, 0xFF0000u);
    // The band five pixels above the view's bottom is frame 0's number, which is all black.
    EXPECT_EQ(platform::screen::GetPixel(left + pw / 2, view.bottom - 5) & 0xFFFFFF, 0u);
    // The middle of the picture must hold frame content, not the black background.
    EXPECT_NE(platform::screen::GetPixel(left + pw / 2, view.top + vh / 2) & 0xFFFFFF, 0u);
}

TEST_F(PreviewTest, NumberedFramesReachTheGrabberInOrderThroughMjpg)
{
    // The caps list puts MJPG 640 x 480 first. The build takes it, so frames must pass a decoder
    // before the grabber, and the object's own 320 x 240 size is never used.
    UseCapture(320, 240, MEDIASUBTYPE_YUY2).SetCaps({{MEDIASUBTYPE_MJPG, 640, 480}, {MEDIASUBTYPE_YUY2, 320, 240}});
    CDlgCamera& camera = Preview();
    ASSERT_EQ(camera.m_rcFrame.right, 640);
    FrameCounter counter(640, 480);
    camera.m_pGrabber->SetCallback(&counter, 1);
    capture_->ReleaseFrames(6);
    // Six released frames arrive as numbers 0 through 5 in order, with none dropped or repeated
    // across the decode.
    EXPECT_EQ(counter.WaitFor(6), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(PreviewTest, CommandsAfterAStartAndABusyCamera)
{
    struct Case {
        int product;
        const char* card;
        // Copied into m_nCaptureMode before the build. Commands 400, 410 and 414 are enabled only
        // in mode 0.
        int capture;
        // Whether the device zoom commands 404 and 408 start enabled. The cases show this for the
        // maker products with codes 0x0c08 to 0x0c0a.
        bool cameraZoom;
    } cases[] = {{0x0f01, "Camlo-A", 0, false}, {0x0f01, "Camlo-A", 1, false}, {0x0c08, "VARNO Camlo-E", 0, true},
                 {0x0c09, "VARNO Camlo-G", 0, true}, {0x0c0a, "VARNO Camlo-H", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        UseCapture(640, 480, MEDIASUBTYPE_RGB24);
        CDlgCamera& camera = Preview(c.product, c.card, false);
        camera.m_nCaptureMode = c.capture;
        ASSERT_EQ(camera.BuildPreviewGraph(), 1);
        for (int command : {400, 410, 414})
            EXPECT_EQ(Enabled(camera, command), c.capture == 0) << command;
        // Command 401 stays disabled after every start, whatever the product or mode.
        EXPECT_FALSE(Enabled(camera, 401));
        for (int command : {406, 403, 409, 413})
            EXPECT_TRUE(Enabled(camera, command)) << command;
        EXPECT_EQ(Enabled(camera, 404), c.cameraZoom);
        EXPECT_EQ(Enabled(camera, 408), c.cameraZoom);
        Remake();
    }

    // A busy device makes the build fail.
    UseCapture(640, 480, MEDIASUBTYPE_RGB24).SetBusy(true);
    CDlgCamera& camera = Preview(0, "Cam", false);
    // These commands are enabled beforehand, so the test can see that the failed build disables
    // each one.
    for (int command : {406, 402, 400, 401, 410, 412, 411})
        camera.EnableCommand(command, TRUE);
    // A failed build returns 0, marks the view busy, leaves the preview stopped and keeps no
    // graph.
    EXPECT_EQ(camera.BuildPreviewGraph(), 0);
    EXPECT_EQ(camera.m_view.m_bBusy, 1);
    EXPECT_EQ(camera.m_bPreviewRunning, 0);
    EXPECT_EQ(camera.m_pGraph, nullptr);
    for (int command : {406, 402, 400, 401, 410, 412, 411})
        EXPECT_FALSE(Enabled(camera, command)) << command;
    // A second build starts clean: the busy device was released by the teardown.
    capture_->SetBusy(false);
    EXPECT_EQ(camera.BuildPreviewGraph(), 1);
}

// ---- zoom, pan and tilt ----------------------------------------------------------------------------------------

TEST_F(PreviewTest, ZoomStepsAndButtonStatesOnTheZoomFilter)
{
    CDlgCamera& camera = Preview();
    IIPOrbiscale* zoom = Orbiscale(camera);
    ASSERT_NE(zoom, nullptr);
    int32_t value = 0;
    // The zoom filter steps by 250 between 1000 and 4000. From 3750, ZoomIn reaches 4000, the top,
    // which disables zoom-in (403) and leaves zoom-out (404) enabled.
    ASSERT_EQ(zoom->SetZoom(3750), S_OK);
    camera.ZoomIn();
    zoom->GetZoom(&value);
    EXPECT_EQ(value, 4000);
    EXPECT_FALSE(Enabled(camera, 403));
    EXPECT_TRUE(Enabled(camera, 404));
    // Stepping at the top still returns 1, even though the value cannot rise further.
    EXPECT_EQ(camera.m_cameraControl.StepZoom(camera.m_pOrbiscaleFilter.get(), kZoomOrbiscale, kZoomIn), 1);

    // From 1250, ZoomOut reaches the floor of 1000, which disables 404 and re-enables 403.
    zoom->SetZoom(1250);
    camera.ZoomOut();
    zoom->GetZoom(&value);
    EXPECT_EQ(value, 1000);
    EXPECT_FALSE(Enabled(camera, 404));
    EXPECT_TRUE(Enabled(camera, 403));

    zoom->SetZoom(2500);
    // Reset returns straight to 1000 from any zoom, and the button states follow as at the floor.
    camera.ResetZoom();
    zoom->GetZoom(&value);
    EXPECT_EQ(value, 1000);
    EXPECT_TRUE(Enabled(camera, 403));
    EXPECT_FALSE(Enabled(camera, 404));
}

TEST_F(PreviewTest, CameraZoomStepIsNotClampedAndStopsAtTheLimit)
{
    CFakeCapture& fake = UseCapture(640, 480, MEDIASUBTYPE_RGB24);
    // Zoom range 0 to 10 in steps of 3, currently at 9.
    fake.SetControl(false, CameraControl_Zoom, Range(0, 10, 3, 9));
    CDlgCamera& camera = Preview(0x0c09, "VARNO Camlo-G");
    // Product 0x0c09 maps to model code 8, one of the products that zoom on the camera itself.
    ASSERT_EQ(camera.m_nModelCode, 8);
    camera.ZoomIn();
    ASSERT_FALSE(fake.ControlWrites().empty());
    // 9 + 3 = 12 is written even though the maximum is 10: the step is not clamped to the range.
    EXPECT_EQ(fake.ControlWrites().back().value, 12);
    fake.SetControl(false, CameraControl_Zoom, Range(0, 10, 3, 10));
    const size_t writes = fake.ControlWrites().size();
    // Once the value reads 10, the maximum, stepping returns 1 but writes nothing, as the
    // unchanged write count shows.
    EXPECT_EQ(camera.m_cameraControl.StepZoom(capture_.get(), kZoomCamera, kZoomIn), 1);
    EXPECT_EQ(fake.ControlWrites().size(), writes);
    EXPECT_TRUE(Enabled(camera, 403));
    EXPECT_TRUE(Enabled(camera, 404));
}

TEST_F(PreviewTest, DragPansTheZoomFilterOrTheCamera)
{
    // Zoom filter: 10 view pixels on a 640-wide picture of a 1280-wide frame are 20 frame pixels.
    UseCapture(1280, 720, MEDIASUBTYPE_RGB24).SetCaps({{MEDIASUBTYPE_RGB24, 1280, 720}, {MEDIASUBTYPE_YUY2, 320, 240}});
    CDlgCamera& camera = Preview();
    ASSERT_EQ(camera.m_rcFrame.right, 1280);
    IIPOrbiscale* zoom = Orbiscale(camera);
    ASSERT_NE(zoom, nullptr);
    // A zoom of 2000 gives the picture room to move, so a pan has somewhere to go.
    zoom->SetZoom(2000);
    // The zoom filter learns the frame size from its first frame.
    FrameCounter counter(1280, 720);
    camera.m_pGrabber->SetCallback(&counter, 1);
    capture_->ReleaseFrames(1);
    ASSERT_EQ(counter.WaitFor(1).size(), 1u);
    // The picture rectangle is set by hand, so the drag scale is exactly 1280 / 640 = 2.
    camera.m_rcPicture = RECT{0, 0, 640, 360};
    EXPECT_EQ(camera.PanTiltByDrag(10, 0), 1);
    int32_t x = 0, y = 0;
    zoom->GetPan(&x, &y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 0);
    // Nothing without a frame or a picture: no division by an empty rectangle.
    camera.m_rcPicture = RECT{0, 0, 0, 0};
    EXPECT_EQ(camera.PanTiltByDrag(10, 0), 0);
}

TEST_F(PreviewTest, DragOnTheMakersPanTiltCameras)
{
    // Codes 7 and 8: relative values -32767 / frame size per frame pixel, then a 100 ms pause.
    for (auto [product, card] : {std::pair{0x0c08, "VARNO Camlo-E"}, std::pair{0x0c09, "VARNO Camlo-G"}}) {
        SCOPED_TRACE(card);
        CFakeCapture& fake = UseCapture(640, 480, MEDIASUBTYPE_RGB24);
        // Pan and tilt both range from -32767 to 32767, matching the scale in the comment above.
        fake.SetControl(false, CameraControl_Pan, Range(-32767, 32767, 1, 0));
        fake.SetControl(false, CameraControl_Tilt, Range(-32767, 32767, 1, 0));
        CDlgCamera& camera = Preview(product, card);
        camera.m_rcPicture = RECT{0, 0, 640, 480};
        const uint64_t before = platform::clock::NowMs();
        EXPECT_EQ(camera.PanTiltByDrag(3, -2), 1);
        // The 100 ms pause is taken on the manual clock, so it appears exactly as a 100 ms
        // difference.
        EXPECT_EQ(platform::clock::NowMs() - before, 100u);
        const auto writes = fake.ControlWrites();
        ASSERT_EQ(writes.size(), 2u);
        // -32767 / 640 truncates to -51, so 3 frame pixels give -153. For tilt, -32767 / 480
        // truncates to -68, and -2 pixels give 136.
        EXPECT_EQ(writes[0].value, -51 * 3);
        EXPECT_EQ(writes[1].value, (-32767 / 480) * -2);
        Remake();
    }
    // Code 9: calibrated targets, followed by timer 16; nothing moves at zoom 9.
    CFakeCapture& fake = UseCapture(640, 360, MEDIASUBTYPE_RGB24);
    fake.SetControl(false, CameraControl_Pan, Range(-1000, 1000, 1, 0));
    fake.SetControl(false, CameraControl_Tilt, Range(-1000, 1000, 1, 0));
    // At zoom 9 the drag below leaves the pan target at 0, so nothing moves.
    fake.SetControl(false, CameraControl_Zoom, Range(0, 93, 1, 9));
    CDlgCamera& camera = Preview(0x0c0a, "VARNO Camlo-H");
    ASSERT_EQ(camera.m_nModelCode, 9);
    camera.m_rcPicture = RECT{0, 0, 640, 360};
    EXPECT_EQ(camera.PanTiltByDrag(640, 0), 1);
    EXPECT_EQ(camera.m_nPanTarget, 0);
    // At zoom 50, the same 640-pixel drag sets a pan target of -280, with no tilt.
    fake.SetControl(false, CameraControl_Zoom, Range(0, 93, 1, 50));
    EXPECT_EQ(camera.PanTiltByDrag(640, 0), 1);
    EXPECT_EQ(camera.m_nPanTarget, -280); // L = (4208 - 48 x 41) / 8 with 16:9
    EXPECT_EQ(camera.m_nTiltTarget, 0);
    // Timer 16 drives the pan there, then stops once both axes are on target.
    wt::AdvanceAndPump(200);
    EXPECT_EQ(fake.Control(false, CameraControl_Pan).value, -280);
    // Once both axes are on target, the follow timer writes no more, even across a further 600 ms.
    wt::AdvanceAndPump(400);
    const size_t writes = fake.ControlWrites().size();
    wt::AdvanceAndPump(600);
    EXPECT_EQ(fake.ControlWrites().size(), writes);
}

TEST_F(PreviewTest, PanTiltFollowGivesUpAStuckAxis)
{
    CFakeCapture& fake = UseCapture(640, 360, MEDIASUBTYPE_RGB24);
    FakeControl pan = Range(-1000, 1000, 1, 0);
    // Writes to pan are refused, so its position never leaves 0.
    pan.writable = false; // the camera cannot move this way
    fake.SetControl(false, CameraControl_Pan, pan);
    fake.SetControl(false, CameraControl_Tilt, Range(-1000, 1000, 1, 0));
    CDlgCamera& camera = Preview(0x0c0a, "VARNO Camlo-H");
    camera.m_nPanTarget = 300;
    camera.m_nTiltTarget = 40;
    // Last-seen positions of 99 differ from the camera's 0. The first tick therefore counts as
    // movement and keeps both targets.
    camera.m_nLastPan = camera.m_nLastTilt = 99;
    // The follow timer is started by hand, without any drag, at 200 ms.
    camera.SetTimer(16, 200);
    wt::AdvanceAndPump(200); // first look: moving is still possible
    EXPECT_EQ(camera.m_nPanTarget, 300);
    // On the second tick pan still reads 0, the same as the last look. The follow gives up that
    // axis by setting its target to where the camera is.
    wt::AdvanceAndPump(200); // no movement since: the pan target is dropped where the camera is
    EXPECT_EQ(camera.m_nPanTarget, 0);
    wt::AdvanceAndPump(400);
    // Tilt is unaffected by the stuck pan and still reaches its target of 40.
    EXPECT_EQ(fake.Control(false, CameraControl_Tilt).value, 40);
    wt::AdvanceAndPump(200);
    const size_t writes = fake.ControlWrites().size();
    // With both axes settled, a full second passes with no further writes.
    wt::AdvanceAndPump(1000);
    EXPECT_EQ(fake.ControlWrites().size(), writes);
}

// ---- adjustment panel ------------------------------------------------------------------------------------------

TEST_F(PreviewTest, AdjustmentPanelFollowsTheCamera)
{
    CFakeCapture& fake = UseCapture(640, 480, MEDIASUBTYPE_RGB24);
    // Contrast ranges from 0 to 100 in steps of 7, currently at 50.
    fake.SetControl(true, VideoProcAmp_Contrast, Range(0, 100, 7, 50));
    // Brightness offers only the auto flag, so the panel cannot adjust it.
    fake.SetControl(true, VideoProcAmp_Brightness, Range(-64, 64, 1, 10, CameraControl_Flags_Auto));
    const long both = CameraControl_Flags_Auto | CameraControl_Flags_Manual;
    // White balance offers both auto and manual flags.
    fake.SetControl(true, VideoProcAmp_WhiteBalance, Range(800, 6500, 1, 4600, both));
    CDlgCameraAdjustment panel;
    ASSERT_TRUE(panel.Create(IDD_LAYERED_PANEL, nullptr));
    main_->InstallIn(panel);
    CDlgCamera& camera = Preview();
    // The panel is attached by hand, with no toolbar or menu path involved.
    camera.m_pAdjustment = &panel;
    EXPECT_EQ(camera.SyncAdjustmentPanel(), 1);
    EXPECT_EQ(panel.m_bContrastEnabled, 1);
    EXPECT_EQ(panel.m_bBrightnessEnabled, 0); // no manual flag
    // 50 is lowered to 49, the largest multiple of 7 above the minimum of 0 that does not exceed
    // 50.
    EXPECT_EQ(panel.m_contrast.nValue, 49);   // lowered to the step grid
    EXPECT_EQ(panel.m_bWhiteBalanceManual, 1);
    EXPECT_TRUE(Enabled(camera, 402));
    // The device now matches the panel's contrast (the panel shows its grid value).
    fake.SetControl(true, VideoProcAmp_Contrast, Range(0, 100, 7, 49));

    struct Case {
        long device;
        int panel;
        bool stays;
    } cases[] = {{4600, 4620, true}, {4600, 4621, false}, {900, 901, false}, {900, 900, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        fake.SetControl(true, VideoProcAmp_WhiteBalance, Range(800, 6500, 1, c.device, both));
        panel.m_whiteBalance.nValue = c.panel;
        // The auto check is cleared, so the comparison uses the manual value.
        panel.SetAutoWhiteBalanceCheck(FALSE);
        // The panel is reshown before each check, so the visibility tested afterwards reflects
        // only that one check.
        panel.ShowWindow(SW_SHOWNOACTIVATE);
        camera.CheckAdjustmentPanel();
        EXPECT_EQ(static_cast<bool>(panel.IsWindowVisible()), c.stays);
    }
    // The value callback writes with the flags the device has.
    fake.SetControl(true, VideoProcAmp_Contrast, Range(0, 100, 7, 50, CameraControl_Flags_Manual, 2));
    CAMERA_PICTURE_VALUE value{1, 63};
    // Value {1, 63} lands on contrast, as the read-back shows.
    CDlgCamera::PictureValueCallback(&camera, &value);
    EXPECT_EQ(fake.Control(true, VideoProcAmp_Contrast).value, 63);
    // The pointer is cleared before the panel window is destroyed, so the camera holds no pointer
    // to a dead panel.
    camera.m_pAdjustment = nullptr;
    panel.DestroyWindow();
}

// ---- frame path ------------------------------------------------------------------------------------------------

TEST_F(PreviewTest, PublishedFramesAndTheMappingHandshake)
{
    CDlgCamera& camera = Preview();
    // The frame bitmap must exist before publishing, since the published pixels are taken from it.
    CDIB* frame = camera.PrepareFrameBitmap();
    ASSERT_NE(frame, nullptr);
    const size_t bytes = 640u * 480u * 4u;
    const std::string name = platform::media::FrameMappingName();
    // Room for one 640 x 480 BGRA frame plus 64 bytes, which the published header fits into.
    camera.m_pFrameMapping = platform::media::CFrameMapping::OpenOrCreate(name, bytes + 64);
    ASSERT_NE(camera.m_pFrameMapping, nullptr);
    auto header = [&] {
        platform::media::FrameHeader h;
        // The header is copied out with memcpy rather than read in place.
        std::memcpy(&h, camera.m_pFrameMapping->Data(), sizeof(h));
        return h;
    };
    PublishFrame(&camera);
    EXPECT_EQ(header().frameNumber, 0);
    EXPECT_EQ(header().width, 640);
    // 333333 is the default 30 frames per second interval, because this preview was built from the
    // default caps.
    EXPECT_EQ(header().frameInterval, 333333);
    PublishFrame(&camera);
    EXPECT_EQ(header().frameNumber, 1);
    // A new recording's mapping continues the numbering.
    camera.m_pFrameMapping.reset();
    // A fresh mapping under the same name continues from frame number 2, so the numbering does not
    // restart with a new recording.
    camera.m_pFrameMapping = platform::media::CFrameMapping::OpenOrCreate(name, bytes + 64);
    PublishFrame(&camera);
    EXPECT_EQ(header().frameNumber, 2);

    // A reader holding the word: ten 1 ms waits, then the writer goes on regardless.
    camera.m_pFrameMapping->StoreState(platform::media::kStateReading);
    const uint64_t before = platform::clock::NowMs();
    PublishFrame(&camera);
    // Ten 1 ms waits on the manual clock come to exactly 10 ms.
    EXPECT_EQ(platform::clock::NowMs() - before, 10u);
    // After writing, the state word holds the frame's byte count, 1,228,800.
    EXPECT_EQ(camera.m_pFrameMapping->LoadState(), static_cast<int32_t>(bytes));
    EXPECT_EQ(header().frameNumber, 3);

    // A mapping smaller than the frame (a reader's of another size) is never written past.
    camera.m_pFrameMapping.reset();
    // 1020 bytes cannot hold a 1,228,800-byte frame, so nothing is written and the state stays 0.
    camera.m_pFrameMapping = platform::media::CFrameMapping::OpenOrCreate(name, 20 + 1000);
    ASSERT_NE(camera.m_pFrameMapping, nullptr);
    PublishFrame(&camera);
    EXPECT_EQ(camera.m_pFrameMapping->LoadState(), 0);
    // Five publish calls were made, but only four frames were published: the one into the
    // too-small mapping is not counted.
    EXPECT_EQ(PublishedFrameCounter(), 4);
    camera.m_pFrameMapping.reset();
}

TEST_F(PreviewTest, GrabberFramesGoIntoTheFrameBitmapAndTheMapping)
{
    CDlgCamera& camera = Preview();
    ASSERT_NE(camera.PrepareFrameBitmap(), nullptr);
    camera.m_pFrameMapping =
        platform::media::CFrameMapping::OpenOrCreate(platform::media::FrameMappingName(), 640 * 480 * 4 + 64);
    // The recording's sample-grabber callback, bound to this camera. It is called directly further
    // down.
    ISLWSampleGrabberCB callback(&camera);
    FrameCounter counter(640, 480);
    camera.m_pGrabber->SetCallback(&counter, 1);
    capture_->ReleaseFrames(3);
    // Frames 0, 1 and 2 have passed the grabber, so its last buffer holds frame 2.
    ASSERT_EQ(counter.WaitFor(3).size(), 3u);
    // The last buffer the grabber holds, as the time-lapse pump takes it.
    ConvertFrameToBgra(&camera, nullptr, nullptr, 0);
    PublishFrame(&camera);
    const BYTE* pixels = camera.m_pFrameMapping->Data() + platform::media::kFrameHeaderSize;
    EXPECT_EQ(FakeFrame::ReadNumber(pixels, 640, 480, true), 2);
    // The recording's callback converts and publishes each buffer it gets.
    std::vector<BYTE> frame(640 * 480 * 4, 0xFF);
    // An all-0xFF buffer is converted and published, so the number band reads back as 255.
    callback.BufferCB(0, frame.data(), static_cast<long>(frame.size()));
    EXPECT_EQ(FakeFrame::ReadNumber(pixels, 640, 480, true), 255);
    // Two frames were published: one by PublishFrame and one by the callback.
    EXPECT_EQ(PublishedFrameCounter(), 2);
    camera.m_pFrameMapping.reset();
}

TEST_F(PreviewTest, PumpKeepsPublishingPastTheOldOverflowPoint)
{
    CDlgCamera& camera = Preview();
    ASSERT_NE(camera.PrepareFrameBitmap(), nullptr);
    camera.m_pFrameMapping =
        platform::media::CFrameMapping::OpenOrCreate(platform::media::FrameMappingName(), 640 * 480 * 4 + 64);
    // At 1,000,000 units per frame, 20 s of run time should publish about 200 frames.
    camera.m_nFrameInterval = 1000000; // 100 ms
    // A nanosecond counter times 10,000,000 left 64 bits at 922.3 s; start just before and run 20 s on.
    const std::chrono::nanoseconds origin = std::chrono::seconds(912);
    std::chrono::nanoseconds now = origin;
    camera.m_pumpDue = origin;
    // Each clock read advances 100 ms. The clock sets the stop flag itself once 20 s past the
    // origin, so the loop ends without a second thread.
    camera.m_pumpClock = [&] {
        now += std::chrono::milliseconds(100);
        if (now > origin + std::chrono::seconds(20))
            camera.m_bPumpStop = true;
        return now;
    };
    EXPECT_EQ(FramePumpThread(&camera), 0);
    // At least 195 publishes, allowing a few clock reads that do not lead to a frame.
    EXPECT_GE(PublishedFrameCounter(), 195);
    // The due time has moved past 930 s, beyond the point where the 64-bit product would wrap, so
    // the arithmetic kept working.
    EXPECT_GT(camera.m_pumpDue, std::chrono::nanoseconds(std::chrono::seconds(930)));
    // A null camera is rejected at once with -1.
    EXPECT_EQ(FramePumpThread(nullptr), -1);
    camera.m_pFrameMapping.reset();
}

TEST_F(PreviewTest, ImageSizeIsTheFrameOnceACameraRuns)
{
    CDlgCamera& camera = MakeCamera();
    int w = 0, h = 0;
    // With no camera running, GetImageSize returns 0 and reports the default 640 x 480.
    EXPECT_EQ(camera.GetImageSize(&w, &h), 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // A null output pointer returns -1.
    EXPECT_EQ(camera.GetImageSize(nullptr, &h), -1);
    Remake();
    UseCapture(800, 600, MEDIASUBTYPE_RGB24);
    CDlgCamera& running = Preview();
    // Once a preview runs, GetImageSize returns 1 and reports the capture's frame size, here 800 x
    // 600.
    EXPECT_EQ(running.GetImageSize(&w, &h), 1);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
}

// ---- timers on the manual clock --------------------------------------------------------------------------------

TEST_F(PreviewTest, HeldZoomButtonRepeatsAt500ThenEvery150)
{
    CFakeCapture& fake = UseCapture(640, 480, MEDIASUBTYPE_RGB24);
    // The unit reply {02} holds the zoom-in button, which the model 6 table also reads as a 250
    // step up.
    fake.SetUnits({{kModel1Unit, true, {0x02}}});
    CDlgCamera& camera = Preview(0x0f01, "Camlo-A");
    ASSERT_EQ(camera.m_nModelCode, 1);
    IIPOrbiscale* zoom = Orbiscale(camera);
    ASSERT_NE(zoom, nullptr);
    std::vector<uint64_t> steps;
    int32_t last = 1000;
    const uint64_t start = platform::clock::NowMs();
    // The clock is advanced 1 ms at a time for a full second, recording the instant of each zoom
    // change.
    for (int ms = 0; ms < 1000; ++ms) {
        wt::AdvanceAndPump(1);
        int32_t value = 0;
        zoom->GetZoom(&value);
        if (value != last)
            steps.push_back(platform::clock::NowMs() - start);
        last = value;
    }
    ASSERT_GE(steps.size(), 4u);
    const uint64_t press = steps[0];
    // After the first step on press, repeats come at 500 ms, then every 150 ms: 650 and 800.
    EXPECT_EQ(steps[1] - press, 500u);
    EXPECT_EQ(steps[2] - press, 650u);
    EXPECT_EQ(steps[3] - press, 800u);
    // The unit's sequence: probe, select {02}, address {84 01}, read.
    const auto requests = fake.UnitRequests();
    ASSERT_GE(requests.size(), 4u);
    EXPECT_EQ(requests[0].flags, KSPROPERTY_TYPE_SETSUPPORT | KSPROPERTY_TYPE_TOPOLOGY);
    EXPECT_EQ(requests[1].data, (std::vector<uint8_t>{0x02}));
    EXPECT_EQ(requests[2].data, (std::vector<uint8_t>{0x84, 0x01}));
    EXPECT_EQ(requests[3].flags, KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY);

    // Both buttons together: nothing.
    camera.KillTimer(2);
    camera.m_bRepeat = 0;
    // 0x42 sets both the zoom-in bit 0x02 and the zoom-out bit 0x40, so neither direction acts.
    fake.SetUnits({{kModel1Unit, true, {0x42}}});
    zoom->GetZoom(&last);
    wt::AdvanceAndPump(1000);
    int32_t value = 0;
    zoom->GetZoom(&value);
    EXPECT_EQ(value, last);
}

TEST_F(PreviewTest, ButtonsOfModel6AndTheHelperOfModel1)
{
    struct Case {
        uint8_t bits;
        int32_t zoom;
    } cases[] = {{0x02, 2250}, {0x04, 1750}, {0x00, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        CFakeCapture& fake = UseCapture(640, 480, MEDIASUBTYPE_RGB24);
        std::vector<uint8_t> reply(16, 0);
        reply[0] = c.bits;
        // Only the third scripted reply carries the bits; the first two are answered empty.
        fake.SetUnits({{kModel6Buttons, true, {}}, {kModel6Buttons, true, {}}, {kModel6Buttons, true, reply}});
        CDlgCamera& camera = Preview(0x0f01, "VARNO Camlo-B");
        ASSERT_EQ(camera.m_nModelCode, 6);
        Orbiscale(camera)->SetZoom(2000);
        // Within 100 ms the button poll has read the unit and stepped the zoom once.
        wt::AdvanceAndPump(100);
        int32_t value = 0;
        Orbiscale(camera)->GetZoom(&value);
        EXPECT_EQ(value, c.zoom);
        Remake();
    }

    // Model 1 without an answering unit: the helper starts once for the selection with {program, device path}.
    CFakeCapture& fake = UseCapture(640, 480, MEDIASUBTYPE_RGB24);
    // The unit reports it does not answer, so the window falls back to the button helper.
    fake.SetUnits({{kModel1Unit, false, {}}});
    CDlgCamera& camera = Preview(0x0f01, "Camlo-A");
    // 500 ms gives the fallback time to launch the helper.
    wt::AdvanceAndPump(500);
    ASSERT_EQ(helper_->m_starts.size(), 1u);
    EXPECT_EQ(helper_->m_starts[0], (std::vector<std::string>{WideToUtf8(ProgramFolder()) + "slwbm", WideToUtf8(camera.m_strDevicePath)}));
    // Once its window is there, its answer is the mask.
    helper_->m_window = true;
    // Mask 0x40 is zoom-out, as in the held-zoom case, so 2000 drops to 1750.
    helper_->m_mask = 0x40;
    Orbiscale(camera)->SetZoom(2000);
    wt::AdvanceAndPump(100);
    int32_t value = 0;
    Orbiscale(camera)->GetZoom(&value);
    EXPECT_EQ(value, 1750);
    // The helper is not started again once its window is found.
    EXPECT_EQ(helper_->m_starts.size(), 1u);
}

TEST_F(PreviewTest, CameraLossOffersAnotherCamera)
{
    CDlgCamera& camera = MakeCamera({Other("video0", "Cam A", "1-1"), Other("video2", "Cam B", "1-2")});
    ShowCameraWindow(camera, nullptr);
    wt::AdvanceAndPump(300);
    camera.m_cmbCamera.SetCurSel(1);
    camera.OnCbnSelchangeCamera();
    wt::AdvanceAndPump(2000);
    ASSERT_EQ(camera.m_bPreviewRunning, 1);
    wt::ClearMessageBoxLog();
    wt::SetMessageBoxResponder([](const wt::MessageBoxRecord&) { return IDNO; });
    // The device list loses video2, the camera that was running.
    fake_->Replace({Other("video0", "Cam A", "1-1")});
    platform::camera::PostDeviceChange(); // what the udev monitor does on an event
    // 60 ms lets the posted device change be handled and its question shown.
    wt::AdvanceAndPump(60);
    const auto log = wt::MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].text.find(L"disconnected"), std::wstring::npos);
    // The selection moves to the remaining camera, but after the answer No the preview stays
    // stopped.
    EXPECT_EQ(camera.m_cmbCamera.GetCurSel(), 0);
    EXPECT_EQ(camera.m_bPreviewRunning, 0);
    // Even after 3 s, past the 2 s start delay, nothing starts the remaining camera.
    wt::AdvanceAndPump(3000);
    EXPECT_EQ(camera.m_bPreviewRunning, 0);
}

TEST_F(PreviewTest, SuppressedDrawingQuestionKeepsTheDrawing)
{
    CDlgCamera& camera = Preview();
    // The canvas holds three drawn objects, which the start may offer to clear.
    canvas_->Draw(3, TRUE);
    main_->m_bToolWindowsDisabled = TRUE; // the question cannot be shown: ShowMessage gives 0
    // A zero delay fires timer 0 on the next pump.
    camera.SetTimer(0, 0);
    wt::AdvanceAndPump(1);
    // The unanswerable question keeps the drawing: no reset, all three objects remain.
    EXPECT_EQ(canvas_->m_resets, 0);
    EXPECT_EQ(canvas_->m_objects, 3);
    // The start is retried 2 s later; an explicit No then lets the drawing go.
    main_->m_bToolWindowsDisabled = FALSE;
    wt::SetMessageBoxResponder([](const wt::MessageBoxRecord&) { return IDNO; });
    // The 2 s retry shows the question this time, and the scripted No answer clears the drawing.
    wt::AdvanceAndPump(2000);
    EXPECT_EQ(canvas_->m_resets, 1);
}

TEST_F(PreviewTest, SoundNoticeOnceBeforeTheStartWithTheToolbarHeld)
{
    struct Case {
        const char* name;
        bool toolbar;
        bool noticed;
    } cases[] = {{"with the floating toolbar", true, true}, {"without a toolbar", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDlgCamera& camera = Preview(0, "Cam", false);
        CDlgCameraToolbar toolbar;
        if (c.toolbar) {
            ASSERT_TRUE(toolbar.Create(IDD_LAYERED_PANEL, &camera));
            camera.m_pToolbar = &toolbar;
        }
        main_->m_calls.clear();
        // The notice flag is set by hand before each start.
        camera.m_bAudioNotice = 1;
        camera.OnPreviewStartTimer();
        auto noticed = [this] {
            return std::count(main_->m_calls.begin(), main_->m_calls.end(), "ShowCheckMessage 4") > 0;
        };
        // The notice appears only when a floating toolbar is attached. The flag is cleared in both
        // cases.
        EXPECT_EQ(noticed(), c.noticed);
        EXPECT_EQ(camera.m_bAudioNotice, 0);
        EXPECT_EQ(camera.m_bPreviewRunning, 1) << "the start goes on after the notice";
        if (c.toolbar) {
            // The toolbar is enabled again after the notice.
            EXPECT_TRUE(toolbar.IsWindowEnabled());
        }
        // Shown once: the next start says nothing.
        main_->m_calls.clear();
        // A second start with the flag already cleared shows no notice.
        camera.OnPreviewStartTimer();
        EXPECT_FALSE(noticed());
        // The toolbar pointer is cleared before the local toolbar is destroyed and before Remake
        // drops the window.
        camera.m_pToolbar = nullptr;
        if (toolbar.m_hWnd)
            toolbar.DestroyWindow();
        Remake();
    }
}

TEST_F(PreviewTest, ViewerGivesUpTheCameraWhileTheWindowShows)
{
    auto viewer = std::make_shared<FakeViewer>();
    // This test installs a viewer alongside the fixture's helper.
    platform::camera::SetHelperApps(helper_, viewer);
    // Not running: nothing closed, nothing restarted.
    CDlgCamera& camera = MakeCamera({Other("video0", "Cam", "1-1")});
    ShowCameraWindow(camera, nullptr);
    wt::AdvanceAndPump(300);
    // With the viewer not running, neither the show nor the hide touches it.
    camera.ShowWindow(SW_HIDE);
    EXPECT_EQ(viewer->m_closes, 0);
    EXPECT_TRUE(viewer->m_restarts.empty());
    // Running: closed on the show, started again from its path on the hide, once.
    viewer->m_running = true;
    // The show finds the running viewer and closes it, which also makes later Find calls fail.
    camera.ShowWindow(SW_SHOW);
    EXPECT_EQ(viewer->m_closes, 1);
    camera.ShowWindow(SW_HIDE);
    // The hide restarts the viewer from the path Find returned.
    EXPECT_EQ(viewer->m_restarts, (std::vector<std::string>{"/opt/viewer/viewer"}));
    camera.ShowWindow(SW_SHOW);
    // The second round finds no viewer, so nothing is closed and there is no second restart.
    camera.ShowWindow(SW_HIDE);
    EXPECT_EQ(viewer->m_restarts.size(), 1u);
}
