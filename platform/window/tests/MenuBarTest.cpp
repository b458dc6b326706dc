// Menu bars, system menus, accelerator tables, command-update passes and the status bar.
#include <string>
#include <vector>

#include "platform/window/Accelerators.h"
#include "platform/window/AfxCmdUI.h"
#include "platform/window/AfxMenu.h"
#include "platform/window/AfxStatusBar.h"
#include "platform/window/MenuBar.h"
#include "platform/window/Screen.h"
#include "platform/window/tests/TestWindow.h"

using namespace slwtest;
namespace wt = platform::window::testing;

namespace {

constexpr UINT kMenuId = 7001;
// Command ids of the leaf items; the popup entries themselves use id 0.
constexpr UINT kNew = 100, kOpen = 101, kUndo = 200, kFirstInSub = 300, kSecondInSub = 301;

// File (New, Open), Edit (Undo, Tools > (First, Second)).
platform::window::MenuItemDesc Entry(const wchar_t* text, UINT id, UINT flags = MF_STRING,
                                    std::vector<platform::window::MenuItemDesc> items = {})
{
    platform::window::MenuItemDesc e;
    e.text = text;
    e.id = id;
    e.flags = flags;
    e.items = std::move(items);
    return e;
}

void RegisterTestMenu()
{
    // The tab in "New\tCtrl+N" splits the label from its shortcut text.
    const auto file = Entry(L"File", 0, MF_POPUP, {Entry(L"New\tCtrl+N", kNew), Entry(L"Open", kOpen)});
    const auto sub = Entry(L"Tools", 0, MF_POPUP, {Entry(L"First", kFirstInSub), Entry(L"Second", kSecondInSub)});
    // Undo, a separator and then the Tools popup, which sits at position 2 of Edit; the
    // update-pass test reads it by that position.
    const auto edit = Entry(L"Edit", 0, MF_POPUP, {Entry(L"Undo", kUndo), Entry(L"", 0, MF_SEPARATOR), sub});
    // Once registered, each LoadMenuW call with kMenuId builds a new menu from this description.
    platform::window::RegisterMenuResource(kMenuId, {file, edit});
}

class MenuBarTest : public WindowTest {
protected:
    // Every test starts with an empty menu log and the test menu registered afresh.
    void SetUp() override
    {
        WindowTest::SetUp();
        wt::ClearMenuLog();
        RegisterTestMenu();
    }
    void TearDown() override
    {
        wt::ClearMenuLog();
        WindowTest::TearDown();
    }
    // A framed top-level window with the test menu as its bar.
    HWND MakeFramed()
    {
        // Caption and thick frame make a framed top-level window, so the bar sits between the
        // caption and the client area.
        HWND h = Make(RECT{100, 100, 500, 400}, WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE);
        // Each call loads a new menu; the test that uses it destroys it.
        EXPECT_TRUE(SetMenu(h, LoadMenuW(nullptr, MAKEINTRESOURCEW(kMenuId))));
        return h;
    }
    static POINT CentreOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // The wParam of each logged WM_COMMAND sent to `h`, in the order they arrived.
    static std::vector<WPARAM> CommandsOf(HWND h)
    {
        std::vector<WPARAM> out;
        for (const auto& s : Taken())
            if (s.hwnd == h && s.msg == WM_COMMAND)
                out.push_back(s.wParam);
        return out;
    }
};

TEST_F(MenuBarTest, BarTakesARowOfTheClientAreaAndOpensItsPopupsFromAClick)
{
    HWND h = Make(RECT{100, 100, 500, 400}, WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE);
    RECT before{};
    GetClientRect(h, &before);
    std::vector<LPARAM> sizes;
    std::vector<std::string> order;
    // Records WM_SIZE and the menu-init messages. It returns false, so the default handling still
    // runs.
    OnMessage(h, [&](HWND, UINT msg, WPARAM wp, LPARAM lp, LRESULT&) {
        if (msg == WM_SIZE)
            sizes.push_back(lp);
        if (msg == WM_INITMENU)
            order.push_back("init");
        if (msg == WM_INITMENUPOPUP) {
            order.push_back("popup");
            // The owner greys Open while the popup opens.
            EnableMenuItem(reinterpret_cast<HMENU>(wp), kOpen, MF_BYCOMMAND | MF_GRAYED);
        }
        return false;
    });
    HMENU bar = LoadMenuW(nullptr, MAKEINTRESOURCEW(kMenuId));
    ASSERT_TRUE(SetMenu(h, bar));
    EXPECT_EQ(GetMenu(h), bar);
    RECT after{};
    GetClientRect(h, &after);
    // Setting the bar takes kMenuBarHeight rows off the client height.
    EXPECT_EQ(after.bottom, before.bottom - platform::window::detail::kMenuBarHeight);
    ASSERT_EQ(sizes.size(), 1u) << "the client area's change is announced";
    // The high word of the WM_SIZE lParam is the new client height.
    EXPECT_EQ(HIWORD(sizes[0]), after.bottom);

    RECT fileRect{}, editRect{};
    ASSERT_TRUE(GetMenuItemRect(h, bar, 0, &fileRect));
    ASSERT_TRUE(GetMenuItemRect(h, bar, 1, &editRect));
    EXPECT_EQ(fileRect.right, editRect.left);
    POINT client{0, 0};
    ClientToScreen(h, &client);
    // The bar's bottom edge in screen coordinates meets the client origin.
    EXPECT_EQ(fileRect.bottom, client.y);
    EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(CentreOf(fileRect).x, CentreOf(fileRect).y)), HTMENU);

    // A pick the owner greyed in WM_INITMENUPOPUP is refused; an enabled one arrives as WM_COMMAND.
    wt::PushMenuChoice(kOpen);
    wt::Click(CentreOf(fileRect).x, CentreOf(fileRect).y);
    wt::PumpMessages();
    EXPECT_TRUE(CommandsOf(h).empty());
    wt::PushMenuChoice(kNew);
    wt::Click(CentreOf(fileRect).x, CentreOf(fileRect).y);
    wt::PumpMessages();
    EXPECT_EQ(CommandsOf(h), std::vector<WPARAM>{kNew});
    // Each of the two clicks sends WM_INITMENU first, then WM_INITMENUPOPUP.
    EXPECT_EQ(order, (std::vector<std::string>{"init", "popup", "init", "popup"}));
    const auto log = wt::MenuLog();
    // One log entry for each popup opened; the first popup opened at File's bottom-left corner.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].pt.x, fileRect.left);
    EXPECT_EQ(log[0].pt.y, fileRect.bottom);

    // Without a bar the row goes back to the client area.
    ASSERT_TRUE(SetMenu(h, nullptr));
    GetClientRect(h, &after);
    EXPECT_EQ(after.bottom, before.bottom);
    DestroyMenu(bar);
}

TEST_F(MenuBarTest, BarIsPaintedUnderTheCaptionWithGreyedEntries)
{
    HWND h = MakeFramed();
    HMENU bar = GetMenu(h);
    // By position, 1 is the Edit entry of the bar.
    EnableMenuItem(bar, 1, MF_BYPOSITION | MF_GRAYED);
    InvalidateRect(h, nullptr, TRUE);
    wt::PumpMessages();
    // Compose after painting, so GetPixel reads the bar as painted.
    platform::screen::Compose();
    RECT fileRect{}, editRect{};
    ASSERT_TRUE(GetMenuItemRect(h, bar, 0, &fileRect));
    ASSERT_TRUE(GetMenuItemRect(h, bar, 1, &editRect));
    // Pixels of the entry darker than `level` in every channel.
    auto inks = [](const RECT& r, int level) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const uint32_t px = platform::screen::GetPixel(x, y);
                n += int(px & 0xFF) < level && int((px >> 8) & 0xFF) < level && int((px >> 16) & 0xFF) < level;
            }
        return n;
    };
    EXPECT_GT(inks(fileRect, 0x40), 10) << "an enabled entry's text is black";
    // The greyed Edit entry has no pixel below 0x40, but more than ten below 0x90, so its text is
    // drawn grey, not missing.
    EXPECT_EQ(inks(editRect, 0x40), 0) << "a greyed entry has no black text";
    EXPECT_GT(inks(editRect, 0x90), 10) << "but grey text";
    // Clicking a greyed entry opens nothing.
    wt::Click(CentreOf(editRect).x, CentreOf(editRect).y);
    wt::PumpMessages();
    EXPECT_TRUE(wt::MenuLog().empty());
    DestroyMenu(bar);
}

TEST_F(MenuBarTest, AcceleratorsRaiseCommandsThatTheMenuAllows)
{
    HWND h = MakeFramed();
    HMENU bar = GetMenu(h);
    bool greyUndo = false;
    std::vector<UINT> popups;
    // Records the first item id of each popup brought up to date, and sets Undo's state from
    // `greyUndo` at that moment.
    OnMessage(h, [&](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT&) {
        if (msg == WM_INITMENUPOPUP) {
            popups.push_back(GetMenuItemID(reinterpret_cast<HMENU>(wp), 0));
            EnableMenuItem(reinterpret_cast<HMENU>(wp), kUndo, MF_BYCOMMAND | (greyUndo ? MF_GRAYED : MF_ENABLED));
        }
        return false;
    });
    // Ctrl+N and Ctrl+Z match menu items. Ctrl+Shift+Z maps to 555, which has no menu item. The
    // plain character 'q' maps to 556.
    const ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'N', kNew}, {FVIRTKEY | FCONTROL, 'Z', kUndo},
                             {FVIRTKEY | FCONTROL | FSHIFT, 'Z', 555}, {0, 'q', 556}};
    HACCEL table = CreateAcceleratorTableW(entries, 4);
    ASSERT_NE(table, nullptr);
    // With a null buffer the call returns the number of entries, 4.
    EXPECT_EQ(CopyAcceleratorTableW(table, nullptr, 0), 4);
    // Builds a keyboard MSG for `h` and returns whether TranslateAcceleratorW took it.
    auto key = [&](UINT message, WPARAM vk) {
        MSG msg{};
        msg.hwnd = h;
        msg.message = message;
        msg.wParam = vk;
        return TranslateAcceleratorW(h, table, &msg);
    };
    struct Case {
        const char* name;
        std::vector<UINT> modifiers;
        UINT message;
        WPARAM key;
        bool grey;
        int translated;
        std::vector<WPARAM> commands;
    };
    // A translated key arrives as WM_COMMAND with high word 1. When Undo is greyed, Ctrl+Z is
    // still translated but raises no command. Key-ups and keys without an entry are not
    // translated.
    const Case cases[] = {
        {"Ctrl+N", {VK_CONTROL}, WM_KEYDOWN, 'N', false, 1, {MAKEWPARAM(kNew, 1)}},
        {"N alone", {}, WM_KEYDOWN, 'N', false, 0, {}},
        {"Ctrl+Shift+N has no entry", {VK_CONTROL, VK_SHIFT}, WM_KEYDOWN, 'N', false, 0, {}},
        {"Ctrl+Z while Undo is enabled", {VK_CONTROL}, WM_KEYDOWN, 'Z', false, 1, {MAKEWPARAM(kUndo, 1)}},
        {"Ctrl+Z while Undo is greyed", {VK_CONTROL}, WM_KEYDOWN, 'Z', true, 1, {}},
        {"Ctrl+Shift+Z is not in the menu", {VK_CONTROL, VK_SHIFT}, WM_KEYDOWN, 'Z', false, 1, {MAKEWPARAM(555, 1)}},
        {"a character entry", {}, WM_CHAR, 'q', false, 1, {MAKEWPARAM(556, 1)}},
        {"a key-up is not a press", {VK_CONTROL}, WM_KEYUP, 'N', false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the log, so CommandsOf sees only this case's commands.
        ClearLog();
        greyUndo = c.grey;
        // The modifiers are held while the key is translated and released afterwards, so no case
        // leaks them into the next.
        for (UINT m : c.modifiers)
            wt::KeyDown(m);
        EXPECT_EQ(key(c.message, c.key), c.translated);
        for (UINT m : c.modifiers)
            wt::KeyUp(m);
        wt::PumpMessages();
        EXPECT_EQ(CommandsOf(h), c.commands);
    }
    // The popup holding the item was brought up to date first.
    ASSERT_FALSE(popups.empty());
    // The last popup brought up to date was Edit, whose first item is Undo.
    EXPECT_EQ(popups.back(), kUndo);
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    // A second destroy of the same table fails.
    EXPECT_FALSE(DestroyAcceleratorTable(table));
    DestroyMenu(bar);
}

TEST_F(MenuBarTest, AcceleratorResourcesLoadAsNewTables)
{
    ACCEL save;
    save.fVirt = FVIRTKEY | FCONTROL;
    save.key = 'S';
    save.cmd = 42;
    // Registers resource 7002 with the single entry Ctrl+S for command 42.
    platform::window::RegisterAcceleratorResource(7002, {save});
    HACCEL a = LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(7002));
    HACCEL b = LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(7002));
    ASSERT_NE(a, nullptr);
    // Each load of the resource returns a table of its own.
    EXPECT_NE(a, b);
    ACCEL copy[2]{};
    // A two-slot buffer receives the table's only entry, so the count returned is 1.
    ASSERT_EQ(CopyAcceleratorTableW(a, copy, 2), 1);
    EXPECT_EQ(copy[0].cmd, 42);
    // Id 7003 was never registered, so neither loader finds it.
    EXPECT_EQ(LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(7003)), nullptr);
    EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(7003)), nullptr);
    DestroyAcceleratorTable(a);
    DestroyAcceleratorTable(b);
}

// Answers the update requests of Undo (grey) and of the Tools sub-menu (through its first item).
class CUpdater : public CCmdUITarget {
public:
    // Acts only on update requests and records each id asked. Undo is disabled; First follows
    // `greySub` and notes whether a sub-menu came with the request. For any other id it returns
    // FALSE, so that item keeps its state.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO*) override
    {
        if (code != CN_UPDATE_COMMAND_UI)
            return FALSE;
        asked.push_back(id);
        auto* ui = static_cast<CCmdUI*>(extra);
        if (id == kUndo)
            ui->Enable(FALSE);
        else if (id == kFirstInSub) {
            ui->Enable(!greySub);
            subMenuSeen = ui->m_pSubMenu != nullptr;
        } else
            return FALSE;
        return TRUE;
    }
    std::vector<UINT> asked;
    // Starts true, so the first pass greys the Tools entry.
    bool greySub = true;
    bool subMenuSeen = false;
};

TEST_F(MenuBarTest, UpdatePassOffersEveryItemAndGreysASubMenuByItsFirstItem)
{
    HMENU bar = LoadMenuW(nullptr, MAKEINTRESOURCEW(kMenuId));
    CMenu* edit = CMenu::FromHandle(GetSubMenu(bar, 1));
    CUpdater updater;
    // Expects Undo, then kFirstInSub for the Tools popup, and never the separator.
    AfxUpdateMenuPopup(&updater, edit);
    EXPECT_EQ(updater.asked, (std::vector<UINT>{kUndo, kFirstInSub})) << "separators are not offered";
    EXPECT_TRUE(updater.subMenuSeen);
    // Undo, at position 0, is greyed.
    EXPECT_TRUE(GetMenuState(*edit, 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(*edit, 2, MF_BYPOSITION) & MF_GRAYED) << "the item that opens the sub-menu";
    // Greying through the first item greys the entry that opens Tools, not the First item inside
    // it.
    EXPECT_FALSE(GetMenuState(GetSubMenu(*edit, 2), kFirstInSub, MF_BYCOMMAND) & MF_GRAYED);
    updater.greySub = false;
    // With `greySub` false, the next pass enables the Tools entry again.
    AfxUpdateMenuPopup(&updater, edit);
    EXPECT_FALSE(GetMenuState(*edit, 2, MF_BYPOSITION) & MF_GRAYED);
    // Items nobody answers stay as they are.
    CMenu* file = CMenu::FromHandle(GetSubMenu(bar, 0));
    // Open is greyed by hand. The updater answers FALSE for both Open and New, so both keep their
    // states.
    EnableMenuItem(*file, kOpen, MF_BYCOMMAND | MF_GRAYED);
    AfxUpdateMenuPopup(&updater, file);
    EXPECT_TRUE(GetMenuState(*file, kOpen, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(*file, kNew, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(bar);
}

TEST_F(MenuBarTest, SystemMenuIsTheWindowsOwnAndRevertsOnRequest)
{
    HWND a = Make(RECT{0, 0, 100, 100}, WS_POPUP | WS_CAPTION | WS_SYSMENU);
    HWND b = Make(RECT{0, 0, 100, 100}, WS_POPUP | WS_CAPTION | WS_SYSMENU);
    // Each window has its own system menu: `a` gets the same handle every time, and `b` gets
    // another.
    HMENU menu = GetSystemMenu(a, FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetSystemMenu(a, FALSE), menu);
    EXPECT_NE(GetSystemMenu(b, FALSE), menu);
    EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_TRUE(GetMenuState(GetSystemMenu(a, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(GetSystemMenu(b, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
    // With TRUE the call returns null and reverts the menu, so the next copy of `a`'s menu is no
    // longer greyed.
    EXPECT_EQ(GetSystemMenu(a, TRUE), nullptr);
    EXPECT_FALSE(GetMenuState(GetSystemMenu(a, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
    // A null window has no system menu.
    EXPECT_EQ(GetSystemMenu(nullptr, FALSE), nullptr);
}

TEST_F(MenuBarTest, StatusBarDocksAlongTheBottomWithAGripOnSizableWindows)
{
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, AfxWndClassName(), L"", WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, 50, 50,
                               400, 300, nullptr, nullptr));
    CStatusBar bar;
    // Creating the bar docks it at once and gives it the id AFX_IDW_STATUS_BAR.
    ASSERT_TRUE(bar.Create(&frame));
    EXPECT_EQ(bar.GetDlgCtrlID(), AFX_IDW_STATUS_BAR);
    // Converts the bar's rectangle to the frame's client coordinates and checks that it spans the
    // full width, sits flush with the bottom and is kHeight tall.
    auto expectDocked = [&] {
        RECT client{}, rect{};
        frame.GetClientRect(&client);
        bar.GetWindowRect(&rect);
        frame.ScreenToClient(&rect);
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.right, client.right);
        EXPECT_EQ(rect.bottom, client.bottom);
        EXPECT_EQ(rect.bottom - rect.top, CStatusBar::kHeight);
    };
    expectDocked();
    frame.MoveWindow(50, 50, 600, 420);
    // After a resize, AfxRepositionBars docks the bar to the new client area.
    AfxRepositionBars(&frame);
    expectDocked();
    wt::PumpMessages();
    platform::screen::Compose();
    RECT rect{};
    bar.GetWindowRect(&rect);
    // Five pixels in from the bottom-right corner is a grip dot; the same height 20 pixels in from
    // the left is plain bar face.
    EXPECT_EQ(platform::screen::GetPixel(rect.right - 5, rect.bottom - 5) & 0xFFFFFF, 0xA0A0A0u) << "grip dot";
    EXPECT_EQ(platform::screen::GetPixel(rect.left + 20, rect.bottom - 5) & 0xFFFFFF, 0xF0F0F0u) << "bar face";
}

}  // namespace
