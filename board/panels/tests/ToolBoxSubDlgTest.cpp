// The canvas's floating edit menu: buttons from the owner's table, the dialog's size, mouse and routed releases,
// Esc, the end when another application becomes active, and the relay of commands to the owner.
#include <cstring>
#include <filesystem>
#include <vector>

#include "board/panels/ToolBoxSubDlg.h"
#include "board/panels/tests/PanelFixture.h"
#include "platform/window/Screen.h"

using namespace slwtest;
using platform::window::testing::PumpMessages;

namespace {

// The owner: takes the relayed records as the canvas does.
class Owner : public CWnd {
public:
    // Takes ownership of each relayed record: it copies the record into received and deletes it,
    // so the fixture's leak check sees it freed. A message whose wParam is not kPanelCommand, or
    // whose lParam is null, goes to CWnd's default handling and is neither stored nor freed here.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PANEL_COMMAND && wParam == kPanelCommand && lParam) {
            auto* record = reinterpret_cast<COMMAND_DATA*>(lParam);
            // The copy is stored before the delete because the vector keeps values, not the heap
            // pointer.
            received.push_back(*record);
            delete record;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<COMMAND_DATA> received;
};

// Builds one table entry from a value-initialised record. The pressed icon is the next icon number
// when an icon is given (icon 652 gives 653), and 0 otherwise. Both ptPos slots get the same
// point, and at most 63 characters of text are copied.
SUBMENU_ENTRY Entry(int id, int style, POINT pos, const wchar_t* text = L"", int icon = 0)
{
    SUBMENU_ENTRY e{};
    e.nID = id;
    e.nIcon1 = icon;
    e.nPressedIcon1 = icon ? icon + 1 : 0;
    wcsncpy(e.szText, text, 63);
    e.nStyle = style;
    e.ptPos[0] = e.ptPos[1] = pos;
    return e;
}

class ToolBoxSubDlgTest : public PanelTest {
protected:
    // The dialog template must be registered before any test calls Create. The owner is a small
    // hidden popup that only collects relayed records.
    void SetUp() override
    {
        PanelTest::SetUp();
        CToolBoxSubDlg::RegisterTemplate();
        owner_.CreateEx(0, AfxWndClassName(), L"Canvas", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    }
    void TearDown() override
    {
        // The dialog goes first because it was given a pointer to owner_.
        dlg_.reset();
        owner_.DestroyWindow();
        PanelTest::TearDown();
    }
    // The dialog is handed a pointer into table_, so table_ must outlive it. Every caller resets
    // dlg_ before opening the next one. m_pOwner is set after Create so the relay target is
    // exactly the owner passed in, which may be null. The dialog is moved to (400, 300) and shown,
    // and the queue is pumped so that drawing and layout are done on return.
    CToolBoxSubDlg& Open(const std::vector<SUBMENU_ENTRY>& table, CWnd* owner)
    {
        table_ = table;
        dlg_ = std::make_unique<CToolBoxSubDlg>(table_.data(), 1, owner);
        EXPECT_TRUE(dlg_->Create(IDD_TOOLBOX_SUBDLG, owner));
        dlg_->m_pOwner = owner;
        dlg_->SetWindowPos(nullptr, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        dlg_->ShowWindow(SW_SHOW);
        PumpMessages();
        return *dlg_;
    }
    // The edit menu as the canvas builds it, in short.
    static std::vector<SUBMENU_ENTRY> EditMenu()
    {
        // Table index equals m_pButtons index. Entry 0 is the field (style 10), 1 to 6 are icon
        // buttons 131 to 136 spaced 36 apart with icons 652, 654 … 662, 7 is entry 120 (style 12),
        // 8 to 11 are Duplicate, Copy, Paste and Delete at y 57, 82, 107 and 132, and 12 is the
        // end mark. So m_pButtons[9] is Copy (102) and m_pButtons[10] is Paste (103).
        std::vector<SUBMENU_ENTRY> t;
        t.push_back(Entry(130, 10, {0, 0}));
        for (int i = 0; i < 6; ++i)
            t.push_back(Entry(131 + i, 11, {18 + i * 36, 12}, L"", 652 + 2 * i));
        t.push_back(Entry(120, 12, {18, 52}));
        const wchar_t* texts[] = {L"Duplicate", L"Copy", L"Paste", L"Delete"};
        const int ids[] = {101, 102, 103, 110};
        for (int i = 0; i < 4; ++i)
            t.push_back(Entry(ids[i], 11, {18, 57 + i * 25}, texts[i]));
        t.push_back(Entry(999, 0, {0, 0}));
        return t;
    }
    // Returns the midpoint of the window rectangle in screen coordinates, where the test drives
    // the mouse.
    static POINT Centre(CWnd* w)
    {
        RECT rc;
        w->GetWindowRect(&rc);
        return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }

    Owner owner_;
    std::vector<SUBMENU_ENTRY> table_;
    std::unique_ptr<CToolBoxSubDlg> dlg_;
};

TEST_F(ToolBoxSubDlgTest, ButtonsAndSizeFollowTheTable)
{
    struct Case {
        const char* name;
        std::vector<SUBMENU_ENTRY> table;
        int count;
        SIZE size;
    };
    const Case cases[] = {
        {"end mark first", {Entry(999, 0, {0, 0})}, 0, {4, 4}},
        {"skipped entry", {Entry(101, 11, {18, 5}, L"A"), Entry(120, 9, {18, 30}), Entry(102, 11, {18, 30}, L"B"),
                           Entry(999, 0, {0, 0})}, 3, {262, 59}},
        {"a field does not extend the height", {Entry(130, 10, {0, 0}), Entry(131, 11, {18, 12}),
                                                Entry(999, 0, {0, 0})}, 2, {244, 48}},
    };
    // The count covers the table entries before the end mark, even one of style 9 that makes no
    // button. In the skipped-entry case three entries give a count of 3, and slot 1 stays null.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CToolBoxSubDlg& dlg = Open(c.table, &owner_);
        EXPECT_EQ(dlg.GetButtonCount(), c.count);
        RECT rc;
        dlg.GetWindowRect(&rc);
        EXPECT_EQ(rc.right - rc.left, c.size.cx);
        EXPECT_EQ(rc.bottom - rc.top, c.size.cy);
        if (c.count == 3) {
            EXPECT_EQ(dlg.m_pButtons[1], nullptr) << "style 9 makes no button";
            EXPECT_EQ(dlg.m_pButtons[2]->m_strText, CString(L"B"));
        }
        // Each case closes its dialog so the next Open starts from a single window.
        dlg_.reset();
    }
}

TEST_F(ToolBoxSubDlgTest, MouseReleaseOutsideKeepsThePressAndRoutedReleaseCounts)
{
    using namespace platform::window::testing;
    CToolBoxSubDlg& dlg = Open(EditMenu(), &owner_);
    CToolBoxSubButton* copy = dlg.m_pButtons[9];
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetDlgCtrlID(), 102 + kButtonIdOffset);
    const POINT at = Centre(copy);

    // The press lands on Copy, but the release is 300 pixels to its right, off the button. No
    // command is relayed and the press stays set. It is cleared by hand before the next step.
    MouseDown(Button::Left, at.x, at.y);
    PumpMessages();
    MouseUp(Button::Left, at.x + 300, at.y);
    AdvanceAndPump(10);
    EXPECT_TRUE(owner_.received.empty());
    EXPECT_EQ(copy->m_bPressed, 1);
    copy->m_bPressed = 0;
    ResetInputState();

    // A mouse state of 0 puts the main dialog in routing mode, so a real click on Copy leaves it
    // unpressed.
    main_->m_nMouseState = 0;
    MouseDown(Button::Left, at.x, at.y);
    PumpMessages();
    EXPECT_EQ(copy->m_bPressed, 0) << "plain mouse input is ignored while the main dialog routes input";
    ResetInputState();

    // This simulates a press routed from device 2. While m_bRouted is set, the handlers take the
    // press point from m_ptPressScreen rather than from the POINT arguments. The release at x 600
    // still counts as a click, and the relay reaches the owner only after the clock advances and
    // the queue is pumped.
    copy->m_nDevice = 2;
    copy->m_ptPressScreen = at;
    copy->m_bRouted = 1;
    copy->OnLButtonDown(MK_LBUTTON, POINT{5, 5});
    copy->OnLButtonUp(0, POINT{600, 5});
    copy->m_bRouted = 0;
    AdvanceAndPump(10);
    ASSERT_EQ(owner_.received.size(), 1u);
    EXPECT_EQ(owner_.received[0].nID, 102 + kButtonIdOffset);
    EXPECT_EQ(owner_.received[0].nValue, kCommandValueClick);
    EXPECT_EQ(owner_.received[0].nDevice, 2);
    // The routed screen point converted into Copy's client coordinates is what m_ptPress must
    // hold.
    POINT client = at;
    copy->ScreenToClient(&client);
    EXPECT_EQ(copy->m_ptPress.x, client.x) << "the routed point, not the cursor";
    EXPECT_EQ(copy->m_ptPress.y, client.y);
}

TEST_F(ToolBoxSubDlgTest, DoubleClickIsAPress)
{
    CToolBoxSubDlg& dlg = Open(EditMenu(), &owner_);
    CToolBoxSubButton* paste = dlg.m_pButtons[10];
    MSG dbl{};
    dbl.hwnd = paste->m_hWnd;
    dbl.message = WM_LBUTTONDBLCLK;
    dbl.wParam = MK_LBUTTON;
    dbl.lParam = MAKELPARAM(5, 5);
    // The dialog's pre-translation swallows the double click and treats it as a press. The release
    // at (5, 5) inside Paste then relays 103 plus the offset. Its device is -9999 because nothing
    // routed it.
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(dlg.m_hWnd, &dbl)) << "swallowed";
    EXPECT_EQ(paste->m_bPressed, 1);
    paste->OnLButtonUp(0, POINT{5, 5});
    platform::window::testing::AdvanceAndPump(10);
    ASSERT_EQ(owner_.received.size(), 1u);
    EXPECT_EQ(owner_.received[0].nID, 103 + kButtonIdOffset);
    EXPECT_EQ(owner_.received[0].nDevice, -9999) << "no device routed it";
}

TEST_F(ToolBoxSubDlgTest, EscClosesOnlyWhenAllowed)
{
    using namespace platform::window::testing;
    // For each setting an Esc key-down is walked through the dialog's pre-translation from the
    // Copy button. With m_bEscCloses at 1 the dialog hides, and with 0 it stays visible.
    for (int allowed : {0, 1}) {
        SCOPED_TRACE(allowed);
        CToolBoxSubDlg& dlg = Open(EditMenu(), &owner_);
        dlg.m_bEscCloses = allowed;
        MSG esc{};
        esc.hwnd = dlg.m_pButtons[9]->m_hWnd;
        esc.message = WM_KEYDOWN;
        esc.wParam = VK_ESCAPE;
        CWnd::WalkPreTranslateTree(dlg.m_hWnd, &esc);
        PumpMessages();
        EXPECT_EQ(dlg.IsWindowVisible() != 0, allowed == 0);
        dlg_.reset();
    }
}

TEST_F(ToolBoxSubDlgTest, EndsWhenAnotherApplicationBecomesActive)
{
    using namespace platform::window::testing;
    CToolBoxSubDlg& dlg = Open(EditMenu(), &owner_);
    // The keep-active timer ticks every 500 ms. The first 600 ms covers one tick while this
    // application is in front, so the dialog stays. After another application is activated, the
    // next tick hides it.
    dlg.SetTimer(CToolBoxSubDlg::kTimerKeepActive, 500);
    AdvanceAndPump(600);
    EXPECT_TRUE(dlg.IsWindowVisible()) << "still our application";
    ActivateForeignApplication();
    AdvanceAndPump(600);
    EXPECT_FALSE(dlg.IsWindowVisible());
}

TEST_F(ToolBoxSubDlgTest, CommandsWithoutOwnerAreFreed)
{
    // With no owner the dialog must free the record {1101, click, 0} itself, so nothing arrives at
    // owner_.
    CToolBoxSubDlg& dlg = Open(EditMenu(), nullptr);
    dlg.SendMessage(WM_PANEL_COMMAND, kPanelCommand,
                    reinterpret_cast<LPARAM>(new COMMAND_DATA{1101, kCommandValueClick, 0}));
    EXPECT_TRUE(owner_.received.empty());  // the leak check catches a record nobody frees
}

TEST_F(ToolBoxSubDlgTest, EditMenuShowsItsEntries)
{
    // A fixed desktop colour makes the pixel probes independent of whatever lay behind the dialog.
    platform::screen::SetDesktopColor(RGB(0, 128, 255));
    CToolBoxSubDlg& dlg = Open(EditMenu(), &owner_);
    // m_pButtons[2] is the second icon button (132), drawn checked in the written image.
    dlg.m_pButtons[2]->m_bChecked = 1;
    dlg.m_pButtons[2]->Invalidate();
    PumpMessages();
    const std::filesystem::path folder = SLW_PNG_OUT_DIR;
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(platform::screen::WritePng(folder / "editmenu.png"));
    RECT rc;
    dlg.m_pButtons[10]->GetWindowRect(&rc);  // Paste: a label on the light ground
    // The probe sits 5 pixels inside Paste's right edge at half height, on the label's ground.
    // GetPixel returns opaque ARGB.
    EXPECT_EQ(platform::screen::GetPixel(rc.right - 5, (rc.top + rc.bottom) / 2), 0xFFF5F5F5u);
    dlg.GetWindowRect(&rc);
    // The probe is 17 pixels right of and 101 below the window's top-left corner, where the table
    // draws its vertical gutter line.
    EXPECT_EQ(platform::screen::GetPixel(rc.left + 1 + 16, rc.top + 1 + 100), 0xFF9F9F9Fu) << "the gutter line";
}

}  // namespace
