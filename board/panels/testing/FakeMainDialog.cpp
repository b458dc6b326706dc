/*
 * Implements the main-dialog services by recording each call's name (with its arguments) in
 * m_calls and returning the values held in its members. It creates a small hidden popup window
 * whose messages of interest are kept in m_received, and it registers itself as the main dialog
 * for its lifetime. Pen input is routed by hand: OnPenDown presses the button under a point and
 * remembers it per device, RouteRelease sends the release to that same button, and
 * ReleasePressedButtons clears the remembered presses. Panel commands reach m_commands through the
 * callback that InstallIn puts into a panel.
 */
#include "board/panels/testing/FakeMainDialog.h"

#include <cstdlib>

#include "board/services/DIB.h"
#include "platform/window/Screen.h"

#include "board/panels/CustomControls.h"
#include "board/panels/DlgToolBoxBase.h"
#include "board/panels/ToolBoxButton.h"
#include "platform/base/CString.h"
#include "platform/window/Display.h"

#include <utility>

class CFakeMainDialog::Window : public CWnd {
public:
    explicit Window(CFakeMainDialog& owner) : m_owner(owner) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Only close, touch, left-press and application messages (WM_USER and above) are recorded;
        // the rest pass on unrecorded.
        if (message == WM_CLOSE || message == WM_TOUCH || message == WM_LBUTTONDOWN || message >= WM_USER)
            m_owner.m_received.push_back({message, wParam, lParam});
        if (message == WM_CLOSE)
            return 0;  // the real dialog asks first; the stand-in stays
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    CFakeMainDialog& m_owner;
};

CFakeMainDialog::CFakeMainDialog()
{
    m_pWindow = new Window(*this);
    // A 10 by 10 popup at the origin, created without WS_VISIBLE, so it gives a real HWND without
    // showing.
    m_pWindow->CreateEx(0, AfxWndClassName(), L"Main dialog", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    // Registration comes last, so the window already exists when code reaches it through
    // GetMainDialog.
    SetMainDialog(this);
}

CFakeMainDialog::~CFakeMainDialog()
{
    // The registration is cleared only if no other main dialog has replaced this one since.
    if (GetMainDialog() == this)
        SetMainDialog(nullptr);
    delete m_pWindow;
}

int CFakeMainDialog::GetMode() const
{
    m_calls.emplace_back("GetMode");
    return m_nMode;
}

int CFakeMainDialog::GetScreenKind() const
{
    m_calls.emplace_back("GetScreenKind");
    return m_nScreenKind;
}

int CFakeMainDialog::GetMouseState() const
{
    m_calls.emplace_back("GetMouseState");
    return m_nMouseState;
}

HWND CFakeMainDialog::GetMainWindow() const
{
    m_calls.emplace_back("GetMainWindow");
    return m_pWindow ? m_pWindow->m_hWnd : nullptr;
}

void CFakeMainDialog::GetScreenRect(RECT* rect) const
{
    m_calls.emplace_back("GetScreenRect");
    if (rect)
        *rect = m_rcScreen;
}

void CFakeMainDialog::InstallIn(CDlgToolBoxBase& panel)
{
    // Commands of that panel then come through PanelCommandCallback with this object as the
    // context.
    panel.m_pfnCommand = &CFakeMainDialog::PanelCommandCallback;
    panel.m_pCommandContext = this;
}

void CFakeMainDialog::PanelCommandCallback(void* context, COMMAND_DATA* command)
{
    // The record is copied into m_commands, so the caller keeps ownership of the pointer.
    if (context && command)
        static_cast<CFakeMainDialog*>(context)->m_commands.push_back(*command);
}

void CFakeMainDialog::OnPenDown(int device, POINT screen)
{
    // Only windows with a permanent MFC object are found; for any other window FromHandlePermanent
    // gives null and the press is ignored.
    OnPenDown(device, CWnd::FromHandlePermanent(::WindowFromPoint(screen)), screen);
}

void CFakeMainDialog::OnPenDown(int device, CWnd* target, POINT screen)
{
    if (!target)
        return;
    POINT client = screen;
    target->ScreenToClient(&client);
    // m_bRouted is set only for the length of the press call, and the button is remembered for
    // this device; windows of other types are not remembered.
    if (auto* tool = dynamic_cast<CToolBoxButton*>(target)) {
        tool->m_nDevice = device;
        tool->m_bRouted = 1;
        tool->OnLButtonDown(MK_LBUTTON, client);
        tool->m_bRouted = 0;
        m_pressed[device] = tool->m_hWnd;
    } else if (auto* custom = dynamic_cast<CCustomButton*>(target)) {
        custom->m_nDevice = device;
        custom->m_bRouted = TRUE;
        custom->OnLButtonDown(MK_LBUTTON, client);
        custom->m_bRouted = FALSE;
        m_pressed[device] = custom->m_hWnd;
    }
}

void CFakeMainDialog::RouteRelease(int device, POINT screen)
{
    // A device with no remembered press has nothing to release.
    const auto it = m_pressed.find(device);
    if (it == m_pressed.end())
        return;
    CWnd* target = CWnd::FromHandlePermanent(it->second);
    if (!target)
        return;
    POINT client = screen;
    // The release goes to the button that took the press, with the lift point in that button's
    // coordinates, even when the pen lifts over another window.
    target->ScreenToClient(&client);
    if (auto* tool = dynamic_cast<CToolBoxButton*>(target)) {
        tool->m_bRouted = 1;
        tool->OnLButtonUp(0, client);
        tool->m_bRouted = 0;
    } else if (auto* custom = dynamic_cast<CCustomButton*>(target)) {
        custom->m_bRouted = TRUE;
        custom->OnLButtonUp(0, client);
        custom->m_bRouted = FALSE;
    }
}

void CFakeMainDialog::OnPenUp(int device, POINT screen)
{
    RouteRelease(device, screen);
    // The release comes first, so the button still holds its press state when it handles the lift.
    ReleasePressedButtons(device);
}

void CFakeMainDialog::ReleasePressedButtons(int device)
{
    for (auto it = m_pressed.begin(); it != m_pressed.end();) {
        // Device -1 clears every device's press; any other number clears only its own entry.
        if (device != -1 && it->first != device) {
            ++it;
            continue;
        }
        if (CWnd* target = CWnd::FromHandlePermanent(it->second)) {
            if (auto* tool = dynamic_cast<CToolBoxButton*>(target); tool && tool->m_bPressed) {
                tool->m_bPressed = 0;
                tool->Invalidate(TRUE);
            } else if (auto* custom = dynamic_cast<CCustomButton*>(target);
                       custom && (custom->m_nDevice < 0 || custom->m_nDevice == it->first)) {
                custom->m_bArmed = FALSE;
                custom->Invalidate(FALSE);
            }
        }
        // The entry is erased whether or not its window still exists.
        it = m_pressed.erase(it);
    }
}

void CFakeMainDialog::HideSubPanels() { m_calls.emplace_back("HideSubPanels"); }

void CFakeMainDialog::ResetPanelButtons() { m_calls.emplace_back("ResetPanelButtons"); }

void CFakeMainDialog::CloseQuickToolBars(int device)
{
    m_calls.push_back("CloseQuickToolBars " + std::to_string(device));
    // The optional hook lets a test react to the call after it has been recorded.
    if (m_onCloseQuickToolBars)
        m_onCloseQuickToolBars(device);
}

void CFakeMainDialog::ShowToolBoxMenu(int kind, int show)
{
    m_calls.push_back("ShowToolBoxMenu " + std::to_string(kind) + " " + std::to_string(show));
}

void CFakeMainDialog::SetCommandDeviceToLastInput()
{
    m_calls.emplace_back("SetCommandDeviceToLastInput");
    m_nCommandDevice = m_nLastInputDevice;
}

CMouseInfo* CFakeMainDialog::GetDeviceInfo(int device)
{
    // Device numbers outside the m_devices range give null.
    if (device < 0 || device >= static_cast<int>(m_devices.size()))
        return nullptr;
    return &m_devices[static_cast<size_t>(device)];
}

BOOL CFakeMainDialog::GetDeviceToolButtons(int device, int* group, int* button)
{
    // The call is recorded even when the device is unknown and FALSE is returned.
    m_calls.push_back("GetDeviceToolButtons " + std::to_string(device));
    const CMouseInfo* info = GetDeviceInfo(device);
    if (!info)
        return FALSE;
    GetToolButtonsOfDevice(*info, group, button);
    return TRUE;
}

BOOL CFakeMainDialog::GetWhiteboardWindowRect(RECT* rect) const
{
    if (rect)
        *rect = m_rcWhiteboard;
    // The rectangle is copied in every case, but TRUE comes only when its width is positive.
    return m_rcWhiteboard.right > m_rcWhiteboard.left;
}

CWnd* CFakeMainDialog::GetEraserPanel() { return m_pEraserPanel; }

void CFakeMainDialog::RerenderCanvas() { m_calls.emplace_back("RerenderCanvas"); }

CMgrSettingData* CFakeMainDialog::GetSettings() { return m_pSettings; }

void CFakeMainDialog::StartDocument(int kind, const CString& path)
{
    m_documents.push_back({path.Str(), kind});
    m_calls.push_back("StartDocument " + std::to_string(kind));
}

void CFakeMainDialog::ApplyBackgroundChoice(CWnd* /*dialog*/, int kind, DWORD color)
{
    m_backgrounds.push_back({kind, color});
}

int CFakeMainDialog::GetLastInputDevice() const { return m_nLastInputDevice; }

int CFakeMainDialog::CountCalls(const std::string& name) const
{
    // A call counts when it equals the name or starts with the name and a space, so
    // "CloseQuickToolBars" counts "CloseQuickToolBars 3" but "Get" does not count "GetMode".
    int n = 0;
    for (const std::string& call : m_calls)
        if (call == name || call.rfind(name + " ", 0) == 0)
            ++n;
    return n;
}

// ---- slide shows ----

void CFakeMainDialog::Log(const char* name, int a, int b, int c, int d)
{
    std::string line = name;
    // Arguments equal to INT32_MIN are left out, so Log("X", 3, INT32_MIN, INT32_MIN, INT32_MIN)
    // writes "X 3".
    for (int v : {a, b, c, d})
        if (v != INT32_MIN)
            line += " " + std::to_string(v);
    m_showCalls.push_back(line);
    m_calls.push_back(line);
}

void CFakeMainDialog::SetBarMenuOpen(int open)
{
    m_nBarMenuOpen = open;
    // Every value is kept in order, so a test can check each opening and closing, not only the
    // last one.
    m_barMenuOpenSeen.push_back(open);
}

void CFakeMainDialog::SetToolBoxLayout(int layout, int size, int orientation)
{
    Log("SetToolBoxLayout", layout, size, orientation);
}

void CFakeMainDialog::EnterAnnotationMode(int device, int notify)
{
    Log("EnterAnnotationMode", device, notify);
    m_nMode = 0;
}

void CFakeMainDialog::FallBackToMouseMode()
{
    Log("FallBackToMouseMode");
    m_nMode = 1;
}

void CFakeMainDialog::EnterWhiteboardMode(int device, int variant, int checkSlideShow, int notify)
{
    Log("EnterWhiteboardMode", device, variant, checkSlideShow, notify);
    m_nMode = 2;
    // Variant 1 sets screen kind 2; every other variant sets 1.
    m_nScreenKind = variant == 1 ? 2 : 1;
}

// ---- canvases ----

BOOL CFakeMainDialog::GetCameraImageSize(SIZE* size) const
{
    // An empty or negative camera size counts as no image, and size is left untouched.
    if (m_szCameraImage.cx <= 0 || m_szCameraImage.cy <= 0)
        return FALSE;
    if (size)
        *size = m_szCameraImage;
    return TRUE;
}

void CFakeMainDialog::SetActiveCanvas(int which)
{
    m_nActiveCanvas = which;
    m_calls.push_back("SetActiveCanvas " + std::to_string(which));
}

void CFakeMainDialog::SetToolWindowsTopMost() { m_calls.push_back("SetToolWindowsTopMost"); }

void CFakeMainDialog::UpdateDeviceCursors() { m_calls.push_back("UpdateDeviceCursors"); }

void CFakeMainDialog::MoveDevicePointer(int device, POINT screen, BOOL fullScreen)
{
    m_calls.push_back("MoveDevicePointer " + std::to_string(device) + " " + std::to_string(screen.x) + " " +
                      std::to_string(screen.y) + " " + std::to_string(fullScreen));
    // Only device 0 has a pointer window that is moved, and only when m_hPointer0 is set; other
    // devices are only recorded.
    if (device == 0 && m_hPointer0)
        ::SetWindowPos(m_hPointer0, nullptr, screen.x, screen.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CFakeMainDialog::SetDevicePointerArrow(int device)
{
    m_calls.push_back("SetDevicePointerArrow " + std::to_string(device));
}

void CFakeMainDialog::UpdateDevicePointerShape(int device)
{
    m_calls.push_back("UpdateDevicePointerShape " + std::to_string(device));
}

CString CFakeMainDialog::GetChosenPicturePath() const { return CString(m_strChosenPicture.c_str()); }
// ---- the options sheet's calls --------------------------------------------------------------------------------

namespace {

BOOL CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    MONITORINFO info;
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info))
        reinterpret_cast<std::vector<MONITORINFO>*>(data)->push_back(info);
    // Returning TRUE continues the enumeration; monitors whose information cannot be read are left
    // out.
    return TRUE;
}

}  // namespace

int CFakeMainDialog::ResolveDisplaySelection(int setting) const
{
    std::vector<MONITORINFO> monitors;
    EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    const MONITORINFO* primary = nullptr;
    for (const auto& m : monitors)
        if (m.dwFlags & MONITORINFOF_PRIMARY)
            primary = &m;
    const MONITORINFO* right = nullptr;
    if (primary)
        for (const auto& m : monitors)
            if (&m != primary && m.rcMonitor.left == primary->rcMonitor.right)
                right = &m;
    auto sizeOf = [](const RECT& r) { return std::make_pair(r.right - r.left, r.bottom - r.top); };
    // Setting 0 keeps 0 only with a right-hand monitor of the primary's exact size; e.g. a 1920 by
    // 1080 primary with a 1280 by 1024 monitor to its right gives 1 for setting 0 but 2 for
    // setting 2. Any other case gives 1.
    if (setting == 0 && right && sizeOf(right->rcMonitor) == sizeOf(primary->rcMonitor))
        return 0;
    if (setting == 2 && right)
        return 2;
    return 1;
}

BOOL CFakeMainDialog::CenterWindowOnToolBoxMonitor(HWND window)
{
    if (!window)
        return FALSE;
    RECT monitor{};
    GetToolBoxMonitorRect(&monitor);
    RECT rc{};
    ::GetWindowRect(window, &rc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    ::MoveWindow(window, monitor.left + (monitor.right - monitor.left - w) / 2, monitor.top + (monitor.bottom - monitor.top - h) / 2, w, h, TRUE);
    return TRUE;
}

BOOL CFakeMainDialog::CaptureScreen(CDIB* target)
{
    if (!target || !target->m_hDC)
        return FALSE;
    RECT area{0, 0, 0, 0};
    // This call is also recorded in m_calls as GetScreenRect.
    GetScreenRect(&area);
    platform::screen::Compose();
    HDC screen = ::GetDC(nullptr);
    if (!screen)
        return FALSE;
    // The absolute height copies the full number of rows even when m_nHeight is negative; the copy
    // starts at the screen rectangle's top-left corner.
    const BOOL ok = ::BitBlt(target->m_hDC, 0, 0, target->m_nWidth, std::abs(target->m_nHeight), screen, area.left,
                             area.top, SRCCOPY);
    ::ReleaseDC(nullptr, screen);
    return ok;
}

