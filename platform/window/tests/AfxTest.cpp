// The class-library layer: handler dispatch, dialogs from templates, modal loops, PreTranslateMessage,
// reflection to controls, menus and the application loop.
#include <atomic>
#include <thread>

#include "platform/window/AfxControls.h"
#include "platform/window/AfxDialog.h"
#include "platform/window/AfxMFCButton.h"
#include "platform/window/AfxMenu.h"
#include "platform/window/AfxWinApp.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/tests/TestWindow.h"

using namespace slwtest;
using platform::window::DialogItemDesc;
using platform::window::DialogTemplateDesc;
using platform::window::testing::PumpMessages;

namespace {

constexpr UINT kPanelTemplate = 9129;
constexpr UINT kDialogTemplate = 9162;

void RegisterTemplates()
{
    DialogTemplateDesc panel;  // like the empty layered panel template
    panel.style = WS_POPUP | DS_SETFONT | DS_FIXEDSYS;
    panel.exStyle = WS_EX_LAYERED;
    panel.cx = 221;
    panel.cy = 30;
    platform::window::RegisterDialogTemplate(kPanelTemplate, panel);

    DialogTemplateDesc dlg;  // caption, OK button and a static, like the message window template
    dlg.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    dlg.cx = 332;
    dlg.cy = 85;
    dlg.caption = L"Message";
    dlg.items = {{L"Button", L"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 129, 64, 72, 14},
                 {L"Static", L"", 1125, WS_VISIBLE, 0, 59, 14, 246, 47},
                 {L"Button", L"", 1200, WS_VISIBLE | BS_OWNERDRAW, 0, 10, 64, 20, 14}};
    platform::window::RegisterDialogTemplate(kDialogTemplate, dlg);
}

class DrawnButton : public CButton {
public:
    int draws = 0;
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        ++draws;
        EXPECT_EQ(dis->hwndItem, m_hWnd);
    }
};

class MessageDialog : public CDialog {
public:
    explicit MessageDialog(CWnd* parent = nullptr) : CDialog(kDialogTemplate, parent) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetDlgItemText(1125, L"Hello");
        button.SubclassDlgItem(1200, this);
        ++inits;
        if (endAtInit)
            EndDialog(IDCANCEL);
        return TRUE;
    }
    void OnOK() override
    {
        ++oks;
        CDialog::OnOK();
    }
    void OnTimer(UINT_PTR id) override
    {
        timers.push_back(id);
        if (id == 1)
            KillTimer(1);
        if (id == 2 && nested) {
            KillTimer(2);
            MessageDialog inner(this);
            innerResult = static_cast<int>(inner.DoModal());
        }
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Escape is swallowed, as the panels do.
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
            return TRUE;
        return CDialog::PreTranslateMessage(msg);
    }
    DrawnButton button;
    int inits = 0;
    int oks = 0;
    bool endAtInit = false;
    bool nested = false;
    int innerResult = 0;
    std::vector<UINT_PTR> timers;
};

class AfxTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        RegisterTemplates();
    }
};

TEST_F(AfxTest, ModelessDialogFromTemplateDispatchesToItsHandlers)
{
    MessageDialog dlg;
    ASSERT_TRUE(dlg.Create(kDialogTemplate));
    EXPECT_EQ(dlg.inits, 1);
    EXPECT_FALSE(dlg.IsWindowVisible()) << "the template has no WS_VISIBLE";
    CString text;
    dlg.GetDlgItemText(1125, text);
    EXPECT_EQ(text, CString(L"Hello"));
    EXPECT_EQ(CWnd::FromHandlePermanent(dlg.m_hWnd), &dlg);

    dlg.ShowWindow(SW_SHOW);
    dlg.SetTimer(1, 100);
    platform::window::testing::AdvanceAndPump(300, 50);
    EXPECT_EQ(dlg.timers, (std::vector<UINT_PTR>{1}));

    dlg.GetDlgItem(1200)->Invalidate();
    PumpMessages();
    EXPECT_GE(dlg.button.draws, 1) << "the parent's WM_DRAWITEM is reflected to the owner-drawn button";

    // A click on OK reaches OnOK; a modeless dialog is only hidden by EndDialog.
    RECT r;
    dlg.GetDlgItem(IDOK)->GetWindowRect(&r);
    platform::window::testing::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PumpMessages();
    EXPECT_EQ(dlg.oks, 1);
    EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
    EXPECT_FALSE(dlg.IsWindowVisible());
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.m_hWnd, nullptr) << "the object lets go of its window when it is destroyed";
}

class Owner : public CWnd {
public:
    std::function<void()> onApp;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_APP + 1 && onApp) {
            onApp();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(AfxTest, DoModalRunsUntilEndDialogAndHonoursPreTranslateMessage)
{
    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    MessageDialog dlg(&owner);
    bool disabledSeen = false;
    // Keys arrive while the dialog runs: Escape is swallowed by PreTranslateMessage, Return presses OK.
    owner.onApp = [&] {
        disabledSeen = !owner.IsWindowEnabled();
        platform::window::testing::KeyDown(VK_ESCAPE);
        platform::window::testing::KeyDown(VK_RETURN);
    };
    owner.PostMessage(WM_APP + 1);
    const INT_PTR r = dlg.DoModal();
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(dlg.oks, 1);
    EXPECT_TRUE(disabledSeen) << "the owner is disabled while the dialog runs";
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(dlg.m_hWnd, nullptr) << "DoModal destroys its window";
}

TEST_F(AfxTest, EndDialogFromOnInitDialogReturnsWithoutShowing)
{
    MessageDialog dlg;
    dlg.endAtInit = true;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.inits, 1);
}

class NestingDialog : public MessageDialog {
public:
    BOOL OnInitDialog() override
    {
        MessageDialog::OnInitDialog();
        SetTimer(2, 10);
        return TRUE;
    }
};

TEST_F(AfxTest, NestedModalDialogsEndInnermostFirstWhileAnotherThreadSends)
{
    NestingDialog outer;
    outer.nested = true;
    std::atomic<bool> stop{false};
    std::atomic<LRESULT> sent{-1};
    std::thread helper([&] {
        int phase = 0;
        while (!stop.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            platform::clock::Advance(10);
            HWND outerWnd = outer.m_hWnd;
            if (!outerWnd)
                continue;
            HWND inner = nullptr;
            for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
                if (h != outerWnd && GetWindow(h, GW_OWNER) == outerWnd && IsWindowVisible(h))
                    inner = h;
            if (phase == 0 && inner) {
                // Answered by the inner modal loop while the outer one waits under it.
                sent = SendMessageW(outerWnd, WM_GETTEXTLENGTH, 0, 0);
                PostMessageW(inner, WM_COMMAND, IDOK, 0);
                phase = 1;
            } else if (phase == 1 && !inner) {
                PostMessageW(outerWnd, WM_COMMAND, IDOK, 0);
                phase = 2;
            }
        }
    });
    const INT_PTR result = outer.DoModal();
    stop = true;
    helper.join();
    EXPECT_EQ(outer.innerResult, IDOK);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(sent.load(), 7) << "the caption \"Message\"";
}

TEST_F(AfxTest, ControlsMenuAndTooltipObjects)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    CListBox list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_NOTIFY | LBS_HASSTRINGS, RECT{0, 0, 100, 100}, &parent, 1028));
    list.AddString(L"One");
    list.AddString(L"Two");
    list.SetItemData(1, 42);
    EXPECT_EQ(list.FindStringExact(-1, L"TWO"), 1);
    EXPECT_EQ(list.GetItemData(1), 42u);
    CString text;
    list.GetText(0, text);
    EXPECT_EQ(text, CString(L"One"));

    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_VISIBLE, RECT{0, 110, 200, 130}, &parent, 1040));
    slider.SetRange(-10, 10);
    slider.SetPos(5);
    EXPECT_EQ(slider.GetPos(), 5);
    EXPECT_EQ(slider.GetRangeMin(), -10);

    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&parent, TTS_ALWAYSTIP));
    EXPECT_TRUE(tip.AddTool(&list, L"Pick one"));
    EXPECT_EQ(tip.GetToolCount(), 1);

    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 32862, L"Settings");
    menu.AppendMenu(MF_STRING, 32863, L"Exit");
    menu.EnableMenuItem(32863, MF_GRAYED);
    EXPECT_EQ(menu.GetMenuState(32863, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    platform::window::testing::PushMenuChoice(32862);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 5, 5, &parent), 32862);
    CString item;
    menu.GetMenuString(1, item, MF_BYPOSITION);
    EXPECT_EQ(item, CString(L"Exit"));
}

class PictureButton : public CMFCButton {
public:
    int draws = 0;
    UINT lastState = 0;
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        ++draws;
        lastState = dis->itemState;
    }
};

class ButtonParent : public CWnd {
public:
    std::vector<std::pair<int, int>> commands;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
};

TEST_F(AfxTest, FeaturePackButtonDrawsItselfPressesAndClicks)
{
    ButtonParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr));
    PictureButton pen;
    ASSERT_TRUE(pen.Create(L"Pen", WS_VISIBLE | BS_PUSHBUTTON, RECT{10, 10, 50, 50}, &parent, 1203));
    pen.m_nFlatStyle = CMFCButton::BUTTONSTYLE_NOBORDERS;
    pen.SetTooltip(L"Pen");
    EXPECT_EQ(pen.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
    PumpMessages();
    EXPECT_GE(pen.draws, 1);

    platform::window::testing::MouseDown(platform::window::testing::Button::Left, 30, 30);
    PumpMessages();
    EXPECT_TRUE(pen.IsPressed());
    EXPECT_EQ(CWnd::GetCapture(), &pen);
    pen.UpdateWindow();
    EXPECT_TRUE(pen.lastState & ODS_SELECTED) << "drawn pushed while pressed";
    platform::window::testing::MouseUp(platform::window::testing::Button::Left, 30, 30);
    PumpMessages();
    EXPECT_FALSE(pen.IsPressed());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(parent.commands, (std::vector<std::pair<int, int>>{{1203, BN_CLICKED}}));

    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr));
    parent.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(parent.GetExStyle() & WS_EX_TOPMOST);
    for (HWND h = ::GetTopWindow(nullptr); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        ASSERT_NE(h, other.m_hWnd) << "the topmost window comes first";
        if (h == parent.m_hWnd)
            break;
    }
    parent.SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_FALSE(parent.GetExStyle() & WS_EX_TOPMOST);

    CMFCButton radio;
    ASSERT_TRUE(radio.Create(L"", WS_VISIBLE | BS_AUTORADIOBUTTON, RECT{100, 10, 140, 50}, &parent, 1038));
    EXPECT_TRUE(radio.m_bRadioButton);
    platform::window::testing::Click(120, 30);
    PumpMessages();
    EXPECT_EQ(radio.GetCheck(), BST_CHECKED) << "an owner-drawn radio keeps its own check state";
}

class CountingApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        main = std::make_unique<CWnd>();
        main->CreateEx(0, nullptr, L"main", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr);
        m_pMainWnd = main.get();
        main->PostMessage(WM_CLOSE);  // the default close destroys the window
        PostQuitMessage(5);
        return TRUE;
    }
    int ExitInstance() override
    {
        exited = true;
        return CWinApp::ExitInstance();
    }
    std::unique_ptr<CWnd> main;
    bool exited = false;
};

TEST_F(AfxTest, ApplicationRunsInitInstanceThenItsLoopUntilQuit)
{
    CountingApp app;
    char arg0[] = "slwboard";
    char arg1[] = "my file.slw";
    char* argv[] = {arg0, arg1};
    EXPECT_EQ(AfxWinMain(2, argv), 5);
    EXPECT_TRUE(app.exited);
    EXPECT_EQ(app.m_lpCmdLine, CString(L"\"my file.slw\""));
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(app.main->m_hWnd, nullptr) << "WM_CLOSE destroyed the main window";
}

}  // namespace
