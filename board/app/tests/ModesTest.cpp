// Modes, screens and tool commands of the main dialog, built headless and driven modeless: the transition matrix,
// the dispatcher's device rules, per-device tools and their tables, the save question, the right click, the sub
// panels and the small services around them.
#include <gtest/gtest.h>
#include <iterator>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "board/app/DlgDrawingCheckMsg.h"
#include "board/app/SLW300Dlg.h"
#include "board/app/tests/MainDialogFixture.h"
#include "board/panels/ToolBoxButton.h"
#include "board/services/AppMessageBox.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrSettingData.h"
#include "board/services/RegistryAccess.h"
#include "board/document/SLWPage.h"
#include "platform/window/FileDialogs.h"
#include "board/services/UiLanguage.h"
#include "platform/base/PrivateDir.h"
#include "platform/gdi/Resources.h"
#include "platform/window/Clock.h"
#include "platform/window/Display.h"
#include "platform/window/KeyInput.h"
#include "platform/window/Screen.h"
#include "platform/window/Testing.h"

namespace {

namespace fs = std::filesystem;
namespace wt = platform::window::testing;

// Derives from the main dialog so a test can answer its questions and record what it asked for.
// Message boxes, dialog commands, saves, opened documents and simulated clicks go into the public
// vectors below, which the tests read and clear between cases.
class ModesDialog : public CSLW300Dlg {
public:
    using CSLW300Dlg::CSLW300Dlg;
    // The auto-clear question: the person keeps the drawing.
    INT_PTR RunCheckMessage(CDlgDrawingCheckMsg&) override
    {
        // Counts each auto-clear question. Answering IDNO keeps the drawing, so a mode switch that
        // asks still goes on with the content intact.
        ++checkMessages;
        return IDNO;
    }
    int checkMessages = 0;
    // Records every text shown, then answers from the front of `answers` in queue order. When the
    // queue is empty it answers IDOK, so a test that queues nothing still gets past any box.
    int MessageBox(LPCWSTR text, UINT flags) override
    {
        boxes.emplace_back(text);
        (void)flags;
        if (answers.empty())
            return IDOK;
        const int a = answers.front();
        // Erasing the front makes the queue be used once per box: queuing {IDNO, IDNO} answers the
        // first two boxes and nothing more.
        answers.erase(answers.begin());
        return a;
    }
    // Only records the command id and reports IDOK, so dispatched dialog commands never open
    // anything. A test that needs the real picture dialog calls CSLW300Dlg::RunDialogCommand by
    // its qualified name.
    int RunDialogCommand(COMMAND_DATA* command) override
    {
        dialogCommands.push_back(command->nID);
        return IDOK;
    }
    BOOL SaveToFile(int mode, int command) override
    {
        // Packs both arguments into one number, so mode 2 with command 5 is stored as 2005.
        // `saveResult` decides success, which lets a failed save be simulated.
        saves.push_back(mode * 1000 + command);
        return saveResult;
    }
    // Records the path instead of loading it, so the start-document case can check which file
    // would have been opened.
    void OpenDocument(const CString& path) override { opened.push_back(path.Str()); }
    void OnOpenCommand() override { ++openCommands; }
    // Stores 'L' for a left click and 'R' for a right one, in order, for the right-click cases.
    void SendButtonClick(BOOL left) override { clicks.push_back(left ? 'L' : 'R'); }
    // Lets a test make the slide show look as if it is running.
    BOOL IsSlideShowRunningNow() override { return showRunning; }
    BOOL IsTabletModeNow() override { return FALSE; }
    void RefreshInputDevices() override {}

    std::vector<std::wstring> boxes;
    std::vector<int> answers;
    std::vector<int> dialogCommands;
    std::vector<int> saves;
    std::vector<std::wstring> opened;
    std::vector<char> clicks;
    int openCommands = 0;
    // Defaults to a successful save, so only the cases that set it FALSE see a save fail.
    BOOL saveResult = TRUE;
    BOOL showRunning = FALSE;
};

std::wstring TextOf(const CMgrLanguage& language, int id)
{
    // Looks the text up by its numeric id in the given language, so expected box texts come from
    // the same table the dialog reads.
    return GetLangText(language, static_cast<TextId>(id)).Str();
}

class ModesTest : public MainDialogTest<ModesDialog> {
protected:
    const char* TempPrefix() const override { return "modes-test"; }
    // Clears the key inputs recorded so far, so each test sees only the keys its own commands
    // send.
    void SetUp() override
    {
        MainDialogTest::SetUp();
        wt::ResetSentKeyInputs();
    }
    // Device records: keys in table order.
    static void AddDevices(ModesDialog& d, std::vector<const wchar_t*> keys)
    {
        // Appends one new record per key in the given order, so a device's index equals its
        // position in the list. The records are handed to the dialog's table. A key counts as
        // touch only when it starts with "WM_TOUCH_DEVICE", so the pen and dummy keys are never
        // touch.
        for (const wchar_t* key : keys) {
            auto* r = new CShellDeviceInfo;
            r->m_strKey = CString(key);
            r->m_bTouch = CString(key).Find(L"WM_TOUCH_DEVICE") == 0;
            d.m_arrDevices.Add(r);
        }
    }
    static void Command(ModesDialog& d, int id, int value, int device)
    {
        // Builds the command as id, value and device, then calls the dispatcher directly without
        // pumping. A test pumps messages itself where posted work matters.
        COMMAND_DATA c{id, value, device};
        d.DispatchToolCommand(&c);
    }
    // Checks the handle first, so a panel that was never created reads as hidden instead of
    // querying a null window.
    static bool Visible(CWnd& w) { return w.GetSafeHwnd() && w.IsWindowVisible(); }

};

// ---- the transition matrix ---------------------------------------------------------------------------------------

TEST_F(ModesTest, TransitionMatrixCellByCell)
{
    // A single dummy device is enough because every case is dispatched as device 0.
    ModesDialog& d = Start();
    AddDevices(d, {L"SLW_DUMMY_DEVICE"});
    struct State {
        // Mode 0 is annotation, 1 mouse and 2 whiteboard. Screen 0 is the desktop, 1 the
        // full-screen whiteboard and 2 the framed window, as the case names show.
        int mode, screen;
    };
    struct Case {
        const char* name;
        State from;
        int command;
        State to;
        // -1 marks a switch to the mode already in effect; the loop then checks that the mouse
        // state was left alone.
        int mouseState;
        int notice;   // the notification kind shown, 0 none
        bool check56; // the one-user check message ran
    } cases[] = {
        {"annotation to the whiteboard setting", {0, 0}, 102, {2, 1}, 0, 3, false},
        {"annotation to mouse", {0, 0}, 100, {1, 0}, 1, 2, false},
        {"annotation to full screen", {0, 0}, 103, {2, 1}, 0, 3, false},
        {"annotation to framed", {0, 0}, 104, {2, 2}, 1, 3, true},
        {"mouse to annotation", {1, 0}, 101, {0, 0}, 0, 1, false},
        {"mouse to full screen", {1, 0}, 103, {2, 1}, 0, 3, false},
        {"mouse to framed", {1, 0}, 104, {2, 2}, 1, 3, true},
        {"full screen to annotation", {2, 1}, 101, {0, 0}, 0, 1, false},
        {"full screen to mouse", {2, 1}, 100, {1, 0}, 1, 2, false},
        {"full screen to framed", {2, 1}, 104, {2, 2}, 1, 0, true},
        {"framed to annotation", {2, 2}, 101, {0, 0}, 0, 1, false},
        {"framed to mouse", {2, 2}, 100, {1, 0}, 1, 2, false},
        {"framed to full screen", {2, 2}, 103, {2, 1}, 0, 0, false},
        {"annotation again", {0, 0}, 101, {0, 0}, -1, 0, false},
        {"mouse again", {1, 0}, 100, {1, 0}, -1, 0, false},
        {"full screen again", {2, 1}, 103, {2, 1}, -1, 0, false},
        {"framed again", {2, 2}, 104, {2, 2}, -1, 0, false},
    };
    // The state a case starts from, reached through the operations themselves.
    auto reach = [&](State s) {
        if (s.mode == 2) {
            // The whiteboard states are entered directly: the second argument 0 gives the full
            // screen and 1 gives the framed window.
            d.EnterWhiteboardMode(0, s.screen == 1 ? 0 : 1, 0, 0);
            return;
        }
        // Mouse and whiteboard states are first left through annotation mode, so mouse mode is
        // always reached by toggling from annotation.
        if (d.GetMode() != 0) {
            d.m_nMode = 2;  // as the start-up does, so that the switch runs whole
            d.EnterAnnotationMode(0, 0);
        }
        if (s.mode == 1)
            d.ToggleDesktopInput(0, 0);
    };
    // Every case first reaches its own starting state, so no case relies on where the case before
    // it ended.
    for (const Case& c : cases) {
        reach(c.from);
        ASSERT_EQ(d.GetMode(), c.from.mode) << c.name;
        ASSERT_EQ(d.GetScreenKind(), c.from.screen) << c.name;
        // 7 is a value none of the cases expect. Seeing it unchanged afterwards shows that the
        // repeated command set nothing.
        if (c.mouseState == -1)
            d.m_nMouseState = 7;  // untouched by a switch that does nothing
        // The notice is reset before the command, so the kind and visibility read afterwards come
        // from this command alone.
        d.m_nNotificationKind = 0;
        d.ShowNotification(0, 0);
        // Cleared so that index 0 is the first dialog command this switch ran.
        d.dialogCommands.clear();
        Command(d, c.command, 0, 0);
        // Pumps posted messages so that work queued by the switch has finished before the checks.
        wt::PumpMessages();
        EXPECT_EQ(d.GetMode(), c.to.mode) << c.name;
        EXPECT_EQ(d.GetScreenKind(), c.to.screen) << c.name;
        EXPECT_EQ(d.GetMouseState(), c.mouseState == -1 ? 7 : c.mouseState) << c.name;
        EXPECT_EQ(d.m_nNotificationKind, c.notice) << c.name;
        EXPECT_EQ(Visible(d.m_dlgNotify), c.notice != 0) << c.name;
        // Per the table, only entering the framed window from annotation or mouse runs command 56
        // first. Going from full screen to framed, or staying framed, runs it not.
        EXPECT_EQ(!d.dialogCommands.empty() && d.dialogCommands[0] == 56, c.check56) << c.name;
        if (c.mouseState == -1)
            continue;  // nothing was laid out
        // Exactly one of the three screen windows is visible. The whiteboard canvas is shared by
        // both whiteboard screens, and the title bar belongs only to the full screen.
        EXPECT_EQ(Visible(d.m_dlgDesktopCanvas), c.to.screen == 0) << c.name;
        EXPECT_EQ(Visible(d.m_dlgWhiteboardFull), c.to.screen == 1) << c.name;
        EXPECT_EQ(Visible(d.m_dlgWhiteboard), c.to.screen == 2) << c.name;
        EXPECT_EQ(Visible(d.m_dlgWhiteboardCanvas), c.to.screen != 0) << c.name;
        EXPECT_EQ(Visible(d.m_dlgTitleBar), c.to.screen == 1) << c.name;
        if (c.to.screen == 0) {
            // On the desktop, the transparent extended style is set in mouse mode and cleared in
            // annotation mode.
            EXPECT_EQ(d.m_dlgDesktopCanvas.GetExStyle() & WS_EX_TRANSPARENT ? 1 : 0, c.to.mode == 1 ? 1 : 0) << c.name;
        }
        EXPECT_EQ(d.m_bCommandBusy, 0) << c.name << ": the guard is released";
    }
    // The notice goes 2000 ms later.
    d.m_nMode = 0;
    // Mode 0 is forced so that command 100 is a real switch and shows its notice. The 2001 ms then
    // step one past the 2000 ms the notice stays up.
    Command(d, 100, 0, 0);
    EXPECT_TRUE(Visible(d.m_dlgNotify));
    wt::AdvanceAndPump(2001);
    EXPECT_FALSE(Visible(d.m_dlgNotify));
}

TEST_F(ModesTest, SlideShowRefusesOnlyTheFramedWindowAndSelectToolBecomesThePen)
{
    // The dummy device is record 0 and the pen is record 1, so these commands come from the pen.
    ModesDialog& d = Start();
    AddDevices(d, {L"SLW_DUMMY_DEVICE", L"HID#PEN"});
    d.showRunning = TRUE;
    d.m_nMode = 0;
    d.m_nScreen = 0;
    // With the slide show running, the framed window is refused: exactly one box, with text 275,
    // and the mode stays annotation.
    Command(d, 104, 0, 1);
    ASSERT_EQ(d.boxes.size(), 1u);
    EXPECT_EQ(d.boxes[0], TextOf(m_language, 275));
    EXPECT_EQ(d.GetMode(), 0);
    // Display variant 1 makes the whiteboard-setting command 102 ask for the framed window, so it
    // is refused as well. That brings the box count to two.
    m_settings.WhiteBoardDisplayVariant = 1;
    Command(d, 102, 0, 1);
    EXPECT_EQ(d.boxes.size(), 2u) << "the whiteboard setting is checked too (framed window asked)";
    m_settings.WhiteBoardDisplayVariant = 0;
    Command(d, 103, 0, 1);
    EXPECT_EQ(d.GetScreenKind(), 1) << "the full screen is never refused";
    EXPECT_EQ(d.boxes.size(), 2u);

    // A select-tool pen entering annotation mode gets the default pen.
    CMouseInfo* pen = d.GetDeviceInfo(1);
    // Sets a non-default pen preset and current tool kind 11, so the check below can see both
    // values reset.
    pen->m_penPen = _PEN_INFO{1, 0xFFFF643C, 0, 30};
    pen->m_penCurrent = _PEN_INFO{11, 0xFF0078FF, 0, 10};
    Command(d, 101, 0, 1);
    EXPECT_EQ(d.GetMode(), 0);
    // After entering annotation, the current tool and the pen preset hold the same default kind,
    // colour, fill and width.
    for (const _PEN_INFO* p : {&pen->m_penCurrent, &pen->m_penPen}) {
        EXPECT_EQ(p->nKind, 1);
        EXPECT_EQ(p->crColor, 0xFF3C3C3Cu);
        EXPECT_EQ(p->crFill, 0u);
        EXPECT_EQ(p->nWidth, 2);
    }
}

TEST_F(ModesTest, FramedWindowTakesTheToolOfTheDeviceThatOpenedItAndDeviceRules)
{
    ModesDialog& d = Start();
    AddDevices(d, {L"SLW_DUMMY_DEVICE", L"HID#PEN1", L"HID#PEN2"});
    // Pen 2 holds kind 9 with width 60, so the copy made below is easy to recognise.
    d.GetDeviceInfo(2)->m_penCurrent = _PEN_INFO{9, 0xFF000000, 0, 60};
    d.m_nMode = 0;
    // Opening the framed window from device 2 copies that device's current tool to record 0.
    Command(d, 104, 0, 2);
    EXPECT_EQ(d.GetScreenKind(), 2);
    EXPECT_EQ(d.GetDeviceInfo(0)->m_penCurrent.nKind, 9) << "the framed window draws with pen 2's eraser";
    EXPECT_EQ(d.GetDeviceInfo(0)->m_penCurrent.nWidth, 60);
    // On screen 2 every command is device 0's.
    Command(d, 220, 1, 2);
    EXPECT_EQ(d.m_nLastCommandDevice, 0);
    EXPECT_EQ(d.GetDeviceInfo(0)->m_penPen.crColor, 0xFFFF643Cu);
    EXPECT_EQ(d.GetDeviceInfo(2)->m_penPen.crColor, 0xFF3C3C3Cu);
    // Device -1 is the device of the last input.
    Command(d, 103, 0, 0);
    d.m_nLastInputDevice = 1;
    // Device -1 resolves through `m_nLastInputDevice`, here 1, so colour value 2 lands on pen 1.
    Command(d, 220, 2, -1);
    EXPECT_EQ(d.m_nLastCommandDevice, 1);
    EXPECT_EQ(d.GetDeviceInfo(1)->m_penPen.crColor, 0xFF0078FFu);
}

TEST_F(ModesTest, GreyedToolBoxIsDrawnInGreyLevelsWithItsAlpha)
{
    ModesDialog& d = Start();
    // Lays out the desktop screen once with normal tools, and copies the tool box layer as the
    // reference.
    d.SetScreen(0, 0, 0, 0);
    CDIB normal;
    ASSERT_TRUE(normal.CopyFrom(d.m_dlgToolBox.m_dibLayer));
    // Lays out again with the tool windows disabled, which redraws the same layer greyed.
    d.m_bToolWindowsDisabled = 1;
    d.SetScreen(0, 0, 0, 0);
    const CDIB& grey = d.m_dlgToolBox.m_dibLayer;
    ASSERT_EQ(grey.m_nWidth, normal.m_nWidth);
    // Takes the absolute value because a top-down DIB stores a negative height.
    const int height = std::abs(grey.GetBitmapInfo()->bmiHeader.biHeight);
    // Checks every 37th pixel, which spreads samples over all rows while keeping the loop short.
    for (int i = 0; i < grey.m_nWidth * height; i += 37) {
        const BYTE* n = normal.m_pBits + 4 * i;
        const BYTE* g = grey.m_pBits + 4 * i;
        // Memory order is BGRA, so byte 1 is green, byte 2 red and byte 0 blue. The weights add up
        // to 256, so shifting by 8 divides by 256.
        const BYTE expected = static_cast<BYTE>((150 * n[1] + 77 * n[2] + 29 * n[0]) >> 8);
        ASSERT_EQ(g[0], expected) << i;
        ASSERT_EQ(g[1], expected) << i;
        ASSERT_EQ(g[2], expected) << i;
        ASSERT_EQ(g[3], n[3]) << "alpha kept at " << i;
    }
    // The weights on pixels of known colour (BGRA in memory).
    CDIB sample;
    sample.Create(3, 1, 32);
    // Worked example for the first pixel: 150*200 + 77*50 + 29*10 = 34140, and 34140 >> 8 = 133. A
    // pure blue 255 gives 29*255 >> 8 = 28, and a pure red 255 gives 77*255 >> 8 = 76. Alpha stays
    // 0x80, 0xFF and 0x01.
    const BYTE in[3][4] = {{10, 200, 50, 0x80}, {255, 0, 0, 0xFF}, {0, 0, 255, 0x01}};
    const BYTE out[3] = {133, 28, 76};
    std::memcpy(sample.m_pBits, in, sizeof in);
    CSLW300Dlg::GreyLayer(sample);
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(sample.m_pBits[4 * i + k], out[i]) << i;
        EXPECT_EQ(sample.m_pBits[4 * i + 3], in[i][3]) << i;
    }
}

// ---- start-up --------------------------------------------------------------------------------------------------------

TEST_F(ModesTest, LaunchModesOnTheVirtualScreen)
{
    {
        // Default settings launch in annotation mode, with the tool box at the stored position.
        ModesDialog& d = Start();
        EXPECT_EQ(d.GetMode(), 0);
        EXPECT_TRUE(Visible(d.m_dlgDesktopCanvas));
        ASSERT_TRUE(Visible(d.m_dlgToolBox));
        RECT box;
        d.m_dlgToolBox.GetWindowRect(&box);
        EXPECT_EQ(box.left, m_settings.ToolBoxX);
        EXPECT_EQ(box.top, m_settings.ToolBoxY);
        EXPECT_EQ(box.bottom, 800 - 10) << "ten pixels above the bottom";
        wt::PumpMessages();
        // Writes the screen into the test output directory, where the launch can be looked at
        // after a run.
        const fs::path png = fs::path(SLW_TEST_OUTPUT_DIR) / "launch-annotation.png";
        ASSERT_TRUE(platform::screen::WritePng(png));
        // The tool box is drawn where it stands (not the overlay's near-transparent black).
        const uint32_t inside = platform::screen::GetPixel((box.left + box.right) / 2, box.top + 3);
        EXPECT_NE(inside & 0xFFFFFF, 0u);
        // Destroying the dialog and dropping it lets Start build a fresh one with the changed
        // settings.
        d.DestroyWindow();
        m_dialog.reset();
    }
    {
        // Launch mode 1 starts in the whiteboard on the full screen, with a title bar 25 pixels
        // high across the 1280-pixel screen.
        m_settings.LaunchMode = 1;
        ModesDialog& d = Start();
        EXPECT_EQ(d.GetMode(), 2);
        EXPECT_EQ(d.GetScreenKind(), 1);
        EXPECT_TRUE(Visible(d.m_dlgWhiteboardFull));
        EXPECT_TRUE(Visible(d.m_dlgTitleBar));
        RECT title;
        d.m_dlgTitleBar.GetWindowRect(&title);
        EXPECT_EQ(title.bottom - title.top, 25);
        EXPECT_EQ(title.right - title.left, 1280);
        d.DestroyWindow();
        m_dialog.reset();
    }
    {
        // Built directly rather than through Start, so the start document can be set before the
        // window is created. The path then reaches OpenDocument and the dialog starts in
        // whiteboard mode.
        m_dialog = std::make_unique<ModesDialog>(m_context);
        m_dialog->m_strStartDocument = CString(L"/docs/start.slw");
        ASSERT_TRUE(m_dialog->CreateModeless());
        EXPECT_EQ(m_dialog->GetMode(), 2);
        ASSERT_EQ(m_dialog->opened.size(), 1u);
        EXPECT_EQ(m_dialog->opened[0], L"/docs/start.slw");
    }
}

// ---- per-device tools --------------------------------------------------------------------------------------------------

TEST_F(ModesTest, ToolsPerDeviceAndSharedByTouchContacts)
{
    ModesDialog& d = Start();
    AddDevices(d, {L"SLW_DUMMY_DEVICE", L"HID#PEN1", L"HID#PEN2", L"WM_TOUCH_DEVICE_00", L"WM_TOUCH_DEVICE_01"});
    // Pen 2's Red changes only pen 2.
    Command(d, 220, 1, 2);
    EXPECT_EQ(d.GetDeviceInfo(2)->m_penPen.crColor, 0xFFFF643Cu);
    EXPECT_EQ(d.GetDeviceInfo(2)->m_penCurrent.crColor, 0xFFFF643Cu);
    EXPECT_EQ(d.GetDeviceInfo(1)->m_penPen.crColor, 0xFF3C3C3Cu);
    // A second finger changes nothing.
    Command(d, 220, 2, 4);
    for (int i : {3, 4})
        EXPECT_EQ(d.GetDeviceInfo(i)->m_penPen.crColor, 0xFF3C3C3Cu) << i;
    // While another finger touches, the first finger's click changes nothing either.
    static_cast<CShellDeviceInfo*>(d.GetDeviceInfo(4))->m_nTipState = 1;
    Command(d, 220, 2, 3);
    EXPECT_EQ(d.GetDeviceInfo(3)->m_penPen.crColor, 0xFF3C3C3Cu);
    static_cast<CShellDeviceInfo*>(d.GetDeviceInfo(4))->m_nTipState = 0;
    // The first finger changes every touch record.
    Command(d, 224, 0, 3);
    for (int i : {3, 4}) {
        EXPECT_EQ(d.GetDeviceInfo(i)->m_penCurrent.nKind, 9) << i;
        EXPECT_EQ(d.GetDeviceInfo(i)->m_penEraser.nWidth, 106) << i;
    }
    EXPECT_EQ(d.GetDeviceInfo(1)->m_penCurrent.nKind, 1);
    // A device without record changes nothing and does not crash.
    Command(d, 220, 1, 9);
    // A tool choice in mouse mode returns to annotation.
    d.m_nMode = 1;
    // Mode 1 is mouse mode. A tool command from pen 1 brings the dialog back to annotation.
    Command(d, 207, 0, 1);
    EXPECT_EQ(d.GetMode(), 0);
}

TEST_F(ModesTest, PresetSetterTablesWithOutOfRangeIndexes)
{
    // Every row below acts on the same record in order. So a row with an out-of-range value checks
    // that the values of the rows before it are kept.
    ModesDialog& d = Start();
    AddDevices(d, {L"SLW_DUMMY_DEVICE"});
    struct Case {
        int id, value;
        _PEN_INFO current;
    } cases[] = {
        {217, 0, {1, 0xFF3C3C3C, 0, 1}},   {217, 5, {1, 0xFF3C3C3C, 0, 30}},  {460, 6, {1, 0xFF3C3C3C, 0, 2}},
        {217, -1, {1, 0xFF3C3C3C, 0, 2}},  {220, 3, {1, 0xFF12B489, 0, 2}},   {461, 9, {1, 0xFF3C3C3C, 0, 2}},
        {220, 5, {1, 0xFFF5F5F5, 0, 2}},   {207, 0, {1, 0xFFF5F5F5, 0, 2}},   {218, 2, {1, 0x80FFFF00, 0, 10}},
        {462, 7, {1, 0x80FFFF00, 0, 20}},  {221, 3, {1, 0x80FF99C8, 0, 20}},  {463, -2, {1, 0x80FFFF00, 0, 20}},
        {221, 5, {1, 0x800078FF, 0, 20}},  {219, 1, {7, 0xFF3C3C3C, 0, 10}},  {219, 6, {4, 0xFF3C3C3C, 0xFF3C3C3C, 10}},
        {465, 2, {4, 0xFF0078FF, 0xFF0078FF, 10}}, {464, 2, {6, 0xFF0078FF, 0, 10}}, {465, 4, {6, 0xFFFFFF00, 0, 10}},
        {219, 99, {2, 0xFFFFFF00, 0, 10}}, {222, 1, {2, 0xFFFF643C, 0, 10}},  {225, 0, {9, 0xFF000000, 0, 60}},
        {457, 0, {9, 0xFF000000, 0, 35}},  {438, 0, {9, 0xFF000000, 0, 35}},  {224, 0, {9, 0xFF000000, 0, 106}},
    };
    for (const Case& c : cases) {
        Command(d, c.id, c.value, 0);
        const _PEN_INFO& p = d.GetDeviceInfo(0)->m_penCurrent;
        EXPECT_EQ(p.nKind, c.current.nKind) << c.id << "/" << c.value;
        EXPECT_EQ(p.crColor, c.current.crColor) << c.id << "/" << c.value;
        EXPECT_EQ(p.crFill, c.current.crFill) << c.id << "/" << c.value;
        EXPECT_EQ(p.nWidth, c.current.nWidth) << c.id << "/" << c.value;
    }
    // The shape colour button takes kind and fill from the tool box's shape button.
    d.m_dlgToolBox.m_nShapeButton = 234;
    Command(d, 222, 2, 0);
    EXPECT_EQ(d.GetDeviceInfo(0)->m_penCurrent.nKind, 6);
    EXPECT_EQ(d.GetDeviceInfo(0)->m_penCurrent.crFill, 0xFF0078FFu);
}

TEST_F(ModesTest, ButtonLookupTables)
{
    ModesDialog& d = Start();
    AddDevices(d, {L"SLW_DUMMY_DEVICE"});
    CMouseInfo* r = d.GetDeviceInfo(0);
    // Device 5 has no record, which yields button 0.
    EXPECT_EQ(d.GetColorButton(0, 5), 0) << "no record";
    struct Colour {
        int group;
        DWORD colour;
        int button;
    } colours[] = {
        {0, 0xFF3C3C3C, 209}, {2, 0xFFFF643C, 210}, {0, 0xFF0078FF, 211}, {0, 0xFF12B489, 212}, {2, 0xFFFFFF00, 213},
        {0, 0xFFF5F5F5, 214}, {0, 0x80FFFF00, 0},   {1, 0x80FFFF00, 213}, {1, 0x80FF643C, 210}, {1, 0x800078FF, 211},
        {1, 0x8012B489, 212}, {1, 0x8098BBE3, 215}, {1, 0x80FF99C8, 216}, {1, 0xFF3C3C3C, 0},   {3, 0xFF3C3C3C, 0},
    };
    // Each colour maps to its button only within its own group. A colour the group does not list,
    // such as 0x80FFFF00 in group 0 or any colour in group 3, gives 0.
    for (const Colour& c : colours) {
        r->m_penCurrent.crColor = c.colour;
        EXPECT_EQ(d.GetColorButton(c.group, 0), c.button) << c.group << " " << std::hex << c.colour;
    }
    struct Kind {
        int kind;
        DWORD fill;
        int button;
    } kinds[] = {{3, 0, 230}, {4, 1, 233}, {5, 0, 231}, {6, 5, 234}, {7, 0, 232}, {7, 1, 235}, {2, 1, 229}, {9, 0, 229}};
    // The fill value picks the filled variant: kind 7 gives 232 unfilled and 235 filled. Kinds 2
    // and 9 fall back to 229.
    for (const Kind& k : kinds)
        EXPECT_EQ(ShapeKindToButtonId(k.kind, k.fill), k.button) << k.kind;

    // `widthMode` TRUE asks for the width button (424, 433) instead of the colour button. A width
    // with no button, like 7, gives 0. Kind 15 is resolved through its saved tool, so saved kind 9
    // reports the eraser row 223.
    struct Tool {
        _PEN_INFO current;
        _PEN_INFO saved;
        BOOL widthMode;
        int group, button, shape;
    } tools[] = {
        {{1, 0xFF3C3C3C, 0, 10}, {}, TRUE, 0, 424, 229},
        {{1, 0xFF3C3C3C, 0, 10}, {}, FALSE, 0, 209, 229},
        {{1, 0x80FFFF00, 0, 30}, {}, TRUE, 1, 433, 229},
        {{1, 0x80FFFF00, 0, 30}, {}, FALSE, 1, 213, 229},
        {{1, 0xFF3C3C3C, 0, 7}, {}, TRUE, 0, 0, 229},
        {{6, 0xFF0078FF, 0xFF0078FF, 10}, {}, TRUE, 2, 234, 234},
        {{6, 0xFF0078FF, 0xFF0078FF, 10}, {}, FALSE, 2, 211, 234},
        {{9, 0xFF000000, 0, 35}, {}, FALSE, 3, 223, 229},
        {{14, 0, 0, 0}, {}, FALSE, 4, 203, 229},
        {{11, 0xFF3C3C3C, 0, 2}, {}, FALSE, 5, 206, 229},
        {{15, 0xFF3C3C3C, 0, 2}, {9, 0, 0, 35}, FALSE, 3, 223, 229},
    };
    for (const Tool& t : tools) {
        r->m_penCurrent = t.current;
        r->m_penSaved = t.saved;
        int group = -1, button = -1, shape = -1;
        ASSERT_TRUE(d.GetDeviceToolButtons(0, &group, &button, &shape, t.widthMode));
        EXPECT_EQ(group, t.group) << t.current.nKind;
        EXPECT_EQ(button, t.button) << t.current.nKind << " " << t.current.nWidth;
        EXPECT_EQ(shape, t.shape) << t.current.nKind;
    }
    // With every output pointer null there is nothing to fill, and FALSE is returned.
    EXPECT_FALSE(d.GetDeviceToolButtons(0, nullptr, nullptr, nullptr, FALSE)) << "nothing asked";
    // Device 7 has no record. `m_nMode` only serves as a non-null output address.
    EXPECT_FALSE(d.GetDeviceToolButtons(7, nullptr, nullptr, &d.m_nMode, FALSE)) << "no record";
}

// ---- pages, the save question and the exit ---------------------------------------------------------------------------

TEST_F(ModesTest, PageTurningOnTheDesktopGoesToTheProgramInFront)
{
    ModesDialog& d = Start();
    // A window of another program is made the active application. After 300 ms on the manual
    // clock, the dialog has recorded it as the foreign foreground.
    HWND foreign = wt::CreateForeignWindow(L"Viewer", L"Slides", RECT{100, 100, 500, 400});
    wt::ActivateForeignApplication(foreign);
    wt::AdvanceAndPump(300);
    ASSERT_EQ(d.m_hForeignForeground, foreign);
    ::SetForegroundWindow(d.m_hWnd);
    wt::ResetSentKeyInputs();
    Command(d, 116, 0, 0);
    Command(d, 115, 0, 0);
    EXPECT_EQ(::GetForegroundWindow(), foreign);
    const std::vector<KEYBDINPUT> keys = wt::SentKeyInputs();
    // Commands 116 and 115 each send a press and a release, giving four inputs: Page Down twice,
    // then Page Up twice.
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].wVk, VK_NEXT);
    EXPECT_EQ(keys[1].wVk, VK_NEXT);
    EXPECT_EQ(keys[1].dwFlags & KEYEVENTF_KEYUP, static_cast<DWORD>(KEYEVENTF_KEYUP));
    EXPECT_EQ(keys[2].wVk, VK_PRIOR);
    EXPECT_EQ(keys[3].wVk, VK_PRIOR);
    ::DestroyWindow(foreign);
}

TEST_F(ModesTest, SaveQuestionCasesAndACancelledExitLeavesInputWorking)
{
    ModesDialog& d = Start();
    // The two question texts, one for annotation and one for the whiteboard. Each case lists which
    // of them were shown, in order.
    const std::wstring annotation = TextOf(m_language, 224);
    const std::wstring whiteboard = TextOf(m_language, 225);
    struct Case {
        const char* name;
        // Each pair is the content flag followed by the document flag of that canvas.
        int overlayFlags[2];
        int boardFlags[2];
        int saveInput, annotationType;
        // 1 passed to AskToSaveChanges leaves out the annotation question, as the "annotation
        // skipped" row shows.
        int skip;
        std::vector<int> answers;
        BOOL saveResult;
        std::vector<std::wstring> asked;
        BOOL result;
    } cases[] = {
        {"nothing modified", {0, 0}, {0, 0}, 0, 4, 0, {}, TRUE, {}, TRUE},
        {"both asked, No twice", {1, 0}, {0, 1}, 0, 4, 0, {IDNO, IDNO}, TRUE, {annotation, whiteboard}, TRUE},
        {"cancel at the annotation", {0, 1}, {1, 0}, 0, 4, 0, {IDCANCEL}, TRUE, {annotation}, FALSE},
        {"failed save", {1, 1}, {0, 0}, 0, 4, 0, {IDYES}, FALSE, {annotation}, FALSE},
        {"annotation skipped", {1, 1}, {1, 1}, 0, 4, 1, {IDNO}, TRUE, {whiteboard}, TRUE},
        {"non-native type: first flag only", {0, 1}, {0, 0}, 1, 2, 0, {}, TRUE, {}, TRUE},
        {"non-native type, first flag set", {1, 0}, {0, 0}, 1, 2, 0, {IDNO}, TRUE, {annotation}, TRUE},
        {"stored setting 3 reads as 0", {0, 1}, {0, 0}, 3, 2, 0, {IDNO}, TRUE, {annotation}, TRUE},
    };
    for (const Case& c : cases) {
        // Flags and settings are set fresh for every case, so each row holds the whole state it
        // needs.
        d.m_dlgDesktopCanvas.m_contentModified = c.overlayFlags[0];
        d.m_dlgDesktopCanvas.m_documentModified = c.overlayFlags[1];
        d.m_dlgWhiteboardCanvas.m_contentModified = c.boardFlags[0];
        d.m_dlgWhiteboardCanvas.m_documentModified = c.boardFlags[1];
        m_settings.SaveInputSetting = c.saveInput;
        m_settings.SaveFileTypeAnnotation = c.annotationType;
        m_settings.SaveFileTypeWhiteBoard = 4;
        d.boxes.clear();
        d.answers = c.answers;
        d.saveResult = c.saveResult;
        // Cancelling, or answering Yes to a save that fails, returns FALSE and ends the questions
        // early. No and nothing-to-ask return TRUE.
        EXPECT_EQ(d.AskToSaveChanges(c.skip), c.result) << c.name;
        EXPECT_EQ(d.boxes, c.asked) << c.name;
        // Whatever the answers, stroke input and the file-operation flag are released once the
        // question ends.
        EXPECT_EQ(d.m_bStrokeInputBlocked, 0) << c.name;
        EXPECT_EQ(d.m_bFileOperation, 0) << c.name;
    }
    // The exit cancelled at the question leaves input working; answered, the dialog ends.
    d.m_dlgDesktopCanvas.m_contentModified = 1;
    d.answers = {IDCANCEL};
    // Command 120 is the exit. Cancelled at the question, it leaves input unblocked and the dialog
    // running, and the command guard is released.
    Command(d, 120, 0, 0);
    EXPECT_EQ(d.m_bInputBlockedExit, 0);
    EXPECT_EQ(d.m_nEndResult, 0);
    EXPECT_EQ(d.m_bCommandBusy, 0);
    d.answers = {IDNO};
    // Answered No, the exit goes through: the end result is IDOK and input stays blocked for the
    // close.
    Command(d, 120, 0, 0);
    EXPECT_EQ(d.m_nEndResult, IDOK);
    EXPECT_EQ(d.m_bInputBlockedExit, 1);
}

// ---- the right click --------------------------------------------------------------------------------------------------

TEST_F(ModesTest, RightClickArmsCompletesAndEnds)
{
    ModesDialog& d = Start();
    AddDevices(d, {L"SLW_DUMMY_DEVICE"});
    CMouseInfo* r = d.GetDeviceInfo(0);
    struct Case {
        const char* name;
        bool swapped;
        int captureChanges;  // before the release
        std::vector<char> clicks;
    } cases[] = {
        {"release clicks right", false, 1, {'R'}},
        {"swapped buttons click left", true, 1, {'L'}},
        {"a second capture change ends it", false, 2, {}},
    };
    for (const Case& c : cases) {
        platform::display::SetSwapButtons(c.swapped);
        // Every case starts from the same filled shape tool, so the restore after the click can be
        // checked.
        r->m_penShape = _PEN_INFO{6, 0xFF0078FF, 0xFF0078FF, 10};
        r->m_penCurrent = r->m_penShape;
        d.clicks.clear();
        // Command 136 arms the pick: the current kind becomes 10 and the pick cursor is shown,
        // while the shape tool is kept aside.
        Command(d, 136, 0, 0);
        EXPECT_EQ(d.m_bPickPending, 1) << c.name;
        EXPECT_EQ(r->m_penCurrent.nKind, 10) << c.name;
        EXPECT_TRUE(Visible(d.m_dlgPickCursor)) << c.name;
        // One capture change after arming is tolerated. A second one ends the pick, so the release
        // then sends no click.
        for (int i = 0; i < c.captureChanges; ++i)
            d.OnCaptureChanged(nullptr);
        if (c.captureChanges == 1) {
            EXPECT_EQ(d.m_bPickPending, 1) << c.name << ": the first change after arming continues";
        }
        // The button release completes an armed pick. It sends a right click, or a left one when
        // the system's mouse buttons are swapped.
        d.OnLButtonUp(0, POINT{0, 0});
        EXPECT_EQ(d.clicks, c.clicks) << c.name;
        EXPECT_FALSE(Visible(d.m_dlgPickCursor)) << c.name;
        EXPECT_EQ(d.m_bPickPending, 0) << c.name;
        if (!c.clicks.empty()) {
            EXPECT_EQ(r->m_penCurrent.nKind, 6) << c.name << ": the saved tool is back";
            EXPECT_EQ(r->m_penCurrent.crFill, 0xFF0078FFu) << c.name;
        }
        // In every case, finished or ended, the shape preset itself is left unchanged.
        EXPECT_EQ(r->m_penShape.nKind, 6) << c.name << ": the shape preset keeps its kind";
        EXPECT_EQ(r->m_penShape.crFill, 0xFF0078FFu) << c.name;
    }
    // The swap is restored so that later tests see normal buttons.
    platform::display::SetSwapButtons(false);
    // A mode change ends an armed pick.
    r->m_penCurrent = _PEN_INFO{1, 0xFF3C3C3C, 0, 2};
    // An armed pick followed by the full-screen command ends the pick and brings kind 1 back.
    Command(d, 136, 0, 0);
    Command(d, 103, 0, 0);
    EXPECT_EQ(d.m_bPickPending, 0);
    EXPECT_EQ(r->m_penCurrent.nKind, 1);
}

// ---- sub panels and small services -------------------------------------------------------------------------------------

TEST_F(ModesTest, SubPanelsPlacementVariantsAndButtonStates)
{
    ModesDialog& d = Start();
    AddDevices(d, {L"SLW_DUMMY_DEVICE"});
    // A vertical tool box at the left edge: the panel opens right of its button.
    m_settings.ToolBarOrientation = 1;
    d.m_dlgToolBox.SetLayout(3, 1, 1);
    d.m_dlgToolBox.SetWindowPos(nullptr, 0, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    d.m_dlgToolBox.ShowWindow(SW_SHOWNOACTIVATE);
    CToolBoxButton* other = d.m_dlgToolBox.FindButton(117);
    ASSERT_NE(other, nullptr);
    RECT b;
    other->GetWindowRect(&b);
    // Command 117 opens the other-tools panel beside the button that carries the same id.
    Command(d, 117, 0, 0);
    ASSERT_TRUE(Visible(d.m_dlgOtherTools));
    RECT p;
    d.m_dlgOtherTools.GetWindowRect(&p);
    EXPECT_EQ(p.left, b.right);
    EXPECT_EQ(d.m_dlgOtherTools.m_nLayout, 2) << "annotation layout: variant 2";
    CToolBoxButton* help = d.m_dlgOtherTools.FindButton(137);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->m_bDisabled, 1) << "Help off in layout 3";
    // A command elsewhere hides it.
    Command(d, 50, 0, 0);
    EXPECT_FALSE(Visible(d.m_dlgOtherTools));

    // The placement rule, screen 2 not pushed back inside the right edge.
    struct Case {
        const char* name;
        int screen;
        POINT proposal;
        POINT expected;
    } cases[] = {
        {"inside", 0, {300, 300}, {300, 300}},
        {"right edge pushed back", 0, {1200, 300}, {-1, 300}},
        {"right edge on screen 2", 2, {1200, 300}, {1200, 300}},
        {"above the top", 0, {300, -20}, {300, -2}},
        {"below the bottom", 0, {300, 700}, {300, -3}},
    };
    CToolBoxButton* eraser = d.m_dlgToolBox.FindButton(223);
    ASSERT_NE(eraser, nullptr);
    RECT e;
    eraser->GetWindowRect(&e);
    for (const Case& c : cases) {
        d.m_nScreen = c.screen;
        // The panel is 200 wide and 150 high. -1 resolves to e.right - 200, -2 to e.bottom and -3
        // to e.bottom - 150. So an overflow at the right or bottom is placed against the button,
        // except on screen 2.
        d.PlaceSubPanel(d.m_dlgEraser, 223, 200, 150, 0, c.proposal);
        RECT r;
        d.m_dlgEraser.GetWindowRect(&r);
        const int x = c.expected.x == -1 ? e.right - 200 : c.expected.x;
        const int y = c.expected.y == -2 ? e.bottom : c.expected.y == -3 ? e.bottom - 150 : c.expected.y;
        EXPECT_EQ(r.left, x) << c.name;
        EXPECT_EQ(r.top, y) << c.name;
        EXPECT_EQ(r.right - r.left, 200) << c.name;
    }
    d.m_nScreen = 0;

    // The pen-settings panel's row and button by the device's tool.
    struct Tool {
        _PEN_INFO current;
        int group, button;
    } tools[] = {
        {{1, 0xFF3C3C3C, 0, 15}, 0, 425}, {{1, 0x80FFFF00, 0, 1}, 1, 428}, {{1, 0x12345678, 0, 2}, 0, 0},
        {{7, 0xFF3C3C3C, 1, 10}, 2, 235}, {{9, 0, 0, 35}, 3, 223},         {{14, 0, 0, 0}, 4, 203},
        {{11, 0, 0, 0}, 5, 206},          {{15, 0, 0, 0}, 0, 0},
    };
    CMouseInfo* r = d.GetDeviceInfo(0);
    for (const Tool& t : tools) {
        r->m_penCurrent = t.current;
        // The same unlisted saved kind is used for every row, so kind 15 maps to no row and
        // reports 0 and 0.
        r->m_penSaved = _PEN_INFO{12, 0, 0, 0};
        int group = -1, button = -1;
        PenSettingsSelection(*r, &group, &button);
        EXPECT_EQ(group, t.group) << t.current.nKind;
        EXPECT_EQ(button, t.button) << t.current.nKind;
    }
    EXPECT_TRUE(d.IsCaptureAreaLargeEnough());
}

TEST_F(ModesTest, KeyboardHelpAndCaptureArea)
{
    ModesDialog& d = Start();
    // A recording onboard first on PATH.
    const fs::path bin = m_dir / "bin";
    fs::create_directories(bin);
    const fs::path log = m_dir / "onboard.log";
    {
        std::ofstream script(bin / "onboard");
        script << "#!/bin/sh\necho started >> '" << log.string() << "'\n";
    }
    ::chmod((bin / "onboard").c_str(), 0755);
    const std::string oldPath = ::getenv("PATH") ? ::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    // The first call finds no window and starts the script. A window with the keyboard's class is
    // then created, so the second call finds it and starts nothing.
    EXPECT_TRUE(d.ShowOnScreenKeyboard(TRUE)) << "started";
    HWND keyboard = wt::CreateForeignWindow(L"Onboard", L"Onboard", RECT{0, 500, 600, 700});
    EXPECT_FALSE(d.ShowOnScreenKeyboard(TRUE)) << "found, not started again";
    // The Keyboard button: a hidden keyboard is shown again, a shown one is asked to close.
    ::ShowWindow(keyboard, SW_HIDE);
    // Command 130 shows the hidden keyboard again. The second press asks it to close, and the pump
    // lets it be destroyed.
    Command(d, 130, 0, 0);
    EXPECT_TRUE(::IsWindowVisible(keyboard));
    Command(d, 130, 0, 0);
    wt::PumpMessages();
    EXPECT_FALSE(::IsWindow(keyboard)) << "closed by the second press";
    // The stream is a temporary that lives until the end of the full expression, which covers the
    // count. At most one line means only the first call started a process.
    EXPECT_LE(std::count(std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(log)),
                         std::istreambuf_iterator<char>(), '\n'),
              1)
        << "the presses found the keyboard and started no other";
    ::setenv("PATH", oldPath.c_str(), 1);
    if (::IsWindow(keyboard))
        ::DestroyWindow(keyboard);

    // Help: the language's page, else EN without a second test.
    std::vector<std::wstring> opened;
    // Shell opens are caught and recorded, so the check sees the chosen help path and no program
    // is run.
    d.m_pfnOpenWithShell = [&](const CString& path) {
        opened.push_back(path.Str());
        return TRUE;
    };
    // Only the DE help page exists under the root, so DE opens its own page and FR falls back to
    // the EN path.
    d.m_strHelpRoot = CString((m_dir / "prog").wstring());
    fs::create_directories(m_dir / "prog/HELP/DE");
    std::ofstream(m_dir / "prog/HELP/DE/index.htm") << "x";
    m_settings.Language = CString(L"DE");
    Command(d, 137, 0, 0);
    m_settings.Language = CString(L"FR");
    Command(d, 137, 0, 0);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], (m_dir / "prog/HELP/DE/index.htm").wstring());
    EXPECT_EQ(opened[1], (m_dir / "prog/HELP/EN/index.htm").wstring());
}

// ---- display changes and quick tool bars ------------------------------------------------------------------------------

std::vector<platform::display::DisplayDesc> Displays(std::vector<RECT> rects, int bits = 32)
{
    // Each display gets its work area equal to its full area and the same colour depth; only the
    // first is primary.
    std::vector<platform::display::DisplayDesc> list(rects.size());
    for (size_t i = 0; i < rects.size(); ++i) {
        list[i].rect = list[i].work = rects[i];
        list[i].primary = i == 0;
        list[i].bitsPerPixel = bits;
    }
    return list;
}

TEST_F(ModesTest, DisplayChangesNoticesAlphaAndMarks)
{
    const RECT first{0, 0, 1280, 800};
    const RECT second{1280, 0, 2560, 800};
    // Two 1280x800 displays side by side, set before Start so that the dialog launches across
    // both.
    platform::display::SetDisplays(Displays({first, second}));
    m_settings.ScreenEnhanceMode = 0;
    ModesDialog& d = Start();
    ASSERT_EQ(d.m_nDisplaySelection, 0);
    AddDevices(d, {L"HID#PEN"});
    // A marker window on the second display is attached to the pen as its pointer window, so it
    // can be watched when that display goes away.
    HWND mark = wt::CreateForeignWindow(L"Mark", L"", RECT{1900, 300, 1930, 330}, true);
    static_cast<CShellDeviceInfo*>(d.GetDeviceInfo(0))->m_hPointerWindow = mark;

    struct Case {
        const char* name;
        std::vector<RECT> displays;
        int bits;
        int message;  // the display message kind shown, -1 none
    } cases[] = {
        {"the second display removed", {first}, 32, 2},
        {"restored", {first, second}, 32, -1},
        {"depth alone", {first, second}, 16, -1},
        {"depth back", {first, second}, 32, -1},
    };
    // The cases run in order, each a change from the state the case before it left.
    for (const Case& c : cases) {
        platform::display::SetDisplays(Displays(c.displays, c.bits));
        // Reset to -1 before each change, so a case that shows no message reads -1.
        d.m_nDisplayMessageShown = -1;
        d.OnDisplayChange();
        wt::PumpMessages();
        EXPECT_EQ(d.m_nDisplayMessageShown, c.message) << c.name;
        if (c.message >= 0) {
            ASSERT_TRUE(d.m_pDisplayMessages[c.message]) << c.name;
            EXPECT_TRUE(Visible(*d.m_pDisplayMessages[c.message])) << c.name;
        }
        EXPECT_EQ(d.m_nColorDepth, c.bits) << c.name;
        const CDIB& layer = d.m_dlgDesktopCanvas.m_objectLayer;
        if (layer.m_pBits) {
            // The first pixel's alpha of the overlay layer reads 8 at 16-bit depth and 1 at
            // 32-bit. So empty pixels are never fully transparent.
            EXPECT_EQ(layer.m_pBits[3], c.bits == 16 ? 8 : 1) << c.name << ": empty pixels keep taking the mouse";
        }
        if (c.message == 2) {
            RECT r;
            ::GetWindowRect(mark, &r);
            EXPECT_EQ(r.left, 1280) << "the mark is pulled into the remaining display";
            EXPECT_EQ(r.top, 300);
            EXPECT_EQ(d.m_nScreenWidth, 1280);
        }
    }
    // A new resolution on one display.
    m_settings.ScreenEnhanceMode = 1;
    // First settled on one display, so the next change differs only in resolution and shows
    // message 0 under enhance mode 1.
    platform::display::SetDisplays(Displays({first}));
    d.OnDisplayChange();
    d.m_nDisplayMessageShown = -1;
    platform::display::SetDisplays(Displays({RECT{0, 0, 1024, 768}}));
    d.OnDisplayChange();
    EXPECT_EQ(d.m_nDisplayMessageShown, 0);
    EXPECT_EQ(d.m_nScreenWidth, 1024);
    EXPECT_TRUE(d.IsCaptureAreaLargeEnough());
    // A width of 329 fails the capture-area check, while 1024 and 1280 passed it above.
    platform::display::SetDisplays(Displays({RECT{0, 0, 329, 768}}));
    d.OnDisplayChange();
    EXPECT_FALSE(d.IsCaptureAreaLargeEnough()) << "329 pixels are too narrow for a partial capture";
    ::DestroyWindow(mark);
}

TEST_F(ModesTest, AFourthDeviceTakesTheOldestQuickBar)
{
    ModesDialog& d = Start();
    AddDevices(d, {L"SLW_DUMMY_DEVICE", L"HID#PEN1", L"HID#PEN2", L"HID#PEN3"});
    // Four devices each open a quick bar. The table keeps three, dropping the oldest, so devices 1
    // to 3 remain in order.
    for (int device = 0; device < 4; ++device)
        d.OpenQuickToolBar(device, POINT{100 + 250 * device, 200});
    ASSERT_EQ(d.m_arrQuickToolBars.GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.m_arrQuickToolBars[i]->m_nDevice, i + 1);
        EXPECT_TRUE(d.IsQuickToolBar(d.m_arrQuickToolBars[i]));
    }
    // Mode commands close every bar; a tool command only its device's.
    Command(d, 220, 1, 2);
    EXPECT_EQ(d.m_arrQuickToolBars.GetSize(), 2);
    Command(d, 112, 0, 1);
    EXPECT_EQ(d.m_arrQuickToolBars.GetSize(), 0);
}

TEST_F(ModesTest, InsertImageRemembersTheFolderAndReportsABadFile)
{
    ModesDialog& d = Start();
    // The full-screen whiteboard is set directly, so inserted pictures land on the current
    // whiteboard page.
    d.m_nMode = 2;
    d.m_nScreen = 1;
    // A valid PNG is written from the screen, next to a file with a PNG name that holds only text.
    const fs::path good = m_dir / "good.png";
    ASSERT_TRUE(platform::screen::WritePng(good));
    std::ofstream(m_dir / "bad.png") << "not a picture";
    const std::wstring folder = m_dir.wstring();
    using Step = wt::FileDialogStep;
    CSLWPage* page = d.m_dlgWhiteboardCanvas.m_pages.GetCurrentPage();
    ASSERT_NE(page, nullptr);
    const int before = page->GetGraphicCount();

    // The dispatcher hands 125 to the dialog commands, which run the picture dialog.
    Command(d, 125, 0, 0);
    ASSERT_EQ(d.dialogCommands, std::vector<int>{125});
    COMMAND_DATA insert{125, 0, 0};
    wt::PushFileDialogScript({{Step::Cancel, L""}});
    // Called by its qualified name so the real picture dialog runs, driven by the queued
    // file-dialog steps.
    d.CSLW300Dlg::RunDialogCommand(&insert);
    EXPECT_EQ(page->GetGraphicCount(), before);
    int stored = 0;
    const CRegistryAccess registry(HKEY_CURRENT_USER, SLW_SETTINGS_KEY);
    // After a cancel, the folder flag in the registry is either absent or zero.
    EXPECT_FALSE(registry.ReadDWord(L"UseOpenFilePathIP", stored) && stored) << "a cancelled dialog changes nothing";

    // Choosing the good file adds one graphic, shows no box and stores 1 under UseOpenFilePathIP.
    wt::PushFileDialogScript({{Step::Folder, folder}, {Step::Name, L"good.png"}, {Step::Ok, L""}});
    d.CSLW300Dlg::RunDialogCommand(&insert);
    EXPECT_EQ(page->GetGraphicCount(), before + 1);
    EXPECT_TRUE(d.boxes.empty());
    ASSERT_TRUE(registry.ReadDWord(L"UseOpenFilePathIP", stored));
    EXPECT_EQ(stored, 1);

    // Both as a graphic and as a background, a file that cannot be read shows exactly one box with
    // text 265.
    for (BOOL background : {FALSE, TRUE}) {
        d.boxes.clear();
        wt::PushFileDialogScript({{Step::Folder, folder}, {Step::Name, L"bad.png"}, {Step::Ok, L""}});
        d.InsertImage(nullptr, background);
        ASSERT_EQ(d.boxes.size(), 1u) << background;
        EXPECT_EQ(d.boxes[0], TextOf(m_language, 265)) << background;
    }
    EXPECT_NE(page->m_nBackType, 17) << "the page keeps its background";
    wt::PushFileDialogScript({{Step::Folder, folder}, {Step::Name, L"good.png"}, {Step::Ok, L""}});
    // A readable background sets the page's back type to 17 and its columns to -1.
    d.InsertImage(nullptr, TRUE);
    EXPECT_EQ(page->m_nBackType, 17);
    EXPECT_EQ(page->m_nBackColumns, -1);
    // Leftover steps are dropped so that no queued file-dialog answer reaches a later test.
    wt::ClearFileDialogScripts();
}

}  // namespace
