// The main dialog on a real X display: its window is on the server, its tray icon is docked by the system-tray
// protocol into whatever window owns the tray selection (a tray played by the test), docked again after a new
// tray takes the selection, and a click on the icon opens the tray menu whose Exit ends the program.
#include <memory>

#include "board/app/SLW300App.h"
#include "board/app/SLW300Dlg.h"
#include "platform/gdi/Resources.h"
#include "platform/window/ShellNotify.h"
#include "platform/window/tests/X11Env.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace slwtest;
namespace wt = platform::window::testing;

const auto* g_env = RegisterX11Env();

class ExitCountingDialog : public CSLW300Dlg {
public:
    using CSLW300Dlg::CSLW300Dlg;
    void ExitProgram() override
    {
        ++exits;
        CSLW300Dlg::ExitProgram();
    }
    int exits = 0;
};

// The test's tray: owns the tray selection with a window of its own and announces itself as a new tray does.
Window TakeTraySelection()
{
    Display* d = TestDpy();
    const Window root = DefaultRootWindow(d);
    const Window tray = XCreateSimpleWindow(d, root, 0, 0, 200, 40, 0, 0, 0x404040);
    XSelectInput(d, tray, SubstructureNotifyMask);
    const Atom selection = XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False);
    XSetSelectionOwner(d, selection, tray, CurrentTime);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = root;
    ev.xclient.message_type = XInternAtom(d, "MANAGER", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = static_cast<long>(selection);
    ev.xclient.data.l[2] = static_cast<long>(tray);
    XSendEvent(d, root, False, StructureNotifyMask, &ev);
    XSync(d, False);
    return tray;
}

// Pumps the program's messages until the tray window got a dock request; the icon window it names.
Window WaitForDock(Window tray)
{
    Display* d = TestDpy();
    const Atom opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
    Window icon = 0;
    PumpUntil([&] {
        XSync(d, False);
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type == ClientMessage && ev.xclient.window == tray && ev.xclient.message_type == opcode &&
                ev.xclient.data.l[1] == 0)
                icon = static_cast<Window>(ev.xclient.data.l[2]);
        }
        return icon != 0;
    });
    return icon;
}

}  // namespace

TEST(ShellX11Test, MainDialogIsOnTheServerAndItsTrayIconIsDocked)
{
    platform::clock::UseRealClock();
    platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
    Display* d = TestDpy();
    EXPECT_FALSE(CSLW300App::IsDwmCompositionEnabled());
    const Window cm = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, XInternAtom(d, "_NET_WM_CM_S0", False), cm, CurrentTime);
    XSync(d, False);
    EXPECT_TRUE(CSLW300App::IsDwmCompositionEnabled()) << "an owner of the compositing selection";
    XDestroyWindow(d, cm);
    XSync(d, False);

    const Window tray = TakeTraySelection();
    CMgrSettingData settings;
    settings.LaunchMode = 0;
    settings.LastCheckedPrivacyStatementVersion = 1;
    settings.LastReserachUsageSituationVersion = 1;
    CMgrLanguage language;
    language.LoadDefaultTexts();
    CAppMessageBox box;
    MainDialogContext context{&settings, &language, nullptr, &box};
    auto dialog = std::make_unique<ExitCountingDialog>(context);
    ASSERT_TRUE(dialog->CreateModeless());
    dialog->ShowWindow(SW_SHOWNOACTIVATE);
    EXPECT_TRUE(PumpUntil([&] { return wt::DisplayWindowOf(dialog->m_hWnd) != 0; })) << "on the X server";

    const Window icon = WaitForDock(tray);
    ASSERT_NE(icon, 0u) << "the tray got the dock request";

    // The test's tray embeds and shows the icon; a click on it opens the menu, whose Exit ends the program.
    XReparentWindow(d, icon, tray, 10, 10);
    XMapWindow(d, icon);
    XMapRaised(d, tray);
    XSync(d, False);
    wt::PushMenuChoice(CSLW300Dlg::kCmdExit);
    XTestFakeMotionEvent(d, -1, 20, 20, CurrentTime);
    XTestFakeButtonEvent(d, 3, True, CurrentTime);
    XTestFakeButtonEvent(d, 3, False, CurrentTime);
    XSync(d, False);
    EXPECT_TRUE(PumpUntil([&] { return dialog->exits > 0; })) << "the tray's Exit";

    // A new tray takes over: the icon is offered to it.
    const Window tray2 = TakeTraySelection();
    EXPECT_NE(WaitForDock(tray2), 0u) << "docked again after the tray restarted";
    EXPECT_EQ(wt::TrayIcons().size(), 1u);

    dialog->DestroyWindow();
    dialog.reset();
    wt::PumpMessages();
    XDestroyWindow(d, tray);
    XDestroyWindow(d, tray2);
    XSync(d, False);
}
