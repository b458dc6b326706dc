// The main dialog's side of the camera window: the still image (414) and the picture for the page (119) through
// the camera window's command callback, the camera canvas the camera window draws on and renders for a still
// image, Pan/Tilt and Drawing switching the program's mode, and the small hooks of the camera and recording.
#include "board/app/tests/MainDialogFixture.h"

#include "board/app/DlgDrawingCheckMsg.h"
#include "board/document/SLWGraphic.h"
#include "board/document/SLWPage.h"
#include "board/services/DIB.h"
#include "board/services/ImageFiles.h"
#include "platform/base/StrConv.h"
#include "platform/window/FileDialogs.h"

#include <algorithm>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
namespace wt = platform::window::testing;
using Step = wt::FileDialogStep;

namespace {

// A step run from the main dialog's queue, so that it runs inside a modal window's loop.
constexpr UINT kScriptStep = WM_APP + 978;

class CameraHooksDialog : public CSLW300Dlg {
public:
    using CSLW300Dlg::CSLW300Dlg;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kScriptStep)
            return CSLW300Dlg::WindowProc(message, wParam, lParam);
        std::function<void()> run = std::move(step);
        step = nullptr;
        if (run)
            run();
        return 0;
    }
    void Play(std::function<void()> next)
    {
        step = std::move(next);
        PostMessage(kScriptStep, 0, 0);
    }
    std::function<void()> step;
    INT_PTR RunCheckMessage(CDlgDrawingCheckMsg& dialog) override
    {
        checkKinds.push_back(dialog.m_nKind);
        checkOwners.push_back(dialog.m_pParentWnd ? dialog.m_pParentWnd->m_hWnd : nullptr);
        return IDOK;
    }
    std::vector<int> checkKinds;
    std::vector<HWND> checkOwners;
};

class CameraHooksTest : public MainDialogTest<CameraHooksDialog> {
protected:
    const char* TempPrefix() const override { return "camera-hooks-test"; }
    void SetUp() override
    {
        MainDialogTest::SetUp();
        wt::ClearFileDialogScripts();
        fs::create_directories(m_dir / "stills");
        m_settings.CameraImageSaveFilePath = PathToWide(m_dir / "stills").c_str();
        m_settings.CameraImageSaveFileName = L"";
        m_settings.CameraImageSaveFileType = 2; // PNG
    }
    void TearDown() override
    {
        MainDialogTest::TearDown();
        wt::ClearFileDialogScripts();
    }
    // What the camera window does with a finished picture: the command through its command callback.
    static void FromCamera(CSLW300Dlg& d, int id)
    {
        ASSERT_NE(d.m_dlgCamera.m_pfnCommand, nullptr);
        COMMAND_DATA command{id, kCommandValueClick, 0};
        d.m_dlgCamera.m_pfnCommand(d.m_dlgCamera.m_pCommandContext, &command);
        wt::PumpMessages();
    }
    // A still image as the camera window leaves it in its capture target: one colour, 32 bits.
    static void FillStill(CSLW300Dlg& d, int w, int h, DWORD colour)
    {
        ASSERT_NE(d.m_dlgCamera.m_pCaptureTarget, nullptr);
        CDIB& still = *d.m_dlgCamera.m_pCaptureTarget;
        still.Create(w, -h, 32);
        std::fill_n(reinterpret_cast<DWORD*>(still.m_pBits), static_cast<size_t>(still.m_nPitch) * h, colour);
    }
    std::vector<fs::path> Stills()
    {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(m_dir / "stills"))
            files.push_back(e.path());
        return files;
    }
};

DWORD Pixel(const CDIB& dib, int x, int y)
{
    ::GdiFlush();
    const int row = dib.m_bmi.bmiHeader.biHeight > 0 ? dib.m_nHeight - 1 - y : y;
    return reinterpret_cast<const DWORD*>(dib.m_pBits)[static_cast<size_t>(row) * dib.m_nPitch + x];
}

} // namespace

// ---- 414 and 119 from the camera window ----------------------------------------------------------------------------

TEST_F(CameraHooksTest, StillImageIsSavedAsAPictureAndTheResultReported)
{
    struct Case {
        const char* name;
        bool ask;                // RecordSaveInputSetting off: the Save As dialog asks
        std::vector<Step> steps; // what the user does in it
        int result;              // the still-save result the camera window reads
        bool written;
    } cases[] = {{"no dialog", false, {}, 1, true},
                 {"dialog confirmed", true, {{Step::Ok, L""}}, 1, true},
                 {"dialog cancelled", true, {{Step::Cancel, L""}}, 0, false}};
    CameraHooksDialog& d = Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& f : Stills())
            fs::remove(f);
        m_settings.RecordSaveInputSetting = !c.ask;
        if (c.ask)
            wt::PushFileDialogScript(c.steps);
        FillStill(d, 64, 48, 0xFFC01020);
        d.SetStillSaveResult(-1);
        FromCamera(d, 414);
        EXPECT_EQ(d.GetStillSaveResult(), c.result);
        const std::vector<fs::path> files = Stills();
        ASSERT_EQ(files.size(), c.written ? 1u : 0u);
        if (!c.written)
            continue;
        EXPECT_EQ(files[0].extension(), ".png");
        // The file holds the camera window's picture as it was handed over.
        CDIB read;
        ASSERT_TRUE(LoadImageFileToDib(PathToWide(files[0]).c_str(), read, TRUE, 4096, 4096, nullptr));
        EXPECT_EQ(read.m_nWidth, 64);
        EXPECT_EQ(std::abs(read.m_nHeight), 48);
        EXPECT_EQ(Pixel(read, 10, 10) & 0xFFFFFF, 0xC01020u);
    }
    // Nothing to save: no file and no failure message.
    d.m_dibCameraStill.Release();
    m_settings.RecordSaveInputSetting = true;
    for (const fs::path& f : Stills())
        fs::remove(f);
    FromCamera(d, 414);
    EXPECT_TRUE(Stills().empty());
    EXPECT_TRUE(wt::MessageBoxLog().empty());
}

TEST_F(CameraHooksTest, UseCurrentImagePutsThePictureOnTheWhiteboardPage)
{
    CameraHooksDialog& d = Start();
    ASSERT_EQ(d.m_nMode, 0);
    FillStill(d, 80, 60, 0xFF2080F0);
    FromCamera(d, 119);
    EXPECT_EQ(d.m_nMode, 2) << "the picture takes the program to the whiteboard";
    CSLWPage* page = d.m_dlgWhiteboardCanvas.m_pages.GetCurrentPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetGraphicCount(), 1);
    EXPECT_EQ(page->GetGraphic(0)->m_nType, GRAPHIC_IMAGE);
    EXPECT_EQ(d.m_dibCameraStill.m_pBits, nullptr) << "the handed-over picture is released";

    // While the modal "From camera" window runs in the whiteboard, the main dialog takes the picture itself later.
    FillStill(d, 80, 60, 0xFF2080F0);
    d.m_bWhiteboardCameraOpen = 1;
    FromCamera(d, 119);
    EXPECT_EQ(page->GetGraphicCount(), 1);
    EXPECT_NE(d.m_dibCameraStill.m_pBits, nullptr);
    d.m_bWhiteboardCameraOpen = 0;
}

// ---- the camera canvas -------------------------------------------------------------------------------------------

TEST_F(CameraHooksTest, CameraCanvasRendersItsPageAtTheStillImagesScale)
{
    CameraHooksDialog& d = Start();
    ICameraCanvas* canvas = d.GetCameraDrawingCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas, d.GetCameraDrawingCanvas()) << "one link for the life of the canvas";
    EXPECT_EQ(canvas->GetWindow(), &d.m_dlgCameraCanvas);
    canvas->SetPageSize(320, 180, 32);
    canvas->ResetDocument();
    EXPECT_TRUE(canvas->IsPageEmpty());
    // A red rectangle from (40, 30) to (120, 90) in page pixels, 10 px wide.
    CSLWGraphic* rect = CSLWGraphic::CreateForType(GRAPHIC_RECTANGLE);
    rect->m_points = {Gdiplus::PointF(40, 30), Gdiplus::PointF(120, 90)};
    rect->m_nStrokeWidth = 10;
    rect->m_clrStroke = 0xFFFF0000;
    rect->m_clrFill = 0;
    d.m_dlgCameraCanvas.m_pages.GetCurrentPage()->AddGraphic(rect, FALSE);
    EXPECT_FALSE(canvas->IsPageEmpty());

    // The still image is four times the page: the drawing is scaled with it, at the picture's own resolution.
    const float scale = 4.0f;
    const int w = 1280, h = 720;
    CDIB drawing;
    drawing.Create(w, -h, 32);
    const float viewScale = d.m_dlgCameraCanvas.m_viewScale;
    canvas->RenderPage(&drawing, scale);
    EXPECT_EQ(d.m_dlgCameraCanvas.m_viewScale, viewScale) << "the canvas's own scale is restored";
    EXPECT_EQ(Pixel(drawing, 40 * 4, 60 * 4), 0xFFFF0000u) << "on the left edge, scaled";
    EXPECT_EQ(Pixel(drawing, 120 * 4, 60 * 4), 0xFFFF0000u) << "on the right edge, scaled";
    EXPECT_EQ(Pixel(drawing, 80 * 4, 60 * 4), 0u) << "inside the outline: nothing";
    EXPECT_EQ(Pixel(drawing, 5, 5), 0u) << "off the drawing: fully transparent";
    EXPECT_EQ(Pixel(drawing, 120 * 4 + 40, 90 * 4 + 40), 0u);

    // Blended over a frame, the picture keeps its own pixels wherever nothing is drawn.
    CDIB frame;
    frame.Create(w, -h, 32);
    std::fill_n(reinterpret_cast<DWORD*>(frame.m_pBits), static_cast<size_t>(frame.m_nPitch) * h, 0xFF6496C8u);
    drawing.BlendOver(frame, 0, 0, 0, 0, w, h);
    EXPECT_EQ(Pixel(frame, 5, 5), 0xFF6496C8u);
    EXPECT_EQ(Pixel(frame, 80 * 4, 60 * 4), 0xFF6496C8u);
    EXPECT_EQ(Pixel(frame, 40 * 4, 60 * 4), 0xFFFF0000u);

    // A target the canvas cannot draw into is left alone.
    CDIB small;
    small.Create(4, -4, 24);
    canvas->RenderPage(&small, 1.0f);
    canvas->RenderPage(nullptr, 1.0f);

    canvas->ResetDocument();
    EXPECT_TRUE(canvas->IsPageEmpty());
}

// ---- Pan/Tilt and Drawing on the main dialog ------------------------------------------------------------------------

TEST_F(CameraHooksTest, PanTiltAndDrawingSwitchTheProgramBetweenAnnotationAndMouse)
{
    CameraHooksDialog& d = Start();
    d.EnterAnnotationMode(0, 0);
    ASSERT_EQ(d.m_nMode, 0);
    ASSERT_EQ(d.m_nMouseState, 0);
    auto transparent = [&] { return (d.m_dlgDesktopCanvas.GetExStyle() & WS_EX_TRANSPARENT) != 0; };
    ASSERT_FALSE(transparent());
    auto command = [&](int id) {
        COMMAND_DATA c{id, kCommandValueClick, 0};
        CDlgCamera::PanelCommandCallback(&d.m_dlgCamera, &c);
        wt::PumpMessages();
    };
    d.m_dlgCamera.m_nDrawingMode = 1;
    command(415);
    EXPECT_EQ(d.m_dlgCamera.m_nDrawingMode, 0);
    EXPECT_EQ(d.m_nMode, 1) << "mouse mode";
    EXPECT_EQ(d.m_nMouseState, 1) << "system cursor";
    EXPECT_TRUE(transparent());
    command(416);
    EXPECT_EQ(d.m_dlgCamera.m_nDrawingMode, 1);
    EXPECT_EQ(d.m_nMode, 0) << "annotation mode again";
    EXPECT_EQ(d.m_nMouseState, 0) << "the device pointers again";
    EXPECT_FALSE(transparent());

    // On the full-screen whiteboard Pan/Tilt only lends the system cursor; Drawing takes it back.
    d.EnterWhiteboardMode(0, 0, 0, 0);
    ASSERT_EQ(d.m_nScreen, 1);
    d.HideSystemCursor(-1);
    command(415);
    EXPECT_EQ(d.m_nMode, 2);
    EXPECT_EQ(d.GetPanTiltCursor(), 1);
    EXPECT_EQ(d.m_nMouseState, 1);
    command(416);
    EXPECT_EQ(d.GetPanTiltCursor(), 0);
    EXPECT_EQ(d.m_nMouseState, 0);
}

// ---- small hooks ---------------------------------------------------------------------------------------------------

TEST_F(CameraHooksTest, CountersPanelsWindowsAndTheRecordingsCheckMessage)
{
    CameraHooksDialog& d = Start();
    // The usage counters of the camera commands; other ids count nothing.
    for (int id : {400, 400, 410, 406, 401, 999})
        d.CountCameraCommand(id);
    EXPECT_EQ(d.m_nCameraRecordCount, 2);
    EXPECT_EQ(d.m_nCameraTimeLapseCount, 1);
    EXPECT_EQ(d.m_nCameraUseImageCount, 1);
    d.SetUsageCameraName(L"Cam 2");
    EXPECT_EQ(d.m_strUsageCameraName, CString(L"Cam 2"));

    EXPECT_EQ(d.GetDesktopCanvasWindow(), &d.m_dlgDesktopCanvas);
    EXPECT_EQ(d.GetWhiteboardTitleBar(), &d.m_dlgTitleBar);
    EXPECT_EQ(d.GetSlideShowBarWindow(), &d.m_dlgSlideShow);
    EXPECT_EQ(d.GetMediaPlayerMajorVersion(), 10);

    // After the camera window's minimise only the panels that were visible come back.
    struct Case {
        int bits;
        bool toolBox;
        bool bar;
    } cases[] = {{0x00, false, false}, {0x01, true, false}, {0x10, false, true}, {0x11, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        d.m_dlgToolBox.ShowWindow(SW_HIDE);
        d.m_dlgSlideShow.ShowWindow(SW_HIDE);
        d.SetRememberedPanels(c.bits);
        d.ShowRememberedPanels();
        EXPECT_EQ(d.m_dlgToolBox.IsWindowVisible() != FALSE, c.toolBox);
        EXPECT_EQ(d.m_dlgSlideShow.IsWindowVisible() != FALSE, c.bar);
    }

    // The recording's questions and notices are the main dialog's check messages, owned by the window given.
    EXPECT_EQ(d.ShowRecordingCheckMessage(d.m_dlgCameraCanvas.m_hWnd, 4, CString()), IDOK);
    ASSERT_EQ(d.checkKinds.size(), 1u);
    EXPECT_EQ(d.checkKinds[0], 4);
    EXPECT_EQ(d.checkOwners[0], d.m_dlgCameraCanvas.m_hWnd);
}

// ---- the modal camera window's own canvas ----------------------------------------------------------------------------

TEST_F(CameraHooksTest, ModalCameraWindowDrawsOnItsOwnCanvasWhichGoesWithTheRun)
{
    CameraHooksDialog& d = Start();
    d.EnterWhiteboardMode(0, 0, 0, 0);
    ASSERT_EQ(d.m_nScreen, 1);
    EXPECT_EQ(d.CreateCameraCanvas(nullptr), nullptr) << "no owner, no canvas";
    // Two runs: each has a fresh canvas, and each is destroyed and freed with its window (ASan reports a leak or a
    // second free).
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        HWND canvasWindow = nullptr;
        bool ran = false;
        d.Play([&] {
            auto* camera = static_cast<CDlgCamera*>(d.m_pWhiteboardCamera);
            ASSERT_NE(camera, nullptr);
            ran = true;
            ICameraCanvas* own = camera->m_pOwnCanvas;
            ASSERT_NE(own, nullptr);
            EXPECT_EQ(camera->m_pCanvas, own) << "the modal window draws on its own canvas";
            EXPECT_NE(own, d.GetCameraDrawingCanvas());
            auto* canvas = dynamic_cast<CDlgCanvas*>(own->GetWindow());
            ASSERT_NE(canvas, nullptr);
            ASSERT_NE(canvas->m_hWnd, nullptr);
            EXPECT_NE(canvas, &d.m_dlgCameraCanvas);
            EXPECT_EQ(canvas->m_kind, 2);
            EXPECT_EQ(canvas->m_backgroundKind, 2);
            EXPECT_EQ(canvas->m_backgroundColor, 0x01000000u) << "black at alpha 1: takes the pointer, shows the picture";
            EXPECT_EQ(::GetWindow(canvas->m_hWnd, GW_OWNER), camera->m_hWnd);
            canvasWindow = canvas->m_hWnd;
            // The state flag the canvases read is the modal window's while it runs.
            camera->m_nDrawingMode = 1;
            EXPECT_EQ(d.GetCameraWindowStateFlag(), 1);
            camera->m_nDrawingMode = 0;
            EXPECT_EQ(d.GetCameraWindowStateFlag(), 0);
            camera->EndDialog(IDCANCEL);
        });
        d.RunModalCamera(0);
        EXPECT_TRUE(ran);
        ASSERT_NE(canvasWindow, nullptr);
        EXPECT_FALSE(::IsWindow(canvasWindow)) << "the canvas goes with the run";
        EXPECT_NE(d.m_dlgCameraCanvas.GetSafeHwnd(), nullptr) << "the main camera canvas stays";
    }
    // Back on the main camera window.
    d.m_dlgCamera.m_nDrawingMode = 1;
    EXPECT_EQ(d.GetCameraWindowStateFlag(), 1);
}

// ---- device pointers -------------------------------------------------------------------------------------------------

TEST_F(CameraHooksTest, DevicePointerWindowsMoveAndChangeTheirMarkByDevice)
{
    CameraHooksDialog& d = Start();
    d.EnsureMouseDevice();
    CShellDeviceInfo* r = d.m_arrDevices[0];
    ASSERT_NE(r->Cursor(), nullptr);
    const HWND pointer = r->m_hPointerWindow;
    EXPECT_EQ(d.GetDevicePointerWindow(0), pointer);
    const int count = static_cast<int>(d.m_arrDevices.GetSize());
    for (int bad : {-1, count, count + 5}) {
        EXPECT_EQ(d.GetDevicePointerWindow(bad), nullptr) << bad;
        d.MoveDevicePointer(bad, POINT{1, 1}, FALSE);
        d.UpdateDevicePointerShape(bad);
        d.SetDevicePointerArrow(bad);
    }

    // The mark's hot spot lands on the point; a touch contact's pointer moves only with the eraser or in the framed
    // window, though its position is always kept.
    struct Case {
        const char* name;
        int touch;
        int kind;
        int screen;
        bool moves;
    } cases[] = {{"pen", 0, 1, 0, true},
                 {"touch with a pen", 1, 1, 0, false},
                 {"touch with the eraser", 1, 9, 0, true},
                 {"touch in the framed window", 1, 1, 2, true}};
    int shift = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shift += 40;
        r->m_bTouch = c.touch;
        r->m_penCurrent.nKind = c.kind;
        d.m_nScreen = c.screen;
        RECT before;
        ::GetWindowRect(pointer, &before);
        const POINT target{200 + shift, 150 + shift};
        d.MoveDevicePointer(0, target, c.screen == 2);
        EXPECT_EQ(r->m_ptPosition.x, target.x);
        EXPECT_EQ(r->m_ptPosition.y, target.y);
        RECT after;
        ::GetWindowRect(pointer, &after);
        if (c.moves) {
            EXPECT_EQ(after.left, target.x - r->Cursor()->m_nHotX);
            EXPECT_EQ(after.top, target.y - r->Cursor()->m_nHotY);
        } else {
            EXPECT_EQ(after.left, before.left);
            EXPECT_EQ(after.top, before.top);
        }
    }
    r->m_bTouch = 0;
    d.m_nScreen = 0;

    // The mark follows the device's tool again; the arrow replaces it.
    r->m_penCurrent = _PEN_INFO{9, 0xFF000000, 0, 30};
    d.UpdateDevicePointerShape(0);
    EXPECT_EQ(r->m_nMarkKind, 3) << "the eraser's mark";
    d.SetDevicePointerArrow(0);
    EXPECT_EQ(r->m_nMarkKind, 0);
    d.UpdateDevicePointerShape(0);
    EXPECT_EQ(r->m_nMarkKind, 3);
}

// ---- the cursor, magnifier, message box and state hooks ----------------------------------------------------------

TEST_F(CameraHooksTest, LentCursorMouseStateMagnifierAndMessageBox)
{
    CameraHooksDialog& d = Start();
    // The cursor lent over the camera window is handed out once.
    d.m_nMouseStateOverTool = 1;
    EXPECT_TRUE(d.TakeTemporarySystemCursor());
    EXPECT_FALSE(d.TakeTemporarySystemCursor());

    // Routing again ends the loan; showing the system cursor keeps it.
    struct Case {
        int state;
        int lentAfter;
    } cases[] = {{1, 1}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        d.m_nMouseStateOverTool = 1;
        d.SetMouseState(c.state);
        EXPECT_EQ(d.GetMouseState(), c.state);
        EXPECT_EQ(d.m_nMouseStateOverTool, c.lentAfter);
    }

    d.m_bLupeOnCameraCanvas = 1;
    EXPECT_TRUE(d.IsMagnifierOverCamera());
    d.m_bLupeOnCameraCanvas = 0;
    EXPECT_FALSE(d.IsMagnifierOverCamera());

    // The camera window's messages are the application's message box: its caption, the owner given, the answer.
    wt::ClearMessageBoxLog();
    wt::PushMessageBoxAnswer(IDNO);
    EXPECT_EQ(d.ShowMessageBox(d.m_dlgCamera.m_hWnd, L"Save the drawing?", MB_YESNO | MB_ICONQUESTION), IDNO);
    const std::vector<wt::MessageBoxRecord> log = wt::MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].owner, d.m_dlgCamera.m_hWnd);
    EXPECT_EQ(log[0].text, L"Save the drawing?");
    EXPECT_EQ(log[0].type & (MB_YESNO | MB_ICONQUESTION), static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_FALSE(log[0].caption.empty());
    wt::ClearMessageBoxLog();

    // The main camera window's drawing mode on the desktop.
    d.m_dlgCamera.m_nDrawingMode = 0;
    EXPECT_EQ(d.GetCameraWindowStateFlag(), 0);
    d.m_dlgCamera.m_nDrawingMode = 1;
    EXPECT_EQ(d.GetCameraWindowStateFlag(), 1);
}
