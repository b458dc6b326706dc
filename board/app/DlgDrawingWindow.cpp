/*
 * Builds the whiteboard's menu, shortcut keys and dialog templates once, and runs the framed
 * whiteboard window and the full-screen host. Menu picks and shortcuts reach OnCommand as item
 * ids. Each id is looked up in kMenuCommands and posted to the window itself as a heap
 * COMMAND_DATA record. WindowProc takes the record back, frees it and hands a copy to the
 * registered callback. The window also keeps menu item states in line with the target canvas, and
 * saves and restores its placement under the user's settings key. Both constructors register the
 * resources before any Create needs them.
 */
#include "board/app/DlgDrawingWindow.h"

#include <cwchar>
#include <iterator>
#include <new>

#include "board/camera/DlgCamera.h"
#include "board/canvas/DlgCanvas.h"
#include "board/panels/CameraCanvas.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/services/MgrSettingData.h"
#include "board/services/RegistryAccess.h"
#include "platform/window/Accelerators.h"
#include "platform/window/AfxDataExchange.h"
#include "platform/window/AfxMenu.h"
#include "platform/window/AfxWindowDC.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/Display.h"
#include "platform/window/MenuBar.h"

// Shared by every framed window. It is set when minimising hid a visible magnifier, and read and
// cleared on the next restore.
int CDlgDrawingWindow::s_bMagnifierHiddenByMinimize = 0;

namespace {

// One item of the framed window's menu: its text, its shortcut's text (0: none) and the command it raises.
struct MenuCommand {
    UINT itemId;
    TextId text;
    TextId shortcut;
    int command;
};

// Each menu item id appears once here. FindMenuCommand returns the first match, and ids missing
// from the table get no text and post nothing.
constexpr MenuCommand kMenuCommands[] = {
    {57600, 304, 320, 107}, {57601, 412, 321, 108}, {57603, 305, 322, 53},  {57604, 413, 0, 52},
    {32865, 481, 0, 139},   {32867, 541, 0, 142},   {57607, 416, 323, 126}, {32817, 302, 0, 120},
    {57643, 113, 325, 200}, {57644, 114, 324, 201}, {57634, 261, 390, 51},  {57637, 262, 326, 135},
    {32845, 306, 0, 103},   {32820, 129, 0, 110},   {32821, 128, 0, 112},   {32822, 311, 0, 113},
    {32823, 130, 0, 114},   {32825, 479, 0, 132},   {32826, 480, 0, 133},   {32829, 495, 0, 130},
    {32830, 115, 0, 122},   {32831, 116, 0, 123},   {32833, 103, 0, 121},   {32834, 418, 0, 118},
    {32837, 420, 0, 127},   {32840, 421, 0, 125},   {32841, 422, 0, 124},   {32842, 248, 0, 137},
    {32843, 423, 0, 55},
};

// The six popups of the bar by position, and the Capture sub-menu at the top of the Tool popup.
constexpr TextId kPopupTexts[] = {297, 298, 299, 171, 300, 301};
// Index 4 of the bar is the popup labelled 300, whose first item (position 0) is this Capture
// sub-menu.
constexpr TextId kCaptureText = 260;
constexpr int kToolPopup = 4;

// A document holds at most this many pages; adding and capturing pages stop there.
constexpr int kPageLimit = 999;

// Linear search. Returns nullptr for any id not listed, such as dialog buttons or system commands.
const MenuCommand* FindMenuCommand(UINT itemId)
{
    for (const MenuCommand& c : kMenuCommands)
        if (c.itemId == itemId)
            return &c;
    return nullptr;
}

// Text after a tab is drawn right-aligned in a Win32 menu. For example, item 57600 shows text 304
// on the left and its shortcut text 320 on the right.
CString MenuItemText(const MenuCommand& c)
{
    CString text = PanelText(c.text);
    if (c.shortcut)
        text = text + L"\t" + PanelText(c.shortcut);
    return text;
}

platform::window::MenuItemDesc Item(UINT itemId)
{
    platform::window::MenuItemDesc item;
    if (const MenuCommand* c = FindMenuCommand(itemId))
        item.text = MenuItemText(*c).Str();
    item.id = itemId;
    return item;
}

platform::window::MenuItemDesc Separator()
{
    platform::window::MenuItemDesc item;
    item.flags = MF_SEPARATOR;
    return item;
}

platform::window::MenuItemDesc Popup(TextId text, std::vector<platform::window::MenuItemDesc> items)
{
    platform::window::MenuItemDesc popup;
    popup.text = PanelText(text).Str();
    popup.flags = MF_POPUP;
    popup.items = std::move(items);
    return popup;
}

// The popups are pushed in the same order as kPopupTexts, because OnInitDialog relabels them by
// position.
void RegisterDrawingMenu()
{
    using platform::window::MenuItemDesc;
    std::vector<MenuItemDesc> bar;
    bar.push_back(Popup(297, {Item(57600), Item(57601), Item(57603), Item(57604), Separator(), Item(32865),
                              Item(32867), Separator(), Item(57607), Separator(), Item(32817)}));
    bar.push_back(Popup(298, {Item(57643), Item(57644), Separator(), Item(57634), Item(57637)}));
    bar.push_back(Popup(299, {Item(32845)}));
    bar.push_back(Popup(171, {Item(32820), Separator(), Item(32821), Item(32822), Item(32823)}));
    bar.push_back(Popup(300, {Popup(kCaptureText, {Item(32825), Item(32826)}), Separator(), Item(32829),
                              Item(32830), Item(32831), Item(32833), Separator(), Item(32834), Separator(),
                              Item(32837), Item(32840), Item(32841)}));
    bar.push_back(Popup(301, {Item(32842), Separator(), Item(32843)}));
    platform::window::RegisterMenuResource(CDlgDrawingWindow::kMenuId, bar);

    // Each Ctrl+key shortcut sends the same item id as its menu entry, so it reaches OnCommand and
    // posts the same panel command.
    const BYTE ctrl = FVIRTKEY | FCONTROL;
    platform::window::RegisterAcceleratorResource(
        CDlgDrawingWindow::kAcceleratorId,
        {{ctrl, 'N', 57600}, {ctrl, 'O', 57601}, {ctrl, 'S', 57603}, {ctrl, 'P', 57607}, {ctrl, 'Z', 57643},
         {ctrl, 'Y', 57644}, {ctrl, 'C', 57634}, {ctrl, 'V', 57637}});
}

// The framed template holds one static child that becomes the drawing host. The full-screen
// template has no items.
void RegisterDrawingTemplates()
{
    using platform::window::DialogItemDesc;
    using platform::window::DialogTemplateDesc;
    DialogTemplateDesc framed;
    framed.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
                   WS_CLIPCHILDREN | DS_SETFONT | DS_FIXEDSYS;
    framed.caption = L"White board";
    framed.cx = 320;
    framed.cy = 200;
    DialogItemDesc host;
    host.className = L"Static";
    host.id = CDlgDrawingWindow::kDrawingHostId;
    host.style = WS_CHILD;
    host.cx = 320;
    host.cy = 180;
    framed.items.push_back(host);
    platform::window::RegisterDialogTemplate(CDlgDrawingWindow::kTemplateId, framed);

    DialogTemplateDesc full;
    full.style = WS_POPUP | DS_SETFONT | DS_FIXEDSYS;
    full.cx = 320;
    full.cy = 200;
    platform::window::RegisterDialogTemplate(CDlgDrawingWindowFull::kTemplateId, full);
}

// The check-message dialog's template lives with the other whiteboard resources.
void RegisterCheckMessageTemplate()
{
    using platform::window::DialogTemplateDesc;
    DialogTemplateDesc box;
    box.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;
    box.cx = 357;
    box.cy = 100;
    // The ids 1002, 1125 and 1124 and template 158 are the values of kNoButtonId, kMessageId,
    // kCheckBoxId and kTemplateId in CDlgDrawingCheckMsg.
    auto add = [&box](const wchar_t* cls, int id, DWORD style, short x, short y, short cx, short cy) {
        box.items.push_back(platform::window::ChildItem(cls, id, style, x, y, cx, cy));
    };
    add(L"Button", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 146, 76, 64, 16);
    add(L"Button", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, 286, 76, 64, 16);
    add(L"Button", 1002, WS_TABSTOP | BS_PUSHBUTTON, 216, 76, 64, 16);
    add(L"Static", 1125, 0, 50, 12, 297, 36);
    add(L"Button", 1124, WS_TABSTOP | BS_AUTOCHECKBOX, 50, 54, 297, 12);
    platform::window::RegisterDialogTemplate(158, box);
}

// May return null; every caller in this file checks the result before using it.
IMainDialogServices* Main()
{
    return GetMainDialog();
}

// The canvas the menu's states follow: the whiteboard canvas in whiteboard mode, else the overlay.
CDlgCanvas* MenuTargetCanvas(CDlgCanvas* hosted)
{
    // With no main dialog, the hosted canvas is used. In mode 2 a hosted canvas wins. Otherwise
    // the main dialog's current canvas is used, which becomes null if it is not a CDlgCanvas.
    IMainDialogServices* main = Main();
    if (!main)
        return hosted;
    if (main->GetMode() == 2 && hosted)
        return hosted;
    return dynamic_cast<CDlgCanvas*>(main->GetCurrentCanvas());
}

BOOL CanUndoOn(const CDlgCanvas* canvas, bool redo)
{
    // A missing canvas or current page disables both undo and redo.
    const CSLWPage* page = canvas ? canvas->m_pages.GetCurrentPage() : nullptr;
    if (!page)
        return FALSE;
    return redo ? !page->m_undo.m_redoList.empty() : !page->m_undo.m_undoList.empty();
}

void SendToMain(UINT message)
{
    // Sends synchronously, so main has handled the message before this returns. Nothing is sent if
    // main or its window is missing.
    if (IMainDialogServices* main = Main(); main && main->GetMainWindow())
        ::SendMessageW(main->GetMainWindow(), message, 0, 0);
}

}  // namespace

void RegisterDrawingWindowResources()
{
    // A function-local static is initialised once, even under concurrent calls. Both window
    // constructors can therefore call this, and the resources are registered exactly once.
    static const bool registered = [] {
        RegisterDrawingTemplates();
        RegisterCheckMessageTemplate();
        RegisterDrawingMenu();
        return true;
    }();
    (void)registered;
}

// First shrinks the rectangle to the screen's size, then slides it inside. Example: screen
// {0,0,1920,1080} and rect {1800,100,2200,500}. The width of 400 fits, and right 2200 > 1920, so
// the rect shifts by -280 to {1520,100,1920,500}. Vertically it is kept inside 0 to the screen
// height. Nothing happens when rect or main is null.
void ClampRectToScreen(RECT* rect)
{
    IMainDialogServices* main = Main();
    if (!rect || !main)
        return;
    RECT s{};
    main->GetScreenRect(&s);
    const LONG width = s.right - s.left;
    const LONG height = s.bottom - s.top;
    if (rect->right - rect->left > width)
        rect->right = rect->left + width;
    if (rect->bottom - rect->top > height)
        rect->bottom = rect->top + height;
    if (rect->left < s.left)
        ::OffsetRect(rect, s.left - rect->left, 0);
    else if (rect->right > s.right)
        ::OffsetRect(rect, s.right - rect->right, 0);
    // The screen areas all start at the top of the desktop.
    if (rect->top < 0)
        ::OffsetRect(rect, 0, -rect->top);
    else if (rect->bottom > height)
        ::OffsetRect(rect, 0, height - rect->bottom);
}

// Centres the largest w:h rectangle in area, then insets it by one pixel; products are computed in
// long long so they cannot overflow. Example: area 1000x500 and w:h 4:3 give scaledWidth 4*500/3 =
// 666 < 1000. The margin is (1000-666)/2 = 167, so left 167 and right 833, then {168,1,832,499}
// after the inset. Any non-positive size gives an empty rect.
RECT FitRectToAspectInset(RECT area, int w, int h)
{
    const long long width = area.right - area.left;
    const long long height = area.bottom - area.top;
    if (width <= 0 || height <= 0 || w <= 0 || h <= 0)
        return RECT{0, 0, 0, 0};
    RECT fit = area;
    const long long scaledWidth = static_cast<long long>(w) * height / h;
    if (scaledWidth < width) {
        const LONG margin = static_cast<LONG>((width - scaledWidth) / 2);
        fit.left += margin;
        fit.right -= margin;
    } else {
        const long long scaledHeight = static_cast<long long>(h) * width / w;
        const LONG margin = static_cast<LONG>((height - scaledHeight) / 2);
        fit.top += margin;
        fit.bottom -= margin;
    }
    ::InflateRect(&fit, -1, -1);
    return fit;
}

// ---- the framed window ----------------------------------------------------------------------------------------

CDlgDrawingWindow::CDlgDrawingWindow(CWnd* parent) : CDialog(kTemplateId, parent)
{
    RegisterDrawingWindowResources();
}

CDlgDrawingWindow::~CDlgDrawingWindow()
{
    // Destroys the window if it still exists, so OnDestroy frees the menu, accelerators and queued
    // records.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDlgDrawingWindow::Create(CWnd* parent)
{
    return CDialog::Create(kTemplateId, parent);
}

// WindowProc calls the callback only when both it and the context are non-null.
void CDlgDrawingWindow::SetCommandCallback(PanelCommandCallback callback, void* context)
{
    m_pfnCommand = callback;
    m_pCommandContext = context;
}

void CDlgDrawingWindow::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kDrawingHostId, m_wndDrawingHost);
}

BOOL CDlgDrawingWindow::OnInitDialog()
{
    ::SetMenu(m_hWnd, ::LoadMenuW(nullptr, MAKEINTRESOURCEW(kMenuId)));
    CDialog::OnInitDialog();
    // The same icon serves as both the large and the small icon.
    m_hIcon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(128));
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // Used by PreTranslateMessage and destroyed in OnDestroy.
    m_hAccel = ::LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(kAcceleratorId));

    // The menu in the user-interface language.
    if (HMENU bar = ::GetMenu(m_hWnd)) {
        // Passing the existing sub-menu handle with MF_POPUP keeps each popup attached while its
        // label is replaced by the translated text.
        for (int i = 0; i < static_cast<int>(std::size(kPopupTexts)); ++i)
            if (HMENU popup = ::GetSubMenu(bar, i))
                ::ModifyMenuW(bar, static_cast<UINT>(i), MF_BYPOSITION | MF_POPUP | MF_STRING,
                              reinterpret_cast<UINT_PTR>(popup), PanelText(kPopupTexts[i]).GetString());
        if (HMENU tool = ::GetSubMenu(bar, kToolPopup))
            if (HMENU capture = ::GetSubMenu(tool, 0))
                ::ModifyMenuW(tool, 0, MF_BYPOSITION | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(capture),
                              PanelText(kCaptureText).GetString());
        // MF_BYCOMMAND also searches nested popups, so one pass relabels every item in the bar.
        for (const MenuCommand& c : kMenuCommands)
            ::ModifyMenuW(bar, c.itemId, MF_BYCOMMAND | MF_STRING, c.itemId, MenuItemText(c).GetString());
        ::DrawMenuBar(m_hWnd);
    }

    m_wndStatusBar.Create(this);
    AfxRepositionBars(this);

    RECT window{}, client{}, status{};
    GetWindowRect(&window);
    GetClientRect(&client);
    if (m_wndStatusBar.m_hWnd)
        m_wndStatusBar.GetWindowRect(&status);
    // The frame's extra size includes the status bar height. This makes kMinDrawingWidth and
    // kMinDrawingHeight minimums for the drawing area itself; OnGetMinMaxInfo relies on that.
    m_nFrameExtraWidth = (window.right - window.left) - (client.right - client.left);
    m_nFrameExtraHeight = (window.bottom - window.top) - (client.bottom - client.top) + (status.bottom - status.top);

    const int width = m_nFrameExtraWidth + kMinDrawingWidth;
    const int height = m_nFrameExtraHeight + kMinDrawingHeight;
    int x = 0, y = 0, w = 0, h = 0;
    RECT placed{};
    // All four saved values must be read; if any one is missing, the window is centred instead.
    if (ReadPlacementValue(L"WhiteBoardWindowX", x) && ReadPlacementValue(L"WhiteBoardWindowY", y) &&
        ReadPlacementValue(L"WhiteBoardWindowWidth", w) && ReadPlacementValue(L"WhiteBoardWindowHeight", h)) {
        placed = RECT{x, y, x + w, y + h};
    } else {
        IMainDialogServices* main = Main();
        // Selection 0 uses the primary screen's metrics; other selections use main's screen rect.
        // Without main the default selection is 1 and the metrics are used. The centre is measured
        // from 0, so a 1920x1080 reference and an 800x600 window give {560,240,1360,840}.
        // Selection 2 then moves it one reference width (1920) to the right.
        const int selection = main ? main->GetDisplaySelection() : 1;
        RECT reference{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
        if (main && selection != 0)
            main->GetScreenRect(&reference);
        const int refWidth = reference.right - reference.left;
        const int refHeight = reference.bottom - reference.top;
        const int left = refWidth / 2 - width / 2;
        const int top = refHeight / 2 - height / 2;
        placed = RECT{left, top, left + width, top + height};
        if (selection == 2)
            ::OffsetRect(&placed, refWidth, 0);
    }
    // Saved placements are clamped too, so a position recorded on a different screen layout is
    // pulled back on screen.
    ClampRectToScreen(&placed);
    MoveWindow(&placed);
    LayoutDrawingArea(m_nToolBarSize);
    return TRUE;
}

int CDlgDrawingWindow::PostCommand(int command)
{
    // The record's id is shifted by kCommandOffset, with value 2 and device 0. Once posted, it
    // belongs to the message queue and is freed by WindowProc or FreeQueuedCommands. If the post
    // fails, it is freed here and 0 is returned.
    auto* record = new (std::nothrow) COMMAND_DATA{command + kCommandOffset, 2, 0};
    if (!record)
        return 0;
    if (!PostMessage(WM_PANEL_COMMAND, kPanelCommand, reinterpret_cast<LPARAM>(record))) {
        delete record;
        return 0;
    }
    Invalidate(TRUE);
    return 1;
}

void CDlgDrawingWindow::LayoutDrawingArea(int toolBarSize)
{
    // The tool bar size is stored even when there is no host yet. A minimised window collapses the
    // host to zero size.
    m_nToolBarSize = toolBarSize;
    if (!m_wndDrawingHost.m_hWnd)
        return;
    if (IsIconic()) {
        m_wndDrawingHost.MoveWindow(0, 0, 0, 0);
        return;
    }
    const RECT drawing = GetDrawingRect();
    m_wndDrawingHost.MoveWindow(&drawing);
}

// The client area minus the status bar height. It is empty when there is no window or the window
// is minimised.
RECT CDlgDrawingWindow::GetDrawingRect()
{
    if (!m_hWnd || IsIconic())
        return RECT{0, 0, 0, 0};
    RECT client{};
    GetClientRect(&client);
    if (m_wndStatusBar.m_hWnd) {
        RECT status{};
        m_wndStatusBar.GetWindowRect(&status);
        client.bottom -= status.bottom - status.top;
    }
    return client;
}

// Only answers update-UI queries and returns FALSE for everything else, because real commands go
// through OnCommand. A document at exactly 999 pages disables adding and capturing pages. Item
// 32826 also needs main's capture-area check. Unlisted items keep whatever state they have.
BOOL CDlgDrawingWindow::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (code != CN_UPDATE_COMMAND_UI || !extra)
        return FALSE;
    auto* ui = static_cast<CCmdUI*>(extra);
    CDlgCanvas* canvas = MenuTargetCanvas(m_pCanvas);
    IMainDialogServices* main = Main();
    const bool full = canvas && canvas->m_pages.GetPageCount() == kPageLimit;
    switch (id) {
    case 32821:
    case 32822:
    case 32825:
        ui->Enable(!full);
        return TRUE;
    case 32826:
        ui->Enable(!full && main && main->IsCaptureAreaLargeEnough());
        return TRUE;
    case 57634:
        ui->Enable(canvas && canvas->HasSelection());
        return TRUE;
    case 57637:
        ui->Enable(main && main->CanPaste());
        return TRUE;
    case 57643:
        ui->Enable(CanUndoOn(canvas, false));
        return TRUE;
    case 57644:
        ui->Enable(CanUndoOn(canvas, true));
        return TRUE;
    default:
        (void)handlerInfo;
        return FALSE;
    }
}

BOOL CDlgDrawingWindow::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Example: Ctrl+N gives id 57600, which posts command 107. The base still sees every command
    // afterwards, including ids not in the table.
    if (const MenuCommand* c = FindMenuCommand(LOWORD(wParam)))
        PostCommand(c->command);
    return CDialog::OnCommand(wParam, lParam);
}

void CDlgDrawingWindow::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu)
{
    CDialog::OnInitMenuPopup(popup, index, sysMenu);
    // Only non-system popups go through the update-UI path, which ends in OnCmdMsg.
    if (!sysMenu)
        AfxUpdateMenuPopup(this, popup);
}

BOOL CDlgDrawingWindow::PreTranslateMessage(MSG* msg)
{
    IMainDialogServices* main = Main();
    // A click on the status bar goes to that child window, not to this dialog's mouse handlers, so
    // open panels are closed here instead.
    if ((msg->message == WM_NCLBUTTONDOWN || msg->message == WM_LBUTTONDOWN) && m_wndStatusBar.m_hWnd &&
        msg->hwnd == m_wndStatusBar.m_hWnd && main) {
        main->HideSubPanels();
        main->CloseEditMenus();
        main->CommitTextInputs();
        main->CloseQuickToolBars(-1);
    }
    // Swallowing Escape keeps it from reaching the dialog's cancel handling, which would post
    // command 120 through OnCancel.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return TRUE;
    if (m_hAccel && ::TranslateAcceleratorW(m_hWnd, m_hAccel, msg))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

LRESULT CDlgDrawingWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The record is freed before the callback runs, and the callback gets a stack copy with the
    // offset removed. The base receives lParam 0, so it never sees the freed pointer.
    if (message == WM_PANEL_COMMAND && wParam == kPanelCommand && lParam) {
        if (IMainDialogServices* main = Main()) {
            main->HideSubPanels();
            main->CloseEditMenus();
        }
        auto* record = reinterpret_cast<COMMAND_DATA*>(lParam);
        COMMAND_DATA copy{record->nID - kCommandOffset, record->nValue, record->nDevice};
        delete record;
        if (m_pfnCommand && m_pCommandContext)
            m_pfnCommand(m_pCommandContext, &copy);
        return CDialog::WindowProc(message, wParam, 0);
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CDlgDrawingWindow::OnCancel()
{
    // Posts the same command as the system close instead of ending the dialog.
    PostCommand(120);
}

void CDlgDrawingWindow::OnSysCommand(UINT id, LPARAM lParam)
{
    IMainDialogServices* main = Main();
    // The low four bits of a system command's id are used by the system, so they are masked off
    // before comparing.
    switch (id & 0xFFF0) {
    case SC_MAXIMIZE:
        // The maximise box switches to the full-screen whiteboard instead.
        PostCommand(103);
        // Maximise and close return without calling the base, so the window neither maximises nor
        // closes here.
        return;
    case SC_CLOSE:
        PostCommand(120);
        return;
    case SC_MINIMIZE: {
        CWnd* magnifier = nullptr;
        if (main) {
            main->HideSubPanels();
            main->CloseEditMenus();
            magnifier = main->GetMagnifierInUse();
        }
        if (magnifier && magnifier->m_hWnd && magnifier->IsWindowVisible()) {
            magnifier->ShowWindow(SW_HIDE);
            s_bMagnifierHiddenByMinimize = 1;
        } else {
            s_bMagnifierHiddenByMinimize = 0;
        }
        // Minimising falls through to the base, so the window still minimises after the magnifier
        // is hidden.
        break;
    }
    case SC_RESTORE:
        // The magnifier is shown again only if the last minimise hid it. The flag is cleared
        // either way.
        if (s_bMagnifierHiddenByMinimize && main)
            if (CWnd* magnifier = main->GetMagnifierInUse(); magnifier && magnifier->m_hWnd)
                magnifier->ShowWindow(SW_SHOW);
        s_bMagnifierHiddenByMinimize = 0;
        break;
    default:
        break;
    }
    CDialog::OnSysCommand(id, lParam);
}

void CDlgDrawingWindow::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CDialog::OnGetMinMaxInfo(info);
    // The minimum keeps the drawing area at its minimum size. The maximum is main's screen size,
    // and is left as the base set it when there is no main.
    info->ptMinTrackSize = POINT{m_nFrameExtraWidth + kMinDrawingWidth, m_nFrameExtraHeight + kMinDrawingHeight};
    if (IMainDialogServices* main = Main()) {
        RECT s{};
        main->GetScreenRect(&s);
        info->ptMaxTrackSize = POINT{s.right - s.left, s.bottom - s.top};
    }
}

void CDlgDrawingWindow::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // Sizes reported while minimised are skipped, so the host and the saved rectangle keep their
    // last normal values.
    if (type == SIZE_MINIMIZED || IsIconic())
        return;
    if (m_wndStatusBar.m_hWnd)
        AfxRepositionBars(this);
    if (m_wndDrawingHost.m_hWnd) {
        const RECT drawing = GetDrawingRect();
        m_wndDrawingHost.MoveWindow(&drawing);
    }
    SendToMain(kMsgResized);
    // Consumed by the next OnPaint, which invalidates the Button children once.
    m_bRepaintChildren = 1;
    GetWindowRect(&m_rcLastWindow);
    Invalidate(FALSE);
}

void CDlgDrawingWindow::OnMove(int x, int y)
{
    CDialog::OnMove(x, y);
    if (IsIconic())
        return;
    SendToMain(kMsgMoved);
    GetWindowRect(&m_rcLastWindow);
}

void CDlgDrawingWindow::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    if (show) {
        RECT rect{};
        GetWindowRect(&rect);
        ClampRectToScreen(&rect);
        m_rcLastWindow = rect;
        MoveWindow(&rect);
        return;
    }
    // ShowCursor returns the new display count; looping until it reaches 0 or more leaves the
    // cursor visible once the window is hidden.
    while (::ShowCursor(TRUE) < 0) {
    }
    StorePlacement();
}

void CDlgDrawingWindow::StorePlacement()
{
    RECT rect{};
    GetWindowRect(&rect);
    // Each value only after the one before it was written, so a failure leaves no mixed placement behind.
    WritePlacementValue(L"WhiteBoardWindowX", rect.left) && WritePlacementValue(L"WhiteBoardWindowY", rect.top) &&
        WritePlacementValue(L"WhiteBoardWindowWidth", rect.right - rect.left) &&
        WritePlacementValue(L"WhiteBoardWindowHeight", rect.bottom - rect.top);
}

void CDlgDrawingWindow::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CDialog::OnActivate(state, other, minimized);
    IMainDialogServices* main = Main();
    if (!main)
        return;
    CDlgCamera* camera = main->GetCameraWindowOfScreen();
    if (CWnd* toolBox = main->GetToolBoxWindow(); toolBox && toolBox->m_hWnd) {
        // Inserting after this window places the tool box directly below it in the z-order.
        toolBox->SetWindowPos(this, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (camera && camera->m_hWnd)
            camera->RestackIndicator();
    }
    // On deactivation only the z-order is fixed; the canvas and camera work below runs only on
    // activation.
    if (state == WA_INACTIVE)
        return;
    main->SetActiveCanvas(0);
    if (ICameraCanvas* cameraCanvas = main->GetCameraDrawingCanvas()) {
        cameraCanvas->CloseEditMenuFor(-1);
        cameraCanvas->CommitTextInput();
        if (cameraCanvas->HasSelection()) {
            cameraCanvas->ClearSelection();
            cameraCanvas->RedrawAll();
            if (CWnd* window = cameraCanvas->GetWindow(); window && window->m_hWnd)
                window->Invalidate();
        }
    }
    if (camera && camera->m_hWnd && camera->IsWindowVisible())
        camera->SetTimer(11, 50);
    // A zero-delay timer defers the cursor and repaint work in OnTimer until the activation
    // messages have been handled.
    SetTimer(kTimerActivated, 0);
}

void CDlgDrawingWindow::OnTimer(UINT_PTR id)
{
    if (id != kTimerActivated) {
        CDialog::OnTimer(id);
        return;
    }
    // Killed first so the timer fires only once per activation.
    KillTimer(kTimerActivated);
    if (IMainDialogServices* main = Main())
        main->UpdateDeviceCursors();
    Invalidate();
    if (m_pCanvas && m_pCanvas->m_hWnd) {
        // Setting m_rerender makes the canvas redraw its content, not just repaint it.
        m_pCanvas->m_rerender = 1;
        m_pCanvas->Invalidate();
    }
}

void CDlgDrawingWindow::OnPaint()
{
    CPaintDC dc(this);
    if (m_bRepaintChildren) {
        m_bRepaintChildren = 0;
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            wchar_t name[16] = {};
            ::GetClassNameW(child, name, 16);
            if (::wcscmp(name, L"Button") == 0)
                ::InvalidateRect(child, nullptr, TRUE);
        }
    }
    if (m_pCanvas && m_pCanvas->m_hWnd)
        m_pCanvas->Invalidate(TRUE);
}

BOOL CDlgDrawingWindow::OnEraseBkgnd(CDC*)
{
    // Reports the background as erased without painting anything.
    return TRUE;
}

BOOL CDlgDrawingWindow::OnHelpInfo(HELPINFO*)
{
    return TRUE;
}

// commitText is TRUE only for non-client clicks. Clicks in the client area close panels but leave
// text inputs uncommitted.
void CDlgDrawingWindow::CloseTransientPanels(BOOL commitText)
{
    IMainDialogServices* main = Main();
    if (!main)
        return;
    main->HideSubPanels();
    main->CloseQuickToolBars(-1);
    main->CloseEditMenus();
    if (commitText)
        main->CommitTextInputs();
}

void CDlgDrawingWindow::OnLButtonDown(UINT flags, POINT point)
{
    CloseTransientPanels(FALSE);
    CDialog::OnLButtonDown(flags, point);
}

void CDlgDrawingWindow::OnRButtonDown(UINT flags, POINT point)
{
    CloseTransientPanels(FALSE);
    CDialog::OnRButtonDown(flags, point);
}

void CDlgDrawingWindow::OnNcLButtonDown(UINT hitTest, POINT point)
{
    CloseTransientPanels(TRUE);
    CDialog::OnNcLButtonDown(hitTest, point);
}

void CDlgDrawingWindow::OnNcRButtonDown(UINT hitTest, POINT point)
{
    CloseTransientPanels(TRUE);
    CDialog::OnNcRButtonDown(hitTest, point);
}

void CDlgDrawingWindow::OnDestroy()
{
    // Runs while the window still exists, so records still queued for it are freed rather than
    // lost with the window.
    FreeQueuedCommands();
    if (HMENU bar = ::GetMenu(m_hWnd))
        ::DestroyMenu(bar);
    if (m_hAccel) {
        ::DestroyAcceleratorTable(m_hAccel);
        m_hAccel = nullptr;
    }
    CDialog::OnDestroy();
}

void CDlgDrawingWindow::FreeQueuedCommands()
{
    if (!m_hWnd)
        return;
    MSG msg;
    // Only this window's WM_PANEL_COMMAND messages are removed, and only those carrying
    // kPanelCommand own a record to free.
    while (::PeekMessageW(&msg, m_hWnd, WM_PANEL_COMMAND, WM_PANEL_COMMAND, PM_REMOVE))
        if (msg.wParam == kPanelCommand)
            delete reinterpret_cast<COMMAND_DATA*>(msg.lParam);
}

BOOL CDlgDrawingWindow::ReadPlacementValue(LPCWSTR name, int& value)
{
    // A new registry accessor is opened on the user's settings key for each value.
    return CRegistryAccess(HKEY_CURRENT_USER, SLW_SETTINGS_KEY).ReadDWord(name, value);
}

BOOL CDlgDrawingWindow::WritePlacementValue(LPCWSTR name, int value)
{
    return CRegistryAccess(HKEY_CURRENT_USER, SLW_SETTINGS_KEY).WriteDWord(name, value);
}

// ---- the full-screen host -------------------------------------------------------------------------------------

CDlgDrawingWindowFull::CDlgDrawingWindowFull(CWnd* parent) : CDialog(kTemplateId, parent)
{
    RegisterDrawingWindowResources();
}

CDlgDrawingWindowFull::~CDlgDrawingWindowFull()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDlgDrawingWindowFull::Create(CWnd* parent)
{
    return CDialog::Create(kTemplateId, parent);
}

BOOL CDlgDrawingWindowFull::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return TRUE;
    // Closing the host is handed to the main window as a posted WM_CLOSE, and the message is
    // consumed here.
    if (msg->message == WM_SYSCOMMAND && msg->wParam == SC_CLOSE) {
        // The host stays; closing is the main dialog's decision.
        if (IMainDialogServices* main = Main(); main && main->GetMainWindow())
            ::PostMessageW(main->GetMainWindow(), WM_CLOSE, 0, 0);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

BOOL CDlgDrawingWindowFull::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Returns TRUE so the default focus is applied.
    return TRUE;
}
