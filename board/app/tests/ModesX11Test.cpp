// slwboard's start on a real X display (its own Xvfb, no compositing manager), seen as a person sees it in a
// root-window picture: launch mode 0 shows the overlay over the desktop with the tool box at its start position,
// launch mode 1 the full-screen whiteboard under its title bar, and a document named on the command line enters the
// whiteboard and is opened; an XTest drag on the overlay leaves the pen's ink along its path.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/app/SLW300Dlg.h"
#include "board/services/AppMessageBox.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrSettingData.h"
#include "board/services/UiLanguage.h"
#include "platform/base/PrivateDir.h"
#include "platform/gdi/Resources.h"
#include "platform/window/tests/X11Env.h"
#include "board/canvas/tests/DesktopWindow.h"
#include "board/camera/tests/RootWindowPng.h"

#include <X11/extensions/XTest.h>

namespace {

using namespace slwtest;
namespace wt = platform::window::testing;
namespace fs = std::filesystem;

const auto* g_env = RegisterX11Env();

class StartDialog : public CSLW300Dlg {
public:
    using CSLW300Dlg::CSLW300Dlg;
    void OpenDocument(const CString& path) override { opened.push_back(path.Str()); }
    BOOL IsSlideShowRunningNow() override { return FALSE; }
    BOOL IsTabletModeNow() override { return FALSE; }
    // The device refreshes and the pen contacts the program has taken, for tests that wait on them.
    void RefreshInputDevices() override
    {
        CSLW300Dlg::RefreshInputDevices();
        ++refreshes;
    }
    void OnPenDown(int device, POINT point, int doubleTap, int absolute) override
    {
        CSLW300Dlg::OnPenDown(device, point, doubleTap, absolute);
        contacts.push_back({'d', point});
    }
    void OnPenMove(int device, POINT point) override
    {
        CSLW300Dlg::OnPenMove(device, point);
        contacts.push_back({'m', point});
    }
    void OnPenUp(int device, POINT point) override
    {
        CSLW300Dlg::OnPenUp(device, point);
        contacts.push_back({'u', point});
    }
    struct Contact {
        char kind;
        POINT point;
    };
    std::vector<std::wstring> opened;
    std::vector<Contact> contacts;
    int refreshes = 0;
};

bool NearRgb(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

// Whether the root window shows a dark pixel (each channel below 0x80) inside a rectangle.
bool DarkIn(const RECT& r)
{
    Display* d = TestDpy();
    XImage* img = XGetImage(d, DefaultRootWindow(d), r.left, r.top, static_cast<unsigned>(r.right - r.left),
                            static_cast<unsigned>(r.bottom - r.top), AllPlanes, ZPixmap);
    if (!img)
        return false;
    bool dark = false;
    for (int y = 0; y < r.bottom - r.top && !dark; ++y)
        for (int x = 0; x < r.right - r.left && !dark; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            dark = ((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80;
        }
    XDestroyImage(img);
    return dark;
}

// Whether the root window shows the pen's ink (0x3C3C3C) within two pixels of a point.
bool InkNear(POINT p)
{
    Display* d = TestDpy();
    XImage* img = XGetImage(d, DefaultRootWindow(d), p.x - 2, p.y - 2, 5, 5, AllPlanes, ZPixmap);
    if (!img)
        return false;
    bool ink = false;
    for (int j = 0; j < 5 && !ink; ++j)
        for (int i = 0; i < 5 && !ink; ++i)
            ink = NearRgb(static_cast<uint32_t>(XGetPixel(img, i, j)) & 0xFFFFFF, 0x3C3C3C, 0x10);
    XDestroyImage(img);
    return ink;
}

// The window's X counterpart is mapped and viewable.
bool Viewable(CWnd& w)
{
    const unsigned long x = wt::DisplayWindowOf(w.m_hWnd);
    if (!x)
        return false;
    XWindowAttributes a{};
    return XGetWindowAttributes(TestDpy(), x, &a) && a.map_state == IsViewable;
}

class ModesX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = MakePrivateTempDir("modes-x11-test");
        ::setenv("HOME", (m_dir / "home").c_str(), 1);
        ::setenv("SLW_MACHINE_REGISTRY", (m_dir / "machine-registry").c_str(), 1);
        ::unsetenv("SLW_REGISTRY_DIR");
        fs::create_directories(m_dir / "home");
        platform::clock::UseRealClock();
        platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
        m_language.LoadDefaultTexts();
        SetUiLanguage(&m_language);
        Display* d = TestDpy();
        m_width = DisplayWidth(d, DefaultScreen(d));
        m_height = DisplayHeight(d, DefaultScreen(d));
        ASSERT_TRUE(m_desktop.CreateEx(0, AfxWndClassName(), L"Desktop", WS_POPUP | WS_VISIBLE, 0, 0, m_width,
                                       m_height, nullptr, nullptr));
        m_desktop.Invalidate(TRUE);
        wt::PumpMessages();
    }
    void TearDown() override
    {
        if (m_dialog && m_dialog->GetSafeHwnd())
            m_dialog->DestroyWindow();
        m_dialog.reset();
        m_desktop.DestroyWindow();
        wt::PumpMessages();
        SetUiLanguage(nullptr);
        RemoveTreeNoFollow(m_dir);
    }
    // slwboard's main dialog started in a launch mode, with a start document or none.
    StartDialog& Start(int launchMode, const wchar_t* document = nullptr)
    {
        if (m_dialog) {
            m_dialog->DestroyWindow();
            m_dialog.reset();
            wt::PumpMessages();
        }
        m_settings = std::make_unique<CMgrSettingData>();
        m_settings->LastCheckedPrivacyStatementVersion = 1;
        m_settings->LastReserachUsageSituationVersion = 1;
        m_settings->LaunchMode = launchMode;
        m_context = MainDialogContext{m_settings.get(), &m_language, nullptr, &m_box};
        m_dialog = std::make_unique<StartDialog>(m_context);
        if (document)
            m_dialog->m_strStartDocument = CString(document);
        EXPECT_TRUE(m_dialog->CreateModeless());
        wt::PumpMessages();
        return *m_dialog;
    }

    fs::path m_dir;
    CMgrLanguage m_language;
    CAppMessageBox m_box;
    std::unique_ptr<CMgrSettingData> m_settings;
    MainDialogContext m_context{};
    std::unique_ptr<StartDialog> m_dialog;
    CDesktop m_desktop;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace

TEST_F(ModesX11Test, LaunchModeZeroShowsTheOverlayAndTheToolBoxAtItsStartPosition)
{
    StartDialog& d = Start(0);
    ASSERT_EQ(d.GetMode(), 0);
    ASSERT_TRUE(PumpUntil([&] { return Viewable(d.m_dlgDesktopCanvas) && Viewable(d.m_dlgToolBox); }));
    RECT overlay;
    d.m_dlgDesktopCanvas.GetWindowRect(&overlay);
    EXPECT_EQ(overlay.right - overlay.left, m_width) << "the overlay covers the screen";
    EXPECT_EQ(overlay.bottom - overlay.top, m_height);
    RECT box;
    d.m_dlgToolBox.GetWindowRect(&box);
    EXPECT_EQ(box.left, m_settings->ToolBoxX);
    EXPECT_EQ(box.top, m_settings->ToolBoxY);
    EXPECT_EQ(box.bottom, m_height - 10) << "ten pixels above the bottom";

    // The tool box is drawn where it stands; the empty overlay shows the desktop.
    const int cx = (box.left + box.right) / 2;
    const uint32_t inside = RootPixelWhen(cx, box.top + 3, [](uint32_t p) { return !NearRgb(p, kDesktop, 8); });
    EXPECT_FALSE(NearRgb(inside, kDesktop, 8)) << std::hex << inside;
    const uint32_t open = RootPixelWhen(m_width / 2, 100, [](uint32_t p) { return NearRgb(p, kDesktop, 4); });
    EXPECT_TRUE(NearRgb(open, kDesktop, 4)) << std::hex << open;
    EXPECT_TRUE(WriteRootPng(fs::path(SLW_TEST_OUTPUT_DIR) / "modes-x11-launch-annotation.png"));
}

TEST_F(ModesX11Test, LaunchModeOneShowsTheFullScreenWhiteboardUnderItsTitleBar)
{
    StartDialog& d = Start(1);
    ASSERT_EQ(d.GetMode(), 2);
    ASSERT_EQ(d.GetScreenKind(), 1);
    ASSERT_TRUE(PumpUntil([&] { return Viewable(d.m_dlgWhiteboardFull) && Viewable(d.m_dlgTitleBar); }));
    RECT title;
    d.m_dlgTitleBar.GetWindowRect(&title);
    EXPECT_EQ(title.top, 0);
    EXPECT_EQ(title.bottom - title.top, 25);
    EXPECT_EQ(title.right - title.left, m_width);

    // The page fills the screen below the title bar; neither shows the desktop.
    const uint32_t page = RootPixelWhen(m_width / 2, m_height / 3, [](uint32_t p) { return !NearRgb(p, kDesktop, 8); });
    EXPECT_FALSE(NearRgb(page, kDesktop, 8)) << std::hex << page;
    const uint32_t bar = RootPixelWhen(m_width / 2, 12, [](uint32_t p) { return !NearRgb(p, kDesktop, 8); });
    EXPECT_FALSE(NearRgb(bar, kDesktop, 8)) << std::hex << bar;
    EXPECT_NE(bar, page) << "the title bar is drawn over the page";
    // The sub bar 20 px inside the bottom left corner and the page bar with its badge show their buttons.
    RECT sub, pages, badge;
    d.m_dlgSubToolbar.GetWindowRect(&sub);
    d.m_dlgPageCtrl.GetWindowRect(&pages);
    d.m_dlgPageNumber.GetWindowRect(&badge);
    EXPECT_EQ(sub.left, 20);
    EXPECT_EQ(sub.bottom, m_height - 20);
    EXPECT_GT(sub.bottom - sub.top, sub.right - sub.left) << "its buttons stacked";
    EXPECT_EQ(pages.left, m_width / 2 - (pages.right - pages.left) / 2) << "centred on the page";
    EXPECT_TRUE(PumpUntil([&] { return DarkIn(sub) && DarkIn(pages) && DarkIn(badge); }));
    EXPECT_TRUE(WriteRootPng(fs::path(SLW_TEST_OUTPUT_DIR) / "modes-x11-launch-whiteboard.png"));
}

TEST_F(ModesX11Test, ADocumentOnTheCommandLineEntersTheWhiteboardAndIsOpened)
{
    StartDialog& d = Start(0, L"/docs/start.slw");
    EXPECT_EQ(d.GetMode(), 2);
    ASSERT_EQ(d.opened.size(), 1u);
    EXPECT_EQ(d.opened[0], L"/docs/start.slw");
    EXPECT_TRUE(PumpUntil([&] { return Viewable(d.m_dlgWhiteboardFull) || Viewable(d.m_dlgWhiteboard); }));
}

TEST_F(ModesX11Test, AnXTestDragInAnnotationModeLeavesThePensInkAlongItsPath)
{
    StartDialog& d = Start(0);
    ASSERT_EQ(d.GetMode(), 0);
    ASSERT_TRUE(PumpUntil([&] { return Viewable(d.m_dlgDesktopCanvas) && Viewable(d.m_dlgToolBox); }));
    // The device refresh due 500 ms after the start ends any stroke in progress: the drag comes after it.
    ASSERT_TRUE(PumpUntil([&] { return d.refreshes > 0; }, 60000)) << "the start's device refresh";
    ASSERT_EQ(d.m_bInputBlockedStartup, 0);

    Display* x = TestDpy();
    const POINT from{300, 200};
    const POINT to{500, 300};
    const auto at = [&](int i) { return POINT{from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10}; };
    ASSERT_FALSE(InkNear(at(5))) << "the desktop shows before the drag";
    // Raw X input carries no position: the program takes the pointer's as it is when it reads each event. A hand's
    // events come milliseconds apart and are read at once; here each waits until the program has taken the one
    // before, so that none is read where a later one already moved the pointer.
    const auto send = [&](char kind, POINT p, const std::function<void()>& event) {
        const size_t seen = d.contacts.size();
        event();
        XSync(x, False);
        return PumpUntil(
            [&] {
                for (size_t i = seen; i < d.contacts.size(); ++i)
                    if (d.contacts[i].kind == kind && d.contacts[i].point.x == p.x && d.contacts[i].point.y == p.y)
                        return true;
                return false;
            },
            60000);
    };
    const auto moveTo = [&](POINT p) { return send('m', p, [&] { XTestFakeMotionEvent(x, -1, p.x, p.y, CurrentTime); }); };
    ASSERT_TRUE(moveTo(from));
    ASSERT_TRUE(send('d', from, [&] { XTestFakeButtonEvent(x, 1, True, CurrentTime); })) << "the press";
    for (int i = 1; i <= 10; ++i)
        ASSERT_TRUE(moveTo(at(i))) << "move " << i;
    // Before the pen comes up the ink already shows along the path.
    EXPECT_TRUE(PumpUntil([&] { return InkNear(at(2)) && InkNear(at(8)); }, 60000));
    ASSERT_TRUE(send('u', to, [&] { XTestFakeButtonEvent(x, 1, False, CurrentTime); })) << "the release";
    // After the commit it stays, all along the path; away from it the desktop shows.
    std::string missing;
    EXPECT_TRUE(PumpUntil(
        [&] {
            missing.clear();
            for (int i = 0; i <= 10; ++i)
                if (!InkNear(at(i)))
                    missing += " " + std::to_string(i);
            return missing.empty();
        },
        60000))
        << "no ink at steps" << missing;
    EXPECT_TRUE(NearRgb(RootPixelWhen(from.x, to.y, [](uint32_t p) { return NearRgb(p, kDesktop, 4); }), kDesktop, 4));
    EXPECT_TRUE(WriteRootPng(fs::path(SLW_TEST_OUTPUT_DIR) / "modes-x11-annotation-drag.png"));
}
