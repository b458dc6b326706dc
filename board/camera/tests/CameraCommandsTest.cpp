// The camera window's commands with a scripted camera: the preamble of every command, the camera settings, the
// Pan/Tilt and Drawing modes, the enlarge-area tool, the still image and Use current image, the window's private
// messages, the pen's window drags, full screen and the pointer handling.
#include "board/camera/tests/CameraFixture.h"

#include "board/panels/DeviceInfo.h"
#include "board/services/DIB.h"
#include "filters/orbiscale/Orbiscale.h"
#include "platform/window/FileDialogs.h"
#include "platform/camera/CameraCapture.h"
#include "platform/camera/HelperApps.h"
#include "platform/camera/PreviewFilters.h"
#include "platform/media/CameraControls.h"
#include "platform/media/testing/FakeCapture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace camtest;
namespace wt = platform::window::testing;
using platform::media::testing::CFakeCapture;
using platform::media::testing::FakeControl;
using platform::media::testing::FakeControlWrite;

namespace {

// Waits (for a notification, not for time) until the grabber delivered `count` buffers.
class FrameWaiter : public ISampleGrabberCB {
  public:
    // SampleCB only returns S_OK and counts nothing. Preview installs the waiter with mode 1,
    // which in the DirectShow sample grabber selects BufferCB, so every delivered buffer arrives
    // in BufferCB below.
    HRESULT SampleCB(double, IMediaSample*) override { return S_OK; }
    HRESULT BufferCB(double, BYTE*, long) override
    {
        // The count is changed under the same mutex that WaitFor sleeps on. Without that, a
        // notification could fall between WaitFor's check and its sleep and be lost.
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_count;
        m_changed.notify_all();
        return S_OK;
    }
    bool WaitFor(int count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The predicate form returns at once when the count is already reached and ignores
        // spurious wakeups. After 20 seconds it gives up and returns false, so a stalled stream
        // fails the EXPECT instead of hanging the run.
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_count >= count; });
    }

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    // The count is never reset. WaitFor(n) therefore compares n with every buffer seen since the
    // fixture was built, not since the last call.
    int m_count = 0;
};

// Builds a fake control from its range, step, default and current value. caps is the modes the
// control supports and flags is the mode it is in; both default to manual. For example, Control(0,
// 270, 90, 90, 180) is a manual control on 0..270 in steps of 90 with default 90, now at 180.
FakeControl Control(long min, long max, long step, long def, long value, long caps = CameraControl_Flags_Manual,
                    long flags = CameraControl_Flags_Manual)
{
    FakeControl c;
    c.min = min, c.max = max, c.step = step, c.def = def, c.caps = caps, c.value = value, c.flags = flags;
    return c;
}

// The main dialog's side of the camera window's command callback: the commands it got, and the still save's
// answer (1 saved, 0 its dialog cancelled).
struct MainCallback {
    // Static trampoline with the signature of the camera's m_pfnCommand; the context pointer is
    // the MainCallback itself.
    static void Call(void* context, COMMAND_DATA* command)
    {
        auto* self = static_cast<MainCallback*>(context);
        // Keeps a copy of every command in arrival order, so tests can check the ID, value and
        // device sent.
        self->commands.push_back(*command);
        // On the still-save command the fake main dialog gets the scripted answer. The still tests
        // show SaveStillImage handing back exactly that answer as its result.
        if (command->nID == 414)
            self->main->SetStillSaveResult(self->answer);
        // The optional hook runs after the command is recorded and after the still answer is set.
        if (self->onCommand)
            self->onCommand(*command);
    }
    CFakeMainDialog* main = nullptr;
    int answer = 1;
    std::vector<COMMAND_DATA> commands;
    std::function<void(const COMMAND_DATA&)> onCommand;
};

// Exact string match against the recorded call log; a call with other arguments does not count.
bool Has(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// GetWindowRect gives screen coordinates, which is what the drag and full-screen checks compare.
RECT WindowRect(CWnd& w)
{
    RECT rc;
    w.GetWindowRect(&rc);
    return rc;
}

// Messages as the application's loop hands them out: each window on the way up may take it first.
void PumpThroughPreTranslate()
{
    // Drains only what is queued right now, with PM_REMOVE, and does not wait for later messages.
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // When some window on the parent chain handles the message in its pre-translation, it is
        // neither translated nor dispatched. This is how the camera can catch Escape and mouse
        // input before the target window sees them.
        if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

// Fixture that wires a scripted capture filter and the zoom filter's COM registration into the
// camera window, on top of the shared camera fixture.
class CommandsTest : public CameraTest {
  protected:
    void SetUp() override
    {
        // The base set-up runs first. The zoom filter is then registered so a preview graph built
        // later can create it.
        CameraTest::SetUp();
        orbiscale::DllRegisterServer();
        // Every camera device gets the fixture's current capture_. Because the lambda reads the
        // member at build time, a later UseCapture swaps the filter for the next graph that is
        // built.
        platform::camera::SetCaptureFilterFactory([this](const platform::camera::CameraDevice&) {
            return std::static_pointer_cast<IBaseFilter>(capture_);
        });
        // Default capture of 640 x 480; tests that need another size call UseCapture again before
        // Preview.
        UseCapture(640, 480);
        callback_.main = main_.get();
        // s_nResizeSteps is static and so shared by every camera window. Zeroing it gives each
        // test a fresh run count for the resize throttle.
        CDlgCamera::s_nResizeSteps = 0;
    }
    void TearDown() override
    {
        // The graph is stopped first, so no streaming callback reaches a window the base teardown
        // is about to destroy.
        if (camera_)
            camera_->TearDownPreviewGraph();
        // The panels go while their parents (the canvas window and the camera) still exist.
        toolbar_.reset();
        adjustment_.reset();
        CameraTest::TearDown();
        // The capture filter is released only after the base teardown. Then the factory is cleared
        // so no later test reaches this fixture's filter.
        capture_.reset();
        platform::camera::SetCaptureFilterFactory({});
        orbiscale::DllUnregisterServer();
    }
    CFakeCapture& UseCapture(int width, int height)
    {
        // With manual frames the fake sends nothing until ReleaseFrames, so each test decides how
        // many frames arrive.
        capture_ = std::make_shared<CFakeCapture>(width, height, MEDIASUBTYPE_RGB24);
        capture_->SetManualFrames(true);
        return *capture_;
    }
    // A shown window with one camera, its preview built (`frames` frames delivered) and the main dialog's
    // callback, capture target and panels installed.
    CDlgCamera& Preview(int frames = 1)
    {
        // One device whose name "Cam" later appears as the usage-statistics camera name.
        CDlgCamera& camera = MakeCamera({Other("video0", "Cam", "1-1")});
        ShowCameraWindow(camera, &target_);
        // 300 ms of simulated time lets the window finish showing. Timer 0 is then killed so the
        // window does not start the preview itself; the test builds it next and expects 1.
        wt::AdvanceAndPump(300);
        camera.KillTimer(0);
        EXPECT_EQ(camera.BuildPreviewGraph(), 1);
        // The main dialog's callback is installed only after the graph exists, so building the
        // graph sends it nothing.
        camera.m_pfnCommand = &MainCallback::Call;
        camera.m_pCommandContext = &callback_;
        if (frames > 0) {
            // Mode 1 routes buffers to the waiter's BufferCB. The frames are released only after
            // the callback is in place, so none of them go uncounted.
            camera.m_pGrabber->SetCallback(&waiter_, 1);
            capture_->ReleaseFrames(frames);
            EXPECT_TRUE(waiter_.WaitFor(frames));
        }
        return camera;
    }
    CDlgCameraToolbar& MakeToolbar(CDlgCamera& camera)
    {
        // The toolbar is a child of the canvas window. Its clicks go through
        // CDlgCamera::PanelCommandCallback with the camera as context, the same path Command uses
        // below.
        toolbar_ = std::make_unique<CDlgCameraToolbar>();
        EXPECT_TRUE(toolbar_->Create(IDD_LAYERED_PANEL, canvas_->GetWindow()));
        toolbar_->m_pfnCommand = &CDlgCamera::PanelCommandCallback;
        toolbar_->m_pCommandContext = &camera;
        camera.m_pToolbar = toolbar_.get();
        return *toolbar_;
    }
    CDlgCameraAdjustment& MakeAdjustment(CDlgCamera& camera)
    {
        adjustment_ = std::make_unique<CDlgCameraAdjustment>();
        // The adjustment panel is a child of the camera window itself and reports to it through
        // the same panel callback.
        EXPECT_TRUE(adjustment_->Create(IDD_LAYERED_PANEL, &camera));
        adjustment_->m_pfnCommand = &CDlgCamera::PanelCommandCallback;
        adjustment_->m_pCommandContext = &camera;
        camera.m_pAdjustment = adjustment_.get();
        return *adjustment_;
    }
    void Command(CDlgCamera& camera, int id, int device = 0)
    {
        // The fields are nID, nValue and nDevice. Each call is a click from the given device, sent
        // through the dispatcher exactly as a panel button would send it.
        COMMAND_DATA command{id, kCommandValueClick, device};
        CDlgCamera::PanelCommandCallback(&camera, &command);
    }
    std::vector<FakeControlWrite> Writes(long property)
    {
        // Keeps only the writes to one property, in the order the camera made them, so a test can
        // count them and read their values and flags.
        std::vector<FakeControlWrite> found;
        for (const FakeControlWrite& w : capture_->ControlWrites())
            if (w.property == property)
                found.push_back(w);
        return found;
    }

    // Replaced by each UseCapture; the capture factory reads it whenever a graph is built.
    std::shared_ptr<CFakeCapture> capture_;
    FrameWaiter waiter_;
    MainCallback callback_;
    // Capture target that receives the pixels of a still image or of Use current image.
    CDIB target_;
    std::unique_ptr<CDlgCameraToolbar> toolbar_;
    std::unique_ptr<CDlgCameraAdjustment> adjustment_;
};

} // namespace

// ---- the dispatcher --------------------------------------------------------------------------------------------

TEST_F(CommandsTest, PreambleRunsForEveryCommandAndUnknownIds)
{
    // No devices and no graph: the preamble must run even when the command itself can do nothing.
    CDlgCamera& camera = MakeCamera();
    ShowCameraWindow(camera, nullptr);
    wt::AdvanceAndPump(300);
    std::vector<int> ids;
    // Every command ID from 400 to 421, plus 999, which no command uses.
    for (int id = 400; id <= 421; ++id)
        ids.push_back(id);
    ids.push_back(999);
    // For every ID these five calls must come first, in this order.
    const std::vector<std::string> preamble = {"HideSubPanels", "CloseEditMenus", "CommitTextInputs",
                                               "ClearScreenCanvasSelection", "CloseQuickToolBars -1"};
    for (int id : ids) {
        SCOPED_TRACE(id);
        main_->m_calls.clear();
        canvas_->m_calls.clear();
        // A selection is set before each command so its clearing by the preamble can be seen.
        canvas_->m_selection = TRUE;
        // Record and Time Lapse ask for the file first: the person cancels.
        if (id == 400 || id == 410)
            wt::PushFileDialogScript({{wt::FileDialogStep::Cancel, L""}});
        Command(camera, id);
        std::vector<std::string> seen;
        // Only the preamble's calls are kept, in their order. Other calls made by the command may
        // fall between them.
        for (const std::string& call : main_->m_calls)
            if (std::find(preamble.begin(), preamble.end(), call) != preamble.end())
                seen.push_back(call);
        // ASSERT rather than EXPECT, so the five-element slice below never reads past the end.
        ASSERT_GE(seen.size(), preamble.size());
        EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 5), preamble);
        EXPECT_FALSE(canvas_->m_selection);
        // Clearing the selection has to be followed by at least one full redraw of the canvas.
        EXPECT_GE(canvas_->Count("RedrawAll"), 1);
        // Some IDs leave the window in full screen or hidden. Restoring both lets the next ID
        // start from a shown, normal window.
        if (camera.m_bFullScreen)
            camera.LeaveFullScreen();
        if (!camera.IsWindowVisible())
            ShowCameraWindow(camera, nullptr);
    }
    // Drops any cancel script that was not consumed, so it cannot answer a file dialog in a later
    // test.
    wt::ClearFileDialogScripts();
    // Stop ends the recording through its timer; the usage counters of Record, Time Lapse and Use current image.
    EXPECT_EQ(main_->m_cameraCommandCounts[400], 1);
    EXPECT_EQ(main_->m_cameraCommandCounts[410], 1);
    EXPECT_EQ(main_->m_cameraCommandCounts[406], 1);
    EXPECT_EQ(main_->m_cameraCommandCounts[414], 0);
}

// ---- camera settings -------------------------------------------------------------------------------------------

TEST_F(CommandsTest, RotateTurnsTheMakersCamerasAndThePictureOfOthers)
{
    // expected is the value the roll control should get, or -1 when no write may happen.
    struct Case {
        const char* name;
        FakeControl roll;
        long expected; // -1: nothing written
    } cases[] = {
        {"at min -> default", Control(0, 270, 90, 90, 0), 90},
        {"at max -> default", Control(0, 270, 90, 90, 270), 90},
        {"elsewhere -> max", Control(0, 270, 90, 90, 180), 270},
        {"no manual bit", Control(0, 270, 90, 90, 180, CameraControl_Flags_Auto), -1},
        {"unreadable", [] {
             FakeControl c = Control(0, 270, 90, 90, 180);
             c.readable = false;
             return c;
         }(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // false selects the camera-control set of the fake, while the VideoProcAmp properties
        // below pass true. Each case starts from a fresh capture with only this roll control.
        UseCapture(640, 480).SetControl(false, CameraControl_Roll, c.roll);
        CDlgCamera& camera = Preview(0);
        // With model code 7 Rotate writes the roll control. The part below the loop keeps the
        // default model code and turns the picture instead.
        camera.m_nModelCode = 7;
        Command(camera, 408);
        const auto writes = Writes(CameraControl_Roll);
        if (c.expected < 0) {
            EXPECT_TRUE(writes.empty());
        } else {
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_EQ(writes[0].value, c.expected);
            // The write keeps the control's current mode flags and changes only the value.
            EXPECT_EQ(writes[0].flags, c.roll.flags);
        }
        // The graph is torn down before the next case's UseCapture, so that case builds its graph
        // from the new filter.
        camera.TearDownPreviewGraph();
    }

    // Any other camera: the zoom filter turns the picture, 0 <-> 180.
    CDlgCamera& camera = Preview(0);
    void* p = nullptr;
    ASSERT_EQ(camera.m_pOrbiscaleFilter->QueryInterface(IID_IIPOrbiscale, &p), S_OK);
    auto* orbiscale = static_cast<IIPOrbiscale*>(p);
    int32_t degrees = -1;
    // The picture starts at 0 degrees, and each Rotate flips it between 0 and 180.
    for (int32_t expected : {180, 0, 180}) {
        Command(camera, 408);
        orbiscale->GetRotation(&degrees);
        EXPECT_EQ(degrees, expected);
    }
}

TEST_F(CommandsTest, FreezeTogglesPrivacyAndAutoFocusNeedsAnAutomaticMode)
{
    // Privacy is a 0/1 control now at 0. The focus control supports only the automatic mode but is
    // currently in manual mode.
    capture_->SetControl(false, CameraControl_Privacy, Control(0, 1, 1, 0, 0));
    capture_->SetControl(false, CameraControl_Focus, Control(0, 250, 5, 0, 120, CameraControl_Flags_Auto));
    CDlgCamera& camera = Preview(0);
    // Each Freeze flips privacy, starting from 0: 1, then 0, then 1.
    for (long expected : {1, 0, 1}) {
        Command(camera, 411);
        EXPECT_EQ(capture_->Control(false, CameraControl_Privacy).value, expected);
    }
    // Auto focus writes once. It keeps the value 120 and only switches the flags to automatic.
    Command(camera, 412);
    auto focus = Writes(CameraControl_Focus);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].value, 120);
    EXPECT_EQ(focus[0].flags, CameraControl_Flags_Auto);
    camera.TearDownPreviewGraph();

    // A focus without an automatic mode and a camera without privacy: nothing is written.
    UseCapture(640, 480).SetControl(false, CameraControl_Focus, Control(0, 250, 5, 0, 120));
    CDlgCamera& plain = Preview(0);
    Command(plain, 411);
    Command(plain, 412);
    EXPECT_TRUE(capture_->ControlWrites().empty());
}

TEST_F(CommandsTest, ResetAndAutoWhiteBalanceFollowTheSliderRule)
{
    struct Case {
        const char* name;
        long whiteFlags;
        bool whiteReset;
    } cases[] = {{"automatic white balance left alone", CameraControl_Flags_Auto, false},
                 {"manual white balance reset", CameraControl_Flags_Manual, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseCapture(640, 480);
        // Contrast 0..100 step 7, default 50, now 20. Brightness -64..64, default 0, now 30. White
        // balance supports both modes, default 4600, now 3000, with the case's mode.
        capture_->SetControl(true, VideoProcAmp_Contrast, Control(0, 100, 7, 50, 20));
        capture_->SetControl(true, VideoProcAmp_Brightness, Control(-64, 64, 1, 0, 30));
        capture_->SetControl(true, VideoProcAmp_WhiteBalance,
                             Control(2800, 6500, 10, 4600, 3000, CameraControl_Flags_Auto | CameraControl_Flags_Manual,
                                     c.whiteFlags));
        CDlgCamera& camera = Preview(0);
        CDlgCameraAdjustment& panel = MakeAdjustment(camera);
        // The panel is filled from the device before Reset, so whiteBefore is what it showed.
        camera.SyncAdjustmentPanel();
        const int whiteBefore = panel.m_whiteBalance.nValue;
        // Reset writes each control's default to the device, except a white balance in automatic
        // mode.
        Command(camera, 420);
        EXPECT_EQ(capture_->Control(true, VideoProcAmp_Contrast).value, 50);
        EXPECT_EQ(capture_->Control(true, VideoProcAmp_Brightness).value, 0);
        EXPECT_EQ(capture_->Control(true, VideoProcAmp_WhiteBalance).value, c.whiteReset ? 4600 : 3000);
        // The device gets 50, but the slider snaps down to the step grid counted from the minimum:
        // 50 / 7 = 7 steps, 7 x 7 = 49.
        EXPECT_EQ(panel.m_contrast.nValue, 49); // 50 lowered to the step grid of 7
        EXPECT_EQ(panel.m_brightness.nValue, 0);
        EXPECT_EQ(panel.m_whiteBalance.nValue, c.whiteReset ? 4600 : whiteBefore);
        camera.TearDownPreviewGraph();
        // The panel is destroyed and the camera's pointer to it cleared together, so the next
        // case's camera does not reach a freed panel.
        adjustment_.reset();
        camera.m_pAdjustment = nullptr;
    }

    // Auto White Balance: the button's state after the panel switched it decides the flags.
    UseCapture(640, 480).SetControl(true, VideoProcAmp_WhiteBalance,
                                    Control(2800, 6500, 10, 4600, 3005,
                                            CameraControl_Flags_Auto | CameraControl_Flags_Manual,
                                            CameraControl_Flags_Manual));
    CDlgCamera& camera = Preview(0);
    CDlgCameraAdjustment& panel = MakeAdjustment(camera);
    camera.SyncAdjustmentPanel();
    for (BOOL on : {TRUE, FALSE}) {
        SCOPED_TRACE(on);
        // The check box is set as the panel would set it. Auto White Balance (421) reads the box's
        // state and does not flip it.
        panel.SetAutoWhiteBalanceCheck(on);
        Command(camera, 421);
        EXPECT_EQ(capture_->Control(true, VideoProcAmp_WhiteBalance).flags,
                  on ? CameraControl_Flags_Auto : CameraControl_Flags_Manual);
        // The panel's manual flag is the opposite of the automatic mode just written.
        EXPECT_EQ(panel.m_bWhiteBalanceManual, on ? 0 : 1);
        EXPECT_EQ(panel.m_whiteBalance.nValue, 3000);
    }
}

// ---- Pan/Tilt and Drawing --------------------------------------------------------------------------------------

TEST_F(CommandsTest, PanTiltAndDrawingSwitchTheProgramsMode)
{
    CDlgCamera& camera = MakeCamera();
    ShowCameraWindow(camera, nullptr);
    wt::AdvanceAndPump(300);
    CDlgCameraToolbar& bar = MakeToolbar(camera);
    // Stands in for the main dialog's desktop canvas, so its click-through style can be checked.
    CDlgLayeredWindow desktop;
    ASSERT_TRUE(desktop.Create(IDD_LAYERED_PANEL, nullptr));
    main_->m_pDesktopCanvasWindow = &desktop;
    main_->m_nMode = 0;
    main_->m_nMouseState = 0;
    // Values that Pan/Tilt must overwrite: it sets the toolbar orientation to 0 and the size to 1.
    settings_.ToolBarOrientation = 5;
    settings_.ToolBarSize = 3;
    CMouseInfo pen;
    // Two devices, so Drawing can be issued from device 1.
    main_->m_devices = {CMouseInfo{}, pen};
    // A window with WS_EX_TRANSPARENT passes mouse input through to what lies below it.
    auto transparent = [](CWnd* w) { return (w->GetExStyle() & WS_EX_TRANSPARENT) != 0; };

    // Pan/Tilt switches the main dialog's mode and mouse state. It releases all contacts, changes
    // the tool-box layout, and makes both the desktop and the camera canvas click-through.
    Command(camera, 415);
    EXPECT_EQ(camera.m_nDrawingMode, 0);
    EXPECT_EQ(main_->m_nMode, 1);
    EXPECT_EQ(main_->m_nMouseState, 1);
    EXPECT_TRUE(Has(main_->m_calls, "ReleaseAllContacts"));
    EXPECT_TRUE(Has(main_->m_calls, "SetToolBoxLayout 4 1 0"));
    EXPECT_EQ(settings_.ToolBarOrientation, 0);
    EXPECT_EQ(settings_.ToolBarSize, 1);
    EXPECT_TRUE(transparent(&desktop));
    EXPECT_TRUE(transparent(canvas_->GetWindow()));
    EXPECT_TRUE(camera.FindCommandButton(415)->m_bToggled);
    EXPECT_FALSE(camera.FindCommandButton(416)->m_bToggled);
    EXPECT_TRUE(bar.FindButton(415)->m_bChecked);
    EXPECT_FALSE(bar.FindButton(416)->m_bChecked);
    // The view itself also learns it is in pan/tilt mode, which decides how its mouse input is
    // handled.
    EXPECT_EQ(camera.m_view.m_bPanTiltMode, 1);

    // The mode it is in already: nothing at all, not even the tool box layout.
    main_->m_calls.clear();
    Command(camera, 415);
    EXPECT_FALSE(Has(main_->m_calls, "SetToolBoxLayout 4 1 0"));
    EXPECT_FALSE(Has(main_->m_calls, "ReleaseAllContacts"));

    // Drawing from device 1 restores the main mode and makes both windows take input again. It
    // also starts the pointer timer and hides the system cursor.
    Command(camera, 416, 1);
    EXPECT_EQ(camera.m_nDrawingMode, 1);
    EXPECT_EQ(main_->m_nMode, 0);
    EXPECT_EQ(main_->m_nMouseState, 0);
    EXPECT_TRUE(Has(main_->m_calls, "SetToolBoxLayout 3 1 0"));
    EXPECT_TRUE(Has(main_->m_calls, "StartPointerTimer"));
    // ShowCursor(TRUE) returns the display counter after raising it. A negative result means the
    // cursor is still hidden after one more show.
    EXPECT_LT(::ShowCursor(TRUE), 0);
    EXPECT_FALSE(transparent(&desktop));
    EXPECT_FALSE(transparent(canvas_->GetWindow()));
    EXPECT_FALSE(bar.FindButton(415)->m_bChecked);
    EXPECT_TRUE(bar.FindButton(416)->m_bChecked);
    EXPECT_TRUE(camera.FindCommandButton(416)->m_bToggled);
    main_->m_calls.clear();
    // As with Pan/Tilt, repeating the mode already in force does not rebuild the tool-box layout.
    Command(camera, 416, 1);
    EXPECT_FALSE(Has(main_->m_calls, "SetToolBoxLayout 3 1 0"));

    // Over the full-screen whiteboard Pan/Tilt lends the system cursor; Drawing takes it back.
    main_->m_nMode = 2;
    main_->m_nScreenKind = 1;
    main_->m_nMouseState = 0;
    Command(camera, 415);
    EXPECT_EQ(main_->m_nPanTiltCursor, 1);
    EXPECT_EQ(main_->m_nMouseState, 1);
    Command(camera, 416, 1);
    EXPECT_TRUE(Has(main_->m_calls, "HideSystemCursor 1"));
    desktop.DestroyWindow();
}

TEST_F(CommandsTest, EnlargeAreaGivesTheRoutedPenItsTool)
{
    CDlgCamera& camera = MakeCamera();
    ShowCameraWindow(camera, nullptr);
    // Resets three devices: device 2 has pen kind 2 with width 7, device 0 has pen kind 9. Each
    // case starts from the same pens.
    auto fresh = [this] {
        main_->m_devices.assign(3, CMouseInfo{});
        main_->m_devices[2].m_penCurrent = _PEN_INFO{2, 0xFF00FF00, 0, 7};
        main_->m_devices[0].m_penCurrent = _PEN_INFO{9, 0xFF000000, 0, 35};
    };
    struct Case {
        const char* name;
        int mouseState;
        int drawingMode;
        int device;
        int changed; // the device that gets tool 16, -1 none
    } cases[] = {{"routed pen", 0, 1, 2, 2},
                 {"system cursor", 1, 1, 2, 0},
                 {"pan/tilt", 0, 0, 2, 0},
                 {"no device", 0, 1, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        main_->m_nMouseState = c.mouseState;
        camera.m_nDrawingMode = c.drawingMode;
        Command(camera, 409, c.device);
        for (int d = 0; d < 3; ++d) {
            const bool changed = d == c.changed;
            // Exactly one device, or none, may end up with the enlarge-area tool; every other
            // device keeps its own pen.
            EXPECT_EQ(main_->m_devices[d].m_penCurrent.nKind == kToolCameraDrawing, changed) << d;
        }
        if (c.changed == 2) {
            // The pen the device had before is kept in m_penSaved, kind 2 and width 7, so it can
            // be restored later.
            EXPECT_EQ(main_->m_devices[2].m_penSaved.nKind, 2);
            EXPECT_EQ(main_->m_devices[2].m_penSaved.nWidth, 7);
            // Again: the enlarge-area tool is not saved over the real one.
            Command(camera, 409, c.device);
            EXPECT_EQ(main_->m_devices[2].m_penSaved.nKind, 2);
        }
    }
}

TEST_F(CommandsTest, EnlargeAreaInPanTiltRoutesTheMouseToTheCanvas)
{
    CDlgCamera& camera = MakeCamera();
    ShowCameraWindow(camera, nullptr);
    // Shows the canvas over the picture, so the canvas has a screen rectangle to aim at.
    camera.ShowCanvas(1);
    wt::PumpMessages();
    // The first device's pointer mark, hidden until the pointer is over the canvas.
    CDlgLayeredWindow mark;
    ASSERT_TRUE(mark.Create(IDD_LAYERED_PANEL, nullptr));
    mark.ShowWindow(SW_HIDE);
    main_->m_hPointer0 = mark.m_hWnd;
    main_->m_devices.assign(1, CMouseInfo{});
    CWnd& canvas = *canvas_->GetWindow();
    const RECT area = WindowRect(canvas);
    // The canvas centre in screen coordinates is used for the simulated input. Its
    // client-coordinate form is what the stroke calls must carry.
    const POINT centre{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    POINT client = centre;
    canvas.ScreenToClient(&client);
    const RECT view = WindowRect(camera.m_view);
    // 30 pixels right of the view, still on the window frame but off the picture and the canvas.
    const POINT outside{view.right + 30, view.top + 5}; // on the frame, off the picture

    struct Case {
        const char* name;
        int tool;
        int drawingMode;
        bool routed;
    } cases[] = {{"enlarge area in pan/tilt", kToolCameraDrawing, 0, true},
                 {"another tool in pan/tilt", 2, 0, false},
                 {"enlarge area while drawing", kToolCameraDrawing, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main_->m_devices[0].m_penCurrent.nKind = c.tool;
        camera.m_nDrawingMode = c.drawingMode;
        // Both the field and the applied mode are set, so the window styles match the case.
        camera.ApplyDrawingMode(c.drawingMode);
        canvas_->m_calls.clear();
        main_->m_calls.clear();
        // The window reads the cursor position as each message comes: one message at a time.
        wt::MouseMove(centre.x, centre.y);
        PumpThroughPreTranslate();
        wt::MouseDown(wt::Button::Left, centre.x, centre.y);
        PumpThroughPreTranslate();
        wt::MouseMove(centre.x + 6, centre.y + 4);
        PumpThroughPreTranslate();
        // The expected log strings for device 0: the press and the first move, converted to the
        // canvas's client coordinates.
        const std::string down = CFakeCameraCanvas::StrokeCall("BeginStroke", 0, client);
        const std::string move =
            CFakeCameraCanvas::StrokeCall("ContinueStroke", 0, POINT{client.x + 6, client.y + 4});
        EXPECT_EQ(Has(canvas_->m_calls, down), c.routed);
        EXPECT_EQ(Has(canvas_->m_calls, move), c.routed);
        if (c.routed) {
            // The device's own mark follows the pointer in place of the system cursor, and the window holds the
            // pointer while it is over the canvas.
            EXPECT_TRUE(Has(main_->m_calls, "MoveDevicePointer 0 " + std::to_string(centre.x + 6) + " " +
                                                std::to_string(centre.y + 4) + " 0"));
            EXPECT_TRUE(Has(main_->m_calls, "UpdateDevicePointerShape 0"));
            EXPECT_TRUE(mark.IsWindowVisible());
            EXPECT_EQ(camera.m_bCaptured, 1);
            // The probe raises the display counter by one, and ShowCursor(FALSE) on the next line
            // undoes it.
            EXPECT_LT(::ShowCursor(TRUE), -10 + 1);
            ::ShowCursor(FALSE);
            // Leaving the canvas during the stroke only moves the mark; the stroke goes on outside.
            wt::MouseMove(outside.x, outside.y);
            PumpThroughPreTranslate();
            EXPECT_TRUE(mark.IsWindowVisible());
            EXPECT_EQ(camera.m_bCaptured, 1);
            POINT out = outside;
            canvas.ScreenToClient(&out);
            // The move is still sent as a stroke continuation, with client coordinates that lie
            // outside the canvas.
            EXPECT_TRUE(Has(canvas_->m_calls, CFakeCameraCanvas::StrokeCall("ContinueStroke", 0, out)));
            wt::MouseUp(wt::Button::Left, outside.x, outside.y);
            PumpThroughPreTranslate();
            // Releasing the button ends the stroke where it was released and clears the
            // area-stroke flag.
            EXPECT_TRUE(Has(canvas_->m_calls, CFakeCameraCanvas::StrokeCall("EndStroke", 0, out)));
            EXPECT_EQ(camera.m_bAreaStroke, 0);
            // Outside with no stroke: the system cursor comes back and the mark goes.
            wt::MouseMove(outside.x + 1, outside.y);
            PumpThroughPreTranslate();
            EXPECT_FALSE(mark.IsWindowVisible());
            EXPECT_EQ(camera.m_bCaptured, 0);
            // After lowering the counter it is still at least -1, so before that it was at least 0
            // and the system cursor was shown. The next line restores the counter.
            EXPECT_GE(::ShowCursor(FALSE), -1);
            ::ShowCursor(TRUE);
        } else {
            wt::MouseUp(wt::Button::Left, centre.x + 6, centre.y + 4);
            PumpThroughPreTranslate();
            // With no routing, the release never becomes an EndStroke on the canvas.
            EXPECT_FALSE(Has(canvas_->m_calls, CFakeCameraCanvas::StrokeCall("EndStroke", 0, POINT{client.x + 6,
                                                                                                  client.y + 4})));
            EXPECT_FALSE(mark.IsWindowVisible());
        }
        // Capture, the captured flag and the pan-drag flag are cleared, so the next case does not
        // inherit this case's press.
        if (::GetCapture())
            ::ReleaseCapture();
        camera.m_bCaptured = 0;
        camera.m_bPanDrag = 0;
    }
    // The main dialog's handle is cleared before the window it names is destroyed.
    main_->m_hPointer0 = nullptr;
    mark.DestroyWindow();
}

// ---- still image -----------------------------------------------------------------------------------------------

TEST_F(CommandsTest, StillImageBlendsTheDrawingOverTheFrame)
{
    UseCapture(1280, 720);
    CDlgCamera& camera = Preview(1);
    ASSERT_EQ(camera.m_rcFrame.right, 1280);
    // The page is 1920 x 1080, so the drawing is rendered at 1280 / 1920 = 2/3. For example, page
    // x 600 becomes frame x 400 and page y 450 becomes frame y 300.
    canvas_->m_pageWidth = 1920;
    canvas_->m_pageHeight = 1080;
    // A half-transparent red stroke on the page: 600..900 x 300..450 page pixels, 400..600 x 200..300 in the frame.
    canvas_->m_strokes = {{RECT{600, 300, 900, 450}, 0x80FF0000}};
    long size = 0;
    // First call with a null buffer only reports the size; the second copies the current frame.
    ASSERT_EQ(camera.m_pGrabber->GetCurrentBuffer(&size, nullptr), S_OK);
    std::vector<BYTE> frame(static_cast<size_t>(size));
    ASSERT_EQ(camera.m_pGrabber->GetCurrentBuffer(&size, reinterpret_cast<long*>(frame.data())), S_OK);
    // The grabber's buffer is 32 bits per pixel: 1280 x 720 x 4 = 3,686,400 bytes.
    ASSERT_EQ(size, 1280 * 720 * 4);

    callback_.answer = 1;
    int result = -5;
    // A frame exists, so the save returns 1. result carries the main dialog's answer to the
    // still-save command, which was sent once with value 2 from device 0.
    EXPECT_EQ(camera.SaveStillImage(&result), 1);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(callback_.commands.size(), 1u);
    EXPECT_EQ(callback_.commands[0].nID, 414);
    EXPECT_EQ(callback_.commands[0].nValue, 2);
    EXPECT_EQ(callback_.commands[0].nDevice, 0);
    EXPECT_FLOAT_EQ(canvas_->m_lastRenderScale, 1280.0f / 1920.0f);
    ASSERT_EQ(target_.m_nWidth, 1280);
    ASSERT_EQ(target_.m_nHeight, 720);
    EXPECT_TRUE(Has(main_->m_calls, "EndScreenCanvasEditing"));
    EXPECT_TRUE(Has(main_->m_calls, "CancelPointerStates"));
    // Both are bottom-up 32-bit: the same offsets.
    auto at = [](const BYTE* bits, int x, int y) { return bits + (static_cast<size_t>(719 - y) * 1280 + x) * 4; };
    const unsigned alpha = 0x80;
    for (POINT p : {POINT{400, 200}, POINT{599, 299}, POINT{500, 250}}) {
        const BYTE* got = at(target_.m_pBits, p.x, p.y);
        const BYTE* under = at(frame.data(), p.x, p.y);
        // In B, G, R order only red is painted: 0xFF x 0x80 / 255 = 128. A pixel whose frame red
        // is 200 then becomes 128 + 200 x 127 / 255 = 128 + 99 = 227.
        const BYTE red[3] = {0, 0, static_cast<BYTE>(0xFF * alpha / 255)};
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(got[ch], std::min(255u, red[ch] + under[ch] * (255u - alpha) / 255u)) << p.x << "," << ch;
    }
    // Just outside the stroke: x 399 and x 600, y 300, and two corners, all of which must equal
    // the frame. The stroke's right and bottom edges are therefore exclusive.
    for (POINT p : {POINT{399, 200}, POINT{600, 250}, POINT{500, 300}, POINT{10, 10}, POINT{1279, 719}}) {
        const BYTE* got = at(target_.m_pBits, p.x, p.y);
        const BYTE* under = at(frame.data(), p.x, p.y);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(got[ch], under[ch]) << p.x << "," << p.y;
    }

    // The main dialog's answer is the result; a cancelled save dialog gives 0.
    callback_.answer = 0;
    EXPECT_EQ(camera.SaveStillImage(&result), 1);
    EXPECT_EQ(result, 0);

    // An empty picture rectangle: the default picture size.
    const RECT frameRect = camera.m_rcFrame;
    camera.m_rcFrame = RECT{0, 0, 0, 0};
    camera.SaveStillImage(nullptr);
    EXPECT_EQ(target_.m_nWidth, camera.m_nPictureWidth);
    EXPECT_EQ(target_.m_nHeight, camera.m_nPictureHeight);
    EXPECT_TRUE((camera.m_nPictureWidth == 800 && camera.m_nPictureHeight == 450) ||
                (camera.m_nPictureWidth == 640 && camera.m_nPictureHeight == 480));
    // The real frame rectangle is put back, so later teardown sees it unchanged.
    camera.m_rcFrame = frameRect;
}

TEST_F(CommandsTest, StillImageWithoutAFrameLeavesTheResult)
{
    CDlgCamera& camera = Preview(0);
    int result = 7;
    // No frame has arrived: the save returns 0, leaves result as it was, sends no command and
    // allocates no target pixels.
    EXPECT_EQ(camera.SaveStillImage(&result), 0);
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(callback_.commands.empty());
    EXPECT_EQ(target_.m_pBits, nullptr);
}

TEST_F(CommandsTest, CancelledSaveAfterYesKeepsTheWindowOpen)
{
    CDlgCamera& camera = Preview(1);
    // Three objects on the canvas make closing ask whether to save.
    canvas_->Draw(3, TRUE);
    settings_.RecordSaveInputSetting = 0;
    // Every message box is answered Yes. With RecordSaveInputSetting 0 the close asks first and
    // then sends the still-save command.
    wt::SetMessageBoxResponder([](const wt::MessageBoxRecord&) { return IDYES; });
    callback_.answer = 0;
    // The still save reports 0 (its dialog cancelled), so the close is abandoned and the drawing
    // kept.
    camera.OnCancel();
    EXPECT_TRUE(camera.IsWindowVisible());
    EXPECT_EQ(canvas_->m_objects, 3);
    ASSERT_EQ(callback_.commands.size(), 1u);
    EXPECT_EQ(callback_.commands[0].nID, 414);
    // The save went on: the window closes and the drawing goes.
    callback_.answer = 1;
    camera.OnCancel();
    EXPECT_FALSE(camera.IsWindowVisible());
    EXPECT_EQ(canvas_->m_objects, 0);
    // The usage statistics learn the camera's name at the close.
    EXPECT_EQ(main_->m_strUsageCameraName, L"Cam");
}

// Save Still Image while the grabber callback publishes frames: the still converts through the frame path's
// lock into its own target and frees nothing the streaming thread uses.
TEST_F(CommandsTest, StillImageWhileTheGrabberCallbackConverts)
{
    CDlgCamera& camera = Preview(1);
    ASSERT_NE(camera.PrepareFrameBitmap(), nullptr);
    // The streaming callback converts each frame on the grabber's thread, while this thread saves
    // stills at the same time.
    ISLWSampleGrabberCB recording(&camera);
    camera.m_pGrabber->SetCallback(&recording, 1);
    // A thousand frames keep the stream busy for the whole loop of 50 saves.
    capture_->ReleaseFrames(1000);
    for (int i = 0; i < 50; ++i) {
        int result = -1;
        EXPECT_EQ(camera.SaveStillImage(&result), 1);
        EXPECT_EQ(result, 1);
    }
    // Each save reached the main dialog exactly once.
    EXPECT_EQ(callback_.commands.size(), 50u);
    camera.TearDownPreviewGraph();
}

// ---- Use current image -----------------------------------------------------------------------------------------

TEST_F(CommandsTest, UseCurrentImageHandsThePictureOverAndHides)
{
    CDlgCamera& camera = Preview(1);
    // Full screen and a selection are set first, so the command has to undo both.
    camera.EnterFullScreen();
    canvas_->Draw(2, TRUE);
    canvas_->m_selection = TRUE;
    main_->m_calls.clear();
    // Use current image stops and releases the graph, clears the drawing and leaves full screen.
    // It sends command 119 with value 2, then hides the canvas and the window.
    Command(camera, 406);
    EXPECT_EQ(camera.m_bPreviewRunning, 0);
    EXPECT_EQ(camera.m_pGraph, nullptr);
    EXPECT_EQ(canvas_->m_objects, 0);
    EXPECT_EQ(camera.m_bFullScreen, 0);
    ASSERT_EQ(callback_.commands.size(), 1u);
    EXPECT_EQ(callback_.commands[0].nID, 119);
    EXPECT_EQ(callback_.commands[0].nValue, 2);
    EXPECT_EQ(callback_.commands[0].nDevice, 0);
    // The 640-pixel frame went into the capture target before the window hid.
    EXPECT_EQ(target_.m_nWidth, 640);
    EXPECT_FALSE(canvas_->GetWindow()->IsWindowVisible());
    EXPECT_FALSE(camera.IsWindowVisible());
    EXPECT_EQ(main_->m_nActiveCanvas, 0);
    EXPECT_TRUE(Has(main_->m_calls, "HideMagnifier 1"));
    EXPECT_TRUE(Has(main_->m_calls, "UpdateUndoRedoButtons"));
    EXPECT_EQ(main_->m_cameraCommandCounts[406], 1);
}

namespace {

// The modal instance as the whiteboard runs it; once its preview started and a frame came, Use current image.
constexpr UINT kStartNow = WM_APP + 77;

// Dialog run modally by the test. Its start message stands in for timer 0, and a frame plus Use
// current image then end the dialog.
class ModalCamera : public CDlgCamera {
  public:
    // The clock stands still inside the modal loop: the preview start is asked for by a message instead.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Every other message takes the normal path.
        if (message != kStartNow)
            return CDlgCamera::WindowProc(message, wParam, lParam);
        // Starts the preview the way timer 0 would.
        OnTimer(0);
        // A second start message, or a graph without a grabber, ends the dialog with IDCANCEL so
        // DoModal always returns.
        if (done || !m_pGrabber) {
            EndDialog(IDCANCEL);
            return 0;
        }
        // Set before the work, so any repeat of the message takes the cancel path above.
        done = true;
        // One frame is released and waited for, so Use current image has a picture to hand over.
        m_pGrabber->SetCallback(waiter, 1);
        capture->ReleaseFrames(1);
        waiter->WaitFor(1);
        COMMAND_DATA use{406, kCommandValueClick, 0};
        // Sent through OnToolCommand, as a click from device 0.
        OnToolCommand(&use);
        if (IsWindowVisible())
            EndDialog(IDCANCEL); // never left open: the case fails instead
        return 0;
    }
    bool done = false;
    FrameWaiter* waiter = nullptr;
    CFakeCapture* capture = nullptr;
};

} // namespace

TEST_F(CommandsTest, ModalFromCameraEndsWithOkAndThePictureForThePage)
{
    fake_->Replace({Other("video0", "Cam", "1-1")});
    // The canvas is created inside the modal dialog's own start-up. Posting from here means the
    // start message is handled only once the dialog's loop runs.
    main_->m_makeCameraCanvas = [](CWnd* owner) -> ICameraCanvas* {
        owner->PostMessage(kStartNow, 0, 0);
        return new CFakeCameraCanvas(owner);
    };
    CDIB page;
    callback_.onCommand = [&](const COMMAND_DATA& command) {
        // The main dialog's page takes the picture only after the dialog returned; here the capture target is
        // copied to stand for it.
        if (command.nID == 119)
            page.CopyFrom(target_);
    };
    ModalCamera modal;
    // Capture mode 1 makes Use current image end the modal dialog with IDOK instead of only hiding
    // the window.
    modal.m_nCaptureMode = 1;
    modal.m_pCaptureTarget = &target_;
    modal.m_pfnCommand = &MainCallback::Call;
    modal.m_pCommandContext = &callback_;
    modal.waiter = &waiter_;
    modal.capture = capture_.get();
    EXPECT_EQ(modal.DoModal(), IDOK);
    ASSERT_EQ(callback_.commands.size(), 1u);
    EXPECT_EQ(callback_.commands[0].nID, 119);
    EXPECT_EQ(page.m_nWidth, 640);
    EXPECT_EQ(page.m_nHeight, 480);
    // The red marker of the fake camera's top-left corner is in the picture.
    const BYTE* marker = page.m_pBits + (static_cast<size_t>(page.m_nLastRow - 10) * page.m_nPitch + 10) * 4;
    EXPECT_GT(marker[2], 0xC0);
    EXPECT_LT(marker[1], 0x40);
}

// ---- private messages and the canvas ---------------------------------------------------------------------------

TEST_F(CommandsTest, CanvasPlacementTouchForwardingAndThePanelTimer)
{
    CDlgCamera& camera = MakeCamera();
    ShowCameraWindow(camera, nullptr);
    wt::AdvanceAndPump(300);
    // Counts WM_CAMERA_MOVED messages received by the fake main dialog.
    auto moves = [this] {
        int n = 0;
        for (const auto& m : main_->m_received)
            n += m.message == WM_CAMERA_MOVED;
        return n;
    };
    for (int how : {0, 1, 2}) {
        SCOPED_TRACE(how);
        const int before = moves();
        // ShowCanvas(0) hides the canvas without telling the main dialog. Values 1 and 2 show it
        // and send one WM_CAMERA_MOVED each.
        camera.ShowCanvas(how);
        wt::PumpMessages();
        EXPECT_EQ(moves() - before, how == 0 ? 0 : 1);
        EXPECT_EQ(canvas_->GetWindow()->IsWindowVisible(), how != 0);
    }
    const RECT picture = camera.PictureRectOnScreen();
    const RECT placed = WindowRect(*canvas_->GetWindow());
    // The shown canvas spans the picture's width on screen.
    EXPECT_EQ(placed.left, picture.left);
    EXPECT_EQ(placed.right, picture.right);

    // WM_TOUCH goes to the touch target and is not defaulted.
    camera.m_hTouchTarget = main_->GetMainWindow();
    const size_t received = main_->m_received.size();
    // WM_TOUCH is passed to the touch target with its wParam and returns 0 without the default
    // handling.
    EXPECT_EQ(camera.SendMessage(WM_TOUCH, 3, 77), 0);
    ASSERT_EQ(main_->m_received.size(), received + 1);
    EXPECT_EQ(main_->m_received.back().message, static_cast<UINT>(WM_TOUCH));
    EXPECT_EQ(main_->m_received.back().wParam, 3u);

    // The adjustment panel's show and hide start and stop timer 9; another window's show does nothing.
    struct TimerCamera : CDlgCamera {
        // Counts timer 9 firings before passing each one on.
        void OnTimer(UINT_PTR id) override
        {
            nines += id == 9;
            CDlgCamera::OnTimer(id);
        }
        int nines = 0;
    } timed;
    ASSERT_TRUE(timed.Create(IDD_CAMERA, nullptr));
    CDlgCameraAdjustment& panel = MakeAdjustment(timed);
    // The show message from the adjustment panel's own handle starts timer 9. Two seconds of
    // simulated time then give two firings.
    timed.SendMessage(WM_CAMERA_ADJUSTMENT_SHOWN, 1, reinterpret_cast<LPARAM>(panel.m_hWnd));
    wt::AdvanceAndPump(2000);
    EXPECT_EQ(timed.nines, 2);
    // The hide message stops the timer. A show message carrying another window's handle is
    // ignored, so the count stays at 2.
    timed.SendMessage(WM_CAMERA_ADJUSTMENT_SHOWN, 0, reinterpret_cast<LPARAM>(panel.m_hWnd));
    timed.SendMessage(WM_CAMERA_ADJUSTMENT_SHOWN, 1, reinterpret_cast<LPARAM>(timed.m_hWnd));
    wt::AdvanceAndPump(2000);
    EXPECT_EQ(timed.nines, 2);
    adjustment_.reset();
    timed.DestroyWindow();
}

// ---- the pen's window drags ------------------------------------------------------------------------------------

TEST_F(CommandsTest, ContinueDragMovesAndResizesByEdge)
{
    CDlgCamera& camera = MakeCamera();
    ShowCameraWindow(camera, nullptr);
    wt::AdvanceAndPump(300);
    const int minW = camera.m_nMinTrackWidth, minH = camera.m_nMinTrackHeight;
    // Starts 100 pixels above the minimum size in each direction, so both growing and shrinking
    // can be tried.
    const RECT start{200, 100, 200 + minW + 100, 100 + minH + 100};
    auto begin = [&](int mode, POINT pen) {
        camera.MoveWindow(&start, TRUE);
        camera.m_bDragging = 1;
        camera.m_nDragDevice = 2;
        camera.m_nDragMode = mode;
        // The grab point is the pen's offset from the window's top-left corner. The start point
        // and start rectangle are the references for resizing.
        camera.m_ptGrab = POINT{pen.x - start.left, pen.y - start.top};
        camera.m_ptDragStart = pen;
        camera.m_rcDragStart = start;
        CDlgCamera::s_nResizeSteps = 3; // the next resize is immediate
    };
    struct Case {
        const char* name;
        int mode;
        POINT pen, to;
        RECT expected;
    } cases[] = {
        {"move", HTCAPTION, {300, 110}, {350, 160}, {250, 150, start.right + 50, start.bottom + 50}},
        {"left", HTLEFT, {200, 300}, {150, 300}, {150, 100, start.right, start.bottom}},
        {"left stops at the minimum", HTLEFT, {200, 300}, {1500, 300}, {start.right - minW, 100, start.right,
                                                                          start.bottom}},
        {"top stops at the minimum", HTTOP, {400, 100}, {400, 1000}, {200, start.bottom - minH, start.right,
                                                                      start.bottom}},
        {"right", HTRIGHT, {start.right, 300}, {start.right + 40, 330}, {200, 100, start.right + 40, start.bottom}},
        {"bottom", HTBOTTOM, {400, start.bottom}, {420, start.bottom + 30}, {200, 100, start.right,
                                                                             start.bottom + 30}},
        {"top left", HTTOPLEFT, {200, 100}, {180, 90}, {180, 90, start.right, start.bottom}},
        {"bottom right", HTBOTTOMRIGHT, {start.right, start.bottom}, {start.right + 5, start.bottom + 6},
         {200, 100, start.right + 5, start.bottom + 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(c.mode, c.pen);
        camera.ContinueDrag(2, c.to);
        const RECT now = WindowRect(camera);
        EXPECT_EQ(now.left, c.expected.left);
        EXPECT_EQ(now.top, c.expected.top);
        EXPECT_EQ(now.right, c.expected.right);
        EXPECT_EQ(now.bottom, c.expected.bottom);
        camera.EndDrag(2);
        // Ending the drag clears the flag and sets the device to -1, meaning none.
        EXPECT_EQ(camera.m_bDragging, 0);
        EXPECT_EQ(camera.m_nDragDevice, -1);
    }

    // Another device, or no drag: nothing.
    begin(HTCAPTION, POINT{300, 110});
    // A device other than the one dragging is ignored for moves and for ending the drag.
    camera.ContinueDrag(1, POINT{500, 500});
    EXPECT_EQ(WindowRect(camera).left, start.left);
    camera.EndDrag(1);
    EXPECT_EQ(camera.m_bDragging, 1);
    camera.EndDrag(2);

    // A single resize move waits for timer 13; the fourth move of a run resizes at once.
    begin(HTRIGHT, POINT{start.right, 300});
    // A run count of 0 makes the next resize wait for timer 13.
    CDlgCamera::s_nResizeSteps = 0;
    camera.ContinueDrag(2, POINT{start.right + 10, 300});
    EXPECT_EQ(WindowRect(camera).right, start.right);
    // After 65 ms the window is unchanged; one more millisecond fires the timer and the pending
    // width is applied.
    wt::AdvanceAndPump(65);
    EXPECT_EQ(WindowRect(camera).right, start.right);
    wt::AdvanceAndPump(1);
    EXPECT_EQ(WindowRect(camera).right, start.right + 10);
    // The second and third moves of the run are only stored; no time passes between them.
    for (int step = 2; step <= 3; ++step)
        camera.ContinueDrag(2, POINT{start.right + 10 * step, 300});
    EXPECT_EQ(WindowRect(camera).right, start.right + 10); // the second and third moves wait
    camera.ContinueDrag(2, POINT{start.right + 40, 300});
    EXPECT_EQ(WindowRect(camera).right, start.right + 40); // the fourth at once
    camera.EndDrag(2);

    // Maximised: nothing.
    camera.ShowWindow(SW_MAXIMIZE);
    const RECT maximised = WindowRect(camera);
    camera.m_bDragging = 1;
    camera.m_nDragDevice = 2;
    camera.m_nDragMode = HTCAPTION;
    camera.ContinueDrag(2, POINT{10, 10});
    EXPECT_EQ(WindowRect(camera).left, maximised.left);
    EXPECT_EQ(WindowRect(camera).top, maximised.top);
    camera.ShowWindow(SW_RESTORE);
}

// ---- full screen -----------------------------------------------------------------------------------------------

TEST_F(CommandsTest, FullScreenCoversTheMonitorWithTheLargerShare)
{
    platform::display::DisplayDesc left, right;
    // Two 1920 x 1080 monitors side by side, the left one primary, together covering 3840 pixels.
    left.rect = RECT{0, 0, 1920, 1080};
    left.primary = true;
    right.rect = RECT{1920, 0, 3840, 1080};
    platform::display::SetDisplays({left, right});
    main_->m_rcScreen = RECT{0, 0, 3840, 1080};
    main_->m_nDisplaySelection = 0;
    CDlgCamera& camera = MakeCamera();
    ShowCameraWindow(camera, nullptr);
    wt::AdvanceAndPump(300);
    CDlgCameraToolbar& bar = MakeToolbar(camera);
    CDlgLayeredWindow toolBox;
    ASSERT_TRUE(toolBox.Create(IDD_LAYERED_PANEL, nullptr));
    main_->m_pToolBoxWindow = &toolBox;
    const RECT window = WindowRect(camera);
    const int w = window.right - window.left;
    struct Case {
        const char* name;
        int left;
        RECT expected;
    } cases[] = {{"mostly right", 1920 - w / 3, RECT{1920, 0, 3840, 1080}},
                 {"equal shares", 1920 - w / 2, RECT{0, 0, 1920, 1080}},
                 {"mostly left", 1920 - 2 * w / 3, RECT{0, 0, 1920, 1080}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera.SetWindowPos(nullptr, c.left, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        const RECT before = WindowRect(camera);
        // The tool box is hidden before each entry, so its showing by full screen can be seen.
        toolBox.ShowWindow(SW_HIDE);
        Command(camera, 407);
        // The view's placement runs on a timer, so 200 ms pass before the rectangles are read.
        wt::AdvanceAndPump(200); // the view's placement timer
        const RECT full = WindowRect(camera);
        EXPECT_EQ(full.left, c.expected.left);
        EXPECT_EQ(full.right, c.expected.right);
        EXPECT_EQ(full.top, 0);
        EXPECT_EQ(full.bottom, 1080);
        EXPECT_FALSE(camera.GetStyle() & WS_CAPTION);
        EXPECT_FALSE(camera.m_cmbCamera.IsWindowVisible());
        EXPECT_FALSE(camera.m_buttons[0].IsWindowVisible());
        EXPECT_TRUE(toolBox.IsWindowVisible());
        const RECT toolbar = WindowRect(bar);
        EXPECT_TRUE(bar.IsWindowVisible());
        // The full-screen toolbar is 632 x 50. It is centred horizontally and its bottom sits 60
        // pixels above the monitor's bottom, at 1080 - 60 = 1020.
        EXPECT_EQ(toolbar.right - toolbar.left, 632);
        EXPECT_EQ(toolbar.bottom - toolbar.top, 50);
        EXPECT_EQ(toolbar.left - full.left, full.right - toolbar.right);
        EXPECT_EQ(toolbar.bottom, 1080 - 60);
        EXPECT_TRUE(bar.GetExStyle() & WS_EX_TOPMOST);
        if (c.expected.left == 1920) {
            // Only the right-monitor case writes a screenshot of the composed screen.
            platform::screen::Compose();
            ASSERT_TRUE(platform::screen::WritePng(std::filesystem::path(SLW_TEST_OUTPUT_DIR) /
                                                   "camera-fullscreen.png"));
        }
        // Command 405 returns the window to its rectangle from before full screen, with its
        // caption and camera list back and the full-screen toolbar hidden.
        Command(camera, 405);
        wt::PumpMessages();
        const RECT back = WindowRect(camera);
        EXPECT_EQ(back.left, before.left);
        EXPECT_EQ(back.right, before.right);
        EXPECT_TRUE(camera.GetStyle() & WS_CAPTION);
        EXPECT_TRUE(camera.m_cmbCamera.IsWindowVisible());
        EXPECT_FALSE(bar.IsWindowVisible());
        // The tool box shown for full screen stays.
        EXPECT_TRUE(toolBox.IsWindowVisible());
    }
    toolBox.DestroyWindow();
}

TEST_F(CommandsTest, TitleBarReturnsOnlyWhenTheToolBoxWasVisible)
{
    CDlgCamera& camera = MakeCamera();
    ShowCameraWindow(camera, nullptr);
    CDlgLayeredWindow toolBox, title;
    ASSERT_TRUE(toolBox.Create(IDD_LAYERED_PANEL, nullptr));
    ASSERT_TRUE(title.Create(IDD_LAYERED_PANEL, nullptr));
    main_->m_pToolBoxWindow = &toolBox;
    main_->m_pTitleBar = &title;
    main_->m_nMode = 2;
    main_->m_nScreenKind = 1;
    for (bool visible : {true, false}) {
        SCOPED_TRACE(visible);
        // The tool box's visibility before full screen is what decides whether the title bar comes
        // back.
        toolBox.ShowWindow(visible ? SW_SHOWNOACTIVATE : SW_HIDE);
        title.ShowWindow(SW_SHOWNOACTIVATE);
        // Over the full-screen whiteboard, full screen hides the title bar and shows the tool box.
        camera.EnterFullScreen();
        EXPECT_FALSE(title.IsWindowVisible());
        EXPECT_TRUE(toolBox.IsWindowVisible());
        camera.LeaveFullScreen();
        EXPECT_EQ(title.IsWindowVisible() != FALSE, visible);
        EXPECT_TRUE(toolBox.IsWindowVisible());
    }
    toolBox.DestroyWindow();
    title.DestroyWindow();
}

TEST_F(CommandsTest, EscapeLeavesFullScreenThenHidesAndExitDoesBoth)
{
    CDlgCamera& camera = MakeCamera();
    ShowCameraWindow(camera, nullptr);
    wt::AdvanceAndPump(300);
    camera.EnterFullScreen();
    camera.SetActiveWindow();
    camera.SetFocus();
    // Only one case: the first Escape must leave full screen and keep the window shown.
    for (bool fullAfter : {false}) {
        wt::KeyDown(VK_ESCAPE);
        wt::KeyUp(VK_ESCAPE);
        PumpThroughPreTranslate();
        EXPECT_EQ(camera.m_bFullScreen != 0, fullAfter);
        EXPECT_TRUE(camera.IsWindowVisible());
    }
    // Focus is set again, so the second Escape reaches the window and hides it.
    camera.SetFocus();
    wt::KeyDown(VK_ESCAPE);
    wt::KeyUp(VK_ESCAPE);
    PumpThroughPreTranslate();
    EXPECT_FALSE(camera.IsWindowVisible());

    // At application exit one close leaves full screen and closes.
    ShowCameraWindow(camera, nullptr);
    wt::AdvanceAndPump(300);
    camera.EnterFullScreen();
    // With the application closing, a single OnCancel both leaves full screen and hides the
    // window.
    camera.m_bClosingByApplication = 1;
    camera.OnCancel();
    EXPECT_EQ(camera.m_bFullScreen, 0);
    EXPECT_FALSE(camera.IsWindowVisible());
}

// ---- the pointer -----------------------------------------------------------------------------------------------

TEST_F(CommandsTest, PanTiltDragFollowsMovesOrMovesOnceForModel9)
{
    for (int model : {-1, 9}) {
        SCOPED_TRACE(model);
        UseCapture(640, 480);
        // One frame is needed: after it, OnVideoPositionTimer lets the zoom filter know the frame
        // size.
        CDlgCamera& camera = Preview(1); // the zoom filter learns the frame size from a frame
        camera.OnVideoPositionTimer();
        camera.m_nModelCode = model;
        camera.m_nDrawingMode = 0;
        camera.ApplyDrawingMode(0);
        // Only model 9 gets pan, tilt and zoom controls and the pan and tilt ranges. The other
        // model pans the zoomed picture inside the zoom filter.
        if (model == 9) {
            capture_->SetControl(false, CameraControl_Pan, Control(-1000, 1000, 1, 0, 0));
            capture_->SetControl(false, CameraControl_Tilt, Control(-1000, 1000, 1, 0, 0));
            capture_->SetControl(false, CameraControl_Zoom, Control(0, 93, 1, 0, 50));
            camera.m_panRange = CAMERA_PROPERTY_RANGE{-1000, 1000, 1, 0, 2};
            camera.m_tiltRange = CAMERA_PROPERTY_RANGE{-1000, 1000, 1, 0, 2};
        }
        void* q = nullptr;
        IIPOrbiscale* zoom = camera.m_pOrbiscaleFilter &&
                                     camera.m_pOrbiscaleFilter->QueryInterface(IID_IIPOrbiscale, &q) == S_OK
                                 ? static_cast<IIPOrbiscale*>(q)
                                 : nullptr;
        ASSERT_NE(zoom, nullptr);
        // Zooming in gives the picture room to pan, so a drag can change the zoom filter's pan
        // offset.
        zoom->SetZoom(2000);
        const RECT picture = camera.PictureRectOnScreen();
        const POINT start{(picture.left + picture.right) / 2, (picture.top + picture.bottom) / 2};
        int32_t x0 = 0, y0 = 0;
        zoom->GetPan(&x0, &y0);
        // A double click starts the drag like a press.
        wt::MouseDown(wt::Button::Left, start.x, start.y);
        wt::MouseUp(wt::Button::Left, start.x, start.y);
        wt::MouseDown(wt::Button::Left, start.x, start.y);
        PumpThroughPreTranslate();
        EXPECT_EQ(camera.m_bPanDrag, 1);
        wt::MouseMove(start.x + 20, start.y + 10);
        PumpThroughPreTranslate();
        int32_t x1 = 0, y1 = 0;
        zoom->GetPan(&x1, &y1);
        const size_t panWrites = Writes(CameraControl_Pan).size();
        // Model 9 sets no pan target while the button is held. The other model moves the zoom
        // filter's pan with every move.
        if (model == 9)
            EXPECT_EQ(camera.m_nPanTarget, 0); // nothing before the release
        else
            EXPECT_NE(x1, x0); // every move with the button down
        wt::MouseMove(start.x + 40, start.y + 20);
        wt::MouseUp(wt::Button::Left, start.x + 40, start.y + 20);
        PumpThroughPreTranslate();
        EXPECT_EQ(camera.m_bPanDrag, 0);
        if (model == 9) {
            // On release model 9 sets the pan target once, from the whole movement.
            EXPECT_NE(camera.m_nPanTarget, 0); // once, by the whole movement
        }
        (void)panWrites;
        camera.TearDownPreviewGraph();
        // This iteration's graph, window and canvas are released, and the main dialog's canvas
        // pointer cleared, before the next model's Preview.
        main_->m_pCameraCanvas = nullptr;
        camera_.reset();
        canvas_.reset();
    }
}

TEST_F(CommandsTest, RoutedPointerCaptionBordersAndSysCommands)
{
    CDlgCamera& camera = MakeCamera();
    ShowCameraWindow(camera, nullptr);
    wt::AdvanceAndPump(300);
    main_->m_nMouseState = 0;
    RECT window = WindowRect(camera);
    // Border codes count as client area while the main dialog routes input.
    const LPARAM onLeftBorder = MAKELPARAM(window.left + 1, (window.top + window.bottom) / 2);
    // While the main dialog routes input (mouse state 0) a border is reported as client area, and
    // the real code is kept in m_nLastHitTest. With mouse state 1 the border code is returned.
    EXPECT_EQ(camera.SendMessage(WM_NCHITTEST, 0, onLeftBorder), HTCLIENT);
    EXPECT_EQ(camera.m_nLastHitTest, static_cast<UINT>(HTLEFT));
    main_->m_nMouseState = 1;
    EXPECT_EQ(camera.SendMessage(WM_NCHITTEST, 0, onLeftBorder), HTLEFT);
    main_->m_nMouseState = 0;

    // A caption press only activates; a border press does nothing; any click closes the floating edit state.
    main_->m_calls.clear();
    // A caption press runs the closing steps of the command preamble but does not move the window.
    camera.OnNcLButtonDown(HTCAPTION, POINT{window.left + 50, window.top + 5});
    EXPECT_TRUE(Has(main_->m_calls, "HideSubPanels"));
    EXPECT_TRUE(Has(main_->m_calls, "CloseEditMenus"));
    EXPECT_TRUE(Has(main_->m_calls, "CommitTextInputs"));
    EXPECT_TRUE(Has(main_->m_calls, "CloseQuickToolBars -1"));
    EXPECT_EQ(WindowRect(camera).left, window.left);
    // A border press moves nothing.
    camera.OnNcLButtonDown(HTBORDER, POINT{window.left, window.top});
    EXPECT_EQ(WindowRect(camera).left, window.left);
    main_->m_calls.clear();
    // A right click in the client area also closes the quick toolbars.
    camera.OnRButtonDown(0, POINT{20, 20});
    EXPECT_TRUE(Has(main_->m_calls, "CloseQuickToolBars -1"));

    // The minimise button still works: the panels are remembered and a camera magnifier comes back on restore.
    CDlgLayeredWindow toolBox, magnifier;
    ASSERT_TRUE(toolBox.Create(IDD_LAYERED_PANEL, nullptr));
    ASSERT_TRUE(magnifier.Create(IDD_LAYERED_PANEL, nullptr));
    toolBox.ShowWindow(SW_SHOWNOACTIVATE);
    magnifier.ShowWindow(SW_SHOWNOACTIVATE);
    main_->m_pToolBoxWindow = &toolBox;
    main_->m_pMagnifierInUse = &magnifier;
    main_->m_bMagnifierOverCamera = TRUE;
    // Minimising records which panels were shown (only the tool box here, 0x01) and hides the
    // magnifier. The tool box itself stays visible.
    camera.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    wt::PumpMessages();
    EXPECT_TRUE(camera.IsIconic());
    EXPECT_EQ(main_->m_nRememberedPanels, 0x01);
    EXPECT_TRUE(Has(main_->m_calls, "HideMagnifier 1"));
    EXPECT_TRUE(toolBox.IsWindowVisible());
    magnifier.ShowWindow(SW_HIDE); // as the main dialog's hiding does
    // Restoring brings back the magnifier that was over the camera when the window was minimised.
    camera.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    wt::PumpMessages();
    EXPECT_FALSE(camera.IsIconic());
    EXPECT_TRUE(magnifier.IsWindowVisible());
    toolBox.DestroyWindow();
    magnifier.DestroyWindow();

    // The close command through the loop: OnCancel, the window hides.
    camera.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    PumpThroughPreTranslate();
    EXPECT_FALSE(camera.IsWindowVisible());
}
