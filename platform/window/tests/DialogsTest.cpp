// Dialog templates, the built-in controls, message boxes and popup menus.
#include "platform/window/FileDialogs.h"
#include <unistd.h>
#include <fstream>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <algorithm>
#include <functional>
#include "platform/base/StrConv.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/Menu.h"
#include "platform/window/tests/TestWindow.h"

using namespace slwtest;
using platform::window::DialogItemDesc;
using platform::window::DialogTemplateDesc;
using platform::window::testing::PumpMessages;

namespace {

// Function-local static list of (control id, notification code) pairs, one per WM_COMMAND that
// RecordingProc receives. Every dialog in this file shares it, so it outlives each test. Tests
// read it after pumping messages.
std::vector<std::pair<int, int>>& Commands()
{
    static std::vector<std::pair<int, int>> v;
    return v;
}

// TRUE for WM_INITDIALOG and WM_COMMAND marks them handled. For a command, LOWORD(wp) is the
// control id and HIWORD(wp) the notification code, e.g. a click on OK records {IDOK, BN_CLICKED}.
// FALSE leaves every other message to the dialog's own handling.
INT_PTR RecordingProc(HWND, UINT msg, WPARAM wp, LPARAM)
{
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_COMMAND) {
        Commands().emplace_back(LOWORD(wp), HIWORD(wp));
        return TRUE;
    }
    return FALSE;
}

class DialogsTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Runs after the base SetUp because the static list would otherwise still hold the
        // previous test's commands.
        Commands().clear();
    }
    // Seven controls in dialog units, found later by id: IDOK, check box 1001, radio buttons 1002
    // and 1003, list 1028, password edit 1022 and trackbar 1040. WS_GROUP on 1002 starts the group
    // that 1003 joins.
    HWND MakeDialog()
    {
        DialogTemplateDesc d;
        d.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        d.cx = 200;
        d.cy = 120;
        d.caption = L"Controls";
        d.items = {
            {L"Button", L"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 10, 50, 14},
            {L"Button", L"Check", 1001, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 10, 30, 50, 10},
            {L"Button", L"One", 1002, WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 0, 70, 10, 50, 10},
            {L"Button", L"Two", 1003, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 70, 25, 50, 10},
            {L"ListBox", L"", 1028, WS_VISIBLE | LBS_NOTIFY | LBS_HASSTRINGS, 0, 130, 10, 60, 60},
            {L"Edit", L"", 1022, WS_VISIBLE | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 0, 10, 50, 100, 12},
            {L"msctls_trackbar32", L"", 1040, WS_VISIBLE, 0, 10, 70, 100, 15},
        };
        HWND dlg = platform::window::CreateDialogFromTemplate(d, nullptr, RecordingProc, 0);
        made_.push_back(dlg);
        return dlg;
    }
    // Midpoint of the window rectangle in screen coordinates, with integer division truncating.
    POINT CenterOf(HWND h)
    {
        RECT r;
        GetWindowRect(h, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Pumping after the click lets the resulting WM_COMMAND reach RecordingProc before the caller
    // checks Commands().
    void ClickOn(HWND h)
    {
        const POINT p = CenterOf(h);
        platform::window::testing::Click(p.x, p.y);
        PumpMessages();
    }
};

TEST_F(DialogsTest, TemplateSizesAreInDialogUnits)
{
    HWND dlg = MakeDialog();
    RECT cr;
    GetClientRect(dlg, &cr);
    EXPECT_EQ(cr.right, 300);   // 200 units * 6 / 4
    EXPECT_EQ(cr.bottom, 195);  // 120 units * 13 / 8
    RECT item;
    // The OK button's 50 by 14 units give 75 pixels wide, and 22.75 tall is expected to round to
    // 23 rather than truncate to 22.
    GetWindowRect(GetDlgItem(dlg, IDOK), &item);
    EXPECT_EQ(item.right - item.left, 75);
    EXPECT_EQ(item.bottom - item.top, 23);  // 14 * 13 / 8 = 22.75
}

TEST_F(DialogsTest, ButtonsCheckBoxesAndRadioGroupsNotifyTheirParent)
{
    HWND dlg = MakeDialog();
    // The four clicks must arrive in this order, because the expected command list below is
    // compared as a sequence.
    ClickOn(GetDlgItem(dlg, IDOK));
    ClickOn(GetDlgItem(dlg, 1001));
    EXPECT_EQ(SendDlgItemMessageW(dlg, 1001, BM_GETCHECK, 0, 0), BST_CHECKED);
    ClickOn(GetDlgItem(dlg, 1002));
    ClickOn(GetDlgItem(dlg, 1003));
    // Clicking Two unchecks One because both sit in the group that WS_GROUP on One begins.
    EXPECT_EQ(SendDlgItemMessageW(dlg, 1002, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "one radio of a group at a time";
    EXPECT_EQ(SendDlgItemMessageW(dlg, 1003, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{
                              {IDOK, BN_CLICKED}, {1001, BN_CLICKED}, {1002, BN_CLICKED}, {1003, BN_CLICKED}}));

    // A press that is released outside the button is no click.
    Commands().clear();
    // The release lands 200 pixels right of the OK button's centre, well past its 75-pixel width.
    const POINT p = CenterOf(GetDlgItem(dlg, IDOK));
    platform::window::testing::MouseDown(platform::window::testing::Button::Left, p.x, p.y);
    platform::window::testing::MouseUp(platform::window::testing::Button::Left, p.x + 200, p.y);
    PumpMessages();
    EXPECT_TRUE(Commands().empty());
}

TEST_F(DialogsTest, ListBoxEditAndTrackbar)
{
    HWND dlg = MakeDialog();
    HWND list = GetDlgItem(dlg, 1028);
    // The list has no LBS_SORT, so the strings keep insertion order at indices 0, 1 and 2.
    for (const wchar_t* s : {L"Red", L"Green", L"Blue"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // A start index of -1 searches from the first entry. "green" finds "Green" at 1, so the match
    // ignores case. The prefix "Gre" is no exact match and gives LB_ERR.
    EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"green")), 1);
    EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"Gre")), LB_ERR);
    RECT r;
    GetWindowRect(list, &r);
    // Rows are taken as 16 pixels tall: top + 35 falls in row 2 (pixels 32 to 47), which is
    // "Blue".
    platform::window::testing::Click(r.left + 5, r.top + 16 * 2 + 3);  // third row
    PumpMessages();
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Commands().back(), (std::pair<int, int>{1028, LBN_SELCHANGE}));

    HWND edit = GetDlgItem(dlg, 1022);
    SetFocus(edit);
    for (wchar_t c : std::wstring(L"secret"))
        platform::window::testing::TypeChar(c);
    // Character 8 is a backspace, so "secret" loses its last letter. GetWindowTextW still returns
    // the real text, though the control shows '*'.
    platform::window::testing::TypeChar(8);
    PumpMessages();
    wchar_t buf[32];
    GetWindowTextW(edit, buf, 32);
    EXPECT_STREQ(buf, L"secre");
    EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), L'*');

    HWND track = GetDlgItem(dlg, 1040);
    // The range is 0 to 10, so a position of 20 is clamped to 10.
    SendMessageW(track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    SendMessageW(track, TBM_SETPOS, TRUE, 20);
    EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), 10) << "the position stays in the range";
}

TEST_F(DialogsTest, AnExtendedSelectionListTakesCtrlAndShiftClicks)
{
    HWND dlg = MakeDialog();
    HWND list = GetDlgItem(dlg, 1028);
    // LB_ERR here, before the style change, shows a single-selection list answering LB_GETSELCOUNT
    // with an error rather than a count.
    EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), LB_ERR) << "a single-selection list has no selection set";
    // The extended-selection style is added after creation, so the test relies on the list reading
    // its style when it handles the clicks.
    SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) | LBS_EXTENDEDSEL);
    for (const wchar_t* s : {L"Red", L"Green", L"Blue", L"Black"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    RECT r;
    GetWindowRect(list, &r);
    // Aims 3 pixels into row i of 16-pixel rows, e.g. row(3) is top + 51.
    const auto row = [&](int i) { return r.top + 16 * i + 3; };
    // LB_GETSELITEMS fills at most 8 indices. A negative result (LB_ERR) is clamped to 0, which
    // gives an empty vector.
    const auto selected = [&] {
        int items[8] = {};
        const auto n = SendMessageW(list, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items));
        return std::vector<int>(items, items + std::max<LRESULT>(n, 0));
    };
    namespace t = platform::window::testing;
    struct Case {
        UINT key;  // held during the click, 0 for none
        int row;
        std::vector<int> expected;
    };
    // Traced in order: a plain click on 0 gives {0}. A Ctrl-click on 2 adds it and moves the
    // anchor to 2. A Shift-click on 3 selects only 2 to 3. A Ctrl-click on 2 toggles it off,
    // leaving {3}. A plain click on 1 starts over.
    const Case cases[] = {
        {0, 0, {0}},
        {VK_CONTROL, 2, {0, 2}},   // adds, and moves the anchor
        {VK_SHIFT, 3, {2, 3}},     // the range from the anchor alone
        {VK_CONTROL, 2, {3}},      // toggles off
        {0, 1, {1}},               // a plain click starts over
    };
    for (const Case& c : cases) {
        // The modifier is held across the click and released after it, so the list sees it down
        // while it handles the button.
        if (c.key)
            t::KeyDown(c.key);
        t::Click(r.left + 5, row(c.row));
        if (c.key)
            t::KeyUp(c.key);
        PumpMessages();
        EXPECT_EQ(selected(), c.expected) << "click on row " << c.row;
    }
    // Row 1 is still selected from the last case, so LB_GETSEL reports 1.
    EXPECT_EQ(SendMessageW(list, LB_GETSEL, 1, 0), 1);
    // An index of -1 applies the selection to all four entries.
    SendMessageW(list, LB_SETSEL, TRUE, -1);
    EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 4);
    SendMessageW(list, LB_SETSEL, FALSE, 2);
    EXPECT_EQ(selected(), (std::vector<int>{0, 1, 3}));
    // Index 9 lies past the four entries and is refused with LB_ERR.
    EXPECT_EQ(SendMessageW(list, LB_SETSEL, TRUE, 9), LB_ERR);
}

TEST_F(DialogsTest, TheFolderDialogChoosesTheFolderShownOrTheOneNamed)
{
    namespace fs = std::filesystem;
    namespace t = platform::window::testing;
    using Step = t::FileDialogStep;
    // The process id in the name keeps parallel test runs from sharing the folder.
    const fs::path root = fs::temp_directory_path() / ("slw-folders-" + std::to_string(::getpid()));
    fs::create_directories(root / "lessons" / "week 1");
    std::ofstream(root / "notes.txt") << "x";
    const std::wstring top = root.wstring();
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const wchar_t* chosen;  // below root; null when nothing is chosen
        const wchar_t* displayName;
    };
    // Scripted steps run in order. Folder shows a folder, Name types a name, Ok and Cancel press
    // the buttons. In the file case, Ok on notes.txt is expected not to close the dialog under
    // BIF_RETURNONLYFSDIRS, so the script ends with Cancel and the result is null.
    const Case cases[] = {
        {"the folder shown", {{Step::Folder, top + L"/lessons"}, {Step::Ok, L""}}, L"/lessons", L"lessons"},
        {"a sub-folder named", {{Step::Folder, top}, {Step::Name, L"lessons/week 1"}, {Step::Ok, L""}},
         L"/lessons/week 1", L"week 1"},
        {"a file is no folder", {{Step::Folder, top}, {Step::Name, L"notes.txt"}, {Step::Ok, L""}, {Step::Cancel, L""}},
         nullptr, nullptr},
        {"cancelled", {{Step::Cancel, L""}}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing before each case keeps one case's unused steps and log entries away from the
        // next. The size-1 check on the log relies on this.
        t::ClearFileDialogScripts();
        t::PushFileDialogScript(c.steps);
        wchar_t display[MAX_PATH] = {};
        BROWSEINFOW info;
        info.pszDisplayName = display;
        info.ulFlags = BIF_RETURNONLYFSDIRS;
        // lParam carries the starting folder, which the log check below expects the dialog to open
        // in.
        info.lParam = reinterpret_cast<LPARAM>(top.c_str());
        PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
        ASSERT_EQ(t::FileDialogLog().size(), 1u);
        EXPECT_EQ(t::FileDialogLog()[0].folder, top) << "it starts in the folder given";
        if (!c.chosen) {
            EXPECT_EQ(list, nullptr);
            continue;
        }
        ASSERT_NE(list, nullptr);
        wchar_t path[MAX_PATH] = {};
        EXPECT_TRUE(SHGetPathFromIDListW(list, path));
        EXPECT_EQ(std::wstring(path), top + c.chosen);
        EXPECT_STREQ(display, c.displayName);
        // The item list returned by SHBrowseForFolderW is freed here after its path is read.
        ILFree(list);
    }
    t::ClearFileDialogScripts();
    // Removes the whole temporary tree made at the start, including the sub-folder and the file.
    fs::remove_all(root);
}

TEST_F(DialogsTest, EscapeAndReturnGoThroughTheDialogManager)
{
    HWND dlg = MakeDialog();
    // Focus is on the check box, not the default button, so Return must still be routed to IDOK by
    // the dialog manager.
    SetFocus(GetDlgItem(dlg, 1001));
    platform::window::testing::KeyDown(VK_ESCAPE);
    platform::window::testing::KeyDown(VK_RETURN);
    MSG msg;
    // Only messages that IsDialogMessageW does not consume are dispatched. Escape and Return
    // become WM_COMMAND with notification code 0 for IDCANCEL and IDOK.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!IsDialogMessageW(dlg, &msg))
            DispatchMessageW(&msg);
    EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{IDCANCEL, 0}, {IDOK, 0}}));
}

TEST_F(DialogsTest, EndDialogOfAModelessDialogLeavesADisabledOwnerAlone)
{
    HWND owner = Make({0, 0, 100, 100});
    DialogTemplateDesc d;
    d.style = WS_POPUP | WS_VISIBLE;
    d.cx = 50;
    d.cy = 20;
    HWND dlg = platform::window::CreateDialogFromTemplate(d, owner, RecordingProc, 0);
    made_.push_back(dlg);
    // The owner is disabled by the test, not by the dialog, so EndDialog must not re-enable it.
    EnableWindow(owner, FALSE);  // disabled around something else, say a message box
    EndDialog(dlg, IDCANCEL);
    EXPECT_FALSE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindowVisible(dlg)) << "a modeless dialog is only hidden";
    EXPECT_TRUE(IsWindow(dlg));
    // Restores the owner so it leaves the test enabled.
    EnableWindow(owner, TRUE);
}

TEST_F(DialogsTest, TooltipKeepsItsToolsAndTracksThem)
{
    HWND owner = Make({0, 0, 100, 100});
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, owner,
                               nullptr, nullptr, nullptr);
    made_.push_back(tip);
    TOOLINFOW ti;
    // TTF_TRACK with TTF_ABSOLUTE places the tip at the TTM_TRACKPOSITION coordinates, here 40,50.
    ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    ti.hwnd = owner;
    ti.uId = 7;
    ti.lpszText = const_cast<LPWSTR>(L"Pen");
    EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(40, 50));
    SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    EXPECT_TRUE(IsWindowVisible(tip));
    wchar_t text[16];
    // The visible tip's window text is the tool's text, so the text update can be checked through
    // GetWindowTextW.
    GetWindowTextW(tip, text, 16);
    EXPECT_STREQ(text, L"Pen");
    ti.lpszText = const_cast<LPWSTR>(L"Marker");
    SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    GetWindowTextW(tip, text, 16);
    EXPECT_STREQ(text, L"Marker");
    SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(DialogsTest, MessageBoxReportsWhatItShowedAndTakesTheScriptedAnswer)
{
    // Its unscripted box takes the default button only headless; on a display a person answers it.
    if (const char* b = std::getenv("SLW_BACKEND"); b && std::string(b) == "x11")
        GTEST_SKIP() << "an unscripted box waits for a click on a real display";
    HWND owner = Make({0, 0, 200, 100});
    // The scripted IDNO answers the first box only. The second box has no script and takes its
    // default button, IDOK.
    platform::window::testing::PushMessageBoxAnswer(IDNO);
    EXPECT_EQ(MessageBoxW(owner, L"Save changes?", L"Board", MB_YESNOCANCEL | MB_ICONWARNING), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, L"Done", L"Board", MB_OK), IDOK) << "without a script the default button answers";
    const auto log = platform::window::testing::MessageBoxLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].owner, owner);
    EXPECT_EQ(log[0].caption, L"Board");
    EXPECT_EQ(log[0].text, L"Save changes?");
    ASSERT_EQ(log[0].buttons.size(), 3u);
    // Button labels are logged with their '&' mnemonic marker.
    EXPECT_EQ(log[0].buttons[0], (std::pair<int, std::wstring>{IDYES, L"&Yes"}));
    EXPECT_EQ(log[0].result, IDNO);
    EXPECT_EQ(log[1].owner, nullptr);
    // The owner is disabled while the box is shown and must be enabled again afterwards. The box
    // window itself must be destroyed.
    EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner is enabled again";
    EXPECT_FALSE(IsWindow(log[0].box));
}

TEST_F(DialogsTest, PopupMenuChoiceIsScriptedAndDisabledItemsCannotBePicked)
{
    HWND owner = Make({0, 0, 200, 100});
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 32862, L"Pen");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 32863, L"Eraser");
    platform::window::testing::PushMenuChoice(32862);
    // Without TPM_RETURNCMD the choice is posted to the owner as WM_COMMAND and the call returns
    // nonzero, so messages are pumped before the check.
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_RIGHTBUTTON, 10, 20, 0, owner, nullptr));
    PumpMessages();
    platform::window::testing::PushMenuChoice(32863);
    // The scripted choice is grayed, so nothing is picked. With TPM_RETURNCMD the call returns 0
    // and posts nothing.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 20, 0, owner, nullptr), 0);
    std::vector<WPARAM> commands;
    for (const auto& s : Taken())
        if (s.hwnd == owner && s.msg == WM_COMMAND)
            commands.push_back(s.wParam);
    // Only the enabled item's command reaches the owner.
    EXPECT_EQ(commands, (std::vector<WPARAM>{32862}));
    const auto log = platform::window::testing::MenuLog();
    ASSERT_EQ(log.size(), 2u);
    // The separator counts as an item, which puts "Eraser" at index 2.
    EXPECT_EQ(log[0].items.size(), 3u);
    EXPECT_EQ(log[0].items[2].second, L"Eraser");
    DestroyMenu(menu);
    // After DestroyMenu the handle no longer names a menu.
    EXPECT_FALSE(IsMenu(menu));
}

}  // namespace

namespace {

// A dialog with a drop-down list whose template height (that of its open list) reaches over the buttons below.
HWND MakeComboDialog(std::vector<HWND>& made)
{
    // The combo's 80-unit height is the size of its open list. Its closed field is shorter, which
    // leaves the OK button below it at y 40 reachable.
    DialogTemplateDesc d;
    d.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    d.x = 20;
    d.y = 20;
    d.cx = 200;
    d.cy = 120;
    d.caption = L"Type";
    d.items = {
        {L"ComboBox", L"", 1136, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 10, 10, 120, 80},
        {L"Button", L"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 40, 50, 14},
    };
    HWND dlg = platform::window::CreateDialogFromTemplate(d, nullptr, RecordingProc, 0);
    made.push_back(dlg);
    HWND combo = GetDlgItem(dlg, 1136);
    for (const wchar_t* s : {L"Slatewise (*.slw)", L"PDF File (*.pdf)", L"PNG (*.png)", L"Interactive (*.iwb)",
                             L"KWF2 (*.kwf2)"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // Selecting entry 0 and pumping starts each test from a known current entry with no notices
    // pending.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    PumpMessages();
    return dlg;
}

// The open list of a combo box: the visible top-level window of its class.
HWND OpenList()
{
    // EnumWindows walks every top-level window. The callback keeps the last visible one of class
    // ComboLBox and always returns TRUE to continue. The result is null when no list is open.
    HWND found = nullptr;
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            wchar_t cls[32] = {};
            GetClassNameW(h, cls, 32);
            if (std::wstring(cls) == L"ComboLBox" && IsWindowVisible(h))
                *reinterpret_cast<HWND*>(p) = h;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace

TEST_F(DialogsTest, ADropDownListOpensAboveTheDialogAndTakesClicksKeysAndTheWheel)
{
    HWND dlg = MakeComboDialog(made_);
    HWND combo = GetDlgItem(dlg, 1136);
    HWND ok = GetDlgItem(dlg, IDOK);
    RECT field, okRect;
    GetWindowRect(combo, &field);
    GetWindowRect(ok, &okRect);
    // The closed combo box is its field: the button below it takes its clicks.
    EXPECT_LT(field.bottom, okRect.top);
    EXPECT_EQ(WindowFromPoint(CenterOf(ok)), ok);

    // A click opens the list below the field; a click on an entry chooses it and closes the list.
    ClickOn(combo);
    HWND list = OpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    // The open list is a separate topmost top-level window, so it can cover the dialog's other
    // controls.
    EXPECT_TRUE(GetWindowLongW(list, GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT lr;
    GetWindowRect(list, &lr);
    EXPECT_EQ(lr.top, field.bottom);
    // Five entries of 16 pixels need at least 80 pixels.
    EXPECT_GE(lr.bottom - lr.top, 5 * 16) << "room for every entry";
    // lr.top + 41: 1 pixel of border plus two 16-pixel rows puts entry 2 between 33 and 48, and +8
    // is its middle. Entry 2 is "PNG (*.png)".
    platform::window::testing::Click(lr.left + 10, lr.top + 1 + 16 * 2 + 8);  // the third entry
    PumpMessages();
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(OpenList(), nullptr);
    // Searches the recorded commands for a given notification from the combo, id 1136.
    const auto has = [&](int code) {
        return std::find(Commands().begin(), Commands().end(), std::pair<int, int>{1136, code}) != Commands().end();
    };
    EXPECT_TRUE(has(CBN_DROPDOWN));
    EXPECT_TRUE(has(CBN_SELCHANGE));
    EXPECT_TRUE(has(CBN_CLOSEUP));
    wchar_t text[64] = {};
    GetWindowTextW(combo, text, 64);
    EXPECT_STREQ(text, L"PNG (*.png)");

    // A click outside an open list closes it and chooses nothing.
    ClickOn(combo);
    ASSERT_NE(OpenList(), nullptr);
    Commands().clear();
    // A click 200 pixels beyond OK's lower right corner lands outside both the list and the combo.
    platform::window::testing::Click(okRect.right + 200, okRect.bottom + 200);
    PumpMessages();
    EXPECT_EQ(OpenList(), nullptr);
    EXPECT_FALSE(has(CBN_SELCHANGE));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);

    // Keys and the wheel step through the entries with a notice each time; Escape takes an open list's steps back.
    const struct {
        std::function<void()> act;
        int expected;
    } steps[] = {
        {[] { platform::window::testing::KeyDown(VK_DOWN); }, 3},
        {[] { platform::window::testing::KeyDown(VK_UP); }, 2},
        {[] { platform::window::testing::KeyDown(VK_END); }, 4},
        {[] { platform::window::testing::KeyDown(VK_HOME); }, 0},
        {[&] { platform::window::testing::MouseWheel(-WHEEL_DELTA, CenterOf(combo).x, CenterOf(combo).y); }, 1},
        {[&] { platform::window::testing::MouseWheel(WHEEL_DELTA, CenterOf(combo).x, CenterOf(combo).y); }, 0},
        {[] { platform::window::testing::TypeChar(L'p'); }, 1},
        {[] { platform::window::testing::TypeChar(L'p'); }, 2},
        {[] {
             platform::window::testing::KeyDown(VK_F4);
             platform::window::testing::KeyDown(VK_DOWN);
             platform::window::testing::KeyDown(VK_DOWN);
             platform::window::testing::KeyDown(VK_ESCAPE);
         },
         2},
        {[] {
             platform::window::testing::KeyDown(VK_F4);
             platform::window::testing::KeyDown(VK_DOWN);
             platform::window::testing::KeyDown(VK_RETURN);
         },
         3},
    };
    // Keys go to the focused window, so the combo must have focus.
    SetFocus(combo);
    for (size_t i = 0; i < std::size(steps); ++i) {
        // Cleared per step, so has() sees only this step's notices.
        Commands().clear();
        steps[i].act();
        PumpMessages();
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), steps[i].expected) << "step " << i;
        EXPECT_TRUE(has(CBN_SELCHANGE)) << "step " << i;
        EXPECT_EQ(OpenList(), nullptr) << "step " << i;
        EXPECT_TRUE(IsWindow(dlg)) << "Enter and Escape of an open list leave the dialog open";
    }
}

TEST_F(DialogsTest, AMessageBoxIsAsLargeAsItsWrappedTextAndStaysOnTheScreen)
{
    // The 190 x's form one word longer than any line, so the text must still break into at least 2
    // lines.
    const std::wstring longName = L"Cannot read parts of the selected file " + std::wstring(190, L'x') + L"-END.slw";
    const struct {
        std::wstring text;
        int minLines;
    } cases[] = {
        {L"Done", 1},
        {L"Do you want to save the changes to Whiteboard Mode?", 1},
        {L"First line\nSecond line\nThird line", 3},
        {longName, 2},
        {std::wstring(60, L'w') + L" " + std::wstring(60, L'w') + L" " + std::wstring(60, L'w') + L" last", 2},
    };
    for (const auto& c : cases) {
        int lines = 0;
        bool fits = false, onScreen = false;
        // The responder runs while the box is shown, measures it, and answers IDOK in place of a
        // click.
        platform::window::testing::SetMessageBoxResponder([&](const platform::window::testing::MessageBoxRecord& r) {
            // The static holding the text: its whole wrapped text fits inside it.
            for (HWND child = GetWindow(r.box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                wchar_t cls[16] = {};
                GetClassNameW(child, cls, 16);
                if (std::wstring(cls) != L"Static" || GetWindowTextLengthW(child) == 0)
                    continue;
                RECT cr;
                GetClientRect(child, &cr);
                HDC dc = GetDC(child);
                // "Xg" in a very wide rectangle measures one line's height with ascender and
                // descender. The text is measured at the static's client width minus 4, with word
                // breaks.
                RECT one{0, 0, 10000, 0}, need{0, 0, cr.right - 4, 0};
                DrawTextW(dc, L"Xg", -1, &one, DT_CALCRECT);
                DrawTextW(dc, c.text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK);
                ReleaseDC(child, dc);
                const int lineH = std::max<int>(1, one.bottom - one.top);
                // Rounds to the nearest whole line, e.g. a height of 47 with 16-pixel lines gives
                // (47 + 8) / 16 = 3.
                lines = static_cast<int>((need.bottom - need.top + lineH / 2) / lineH);
                fits = need.bottom <= cr.bottom - 1 && cr.right <= 1920;
            }
            MONITORINFO mi;
            mi.cbSize = sizeof mi;
            GetMonitorInfoW(MonitorFromWindow(r.box, MONITOR_DEFAULTTOPRIMARY), &mi);
            RECT in;
            IntersectRect(&in, &r.rect, &mi.rcWork);
            // The box rectangle equals its intersection with the work area only when it lies
            // wholly inside it.
            onScreen = EqualRect(&in, &r.rect);
            return IDOK;
        });
        MessageBoxW(nullptr, c.text.c_str(), L"Slatewise", MB_OK | MB_ICONWARNING);
        // Clearing the responder keeps later boxes from being answered by this case's closure.
        platform::window::testing::SetMessageBoxResponder({});
        EXPECT_TRUE(fits) << WideToUtf8(c.text);
        EXPECT_TRUE(onScreen) << WideToUtf8(c.text);
        EXPECT_GE(lines, c.minLines) << WideToUtf8(c.text);
    }
}
