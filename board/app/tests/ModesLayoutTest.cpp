// Where the main dialog puts the magnifier and the whiteboard bars, headless on the manual clock: the magnifier's
// three paths with their 70-pixel minimum and the re-place after the framed window moved, and the tool box, sub bar
// and page controls following the framed window while it is moved and sized.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/app/DlgDrawingWindow.h"
#include "board/app/SLW300Dlg.h"
#include "board/app/tests/MainDialogFixture.h"
#include "board/canvas/DlgThumbnail.h"
#include "platform/window/Clock.h"
#include "platform/window/Testing.h"

namespace {

namespace wt = platform::window::testing;

class LayoutDialog : public CSLW300Dlg {
public:
    using CSLW300Dlg::CSLW300Dlg;
    INT_PTR RunCheckMessage(CDlgDrawingCheckMsg&) override { return IDNO; }
    int MessageBox(LPCWSTR, UINT) override { return IDOK; }
    BOOL IsSlideShowRunningNow() override { return FALSE; }
    BOOL IsTabletModeNow() override { return FALSE; }
    void RefreshInputDevices() override {}
};

RECT ScreenRectOf(CWnd& w, RECT r)
{
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    w.ClientToScreen(&tl);
    w.ClientToScreen(&br);
    return RECT{tl.x, tl.y, br.x, br.y};
}

RECT WindowRect(CWnd& w)
{
    RECT r;
    w.GetWindowRect(&r);
    return r;
}

bool Visible(CWnd& w) { return w.GetSafeHwnd() && w.IsWindowVisible(); }

::testing::AssertionResult SameRect(const RECT& a, const RECT& b)
{
    if (::EqualRect(&a, &b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.left << ", " << a.top << ", " << a.right << ", " << a.bottom
                                         << ") != (" << b.left << ", " << b.top << ", " << b.right << ", "
                                         << b.bottom << ")";
}

class ModesLayoutTest : public MainDialogTest<LayoutDialog> {
protected:
    const char* TempPrefix() const override { return "modes-layout-test"; }
    // Device records; `touch` marks touch contacts. Every device holds a magnifier tool over a saved pen.
    static void AddDevices(LayoutDialog& d, std::vector<bool> touch)
    {
        for (bool t : touch) {
            auto* r = new CShellDeviceInfo;
            r->m_strKey = CString(t ? L"WM_TOUCH_DEVICE" : L"HID#PEN");
            r->m_bTouch = t ? 1 : 0;
            r->m_penCurrent = _PEN_INFO{kToolMagnifier, 0xFF3C3C3C, 0, 2};
            r->m_penSaved = _PEN_INFO{9, 0xFF000000, 0, 35};
            d.m_arrDevices.Add(r);
        }
    }
    static void Command(LayoutDialog& d, int id)
    {
        COMMAND_DATA c{id, 0, 0};
        d.DispatchToolCommand(&c);
        wt::PumpMessages();
    }
    // The area the magnifier in use shows (screen pixels).
    static RECT Source(LayoutDialog& d)
    {
        return d.m_bLupeExInUse && d.m_pLupeEx ? d.m_pLupeEx->m_rcSource : d.m_dlgLupe.m_rcSource;
    }
    static bool MagnifierShown(LayoutDialog& d)
    {
        CWnd* m = d.GetMagnifierInUse();
        return m && m->IsWindowVisible();
    }
};

// ---- the magnifier ------------------------------------------------------------------------------------------------

TEST_F(ModesLayoutTest, MagnifierAreaIsWidenedTo70PixelsAtThePagesRightEdgeOnEachPath)
{
    LayoutDialog& d = Start();
    AddDevices(d, {false});

    // Annotation: the area is in screen pixels, the limit the screen; a thin pick at the right edge grows leftwards.
    d.ShowMagnifier(0, RECT{1275, 100, 1279, 300}, 0, FALSE);
    ASSERT_TRUE(MagnifierShown(d));
    EXPECT_TRUE(SameRect(Source(d), RECT{1210, 100, 1280, 300}));
    EXPECT_EQ(d.GetDeviceInfo(0)->m_penCurrent.nKind, 9) << "the magnifier tool lasts one pick";
    EXPECT_EQ(d.m_bLupeOnCameraCanvas, 0);

    // The scaled full-screen whiteboard: a zero-width pick still gives 70 pixels, ending at the letterbox's edge.
    Command(d, 103);
    ASSERT_EQ(d.GetScreenKind(), 1);
    d.m_dlgWhiteboardCanvas.m_pageWidth = 1920;
    d.m_dlgWhiteboardCanvas.m_pageHeight = 1200;
    ASSERT_FALSE(d.m_dlgWhiteboardCanvas.IsActualSize());
    const RECT box = CDlgCanvas::FitRectToAspect(RECT{0, 0, 1280, 800}, 1920, 1200);
    d.ShowMagnifier(0, RECT{1900, 10, 1900, 20}, 0, FALSE);
    EXPECT_TRUE(SameRect(Source(d), RECT{box.right - 70, box.top + 6, box.right, box.top + 76}));
    // Nothing moves the full screen: a re-place keeps what is shown.
    d.ShowMagnifier(-1, RECT{0, 0, 0, 0}, 1, FALSE);
    EXPECT_TRUE(SameRect(Source(d), RECT{box.right - 70, box.top + 6, box.right, box.top + 76}));

    // The framed window: the page inset into its drawing area; the widened area may end one pixel past it.
    Command(d, 104);
    ASSERT_EQ(d.GetScreenKind(), 2);
    d.m_dlgWhiteboard.SetWindowPos(nullptr, 100, 80, 1000, 660, SWP_NOZORDER | SWP_NOACTIVATE);
    wt::AdvanceAndPump(300);
    d.m_dlgWhiteboardCanvas.m_pageWidth = 1280;
    d.m_dlgWhiteboardCanvas.m_pageHeight = 800;
    const RECT page =
        ScreenRectOf(d.m_dlgWhiteboard, FitRectToAspectInset(d.m_dlgWhiteboard.GetDrawingRect(), 1280, 800));
    d.ShowMagnifier(2, RECT{1277, 400, 1280, 404}, 0, FALSE);
    RECT shown = Source(d);
    EXPECT_EQ(shown.right, page.right + 1);
    EXPECT_EQ(shown.right - shown.left, 70);
    EXPECT_EQ(shown.bottom - shown.top, 70);
    // Moving the window keeps the magnifier on the same page area.
    d.m_dlgWhiteboard.SetWindowPos(nullptr, 140, 110, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    wt::PumpMessages();
    const RECT moved = Source(d);
    EXPECT_TRUE(SameRect(moved, RECT{shown.left + 40, shown.top + 30, shown.right + 40, shown.bottom + 30}));
    wt::AdvanceAndPump(300);

    // The camera canvas: its page mapped onto its client area, one pixel past the right edge as on the framed
    // window.
    d.m_dlgCameraCanvas.SetWindowPos(nullptr, 200, 150, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
    d.m_dlgCameraCanvas.m_pageWidth = 1280;
    d.m_dlgCameraCanvas.m_pageHeight = 960;
    RECT client;
    d.m_dlgCameraCanvas.GetClientRect(&client);
    const RECT view = ScreenRectOf(d.m_dlgCameraCanvas, client);
    d.ShowMagnifier(0, RECT{1278, 0, 1280, 10}, 0, TRUE);
    EXPECT_EQ(d.m_bLupeOnCameraCanvas, 1);
    EXPECT_TRUE(SameRect(Source(d), RECT{view.right + 1 - 70, view.top, view.right + 1, view.top + 70}));
    // The camera window moves: the remembered page area follows the canvas.
    d.m_dlgCameraCanvas.SetWindowPos(nullptr, 260, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    d.ShowMagnifier(-1, RECT{0, 0, 0, 0}, 1, FALSE);
    EXPECT_TRUE(SameRect(Source(d), RECT{view.right + 61 - 70, view.top, view.right + 61, view.top + 70}));

    // Hiding for the camera only hides a magnifier over the camera canvas.
    d.HideMagnifier(TRUE);
    EXPECT_FALSE(MagnifierShown(d));
    d.ShowMagnifier(0, RECT{100, 100, 300, 300}, 0, FALSE);
    ASSERT_TRUE(MagnifierShown(d));
    d.HideMagnifier(TRUE);
    EXPECT_TRUE(MagnifierShown(d));
    d.HideMagnifier(FALSE);
    EXPECT_FALSE(MagnifierShown(d));
}

TEST_F(ModesLayoutTest, MagnifierDeviceRulesAndTouchContactsGetTheirToolsBack)
{
    LayoutDialog& d = Start();
    // An index past the device table or an empty table shows nothing.
    d.ShowMagnifier(0, RECT{100, 100, 300, 300}, 0, FALSE);
    EXPECT_FALSE(MagnifierShown(d));
    AddDevices(d, {false, true, true});
    d.ShowMagnifier(3, RECT{100, 100, 300, 300}, 0, FALSE);
    EXPECT_FALSE(MagnifierShown(d));
    // An area outside the screen shows nothing either.
    d.ShowMagnifier(1, RECT{2000, 100, 2100, 300}, 0, FALSE);
    EXPECT_FALSE(MagnifierShown(d));
    EXPECT_EQ(d.GetDeviceInfo(1)->m_penCurrent.nKind, kToolMagnifier);

    // A touch contact's pick gives every touch record its tool back; the pen keeps its magnifier tool.
    d.ShowMagnifier(1, RECT{100, 100, 300, 300}, 0, FALSE);
    EXPECT_TRUE(MagnifierShown(d));
    EXPECT_TRUE(SameRect(Source(d), RECT{100, 100, 300, 300}));
    EXPECT_EQ(d.GetDeviceInfo(1)->m_penCurrent.nKind, 9);
    EXPECT_EQ(d.GetDeviceInfo(2)->m_penCurrent.nKind, 9);
    EXPECT_EQ(d.GetDeviceInfo(0)->m_penCurrent.nKind, kToolMagnifier);
    CString caption;
    d.GetMagnifierInUse()->GetWindowText(caption);
    EXPECT_EQ(std::wstring(caption.GetString()), L"Enlarge Area");
}

// ---- the framed window's follow -------------------------------------------------------------------------------------

class FramedFollowTest : public ModesLayoutTest {
protected:
    // The framed whiteboard at a known place, everything settled.
    LayoutDialog& StartFramed()
    {
        LayoutDialog& d = Start();
        Command(d, 104);
        EXPECT_EQ(d.GetScreenKind(), 2);
        d.m_dlgWhiteboard.SetWindowPos(nullptr, 60, 40, 1100, 700, SWP_NOZORDER | SWP_NOACTIVATE);
        wt::AdvanceAndPump(300);
        return d;
    }
};

TEST_F(FramedFollowTest, BarsHideWhileTheWindowMovesAndComeBack200msAfterTheLastMoveKeepingTheirOffset)
{
    LayoutDialog& d = StartFramed();
    ASSERT_TRUE(Visible(d.m_dlgToolBox));
    ASSERT_TRUE(Visible(d.m_dlgSubToolbar));
    ASSERT_TRUE(Visible(d.m_dlgPageCtrl));
    const RECT box = WindowRect(d.m_dlgToolBox);

    d.m_dlgWhiteboard.SetWindowPos(nullptr, 110, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    wt::PumpMessages();
    EXPECT_FALSE(Visible(d.m_dlgToolBox));
    EXPECT_FALSE(Visible(d.m_dlgSubToolbar));
    EXPECT_FALSE(Visible(d.m_dlgPageCtrl));
    EXPECT_FALSE(Visible(d.m_dlgPageNumber));
    wt::AdvanceAndPump(150);
    d.m_dlgWhiteboard.SetWindowPos(nullptr, 120, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    wt::PumpMessages();
    wt::AdvanceAndPump(199);
    EXPECT_FALSE(Visible(d.m_dlgToolBox)) << "199 ms after the last move";
    wt::AdvanceAndPump(1);
    ASSERT_TRUE(Visible(d.m_dlgToolBox));
    EXPECT_TRUE(Visible(d.m_dlgSubToolbar));
    EXPECT_TRUE(Visible(d.m_dlgPageCtrl));
    EXPECT_TRUE(SameRect(WindowRect(d.m_dlgToolBox),
                         RECT{box.left + 60, box.top + 40, box.right + 60, box.bottom + 40}));
    EXPECT_EQ(d.m_bWhiteboardMoved, 0);

    // The sub bar 20 px inside the canvas's bottom left corner, right of a shown page list.
    const RECT w = WindowRect(d.m_dlgWhiteboardCanvas);
    int list = 0;
    if (CDlgThumbnail* pages = d.m_dlgWhiteboardCanvas.GetPageList(); pages && Visible(*pages))
        list = WindowRect(*pages).right - WindowRect(*pages).left;
    const RECT sub = WindowRect(d.m_dlgSubToolbar);
    EXPECT_EQ(sub.left, w.left + 20 + list);
    EXPECT_EQ(sub.bottom, w.bottom - 20);
    // The page bar centred 65 px above the page's bottom, the badge on its badge rectangle.
    RECT client;
    d.m_dlgWhiteboardCanvas.GetClientRect(&client);
    const int pw = d.m_dlgWhiteboardCanvas.IsActualSize() ? d.m_nScreenWidth : d.m_dlgWhiteboardCanvas.m_pageWidth;
    const int ph = d.m_dlgWhiteboardCanvas.IsActualSize() ? d.m_nScreenHeight : d.m_dlgWhiteboardCanvas.m_pageHeight;
    const RECT page = ScreenRectOf(d.m_dlgWhiteboardCanvas, CDlgCanvas::FitRectToAspect(client, pw, ph));
    const RECT bar = WindowRect(d.m_dlgPageCtrl);
    EXPECT_EQ(bar.left, page.left + (page.right - page.left) / 2 - (bar.right - bar.left) / 2);
    EXPECT_EQ(bar.bottom, page.bottom - 65);
    const RECT badge = d.m_dlgPageCtrl.m_badgeRect[d.m_dlgPageCtrl.m_nLayout ? 1 : 0];
    EXPECT_TRUE(SameRect(WindowRect(d.m_dlgPageNumber), RECT{bar.left + badge.left, bar.top + badge.top,
                                                              bar.left + badge.right, bar.top + badge.bottom}));
    EXPECT_TRUE(Visible(d.m_dlgPageNumber));

    // While the panels are held back (a partial capture moved the window) they stay hidden.
    d.m_bPanelsHeldBack = 1;
    d.m_dlgWhiteboard.SetWindowPos(nullptr, 130, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    wt::AdvanceAndPump(300);
    EXPECT_FALSE(Visible(d.m_dlgToolBox));
    EXPECT_FALSE(Visible(d.m_dlgSubToolbar));
    d.m_bPanelsHeldBack = 0;
}

TEST_F(FramedFollowTest, SizingChoosesTheToolBoxLayoutByTheDrawingAreasWidth)
{
    LayoutDialog& d = StartFramed();
    const int full = d.m_dlgToolBox.m_sizeLayout[1][0][0].cx;
    const int second = d.m_dlgToolBox.m_sizeLayout[1][1][0].cx;
    ASSERT_GT(full, second);
    ASSERT_GE(second + 9, CDlgDrawingWindow::kMinDrawingWidth) << "every case is a width the window can take";
    RECT host;
    d.m_dlgWhiteboard.m_wndDrawingHost.GetWindowRect(&host);
    const int frame = WindowRect(d.m_dlgWhiteboard).right - WindowRect(d.m_dlgWhiteboard).left -
                      (host.right - host.left);
    struct Case {
        int hostWidth;
        int layout;
    };
    const Case cases[] = {{full, 0}, {full - 1, 1}, {second + 10, 1}, {second + 9, 2}, {full + 40, 0}};
    for (const Case& c : cases) {
        d.m_dlgWhiteboard.SetWindowPos(nullptr, 0, 0, c.hostWidth + frame, 700,
                                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        wt::PumpMessages();
        d.m_dlgWhiteboard.m_wndDrawingHost.GetWindowRect(&host);
        ASSERT_EQ(host.right - host.left, c.hostWidth);
        EXPECT_FALSE(Visible(d.m_dlgToolBox));
        wt::AdvanceAndPump(200);
        EXPECT_EQ(d.m_dlgToolBox.m_nLayout, c.layout) << c.hostWidth;
        EXPECT_TRUE(Visible(d.m_dlgToolBox));
        EXPECT_EQ(d.m_bWhiteboardSized, 0);
    }
}

}  // namespace
