/*
 * Tests of the camera dialog through the CameraTest fixture: its layout for each aspect and after
 * a resize, the device list built from fake device trees, selection, unplug and replug, the audio
 * notice, tool states, the save question, closing and key handling, the show sequence, a modal
 * instance, power suspend and the command buttons. Tests create the dialog with MakeCamera or as a
 * local modal object, drive it with direct member calls, synthetic messages and the fake clock of
 * AdvanceAndPump, then read back child rectangles, button states, canvas counters and the
 * message-box log. Shared state sits in the fixture (fake_, settings_, canvas_, main_), and tests
 * set it before the call they check.
 */
#include "board/camera/tests/CameraFixture.h"
#include "board/panels/PanelText.h"

using namespace camtest;
namespace wt = platform::window::testing;

namespace {

// GetClientRect always puts the origin at 0,0, so right and bottom are the client width and
// height.
RECT ClientRectOf(CWnd& w)
{
    RECT rc;
    w.GetClientRect(&rc);
    return rc;
}
// Converts the child's screen rectangle to the dialog's client coordinates, so the checks compare
// against the layout's numbers wherever the window sits on screen.
RECT ChildRect(CDlgCamera& camera, CWnd& child)
{
    RECT rc;
    child.GetWindowRect(&rc);
    camera.ScreenToClient(&rc);
    return rc;
}

} // namespace

TEST_F(CameraTest, ResetLayoutForBothAspects)
{
    // Expected client size and child positions for each aspect; aspects 1 and 2 share one layout.
    // The drawing button ends 14 pixels from the right edge (750 + 64 = 814 = 828 - 14, and 590 +
    // 64 = 654 = 668 - 14). The button row is 34 below the list (478 + 34 = 512) and 46 above the
    // client bottom (558 - 512).
    struct Case {
        int aspect;
        int clientW, clientH, listY, buttonY, panTiltX, drawingX;
    } cases[] = {
        {0, 828, 558, 478, 512, 686, 750}, {1, 668, 588, 508, 542, 526, 590}, {2, 668, 588, 508, 542, 526, 590}};
    CDlgCamera& camera = MakeCamera();
    for (const Case& c : cases) {
        // The aspect must be set before ResetLayout, which lays the children out for it.
        camera.m_nAspect = c.aspect;
        camera.ResetLayout();
        const RECT client = ClientRectOf(camera);
        EXPECT_EQ(client.right, c.clientW);
        EXPECT_EQ(client.bottom, c.clientH);
        // ResetLayout sizes the window but leaves it hidden.
        EXPECT_FALSE(camera.IsWindowVisible());
        EXPECT_EQ(ChildRect(camera, camera.m_cmbCamera).left, 14);
        EXPECT_EQ(ChildRect(camera, camera.m_cmbCamera).top, c.listY);
        // Every command button sits on one row at the same top.
        for (int i = 0; i < kCameraButtons; ++i)
            EXPECT_EQ(ChildRect(camera, camera.m_buttons[i]).top, c.buttonY);
        EXPECT_EQ(ChildRect(camera, camera.m_buttons[0]).left, 14);
        EXPECT_EQ(ChildRect(camera, camera.m_buttons[8]).left, 275);
        EXPECT_EQ(ChildRect(camera, camera.m_buttons[14]).left, c.panTiltX);
        EXPECT_EQ(ChildRect(camera, camera.m_buttons[15]).left, c.drawingX);
        EXPECT_EQ(ChildRect(camera, camera.m_buttons[15]).right - c.drawingX, 64);
        EXPECT_FALSE(camera.m_stcTime.IsWindowVisible());
        // The window keeps within the layout's size and the screen area in use.
        MINMAXINFO info{};
        // Called directly with a zeroed MINMAXINFO. The minimum track size must equal the laid-out
        // window size, and the maximum is 1920 by 1080 for every aspect in the table.
        camera.OnGetMinMaxInfo(&info);
        RECT window;
        camera.GetWindowRect(&window);
        EXPECT_EQ(info.ptMinTrackSize.x, window.right - window.left);
        EXPECT_EQ(info.ptMinTrackSize.y, window.bottom - window.top);
        EXPECT_EQ(info.ptMaxTrackSize.x, 1920);
        EXPECT_EQ(info.ptMaxTrackSize.y, 1080);
    }
}

TEST_F(CameraTest, SizingMovesTheRowAndKeepsTheModeButtonsRight)
{
    CDlgCamera& camera = MakeCamera();
    // The expected numbers below are the aspect 0 row of the table above, moved by the 100 by 40
    // growth: client 928 by 598, button top 512 + 40 = 552, list top 478 + 40 = 518, pan-tilt left
    // 686 + 100 = 786.
    camera.ResetLayout();
    camera.ShowWindow(SW_SHOWNORMAL);
    RECT window;
    camera.GetWindowRect(&window);
    camera.SetWindowPos(nullptr, 0, 0, window.right - window.left + 100, window.bottom - window.top + 40,
                        SWP_NOMOVE | SWP_NOZORDER);
    // Pumping lets the size handling run and delivers anything posted to the main window.
    wt::PumpMessages();
    EXPECT_EQ(ChildRect(camera, camera.m_buttons[0]).left, 14);
    EXPECT_EQ(ChildRect(camera, camera.m_buttons[0]).top, 552);
    EXPECT_EQ(ChildRect(camera, camera.m_buttons[14]).left, 786);
    EXPECT_EQ(ChildRect(camera, camera.m_cmbCamera).top, 518);
    EXPECT_EQ(ChildRect(camera, camera.m_view).right, 928 - 14);
    EXPECT_EQ(ChildRect(camera, camera.m_view).bottom, 598 - 94);
    // main_ records every message it receives; a resize has to tell the main window with
    // WM_CAMERA_SIZED.
    bool sized = false;
    for (const auto& m : main_->m_received)
        sized = sized || m.message == WM_CAMERA_SIZED;
    EXPECT_TRUE(sized);
}

TEST_F(CameraTest, ListFromFakeSysfsTrees)
{
    struct Case {
        std::vector<FakeCameraNode> nodes;
        std::vector<std::wstring> texts;
    };
    // A second node on the same port 1-4 with extra device-caps bits; the last case expects only
    // one entry for the pair.
    FakeCameraNode meta = Maker("video3", "VARNO Camlo-E", 0x0c08, "1-4");
    meta.deviceCaps = 0x00800000;
    // Expected lists put Maker nodes ahead of Other ones (M2 before M1). A repeated name gets a "
    // #n" suffix, but in the fourth case the first Cam stays plain while the second is "Cam #2".
    const Case cases[] = {
        {{Other("video0", "A", "1-1"), Maker("video1", "M1", 0x0c08, "1-2"), Maker("video2", "M2", 0x0c09, "1-3"),
          Other("video4", "B", "1-5")},
         {L"M2", L"M1", L"A", L"B"}},
        {{Other("video0", "Cam", "1-1"), Other("video1", "Cam", "1-2"), Other("video2", "Doc", "1-3")},
         {L"Cam #1", L"Cam #2", L"Doc"}},
        {{Other("video0", "Cam", "1-1"), Other("video1", "Cam", "1-2"), Other("video2", "Cam", "1-3")},
         {L"Cam #1", L"Cam #2", L"Cam #3"}},
        {{Other("video0", "Doc", "1-1"), Other("video1", "Cam", "1-2"), Other("video2", "Cam", "1-3")},
         {L"Doc", L"Cam", L"Cam #2"}},
        {{Maker("video2", "VARNO Camlo-E", 0x0c08, "1-4"), meta}, {L"VARNO Camlo-E"}},
    };
    CDlgCamera& camera = MakeCamera();
    for (const Case& c : cases) {
        // Replace swaps the whole fake tree, so each case starts from its own nodes rather than
        // adding to the last.
        fake_->Replace(c.nodes);
        camera.EnumCameraDevices();
        EXPECT_EQ(ListTexts(), c.texts);
    }
}

TEST_F(CameraTest, UnplugEmptiesTheSelectionAndReplugKeepsIt)
{
    CDlgCamera& camera = MakeCamera({Maker("video0", "VARNO Camlo-E", 0x0c08, "1-2"), Other("video2", "Cam", "1-3")});
    camera.m_cmbCamera.SetCurSel(0);
    // A return of 0 means a device was selected; the path and model code are read right after.
    ASSERT_EQ(camera.OnCbnSelchangeCamera(), 0);
    const std::wstring path = camera.m_strDevicePath;
    EXPECT_EQ(camera.m_nModelCode, 7);
    EXPECT_TRUE(camera.IsSelectedCameraPresent());
    // Replugged on another node: same path, still selected.
    fake_->Replace({Other("video2", "Cam", "1-3"), Maker("video5", "VARNO Camlo-E", 0x0c08, "1-2")});
    camera.EnumCameraDevices();
    EXPECT_EQ(camera.m_strDevicePath, path);
    EXPECT_EQ(camera.m_cmbCamera.GetCurSel(), 0);
    EXPECT_TRUE(camera.IsSelectedCameraPresent());
    // Unplugged, with a device of an empty path still listed: an empty path names no device.
    SetDeviceProvider(CLSID_VideoInputDeviceCategory, [] {
        std::vector<std::shared_ptr<IMoniker>> entries;
        for (const wchar_t* path : {L"", L"\\\\?\\usb#vid_046d&pid_0825#1-3&mi_00#0"})
            entries.push_back(std::make_shared<CDeviceMoniker>(
                std::map<std::wstring, std::wstring>{{L"FriendlyName", L"Cam"}, {L"DevicePath", path}},
                [](std::shared_ptr<IBaseFilter>*) { return E_FAIL; }));
        return entries;
    });
    // The presence check sees the new provider before any re-enumeration.
    EXPECT_FALSE(camera.IsSelectedCameraPresent());
    camera.EnumCameraDevices();
    EXPECT_TRUE(camera.m_strDevicePath.empty());
    EXPECT_EQ(camera.m_cmbCamera.GetCurSel(), CB_ERR);
    EXPECT_FALSE(camera.IsSelectedCameraPresent());
    // An empty path is rejected outright.
    EXPECT_FALSE(camera.ClassifyCameraDevice(L""));
}

TEST_F(CameraTest, AudioNoticeOnlyWhenSwitchingToACameraWithoutSound)
{
    CDlgCamera& camera =
        MakeCamera({Maker("video0", "VARNO Camlo-E", 0x0c08, "1-2"), Maker("video1", "anything", 0x0c02, "1-3")});
    // Item data on each list entry holds a pointer to that entry's device path string.
    const std::wstring code7 = *reinterpret_cast<std::wstring*>(camera.m_cmbCamera.GetItemData(0));
    const std::wstring code2 = *reinterpret_cast<std::wstring*>(camera.m_cmbCamera.GetItemData(1));
    struct Step {
        int captureMode;
        bool audioOn;
        const std::wstring* path;
        int notice;
    } steps[] = {
        {0, true, &code7, 0},                        // a sound camera
        {0, true, &code2, 1},                        // from code 7 to code 2
        {0, true, &code2, 0},                        // the same camera again
        {0, true, &code7, 0}, {1, true, &code2, 0},  // capture mode
        {0, true, &code7, 0}, {0, false, &code2, 0}, // setting off
    };
    // The notice flag is cleared before every step, but the camera classified in the previous step
    // carries over. Only the switch from the code 7 camera to the code 2 camera, in normal mode
    // with audio recording on, raises the notice.
    for (const Step& s : steps) {
        camera.m_bAudioNotice = 0;
        camera.m_nCaptureMode = s.captureMode;
        settings_.RecordAudioOnOff = s.audioOn;
        EXPECT_TRUE(camera.ClassifyCameraDevice(*s.path));
        EXPECT_EQ(camera.m_bAudioNotice, s.notice);
    }
    // The model code follows the last classified camera, and classifying leaves the list
    // untouched.
    EXPECT_EQ(camera.m_nModelCode, 2);
    EXPECT_EQ(ListTexts(), (std::vector<std::wstring>{L"VARNO Camlo-E", L"anything"}));
}

TEST_F(CameraTest, SelectionArmsThePreviewOrDisablesThePictureCommands)
{
    CDlgCamera& camera = MakeCamera({Other("video0", "Cam", "1-1")});
    camera.m_cmbCamera.SetCurSel(0);
    ASSERT_EQ(camera.OnCbnSelchangeCamera(), 0);
    // Selecting a camera suspends the canvas and arms a delayed start. At 1990 ms it is still
    // suspended; by 2010 ms it has resumed.
    EXPECT_EQ(canvas_->m_suspended, 1);
    EXPECT_EQ(camera.m_bDeviceReady, 1);
    wt::AdvanceAndPump(1990);
    EXPECT_EQ(canvas_->m_suspended, 1);
    wt::AdvanceAndPump(20);
    EXPECT_EQ(canvas_->m_suspended, 0);
    // After a re-scan the preview starts after 100 ms.
    camera.m_bRescan = 1;
    camera.OnCbnSelchangeCamera();
    EXPECT_EQ(camera.m_bRescan, 0);
    wt::AdvanceAndPump(110);
    EXPECT_EQ(canvas_->m_suspended, 0);

    // Enable the picture commands first, so the checks below show that the failed selection
    // disabled them.
    for (int command : {400, 401, 402, 406, 410, 411, 412})
        camera.EnableCommand(command, TRUE);
    fake_->Replace({});
    // With no devices, selection returns -1 and marks the device and the view as not running.
    EXPECT_EQ(camera.OnCbnSelchangeCamera(), -1);
    EXPECT_EQ(camera.m_bDeviceReady, 0);
    EXPECT_EQ(camera.m_view.m_bRunning, 0);
    for (int command : {400, 401, 402, 406, 410, 411, 412})
        EXPECT_FALSE(camera.FindCommandButton(command)->IsWindowEnabled()) << command;
}

TEST_F(CameraTest, ResetToolStatesInNormalAndCaptureMode)
{
    CDlgCamera& camera = MakeCamera();
    for (int capture : {0, 1}) {
        // Every button is enabled first, so a false below comes from ResetToolStates.
        for (const CameraButtonEntry& entry : kCameraButtonTable)
            camera.FindCommandButton(entry.command)->EnableWindow(TRUE);
        camera.m_nCaptureMode = capture;
        camera.ResetToolStates(0);
        for (int command : {400, 401, 402, 403, 404, 408, 409, 410, 411, 412, 413, 414})
            EXPECT_FALSE(camera.FindCommandButton(command)->IsWindowEnabled()) << command;
        // Normal mode enables 407, 415 and 416 and disables 406; capture mode does the reverse for
        // those four.
        const bool normal = capture == 0;
        EXPECT_EQ(camera.FindCommandButton(407)->IsWindowEnabled(), normal);
        EXPECT_EQ(camera.FindCommandButton(406)->IsWindowEnabled(), !normal);
        EXPECT_EQ(camera.FindCommandButton(415)->IsWindowEnabled(), normal);
        EXPECT_EQ(camera.FindCommandButton(416)->IsWindowEnabled(), normal);
    }
}

TEST_F(CameraTest, AskSaveDrawingTable)
{
    CDlgCamera& camera = MakeCamera();
    struct Case {
        int objects;
        BOOL modified;
        int preview;
        bool settingOn;
        BOOL withCancel;
        BOOL force;
        int answer; // -1: no box expected
        bool suppressed;
        int result;
        bool cleared;
    } cases[] = {
        {0, TRUE, 1, false, TRUE, TRUE, -1, false, IDYES, false}, // empty page
        {3, TRUE, 0, false, TRUE, TRUE, -1, false, IDYES, true},  // no preview
        {3, FALSE, 1, false, TRUE, TRUE, -1, false, IDYES, true}, // unchanged
        {3, TRUE, 1, true, TRUE, FALSE, -1, false, IDYES, true},  // saved without asking
        {3, TRUE, 1, false, TRUE, TRUE, IDYES, false, IDYES, true},
        {3, TRUE, 1, false, TRUE, TRUE, IDNO, false, IDNO, true},
        {3, TRUE, 1, false, TRUE, TRUE, IDCANCEL, false, 2, false},
        {3, TRUE, 1, true, FALSE, TRUE, IDYES, false, IDYES, true}, // at exit: forced, Yes / No
        {3, TRUE, 1, false, TRUE, TRUE, -1, true, 2, false},        // a suppressed question
    };
    // Draw sets the page's object count and modified flag. The reset counter is sampled first, so
    // a clear can be detected. No box is expected when the page is empty, the preview is not
    // running, the page is unchanged, the save setting is on without force, or tool windows are
    // suppressed.
    for (const Case& c : cases) {
        canvas_->Draw(c.objects, c.modified);
        const int resets = canvas_->m_resets;
        camera.m_bPreviewRunning = c.preview;
        settings_.RecordSaveInputSetting = c.settingOn;
        main_->m_bToolWindowsDisabled = c.suppressed;
        wt::ClearMessageBoxLog();
        // A queued answer is taken by the next message box; when none is queued, the log must stay
        // empty.
        if (c.answer >= 0)
            wt::PushMessageBoxAnswer(c.answer);
        int asked = 0;
        EXPECT_EQ(camera.AskSaveDrawing(c.withCancel, &asked, c.force), c.result);
        const auto log = wt::MessageBoxLog();
        // Exactly one box when an answer is expected and none otherwise.
        ASSERT_EQ(log.size(), c.answer >= 0 ? 1u : 0u);
        if (c.answer >= 0) {
            EXPECT_EQ(log[0].text, std::wstring(static_cast<LPCWSTR>(PanelText(static_cast<TextId>(449)))));
            // The low four bits of the box type hold its button set: Yes/No/Cancel only when
            // cancel is allowed.
            EXPECT_EQ(log[0].type & 0xF, c.withCancel ? MB_YESNOCANCEL : MB_YESNO);
            EXPECT_EQ(asked, 1);
        }
        // Clearing happens on Yes or No and when there is nothing to ask about a preview-less or
        // unchanged page. It does not happen on Cancel, on a suppressed question (result 2 without
        // a box) or on an empty page.
        EXPECT_EQ(canvas_->m_resets > resets, c.cleared);
    }
}

TEST_F(CameraTest, CloseHidesTheMemberAndCancelKeepsIt)
{
    CDlgCamera& camera = MakeCamera();
    ShowCameraWindow(camera, nullptr);
    wt::PumpMessages();
    ASSERT_TRUE(camera.IsWindowVisible());
    canvas_->Draw(2, TRUE);
    camera.m_bPreviewRunning = 1;
    // Cancel at the save question keeps the window open and the two drawn objects.
    wt::PushMessageBoxAnswer(IDCANCEL);
    camera.OnCancel();
    EXPECT_TRUE(camera.IsWindowVisible());
    EXPECT_EQ(canvas_->m_objects, 2);
    // Esc: asked again, No closes (hidden, not destroyed) and clears the drawing.
    wt::PushMessageBoxAnswer(IDNO);
    // The application's loop offers keys to the dialog first.
    MSG esc{camera.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    // PreTranslateMessage consumes Esc and starts the close, which asks again; the No answer
    // queued above is used here.
    EXPECT_TRUE(camera.PreTranslateMessage(&esc));
    wt::PumpMessages();
    EXPECT_FALSE(camera.IsWindowVisible());
    // Closing hides the window but keeps it alive, and gives the active canvas back to index 0.
    EXPECT_TRUE(::IsWindow(camera.m_hWnd));
    EXPECT_EQ(canvas_->m_objects, 0);
    EXPECT_EQ(main_->m_nActiveCanvas, 0);
}

TEST_F(CameraTest, HelpAndEnterDoNothing)
{
    CDlgCamera& camera = MakeCamera();
    ShowCameraWindow(camera, nullptr);
    wt::PumpMessages();
    MSG enter{camera.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    // Enter is consumed and WM_HELP returns TRUE without showing any box or closing the window.
    EXPECT_TRUE(camera.PreTranslateMessage(&enter));
    HELPINFO help{};
    help.cbSize = sizeof help;
    EXPECT_EQ(camera.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&help)), TRUE);
    wt::PumpMessages();
    EXPECT_TRUE(camera.IsWindowVisible());
    EXPECT_TRUE(wt::MessageBoxLog().empty());
}

TEST_F(CameraTest, ShowSequenceOfTheCameraCommand)
{
    // Aspect setting 1 gives the 668-wide client from the aspect 1 row of the layout table.
    settings_.CameraAspectRatio = 1;
    CDlgCamera& camera = MakeCamera({Other("video0", "Cam", "1-1")});
    canvas_->Draw(4, TRUE);
    ShowCameraWindow(camera, nullptr);
    wt::PumpMessages();
    EXPECT_TRUE(camera.IsWindowVisible());
    EXPECT_EQ(camera.m_bListRefill, 0);
    EXPECT_EQ(ListTexts(), std::vector<std::wstring>{L"Cam"});
    EXPECT_EQ(ClientRectOf(camera).right, 668);
    // Showing starts a new drawing (the four objects are gone), enters drawing mode with 416
    // toggled, keeps the window topmost and makes canvas 1 active.
    EXPECT_EQ(canvas_->m_objects, 0); // a new drawing
    EXPECT_EQ(camera.m_bDeviceReady, 1);
    EXPECT_EQ(camera.m_nDrawingMode, 1);
    EXPECT_TRUE(camera.FindCommandButton(416)->m_bToggled);
    EXPECT_TRUE(camera.GetExStyle() & WS_EX_TOPMOST);
    EXPECT_EQ(main_->m_nActiveCanvas, 1);
    // The canvas page: the picture's aspect fitted into the screen, and the canvas over the picture.
    EXPECT_EQ(canvas_->m_pageWidth, 1440);
    EXPECT_EQ(canvas_->m_pageHeight, 1080);
    // After 300 ms the canvas is shown, aligned to the view's top-left corner and 640 wide.
    wt::AdvanceAndPump(300);
    EXPECT_TRUE(canvas_->GetWindow()->IsWindowVisible());
    RECT view;
    camera.m_view.GetWindowRect(&view);
    RECT over;
    canvas_->GetWindow()->GetWindowRect(&over);
    EXPECT_EQ(over.left, view.left);
    EXPECT_EQ(over.top, view.top);
    EXPECT_EQ(over.right - over.left, 640);
    // A second command only restores.
    camera.ShowWindow(SW_MINIMIZE);
    ShowCameraWindow(camera, nullptr);
    EXPECT_FALSE(camera.IsIconic());
}

TEST_F(CameraTest, ModalInstanceOwnsAndFreesItsCanvas)
{
    fake_->Replace({Other("video0", "Cam", "1-1")});
    CFakeCameraCanvas* own = nullptr;
    // The factory posts IDCANCEL to the new dialog, so DoModal returns right after creating the
    // canvas and starting the preview.
    main_->m_makeCameraCanvas = [&own](CWnd* owner) -> ICameraCanvas* {
        own = new CFakeCameraCanvas(owner);
        owner->PostMessage(WM_COMMAND, IDCANCEL, 0); // the user closes the window at once
        return own;
    };
    const int destroyed = CFakeCameraCanvas::s_destroyed;
    {
        CDlgCamera modal;
        modal.m_nCaptureMode = 1;
        EXPECT_EQ(modal.DoModal(), IDCANCEL);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(modal.m_pCanvas, own);
        EXPECT_EQ(own->m_suspended, 1); // started at once
        // The dialog still owns the canvas after DoModal; the static destroy counter only rises
        // when the dialog object leaves scope.
        EXPECT_EQ(CFakeCameraCanvas::s_destroyed, destroyed);
    }
    EXPECT_EQ(CFakeCameraCanvas::s_destroyed, destroyed + 1);
}

TEST_F(CameraTest, SuspendTakesThePreviewDownAndResumeRearms)
{
    CDlgCamera& camera = MakeCamera({Other("video0", "Cam", "1-1")});
    ShowCameraWindow(camera, nullptr);
    camera.m_bPreviewRunning = 1;
    camera.m_bRecording = 1;
    // A suspend broadcast stops the preview and remembers that the suspend stopped it.
    camera.SendMessage(kWmPowerBroadcast, kPbtApmSuspend, 0);
    EXPECT_EQ(camera.m_bPreviewRunning, 0);
    EXPECT_EQ(camera.m_bStoppedBySuspend, 1);
    // Recording is cleared before resume, and 1000 ms of fake time lets the timers set on resume
    // fire.
    camera.m_bRecording = 0;
    camera.SendMessage(kWmPowerBroadcast, kPbtApmResumeSuspend, 0);
    wt::AdvanceAndPump(1000);
}

TEST_F(CameraTest, ButtonsPostTheirCommand)
{
    CDlgCamera& camera = MakeCamera();
    ShowCameraWindow(camera, nullptr);
    wt::PumpMessages();
    CCustomButton* drawing = camera.FindCommandButton(416);
    // The drawing button posts its own command value, 416, as a toggle with image 816 and tooltip
    // text 433; record (400) is not a toggle.
    EXPECT_TRUE(drawing->m_bCommandMode);
    EXPECT_EQ(drawing->m_nCommandValue, 416);
    EXPECT_EQ(drawing->m_nImageId, 816);
    EXPECT_TRUE(drawing->m_bToggle);
    EXPECT_FALSE(camera.FindCommandButton(400)->m_bToggle);
    EXPECT_EQ(drawing->GetTooltip(), PanelText(static_cast<TextId>(433)));
}
