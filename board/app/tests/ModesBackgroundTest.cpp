// The main dialog's background choice, the modal camera window of the whiteboard, the tool box's menus, copy and
// paste from the dispatcher and the full-screen capture into a new page, built headless and driven modeless. The
// modal windows run their real loops; a script posted to the main dialog plays the person in front of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/app/SLW300Dlg.h"
#include "board/app/tests/MainDialogFixture.h"
#include "board/document/SLWGraphic.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWPage.h"
#include "board/panels/DlgBgPattern.h"
#include "board/panels/ToolBoxButton.h"
#include "board/services/DIB.h"
#include "platform/system/Clipboard.h"
#include "platform/window/Display.h"
#include "platform/window/FileDialogs.h"
#include "platform/window/MenuBar.h"
#include "platform/window/Screen.h"
#include "platform/window/Testing.h"

namespace {

namespace wt = platform::window::testing;

// Steps run one by one from the main dialog's queue: each step posts the next before it runs, so a step that
// opens a modal window has the next one played inside that window's loop.
constexpr UINT kScriptStep = WM_APP + 977;

// Runs a posted script of steps and records the name of each usage counter. It also answers the
// drawing check with No and makes the device refresh do nothing, so none of these can block or
// change a test.
class BackgroundDialog : public CSLW300Dlg {
public:
    using CSLW300Dlg::CSLW300Dlg;
    // Every message other than kScriptStep goes to the real dialog. A kScriptStep that arrives
    // with an empty script is dropped.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kScriptStep)
            return CSLW300Dlg::WindowProc(message, wParam, lParam);
        if (script.empty())
            return 0;
        std::function<void()> step = std::move(script.front());
        script.pop_front();
        // The next step is posted only when there is one, so the last step leaves no stray message
        // behind.
        if (!script.empty())
            PostMessage(kScriptStep, 0, 0);
        step();
        return 0;
    }
    // Replaces any steps still queued. The first step runs when the main queue is next pumped,
    // often by the modal loop of the call made right after Play.
    void Play(std::vector<std::function<void()>> steps)
    {
        script.assign(steps.begin(), steps.end());
        PostMessage(kScriptStep, 0, 0);
    }
    // IDNO answers the drawing check without a modal box being shown.
    INT_PTR RunCheckMessage(CDlgDrawingCheckMsg&) override { return IDNO; }
    void CountUsage(LPCWSTR name, const CString& value) override
    {
        (void)value;
        counted.emplace_back(name);
    }
    void RefreshInputDevices() override {}

    std::deque<std::function<void()>> script;
    std::vector<std::wstring> counted;
};

class ModesBackgroundTest : public MainDialogTest<BackgroundDialog> {
protected:
    const char* TempPrefix() const override { return "modes-background-test"; }
    // The clipboard is shared by the whole session, so it is emptied; a copy test would otherwise
    // leave data for the next test.
    void TearDown() override
    {
        wt::ClearFileDialogScripts();
        if (::OpenClipboard(nullptr)) {
            ::EmptyClipboard();
            ::CloseClipboard();
        }
        MainDialogTest::TearDown();
    }
    // The full-screen whiteboard at actual size.
    BackgroundDialog& StartOnWhiteboard()
    {
        // A dummy device is added before the switch, so the whiteboard has a device entry to work
        // with.
        BackgroundDialog& d = Start();
        auto* r = new CShellDeviceInfo;
        r->m_strKey = CString(L"SLW_DUMMY_DEVICE");
        d.m_arrDevices.Add(r);
        d.EnterWhiteboardMode(0, 0, 0, 0);
        wt::PumpMessages();
        return d;
    }
    static void Command(BackgroundDialog& d, int id, int value = 2)
    {
        // The value defaults to 2.
        COMMAND_DATA c{id, value, 0};
        d.DispatchToolCommand(&c);
    }
    static bool Visible(CWnd& w) { return w.GetSafeHwnd() && w.IsWindowVisible(); }
    static CSLWPage& Page(CDlgCanvas& canvas) { return *canvas.m_pages.GetCurrentPage(); }
    // A picture of one colour, width x height, with `right` in its right half when given.
    static void Paint(CDIB& dib, int width, int height, COLORREF left, COLORREF right)
    {
        // With a height of -8, for example, the picture is 8 rows, top row first.
        dib.Create(width, -height, 32);
        ASSERT_NE(dib.m_hDC, nullptr);
        HBRUSH a = ::CreateSolidBrush(left);
        HBRUSH b = ::CreateSolidBrush(right);
        RECT l{0, 0, width / 2, height};
        // Halves split at width / 2, e.g. a width of 400 gives x 0–199 on the left and 200–399 on
        // the right.
        RECT r{width / 2, 0, width, height};
        ::FillRect(dib.m_hDC, &l, a);
        ::FillRect(dib.m_hDC, &r, b);
        ::DeleteObject(a);
        ::DeleteObject(b);
        ::GdiFlush();
    }
    // The page background's colour at a fraction of its width, half way down.
    static COLORREF BackAt(CSLWPage& page, double fraction)
    {
        CDIB& back = page.m_dibBack;
        // Masking with 0xFFFFFF compares colour only. With a fraction of 0.5 on a 400-wide
        // background, x is 200, the first column of the right half.
        return ::GetPixel(back.m_hDC, static_cast<int>(back.m_nWidth * fraction), back.m_nHeight / 2) & 0xFFFFFF;
    }
    // The control of the background dialog's button for a choice.
    static int ControlOf(int kind, DWORD colour)
    {
        // Scans the dialog's control range for the first entry of the kind. Kind 0 entries must
        // also match the full colour, alpha byte included. Returns 0 when no entry fits.
        for (int control = 1001; control <= 1148; ++control)
            if (const CDlgBgPattern::Entry* e = CDlgBgPattern::FindEntry(control))
                if (e->kind == kind && (kind != 0 || e->color == colour))
                    return control;
        return 0;
    }
};

// The top byte is set, so these values match the colour entries as ControlOf compares them.
constexpr DWORD kWhite = 0xFFFFFFFF;
constexpr DWORD kBlack = 0xFF000000;
constexpr DWORD kGreen = 0xFF05300A;

// ---- the background choice -------------------------------------------------------------------------------------

TEST_F(ModesBackgroundTest, ChoicesCountInTableOrderAndSetThePage)
{
    // Each case names the counter among the 21 that it should raise. A kind 0 colour outside the
    // table, kind 19 and kind -1 raise none, yet the test still expects the modified flags to be
    // set.
    BackgroundDialog& d = StartOnWhiteboard();
    CDlgCanvas& board = d.m_dlgWhiteboardCanvas;
    struct Case {
        int kind;
        DWORD colour;
        int counter;  // -1: counts nothing
    } cases[] = {
        {0, kWhite, 0},  {1, 0, 1},   {2, 0, 2},   {5, 0, 5},   {0, kBlack, 6},   {6, 0, 7},   {10, 0, 11},
        {0, kGreen, 12}, {11, 0, 13}, {15, 0, 17}, {16, 0, 18}, {17, 0, 19},      {18, 0, 20},
        {0, 0xFF123456, -1},          {19, 0, -1}, {-1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " colour " << std::hex << c.colour);
        // The snapshot is taken per case, so only this choice's increment is compared.
        std::vector<UINT> expected(d.m_nBackgroundChoiceCounts, d.m_nBackgroundChoiceCounts + 21);
        if (c.counter >= 0)
            ++expected[c.counter];
        CSLWPage& page = Page(board);
        // A picture background before: a plain choice releases it.
        CDIB old;
        // An 8 x 8 picture background; the page then reports type 17.
        Paint(old, 8, 8, RGB(1, 2, 3), RGB(1, 2, 3));
        page.SetBackgroundImage(old, 8, 8, FALSE, -1);
        // Flags are cleared so the check at the end sees only this choice.
        board.m_contentModified = board.m_documentModified = 0;
        // The picture file and the camera are cancelled; they still count and mark the page changed.
        wt::PushFileDialogScript({{wt::FileDialogStep::Cancel, L""}});
        d.Play({[&] {
            if (auto* camera = static_cast<CDlgCamera*>(d.m_pWhiteboardCamera))
                camera->EndDialog(IDCANCEL);
        }});
        d.ApplyBackgroundChoice(nullptr, c.kind, c.colour);
        wt::PumpMessages();
        wt::ClearFileDialogScripts();
        EXPECT_EQ(std::vector<UINT>(d.m_nBackgroundChoiceCounts, d.m_nBackgroundChoiceCounts + 21), expected);
        // Plain kinds below 16 store the kind and colour, drop the picture, and reset the column
        // count to -1.
        if (c.kind < 16) {
            EXPECT_EQ(page.m_nBackType, c.kind);
            EXPECT_EQ(page.m_clrBack, c.colour);
            EXPECT_EQ(page.m_dibBack.m_pBits, nullptr);
            EXPECT_EQ(page.m_nBackColumns, -1);
        } else if (c.kind == 17 || c.kind == 18) {
            // Kinds 17 and 18 are cancelled here, so the 8 x 8 picture from above is kept.
            EXPECT_EQ(page.m_nBackType, 17) << "a cancelled choice leaves the background";
            EXPECT_EQ(page.m_dibBack.m_nWidth, 8);
        }
        EXPECT_EQ(board.m_contentModified, 1);
        EXPECT_EQ(board.m_documentModified, 1);
    }
    // On the desktop there is no page to choose for.
    d.EnterAnnotationMode(0, 0);
    const UINT before = d.m_nBackgroundChoiceCounts[1];
    board.m_contentModified = 0;
    d.ApplyBackgroundChoice(nullptr, 1, 0);
    EXPECT_EQ(d.m_nBackgroundChoiceCounts[1], before);
    EXPECT_EQ(board.m_contentModified, 0);
}

// The snapshot is 400 x 100, red on its left half and blue on its right. Selection 0 shows it on
// two columns. A one-column snapshot shown on two is tiled twice, giving red, blue, red, blue at
// the eighths. A two-column snapshot shown on one keeps only its red left half.
TEST_F(ModesBackgroundTest, DesktopImageIsTiledOrCutToTheDisplaysInUse)
{
    BackgroundDialog& d = StartOnWhiteboard();
    CSLWPage& page = Page(d.m_dlgWhiteboardCanvas);
    const COLORREF red = RGB(255, 0, 0);
    const COLORREF blue = RGB(0, 0, 255);
    struct Case {
        const char* name;
        int selection;        // 0: two displays, so two screen columns
        int snapshotColumns;  // the displays the snapshot was taken on
        COLORREF expected[4];  // at 1/8, 3/8, 5/8, 7/8 of the page width
    } cases[] = {
        {"as taken", 1, 1, {red, red, blue, blue}},
        {"taken on one, shown on two: tiled twice", 0, 1, {red, blue, red, blue}},
        {"taken on two, shown on one: its left half", 1, 2, {red, red, red, red}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Repainted for each case, so no case depends on what the previous case left.
        Paint(d.m_dibDesktopSnapshot, 400, 100, red, blue);
        d.m_nDesktopSnapshotColumns = c.snapshotColumns;
        d.m_nDisplaySelection = c.selection;
        d.ApplyBackgroundChoice(nullptr, 16, 0);
        EXPECT_EQ(page.m_nBackType, 16);
        EXPECT_EQ(page.m_nBackColumns, c.selection == 0 ? 2 : 1);
        ASSERT_NE(page.m_dibBack.m_hDC, nullptr);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(BackAt(page, (2 * i + 1) / 8.0), c.expected[i]) << "at " << 2 * i + 1 << "/8";
    }
}

// ---- the modal camera window -----------------------------------------------------------------------------------

TEST_F(ModesBackgroundTest, ModalCameraOkMakesThePictureThePageBackgroundCancelChangesNothing)
{
    BackgroundDialog& d = StartOnWhiteboard();
    CDlgCanvas& board = d.m_dlgWhiteboardCanvas;
    CDlgCameraAdjustment& panel = d.m_dlgCameraAdjustment;
    // Runs cancel first, then OK, on the same page. The page is put back to type 3 with no picture
    // each time, so every outcome is checked from the same start.
    for (int result : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(result == IDOK ? "OK" : "cancel");
        CSLWPage& page = Page(board);
        page.m_nBackType = 3;
        page.m_dibBack.Release();
        bool ran = false;
        // This step runs inside OpenCamera's modal loop, while the background camera window is
        // open. It is a separate object from the main camera window, and the adjustment panel is
        // pointed at it.
        d.Play({[&] {
            auto* camera = static_cast<CDlgCamera*>(d.m_pWhiteboardCamera);
            ASSERT_NE(camera, nullptr);
            ran = true;
            EXPECT_EQ(d.m_bWhiteboardCameraOpen, 1);
            EXPECT_NE(camera, &d.m_dlgCamera);
            EXPECT_EQ(camera->m_nCaptureMode, 1) << "titled as the camera of the background";
            EXPECT_EQ(camera->m_pCaptureTarget, &d.m_dibCameraStill);
            EXPECT_EQ(camera->m_pCommandContext, static_cast<void*>(&d));
            EXPECT_EQ(camera->m_pAdjustment, &panel);
            EXPECT_EQ(panel.m_pCommandContext, static_cast<void*>(camera));
            EXPECT_EQ(panel.m_pValueContext, static_cast<void*>(camera));
            // While it runs, the camera's "use this picture" command leaves the picture for the end of the run.
            Paint(d.m_dibCameraStill, 64, 48, RGB(0, 200, 0), RGB(0, 200, 0));
            Command(d, 119);
            EXPECT_NE(d.m_dibCameraStill.m_pBits, nullptr);
            camera->EndDialog(result);
        }});
        // Returns only once the step has ended the modal loop.
        d.OpenCamera(0, TRUE);
        EXPECT_TRUE(ran);
        EXPECT_EQ(d.m_pWhiteboardCamera, nullptr);
        EXPECT_EQ(d.m_bWhiteboardCameraOpen, 0);
        if (result == IDOK) {
            EXPECT_EQ(page.m_nBackType, 17);
            EXPECT_EQ(page.m_nBackColumns, -1);
            // One column's share of the page, e.g. 1280 / 1 = 1280. The max(1, …) keeps a column
            // count of 0 from dividing by zero.
            EXPECT_EQ(page.m_dibBack.m_nWidth, board.m_pageWidth / std::max(1, board.m_columns));
            EXPECT_EQ(page.m_dibBack.m_nHeight, board.m_pageHeight);
            EXPECT_EQ(BackAt(page, 0.5), RGB(0, 200, 0));
            // After OK the still belongs to the page, so the dialog's own DIB is left empty.
            EXPECT_EQ(d.m_dibCameraStill.m_pBits, nullptr) << "the still is handed over";
        } else {
            EXPECT_EQ(page.m_nBackType, 3);
            EXPECT_EQ(page.m_dibBack.m_pBits, nullptr);
        }
        // The adjustment panel is back with the main camera window; its buttons and sliders reach that one
        // (ASan reports a use of the ended window's memory).
        EXPECT_EQ(panel.m_pCommandContext, static_cast<void*>(&d.m_dlgCamera));
        EXPECT_EQ(panel.m_pValueContext, static_cast<void*>(&d.m_dlgCamera));
        // A click on button 420 and a value of {1, 50} go through the panel's handlers, which must
        // now reach the main camera window.
        COMMAND_DATA reset{420, kCommandValueClick, 0};
        panel.OnButtonCommand(&reset);
        CAMERA_PICTURE_VALUE value{1, 50};
        ASSERT_NE(panel.m_pfnValue, nullptr);
        panel.m_pfnValue(panel.m_pValueContext, &value);
        // Released so the next pass starts with no still.
        d.m_dibCameraStill.Release();
    }
}

// ---- the background dialog -------------------------------------------------------------------------------------

TEST_F(ModesBackgroundTest, Command124RunsTheDialogWhoseButtonsApplyTheirChoice)
{
    BackgroundDialog& d = StartOnWhiteboard();
    CDlgCanvas& board = d.m_dlgWhiteboardCanvas;
    // The magnifier is created and shown so the test can see it hidden while the dialog runs and
    // brought back afterwards.
    d.PrepareMagnifiers();
    ASSERT_NE(d.m_dlgLupe.GetSafeHwnd(), nullptr);
    d.m_dlgLupe.ShowWindow(SW_SHOWNOACTIVATE);
    const int black = ControlOf(0, kBlack);
    const int camera = ControlOf(18, 0);
    ASSERT_NE(black, 0);
    ASSERT_NE(camera, 0);
    auto dialog = [&d] { return static_cast<CDlgBgPattern*>(d.m_pBackgroundDialog); };
    bool cameraRan = false;
    // Four steps: the first runs in the background dialog's loop, checks its state and picks
    // black. The second picks the camera, whose own modal loop then runs the third. The fourth
    // closes the background dialog.
    d.Play({
        [&] {
            ASSERT_NE(dialog(), nullptr);
            EXPECT_EQ(d.m_pOpenModal[2], dialog()) << "re-centred by a relayout";
            EXPECT_EQ(d.m_bFileOperation, 1);
            EXPECT_FALSE(Visible(d.m_dlgLupe)) << "the magnifier is out of the way";
            EXPECT_EQ(d.m_bMagnifierRefresh, 0);
            dialog()->SendMessage(WM_COMMAND, black, 0);
        },
        [&] { dialog()->SendMessage(WM_COMMAND, camera, 0); },  // runs the camera window; the next step in it
        [&] {
            auto* window = static_cast<CDlgCamera*>(d.m_pWhiteboardCamera);
            ASSERT_NE(window, nullptr);
            cameraRan = true;
            Paint(d.m_dibCameraStill, 64, 48, RGB(9, 9, 9), RGB(9, 9, 9));
            window->EndDialog(IDOK);
        },
        [&] { dialog()->EndDialog(IDCANCEL); },
    });
    // Returns only after the background dialog has closed. Black raises counter 6 and the camera
    // choice (kind 18) raises counter 20, as in the table of the first test.
    Command(d, 124);
    EXPECT_TRUE(cameraRan);
    EXPECT_EQ(d.m_pBackgroundDialog, nullptr);
    EXPECT_EQ(d.m_pOpenModal[2], nullptr);
    EXPECT_EQ(d.m_bFileOperation, 0);
    EXPECT_EQ(d.m_bToolWindowsDisabled, 0);
    EXPECT_TRUE(Visible(d.m_dlgLupe)) << "the magnifier comes back";
    EXPECT_EQ(d.m_bMagnifierRefresh, 1);
    EXPECT_EQ(d.m_nBackgroundChoiceCounts[6], 1u);
    EXPECT_EQ(d.m_nBackgroundChoiceCounts[20], 1u);
    CSLWPage& page = Page(board);
    EXPECT_EQ(page.m_nBackType, 17) << "the camera's picture after the black colour";
    EXPECT_EQ(BackAt(page, 0.5), RGB(9, 9, 9));
    // The guard was let go: the next command runs.
    EXPECT_TRUE(d.TryBeginCommand());
    d.EndCommand();
}

// ---- the tool box's menus and the capture area -----------------------------------------------------------------

TEST_F(ModesBackgroundTest, ToolBoxMenusOpenAtTheirButtons)
{
    // With orientation 0 the menu sits above its button, left edges aligned and its bottom on the
    // button's top. With orientation 1 it sits to the left, its right edge on the button's left
    // and the tops aligned. The mode menu anchors to 105 or 106 by orientation; the capture menu
    // always anchors to 131.
    BackgroundDialog& d = Start();
    CToolBoxMenu& menu = d.m_dlgToolBoxMenu;
    struct Case {
        const char* name;
        int orientation;
        int kind;
        int anchor;
    } cases[] = {
        {"mode menu above its button", 0, 1, 105},
        {"mode menu left of its button", 1, 1, 106},
        {"capture menu above its button", 0, 2, 131},
        {"capture menu left of its button", 1, 2, 131},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_settings.ToolBarOrientation = c.orientation;
        d.m_dlgToolBox.SetLayout(0, d.ToolBarSize(), c.orientation);
        // Placed at y 300 in orientation 0 so there is room above for the menu; at y 40 otherwise.
        d.m_dlgToolBox.SetWindowPos(nullptr, 500, c.orientation == 0 ? 300 : 40, 0, 0,
                                    SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        CToolBoxButton* button = d.m_dlgToolBox.FindButton(c.anchor);
        ASSERT_TRUE(button && button->GetSafeHwnd());
        RECT b;
        button->GetWindowRect(&b);
        d.ShowToolBoxMenu(c.kind, SW_SHOWNOACTIVATE);
        ASSERT_TRUE(Visible(menu));
        RECT m;
        menu.GetWindowRect(&m);
        EXPECT_GT(m.right - m.left, 0);
        if (c.orientation == 0) {
            EXPECT_EQ(m.left, b.left);
            EXPECT_EQ(m.bottom, b.top);
        } else {
            EXPECT_EQ(m.right, b.left);
            EXPECT_EQ(m.top, b.top);
        }
        if (c.kind == 1) {
            EXPECT_EQ(menu.m_nCheckedMode, 101) << "annotation mode is marked";
        }
        d.ShowToolBoxMenu(c.kind, SW_HIDE);
        EXPECT_FALSE(Visible(menu));
    }
}

// Heights 329 and 330 lie on either side of the threshold. The display list must be set before the
// window exists, so the dialog is rebuilt for each height.
TEST_F(ModesBackgroundTest, SelectAreaAndMenu32826GreyBelow330Pixels)
{
    std::vector<std::vector<uint32_t>> items;  // the Select Area entry as drawn, per height
    for (int height : {329, 330}) {
        SCOPED_TRACE(height);
        // The first pass has no dialog yet; the second destroys the one built for 329.
        if (m_dialog) {
            m_dialog->DestroyWindow();
            m_dialog.reset();
            wt::PumpMessages();
        }
        std::vector<platform::display::DisplayDesc> displays(1);
        displays[0].rect = displays[0].work = RECT{0, 0, 1280, height};
        displays[0].primary = true;
        platform::display::SetDisplays(displays);
        BackgroundDialog& d = Start();
        const bool greyed = height < 330;
        EXPECT_EQ(d.IsCaptureAreaLargeEnough(), !greyed);
        d.ShowToolBoxMenu(2, SW_SHOWNOACTIVATE);
        CToolBoxButton* area = d.m_dlgToolBoxMenu.FindButton(133);
        ASSERT_TRUE(area && area->GetSafeHwnd());
        EXPECT_EQ(area->m_bDisabled, greyed ? 1 : 0);
        EXPECT_EQ(area->IsWindowEnabled(), !greyed);
        wt::PumpMessages();
        RECT item;
        area->GetWindowRect(&item);
        // Writes the screen to the test output folder, so the drawn menu can be looked at.
        ASSERT_TRUE(platform::screen::WritePng(std::filesystem::path(SLW_TEST_OUTPUT_DIR) /
                                               ("capture-menu-" + std::to_string(height) + ".png")));
        items.emplace_back();
        // Every second pixel of the entry is sampled, so the two heights can be compared as drawn.
        for (int y = item.top; y < item.bottom; y += 2)
            for (int x = item.left; x < item.right; x += 2)
                items.back().push_back(platform::screen::GetPixel(x, y));
        // The framed window's menu asks the same question.
        CDlgDrawingWindow& framed = d.m_dlgWhiteboard;
        ASSERT_NE(framed.GetSafeHwnd(), nullptr);
        // The capture submenu is the first submenu of the framed window's fifth menu.
        // WM_INITMENUPOPUP makes the window set the state of its items.
        HMENU capture = ::GetSubMenu(::GetSubMenu(::GetMenu(framed.m_hWnd), 4), 0);
        ASSERT_NE(capture, nullptr);
        framed.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(capture), 0);
        EXPECT_EQ((::GetMenuState(capture, 32826, MF_BYCOMMAND) & MF_GRAYED) != 0, greyed);
        // Item 32825 stays enabled at both heights.
        EXPECT_EQ(::GetMenuState(capture, 32825, MF_BYCOMMAND) & MF_GRAYED, 0u);
    }
    ASSERT_EQ(items.size(), 2u);
    EXPECT_NE(items[0], items[1]) << "the greyed entry is drawn otherwise";
}

TEST_F(ModesBackgroundTest, FramedWhiteboardCaptureAreaIsThePageInItsDrawingArea)
{
    BackgroundDialog& d = StartOnWhiteboard();
    d.EnterWhiteboardMode(0, 1, 0, 0);
    wt::PumpMessages();
    ASSERT_EQ(d.GetScreenKind(), 2);
    CDlgDrawingWindow& framed = d.m_dlgWhiteboard;
    // A 1000 x 700 window. The page's aspect ratio then decides how much of the drawing area it
    // covers: 6000 x 800 gives a thin strip and 800 x 6000 a narrow column, both too small.
    framed.MoveWindow(10, 10, 1000, 700, TRUE);
    wt::PumpMessages();
    // The window keeps a minimum size; a page of another shape makes the area it shows narrow or low.
    CDlgCanvas& board = d.m_dlgWhiteboardCanvas;
    struct Case {
        int pageWidth, pageHeight;
        BOOL large;
    } cases[] = {{1280, 800, TRUE}, {6000, 800, FALSE}, {800, 6000, FALSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.pageWidth << " x " << c.pageHeight);
        board.m_pageWidth = c.pageWidth;
        board.m_pageHeight = c.pageHeight;
        EXPECT_EQ(d.IsCaptureAreaLargeEnough(), c.large);
    }
    // The page size is put back for the teardown that follows.
    board.m_pageWidth = 1280;
    board.m_pageHeight = 800;
}

// ---- copy, paste and the full-screen capture from the dispatcher -------------------------------------------------

TEST_F(ModesBackgroundTest, CopyAndPasteReachTheCanvasOfTheScreenOrTheCamera)
{
    BackgroundDialog& d = StartOnWhiteboard();
    CDlgCanvas& board = d.m_dlgWhiteboardCanvas;
    CSLWPage& page = Page(board);
    CDIB dib;
    Paint(dib, 30, 20, RGB(200, 0, 0), RGB(200, 0, 0));
    // A 30 x 20 red picture placed at (100, 100)–(130, 120), committed, added to the page and
    // selected, so the copy has something to take.
    auto* image = static_cast<CSLWImage*>(CSLWGraphic::CreateForType(GRAPHIC_IMAGE));
    image->SetPicture(dib);
    image->m_points = {Gdiplus::PointF(100, 100), Gdiplus::PointF(130, 120)};
    image->m_committed = image->m_points;
    image->AssignNewId(&page, TRUE);
    image->UpdateFrame();
    image->UpdateHandles();
    page.AddGraphic(image, FALSE);
    page.m_selection.Add(static_cast<UINT>(image->m_nId));
    // Emptied first, so the format check after the copy can come only from command 51.
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    ::CloseClipboard();

    // Command 51 copies and command 135 pastes. The paste adds a second object and counts
    // Func_Paste once.
    Command(d, 51);
    EXPECT_TRUE(::IsClipboardFormatAvailable(::RegisterClipboardFormatW(L"SLW300_OBJECT_DATA")));
    EXPECT_EQ(page.m_graphics.GetSize(), 1);
    Command(d, 135);
    EXPECT_EQ(page.m_graphics.GetSize(), 2) << "pasted on the whiteboard";
    EXPECT_EQ(std::count(d.counted.begin(), d.counted.end(), L"Func_Paste"), 1);

    // With the camera canvas active, it takes the paste.
    CDlgCanvas& camera = d.m_dlgCameraCanvas;
    ASSERT_NE(camera.m_pages.GetCurrentPage(), nullptr);
    const INT_PTR before = camera.m_pages.GetCurrentPage()->m_graphics.GetSize();
    // With canvas 1 active, the paste goes to the camera canvas and the whiteboard page keeps its
    // two objects.
    d.SetActiveCanvas(1);
    Command(d, 135);
    EXPECT_EQ(camera.m_pages.GetCurrentPage()->m_graphics.GetSize(), before + 1);
    EXPECT_EQ(page.m_graphics.GetSize(), 2);
}

TEST_F(ModesBackgroundTest, FullScreenCaptureMakesANewWhiteboardPage)
{
    BackgroundDialog& d = Start();
    // The dummy device is added by hand because this test starts in annotation mode, not through
    // StartOnWhiteboard.
    auto* r = new CShellDeviceInfo;
    r->m_strKey = CString(L"SLW_DUMMY_DEVICE");
    d.m_arrDevices.Add(r);
    CDlgCanvas& board = d.m_dlgWhiteboardCanvas;
    struct Case {
        const char* name;
        int screen;  // 0 annotation on the desktop, 2 the framed whiteboard (pictured from its page)
        int id;
    } cases[] = {{"the desktop", 0, 131}, {"the framed whiteboard", 2, 132}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.screen == 2) {
            d.EnterWhiteboardMode(0, 1, 0, 0);
            wt::PumpMessages();
        }
        const bool toolBoxShown = Visible(d.m_dlgToolBox);
        // Counts objects over all pages, since the capture lands on a new page rather than the
        // current one.
        auto objects = [&board] {
            INT_PTR n = 0;
            for (int i = 0; i < board.m_pages.GetPageCount(); ++i)
                n += board.m_pages.GetPage(i)->m_graphics.GetSize();
            return n;
        };
        const int pages = board.m_pages.GetPageCount();
        const INT_PTR before = objects();
        const size_t counted = d.counted.size();
        // Command 131 captures the desktop and command 132 captures the framed whiteboard. Each
        // adds one page holding one picture, sets notification 5, restores the tool box's
        // visibility and counts Func_FullScrn_Capture.
        Command(d, c.id);
        wt::PumpMessages();
        EXPECT_EQ(board.m_pages.GetPageCount(), pages + 1);
        EXPECT_EQ(objects(), before + 1) << "the picture on the new page";
        EXPECT_EQ(d.m_nNotificationKind, 5) << "capture complete";
        EXPECT_EQ(Visible(d.m_dlgToolBox), toolBoxShown) << "the tool windows come back";
        ASSERT_EQ(d.counted.size(), counted + 1);
        EXPECT_EQ(d.counted.back(), L"Func_FullScrn_Capture");
        // The guard is free again.
        EXPECT_TRUE(d.TryBeginCommand());
        d.EndCommand();
    }
}

}  // namespace
