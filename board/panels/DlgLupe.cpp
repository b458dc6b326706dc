/*
 * Runs the two enlarge-area magnifiers, which share CLupeDialog for hit testing, dragging, touch
 * forwarding and drawing through the view. CDlgLupe snapshots the source rectangle of the screen
 * and keeps a clean copy. While a press moves, it blends the current canvas layer over that copy
 * and stretches the result into the client area. CDlgLupeEx instead hosts the system magnifier
 * control, sets its zoom transform and source rectangle, and keeps an invisible overlay over its
 * client area that the control excludes. On screen kind 2 a press in the view maps back to the
 * page and draws there as device 0.
 */
#include "board/panels/DlgLupe.h"

#include <algorithm>

#include "board/panels/CanvasServices.h"
#include "board/panels/DeviceInfo.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelTypes.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/window/AfxWindowDC.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/Display.h"
#include "platform/window/Screen.h"

namespace {

// Timer 0 is the refresh: a one-shot recapture in CDlgLupe and a repeating source update in
// CDlgLupeEx.
constexpr UINT_PTR kTimerRefresh = 0;
constexpr int kTitleTextId = 103;

int CurrentScreen()
{
    const IMainDialogServices* main = GetMainDialog();
    return main ? main->GetScreenKind() : 0;
}

// Without a main dialog the mouse counts as direct.
bool DirectMouse()
{
    const IMainDialogServices* main = GetMainDialog();
    return !main || main->GetMouseState() != 0;
}

// While the view shows the camera picture and the camera window is not drawing, the view does not draw.
bool CameraBlocksDrawing()
{
    const IMainDialogServices* main = GetMainDialog();
    return main && main->IsMagnifierOverCamera() && main->GetCameraDrawingState() == 0;
}

// Device 0's tool draws through the view: freehand, the shapes and the eraser.
bool ToolDraws()
{
    IMainDialogServices* main = GetMainDialog();
    CMouseInfo* device = main ? main->GetDeviceInfo(0) : nullptr;
    if (!device)
        return false;
    const int kind = device->m_penCurrent.nKind;
    return (kind >= 1 && kind <= 7) || kind == 9;
}

// The canvas a stroke through the view lands on and the point in its window.
ICanvasServices* StrokeTarget(POINT& page)
{
    IMainDialogServices* main = GetMainDialog();
    if (!main)
        return nullptr;
    // Over the camera, the page point, a screen point here, becomes relative to the camera window.
    // Screen point (700, 400) over a window at (200, 100) gives (500, 300). The caller's point is
    // changed in place.
    if (main->IsMagnifierOverCamera()) {
        ICanvasServices* camera = main->GetCameraCanvas();
        if (camera && camera->GetCanvasWindow()) {
            RECT rc{};
            ::GetWindowRect(camera->GetCanvasWindow(), &rc);
            page.x -= rc.left;
            page.y -= rc.top;
        }
        return camera;
    }
    return main->GetCurrentCanvas();
}

// The area the magnifiers measure against, and its size.
RECT ScreenArea()
{
    // The primary screen size is used only when there is no main dialog; otherwise the main
    // dialog's rectangle replaces it.
    RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (const IMainDialogServices* main = GetMainDialog())
        main->GetScreenRect(&area);
    return area;
}

void ApplyView(LupeState& s, int width, int height, const RECT* source)
{
    // ComputeLupeView's results are copied field by field into the view state.
    const LUPE_VIEW v = ComputeLupeView(width, height, source);
    s.m_nWidth = width;
    s.m_nHeight = height;
    s.m_nMaxWidth = v.maxWidth;
    s.m_nMaxHeight = v.maxHeight;
    s.m_fZoom = v.zoom;
    s.m_rcSource = v.source;
    s.m_rcView = v.view;
}

// Sizes the window so that its client area is the view (hidden, not moved).
void SizeToView(CWnd& wnd, const RECT& view)
{
    RECT rc = view;
    ::AdjustWindowRectEx(&rc, wnd.GetStyle(), FALSE, wnd.GetExStyle());
    ::SetWindowPos(wnd.m_hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

void SetCaptionAndFont(CWnd& wnd)
{
    const CMgrLanguage* language = GetUiLanguage();
    // The English caption is the starting value, and it stays when there is no language manager.
    CString caption = L"Enlarge Area";
    if (language) {
        language->Lookup(kTitleTextId, caption);
        if (language->UiFont.GetSafeHandle())
            wnd.SetFont(language->UiFont);
    }
    wnd.SetWindowText(caption);
}

// The system cursor hidden over the view (its count kept below -10) or shown again (at least 0).
void HideSystemCursor()
{
    // ShowCursor returns the new count: starting from 0, the eleventh call returns -11 and the
    // loop stops.
    while (::ShowCursor(FALSE) >= -10) {
    }
}
void ShowSystemCursor()
{
    // Each call raises the count by one until it reaches 0, however deep it was hidden.
    while (::ShowCursor(TRUE) < 0) {
    }
}

// A pointer move in the framed whiteboard window: over the view the device's pointer stands for the cursor.
void TrackPointer(CWnd& wnd, CMouseInfo& device, POINT screenPoint, bool inside, bool captured)
{
    IMainDialogServices* main = GetMainDialog();
    const int screen = main ? main->GetScreenKind() : 0;
    if (inside) {
        HideSystemCursor();
        device.MoveCursorWindow(screenPoint, FALSE, screen);
        if (main)
            main->UpdateDeviceCursors();
        // A touch contact's pointer window shows only for the eraser or on screen 2; other devices
        // always show it.
        if (!device.m_isTouch || device.m_penCurrent.nKind == 9 || screen == 2)
            device.ShowPointerWindow(TRUE);
        // Capture keeps moves arriving after the pointer leaves the view, so the system cursor can
        // come back outside.
        if (::GetCapture() != wnd.m_hWnd)
            ::SetCapture(wnd.m_hWnd);
    } else {
        ShowSystemCursor();
        device.ShowPointerWindow(FALSE);
        device.SetSelectCursor();
        // During a press the capture is kept until EndPress releases it.
        if (!captured && ::GetCapture() == wnd.m_hWnd)
            ::ReleaseCapture();
    }
}

// Press in the view (screen 2): starts a stroke on the target canvas unless the point is on the shade.
// Returns false when the press takes only the default handling.
bool BeginThroughView(LupeState& s, POINT client, bool clientPress)
{
    if (CameraBlocksDrawing())
        return false;
    // A press outside the client area captures the pointer but starts no stroke.
    if (!clientPress)
        return true;
    POINT page = s.MapToPage(client);
    IMainDialogServices* main = GetMainDialog();
    // The shade test uses the page point before StrokeTarget shifts it for the camera.
    if (main && main->IsPointOnShade(page)) {
        s.m_bOnOverlay = TRUE;
        return true;
    }
    ICanvasServices* canvas = StrokeTarget(page);
    // With a tool that does not draw, such as text or select, the press gets only the default
    // handling.
    if (!canvas || !ToolDraws())
        return false;
    s.m_bDrawing = TRUE;
    canvas->BeginStroke(0, page, 0);
    return true;
}

// Move while captured (screen 2): the stroke goes on. Returns false when the move takes only the default.
bool ContinueThroughView(LupeState& s, POINT client)
{
    // When no stroke is running, or the press was on the shade, there is nothing to draw, and the
    // caller goes on to refresh the view.
    if (!s.m_bDrawing || s.m_bOnOverlay || CameraBlocksDrawing())
        return true;
    // This case means the tool changed during the stroke.
    if (!ToolDraws())
        return false;
    POINT page = s.MapToPage(client);
    if (ICanvasServices* canvas = StrokeTarget(page)) {
        canvas->ContinueStroke(0, page);
        // The canvas repaints on each move so the stroke shows under the view at once.
        canvas->OnPaint();
    }
    return true;
}

void EndThroughView(LupeState& s, POINT client)
{
    if (s.m_bDrawing && !s.m_bOnOverlay && !CameraBlocksDrawing()) {
        POINT page = s.MapToPage(client);
        if (ICanvasServices* canvas = StrokeTarget(page))
            canvas->EndStroke(0, page);
    }
    // The flag is cleared in every case, so a blocked end never leaves a stroke marked as running.
    s.m_bDrawing = FALSE;
}

LRESULT HitTestOf(LRESULT hit)
{
    // Off screen 2 with a direct mouse, the whole client area acts as caption, so a drag anywhere
    // moves the window.
    if (CurrentScreen() != 2 && hit == HTCLIENT && DirectMouse())
        return HTCAPTION;
    return hit;
}

// WM_NCLBUTTONDOWN: true when the default handling (the system's move or size loop) is to run.
bool NcPressTakesDefault(CWnd& wnd, UINT hitTest, bool cursorLentMatters)
{
    const IMainDialogServices* main = GetMainDialog();
    const int mode = main ? main->GetMode() : 1;
    // Mode 1, or mode 2 on screen 2, keeps the system's own move and size handling.
    if (mode == 1 || (mode == 2 && CurrentScreen() == 2))
        return true;
    if (CameraBlocksDrawing() && (!cursorLentMatters || (main && main->IsSystemCursorLent())))
        return true;
    // The codes 10 to 17 are the sizing borders, HTLEFT to HTBOTTOMRIGHT.
    if (hitTest == HTCAPTION || (hitTest >= 10 && hitTest <= 17)) {
        wnd.SetForegroundWindow();  // the main dialog's routed input moves the window
        return false;
    }
    return true;
}

void MoveByGrab(const LupeState& s, LPRECT rect)
{
    POINT cursor{};
    ::GetCursorPos(&cursor);
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    // The grab offset keeps the cursor on the same spot of the window. Cursor (500, 300) with grab
    // (20, 10) puts the top-left at (480, 290), and the size is unchanged.
    rect->left = cursor.x - s.m_ptGrab.x;
    rect->top = cursor.y - s.m_ptGrab.y;
    rect->right = rect->left + w;
    rect->bottom = rect->top + h;
}

}  // namespace

POINT LupeState::MapToPage(POINT client) const
{
    // A zoom of 0 or less counts as 1. Zoom 2, client point (100, 50) and source top-left (300,
    // 200) give page point (350, 225).
    const float zoom = m_fZoom > 0.0f ? m_fZoom : 1.0f;
    return POINT{static_cast<LONG>(static_cast<float>(client.x) / zoom + static_cast<float>(m_rcSource.left)),
                 static_cast<LONG>(static_cast<float>(client.y) / zoom + static_cast<float>(m_rcSource.top))};
}

void RegisterLupeTemplate()
{
    static const bool registered = [] {
        platform::window::DialogTemplateDesc desc;
        desc.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS;
        desc.cx = 320;
        desc.cy = 200;
        for (const int id : {IDOK, IDCANCEL}) {
            platform::window::DialogItemDesc button;
            button.className = L"Button";
            button.id = id;
            button.text = id == IDOK ? L"OK" : L"Cancel";
            // Without WS_VISIBLE both buttons stay hidden; both magnifiers share this template.
            button.style = WS_CHILD | BS_PUSHBUTTON;  // hidden
            button.cx = 50;
            button.cy = 14;
            desc.items.push_back(button);
        }
        platform::window::RegisterDialogTemplate(CDlgLupe::kTemplateId, desc);
        return true;
    }();
    (void)registered;
}

// ---- CLupeDialog ----------------------------------------------------------------------------------------

int CLupeDialog::OnCreate(LPCREATESTRUCT cs)
{
    const int result = CDialog::OnCreate(cs);
    if (UiLanguageIsRightToLeft())
        ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    return result;
}

LRESULT CLupeDialog::OnNcHitTest(POINT point)
{
    // The result is kept so a later press can tell a client press from a caption press.
    m_nHitTest = HitTestOf(CDialog::OnNcHitTest(point));
    return m_nHitTest;
}

void CLupeDialog::OnMoving(UINT side, LPRECT rect)
{
    CDialog::OnMoving(side, rect);
    // This replaces the system's drag rectangle, so the window follows the grab point exactly.
    MoveByGrab(*this, rect);
}

bool CLupeDialog::TrackThroughView(UINT flags, POINT point, bool inside)
{
    IMainDialogServices* main = GetMainDialog();
    // When the camera blocks drawing, the move gets the default handling and the caller stops.
    if (CameraBlocksDrawing()) {
        CDialog::OnMouseMove(flags, point);
        return false;
    }
    if (CMouseInfo* device = main ? main->GetDeviceInfo(0) : nullptr) {
        RECT client{};
        GetClientRect(&client);
        POINT screenPoint = point;
        ClientToScreen(&screenPoint);
        // Inside also requires the point to be in the client area, so a move onto the frame shows
        // the system cursor again.
        TrackPointer(*this, *device, screenPoint, inside && ::PtInRect(&client, point), m_bCaptured != FALSE);
    }
    return true;
}

void CLupeDialog::NcPress(UINT hitTest, POINT point, bool cursorLentMatters)
{
    RECT rc{};
    GetWindowRect(&rc);
    // The point is a screen point here, so the offset is taken from the window's top-left, as
    // MoveByGrab expects.
    m_ptGrab = POINT{point.x - rc.left, point.y - rc.top};
    if (NcPressTakesDefault(*this, hitTest, cursorLentMatters))
        CDialog::OnNcLButtonDown(hitTest, point);
    // The hit code is stored only after the default handling, which may have run the system's
    // whole move loop.
    m_nHitTest = hitTest;
}

void CLupeDialog::EndPress(POINT point)
{
    // The stroke ends before the capture is released and the flags are reset.
    if (CurrentScreen() == 2)
        EndThroughView(*this, point);
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_bCaptured = FALSE;
    m_bOnOverlay = FALSE;
}

LRESULT CLupeDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TOUCH:
        // Touch input is consumed even when there is no touch target to pass it to.
        if (m_hTouchTarget)
            ::SendMessageW(m_hTouchTarget, message, wParam, lParam);
        return 0;
    case WM_HELP:
        // F1 help and, below, the frame's right-click menu are swallowed.
        return TRUE;
    case WM_NCRBUTTONDOWN:
        return 0;
    default:
        return CDialog::WindowProc(message, wParam, lParam);
    }
}

// ---- CDlgLupe -------------------------------------------------------------------------------------------

CDlgLupe::CDlgLupe() { RegisterLupeTemplate(); }

CDlgLupe::~CDlgLupe()
{
    m_dibSnapshot.Release();
    m_dibClean.Release();
}

BOOL CDlgLupe::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_hIcon) {
        SetIcon(m_hIcon, TRUE);
        SetIcon(m_hIcon, FALSE);
    }
    const RECT area = ScreenArea();
    const IMainDialogServices* main = GetMainDialog();
    int width = area.right - area.left;
    // With display selection 0, the snapshot buffers cover half the area's width.
    if (main && main->GetDisplaySelection() == 0)
        width /= 2;
    // Bottom-up, as the canvas layers are: the blend addresses rows that way.
    m_dibSnapshot.Create(std::max(1, width), -std::max<int>(1, area.bottom - area.top), 32);
    m_dibClean.Create(std::max(1, width), -std::max<int>(1, area.bottom - area.top), 32);
    // The window becomes layered at full opacity so CaptureScreen can fade it out and back.
    ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(m_hWnd, 0, 255, LWA_ALPHA);
    SetSourceRect(nullptr, FALSE);
    SetCaptionAndFont(*this);
    // A magnifier made hidden (at start-up) takes its picture when it is shown: reading the whole screen here
    // was a fifth of the program's start.
    if (IsWindowVisible())
        CaptureScreen();
    // The flag is set after the first capture, so OnShowWindow captures only on later shows.
    m_bCreated = TRUE;
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return TRUE;
}

void CDlgLupe::OnOK() {}
void CDlgLupe::OnCancel() { CDialog::OnCancel(); }

void CDlgLupe::SetSourceRect(const RECT* source, BOOL keepPlacement)
{
    const RECT area = ScreenArea();
    ApplyView(*this, area.right - area.left, area.bottom - area.top, source);
    IMainDialogServices* main = GetMainDialog();
    RECT page{};
    if (main)
        main->GetWhiteboardPageRect(&page);
    // Without a main dialog the page stays empty and the method returns here, so main is non-null
    // below.
    if (::IsRectEmpty(&page))
        return;
    // A source left of 300 on a page whose left is 100 gives an origin x of 201.
    m_ptPageOrigin = POINT{m_rcSource.left - page.left + 1, m_rcSource.top - page.top + 1};
    if (!keepPlacement && m_hWnd) {
        SizeToView(*this, m_rcView);
        main->CenterWindowOnToolBoxMonitor(m_hWnd);
    }
}

BOOL CDlgLupe::CaptureScreen()
{
    HDC screen = ::GetDC(nullptr);
    if (!screen)
        return FALSE;
    IMainDialogServices* main = GetMainDialog();
    if (main)
        main->ShowDeviceCursors(0);
    ::SetLayeredWindowAttributes(m_hWnd, 0, 1, LWA_ALPHA);
    platform::screen::Compose();
    // What lies outside the screen is black, not what an earlier snapshot had there.
    ::BitBlt(m_dibSnapshot.m_hDC, 0, 0, m_rcSource.right - m_rcSource.left, m_rcSource.bottom - m_rcSource.top, nullptr, 0, 0, BLACKNESS);
    ::BitBlt(m_dibSnapshot.m_hDC, 0, 0, m_rcSource.right - m_rcSource.left, m_rcSource.bottom - m_rcSource.top, screen,
             m_rcSource.left, m_rcSource.top, SRCCOPY | CAPTUREBLT);
    ::SetLayeredWindowAttributes(m_hWnd, 0, 255, LWA_ALPHA);
    if (main)
        main->ShowDeviceCursors(SW_SHOW);
    ::ReleaseDC(nullptr, screen);
    // On screen 2 the magnifier does not take the foreground.
    if (CurrentScreen() != 2)
        SetForegroundWindow();
    Invalidate();
    return TRUE;
}

void CDlgLupe::RenderView(int screen)
{
    IMainDialogServices* main = GetMainDialog();
    ICanvasServices* canvas = main ? main->GetCurrentCanvas() : nullptr;
    const int w = m_rcSource.right - m_rcSource.left, h = m_rcSource.bottom - m_rcSource.top;
    // Each render starts from the clean copy, so earlier blends do not pile up.
    m_dibClean.BitBltTo(m_dibSnapshot, 0, 0, w, h, 0, 0);
    if (CDIB* layer = canvas ? canvas->GetLayer() : nullptr) {
        // While drawing through the client area on screen 2, the layer is read from the page
        // origin; otherwise it is read at the source rectangle's screen position.
        const POINT from = (screen == 2 && m_nHitTest == HTCLIENT) ? m_ptPageOrigin : POINT{m_rcSource.left, m_rcSource.top};
        // Only the part of the layer that exists is blended.
        const int x0 = std::max<int>(0, -from.x), y0 = std::max<int>(0, -from.y);
        // Example: with from.x at -10 and a 200-wide source, x0 is 10 and bw is min(200, width +
        // 10) - 10, so 190 columns are blended into the snapshot from column 10.
        const int bw = std::min<int>(w, layer->m_nWidth - from.x) - x0, bh = std::min<int>(h, layer->m_nHeight - from.y) - y0;
        if (bw > 0 && bh > 0)
            layer->BlendOver(m_dibSnapshot, x0, y0, from.x + x0, from.y + y0, bw, bh);
    }
    Invalidate(FALSE);
}

BOOL CDlgLupe::OnEraseBkgnd(CDC*) { return TRUE; }

void CDlgLupe::OnPaint()
{
    CPaintDC dc(this);
    if (IsIconic()) {
        RECT rc{};
        GetClientRect(&rc);
        if (m_hIcon)
            ::DrawIcon(dc, (rc.right - ::GetSystemMetrics(SM_CXICON) + 1) / 2, (rc.bottom - ::GetSystemMetrics(SM_CYICON) + 1) / 2, m_hIcon);
        return;
    }
    // The view rectangle's right and bottom serve as its width and height.
    const int vw = m_rcView.right, vh = m_rcView.bottom;
    const int sw = m_rcSource.right - m_rcSource.left, sh = m_rcSource.bottom - m_rcSource.top;
    ::SetStretchBltMode(dc, COLORONCOLOR);
    // Under right-to-left layout the device context is mirrored. Drawing from the last column with
    // a negative width makes the picture come out unmirrored.
    if (UiLanguageIsRightToLeft())
        ::StretchBlt(dc, vw - 1, 0, -vw, vh, m_dibSnapshot.m_hDC, 0, 0, sw, sh, SRCCOPY);
    else
        ::StretchBlt(dc, 0, 0, vw, vh, m_dibSnapshot.m_hDC, 0, 0, sw, sh, SRCCOPY);
}

HCURSOR CDlgLupe::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }

void CDlgLupe::OnTimer(UINT_PTR idEvent)
{
    if (idEvent == kTimerRefresh) {
        // The timer is a one-shot: it is killed before recapturing.
        KillTimer(kTimerRefresh);
        CaptureScreen();
        return;
    }
    CDialog::OnTimer(idEvent);
}

void CDlgLupe::OnLButtonDown(UINT flags, POINT point)
{
    m_bOnOverlay = FALSE;
    // A screen-2 press that takes the default handling makes no snapshot and takes no capture.
    if (CurrentScreen() == 2 && !BeginThroughView(*this, point, m_nHitTest == HTCLIENT)) {
        CDialog::OnLButtonDown(flags, point);
        return;
    }
    CaptureScreen();
    // The clean copy is what RenderView restores before each blend.
    m_dibSnapshot.BitBltTo(m_dibClean, 0, 0, m_dibSnapshot.m_nWidth, m_dibSnapshot.m_nHeight, 0, 0);
    m_bCaptured = TRUE;
    SetCapture();
    // The grab point is in client coordinates here, unlike in NcPress.
    m_ptGrab = point;
}

void CDlgLupe::OnMouseMove(UINT flags, POINT point)
{
    const int screen = CurrentScreen();
    if (screen == 2 && !TrackThroughView(flags, point, m_nHitTest == HTCLIENT))
        return;
    // Moves without a press only track the pointer.
    if (!m_bCaptured)
        return;
    if (screen == 2 && !ContinueThroughView(*this, point)) {
        CDialog::OnMouseMove(flags, point);
        return;
    }
    RenderView(screen);
}

void CDlgLupe::OnLButtonUp(UINT, POINT point)
{
    EndPress(point);
    // The screen is recaptured 64 ms later so the snapshot shows what the press changed.
    SetTimer(kTimerRefresh, 64);
}

void CDlgLupe::OnNcLButtonDown(UINT hitTest, POINT point)
{
    // The snapshot is taken before NcPress can enter the system's move loop.
    CaptureScreen();
    NcPress(hitTest, point, false);
}

void CDlgLupe::OnExitSizeMove()
{
    CaptureScreen();
    // A new snapshot is taken at the new position.
    SetActiveWindow();
}

void CDlgLupe::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    // The flag check keeps this from capturing during creation, where OnInitDialog captures only
    // if visible.
    if (show && m_bCreated)
        CaptureScreen();
}

LRESULT CDlgLupe::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        // A close ends the dialog with IDCANCEL and skips the base's handling.
        EndDialog(IDCANCEL);
        return 0;
    case WM_NCLBUTTONUP: {
        const LRESULT r = CLupeDialog::WindowProc(message, wParam, lParam);
        // After a release on the frame the view is recaptured for its possibly new place.
        CaptureScreen();
        return r;
    }
    default:
        return CLupeDialog::WindowProc(message, wParam, lParam);
    }
}

// ---- CDlgLupeEx -----------------------------------------------------------------------------------------

CDlgLupeEx::CDlgLupeEx() { RegisterLupeTemplate(); }

CDlgLupeEx::~CDlgLupeEx()
{
    if (m_pfnMagUninitialize)
        m_pfnMagUninitialize();
    if (m_pOverlay) {
        if (m_pOverlay->m_hWnd)
            m_pOverlay->DestroyWindow();
        delete m_pOverlay;
        m_pOverlay = nullptr;
    }
    // The library is freed only after the last call into it.
    if (m_hMagnification)
        ::FreeLibrary(m_hMagnification);
    // Detach gives up the handle without destroying it; the control is a child of this dialog.
    m_wndMagnifier.Detach();
    m_arrExcluded.clear();
}

BOOL CDlgLupeEx::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The library is loaded at run time; any failure below returns FALSE with no magnifier
    // control.
    m_hMagnification = ::LoadLibraryW(L"magnification.dll");
    if (!m_hMagnification)
        return FALSE;
    m_pfnMagInitialize = reinterpret_cast<MagInitializeFn>(::GetProcAddress(m_hMagnification, "MagInitialize"));
    m_pfnMagUninitialize = reinterpret_cast<MagUninitializeFn>(::GetProcAddress(m_hMagnification, "MagUninitialize"));
    m_pfnMagSetWindowSource = reinterpret_cast<MagSetWindowSourceFn>(::GetProcAddress(m_hMagnification, "MagSetWindowSource"));
    m_pfnMagSetWindowTransform = reinterpret_cast<MagSetWindowTransformFn>(::GetProcAddress(m_hMagnification, "MagSetWindowTransform"));
    m_pfnMagSetWindowFilterList = reinterpret_cast<MagSetWindowFilterListFn>(::GetProcAddress(m_hMagnification, "MagSetWindowFilterList"));
    if (!m_pfnMagInitialize || !m_pfnMagUninitialize || !m_pfnMagSetWindowSource || !m_pfnMagSetWindowTransform ||
        !m_pfnMagSetWindowFilterList) {
        // Uninitialising what was never initialised would be wrong: the destructor checks this pointer.
        m_pfnMagUninitialize = nullptr;
        return FALSE;
    }
    ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(m_hWnd, 0, 255, LWA_ALPHA);
    if (!m_pfnMagInitialize()) {
        m_pfnMagUninitialize = nullptr;
        return FALSE;
    }
    RECT client{};
    GetClientRect(&client);
    // The control is sized to the client area here, and SetSourceRect resizes it later.
    m_hMagnifier = ::CreateWindowExW(0, WC_MAGNIFIERW, L"MagnifierWindow", WS_CHILD | WS_VISIBLE | MS_CLIPAROUNDCURSOR, client.left,
                                     client.top, client.right - client.left, client.bottom - client.top, m_hWnd, nullptr, nullptr,
                                     nullptr);
    if (!m_hMagnifier)
        return FALSE;
    m_wndMagnifier.Attach(m_hMagnifier);

    RegisterPanelTemplates();
    m_pOverlay = new CDlgLayeredWindow;
    m_pOverlay->m_nBackKind = 2;
    m_pOverlay->m_crBack = 0x01000000;  // black at alpha 1: invisible, yet the pointer hits it
    m_pOverlay->Create(IDD_LAYERED_PANEL, this);
    m_pOverlay->ShowWindow(SW_HIDE);
    m_pOverlay->RedrawLayer();
    m_pOverlay->m_hOwnerWnd = m_hTouchTarget;
    m_pOverlay->m_hMouseTarget = m_hWnd;

    // The overlay is excluded so the magnifier does not show it over its own source.
    AddExcludedWindow(m_pOverlay->m_hWnd);
    // SetSourceRect runs after the overlay exists so PlaceOverlay can size it.
    SetSourceRect(nullptr, FALSE, FALSE);
    SetCaptionAndFont(*this);
    return TRUE;
}

void CDlgLupeEx::OnOK()
{
    // Enter only hides the overlay; the dialog stays open.
    if (m_pOverlay && m_pOverlay->m_hWnd)
        m_pOverlay->ShowWindow(SW_HIDE);
}

void CDlgLupeEx::OnCancel()
{
    if (m_pOverlay && m_pOverlay->m_hWnd)
        m_pOverlay->ShowWindow(SW_HIDE);
    CDialog::OnCancel();
}

void CDlgLupeEx::PlaceOverlay(BOOL newLayer)
{
    if (!m_pOverlay || !m_pOverlay->m_hWnd)
        return;
    RECT client{};
    GetClientRect(&client);
    ClientToScreen(&client);
    // With newLayer, the overlay gets a fresh layer at client size, at least 1 by 1, redrawn after
    // the move. Otherwise it is only moved.
    if (newLayer)
        m_pOverlay->ResizeLayer(std::max<LONG>(1, client.right - client.left), std::max<LONG>(1, client.bottom - client.top));
    m_pOverlay->SetWindowPos(nullptr, client.left, client.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (newLayer)
        m_pOverlay->RedrawLayer();
}

void CDlgLupeEx::SetSourceRect(const RECT* source, BOOL keepPlacement, BOOL wholeSpan)
{
    const RECT area = ScreenArea();
    IMainDialogServices* main = GetMainDialog();
    int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // wholeSpan keeps the full width even when display selection is 0.
    if (main && main->GetDisplaySelection() == 0 && !wholeSpan)
        width /= 2;
    ApplyView(*this, width, height, source);
    RECT page{};
    if (main)
        main->GetWhiteboardPageRect(&page);
    if (::IsRectEmpty(&page) || !m_hWnd)
        return;
    if (!keepPlacement) {
        SizeToView(*this, m_rcView);
        if (wholeSpan) {
            RECT rc{};
            GetWindowRect(&rc);
            // The window is centred on the area measured from 0,0: an area width of 3840 and a
            // window 800 wide give x 1520.
            SetWindowPos(nullptr, (width - (rc.right - rc.left)) / 2, (height - (rc.bottom - rc.top)) / 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            main->CenterWindowOnToolBoxMonitor(m_hWnd);
        }
    }
    if (m_hMagnifier) {
        RECT client{};
        GetClientRect(&client);
        ::MoveWindow(m_hMagnifier, 0, 0, client.right, client.bottom, TRUE);
        // m_bReady is cleared while the transform changes, so UpdateSource skips the control
        // meanwhile.
        m_bReady = FALSE;
        // Both axes are scaled by the zoom with no offset; the source rectangle decides what is
        // shown.
        MAGTRANSFORM transform{{{m_fZoom, 0, 0}, {0, m_fZoom, 0}, {0, 0, 1}}};
        m_pfnMagSetWindowTransform(m_hMagnifier, &transform);
        m_bReady = TRUE;
    }
    PlaceOverlay(TRUE);
}

void CDlgLupeEx::UpdateSource()
{
    if (!m_bReady || !m_hMagnifier)
        return;
    m_pfnMagSetWindowSource(m_hMagnifier, m_rcSource);
    // The z-order is reapplied on every update, following m_bTopmost.
    SetWindowPos(m_bTopmost ? &wndTopMost : &wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::InvalidateRect(m_hMagnifier, nullptr, TRUE);
}

void CDlgLupeEx::AddExcludedWindow(HWND window)
{
    m_arrExcluded.push_back(window);
    // The whole list is passed each time; a window added before the control exists is only
    // recorded.
    if (m_hMagnifier && m_pfnMagSetWindowFilterList)
        m_pfnMagSetWindowFilterList(m_hMagnifier, MW_FILTERMODE_EXCLUDE, static_cast<int>(m_arrExcluded.size()), m_arrExcluded.data());
}

void CDlgLupeEx::OnTimer(UINT_PTR idEvent)
{
    if (idEvent == kTimerRefresh) {
        UpdateSource();
        // The timer stops once the control is hidden.
        if (!m_hMagnifier || !::IsWindowVisible(m_hMagnifier))
            KillTimer(kTimerRefresh);
        return;
    }
    CDialog::OnTimer(idEvent);
}

void CDlgLupeEx::OnLButtonDown(UINT flags, POINT point)
{
    m_bOnOverlay = FALSE;
    const int screen = CurrentScreen();
    if (screen != 2 && DirectMouse()) {
        // m_ptLast is kept in screen coordinates because the window itself moves under the
        // pointer.
        m_ptLast = point;
        ClientToScreen(&m_ptLast);
    }
    if (screen == 2) {
        RECT client{};
        GetClientRect(&client);
        // Here a press inside the client area counts as a client press even if the last hit test
        // was the caption.
        if (!BeginThroughView(*this, point, m_nHitTest == HTCLIENT || ::PtInRect(&client, point))) {
            CDialog::OnLButtonDown(flags, point);
            return;
        }
    }
    m_bCaptured = TRUE;
    SetCapture();
}

void CDlgLupeEx::OnMouseMove(UINT flags, POINT point)
{
    const int screen = CurrentScreen();
    if (screen == 2) {
        // Inside is always true here, and TrackThroughView still tests the client rectangle.
        if (!TrackThroughView(flags, point, true))
            return;
        if (m_bCaptured) {
            if (!ContinueThroughView(*this, point)) {
                CDialog::OnMouseMove(flags, point);
                return;
            }
            if (m_hMagnifier)
                ::InvalidateRect(m_hMagnifier, nullptr, FALSE);
        }
        return;
    }
    if (m_bCaptured && DirectMouse()) {
        POINT now = point;
        ClientToScreen(&now);
        RECT rc{};
        GetWindowRect(&rc);
        // The window moves by the pointer's screen delta: going from (400, 300) to (410, 295)
        // moves it 10 right and 5 up.
        SetWindowPos(nullptr, rc.left + now.x - m_ptLast.x, rc.top + now.y - m_ptLast.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_ptLast = now;
    }
}

void CDlgLupeEx::OnLButtonUp(UINT, POINT point)
{
    EndPress(point);
}

void CDlgLupeEx::OnNcLButtonDown(UINT hitTest, POINT point)
{
    NcPress(hitTest, point, true);
}

void CDlgLupeEx::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    if (m_pOverlay && m_pOverlay->m_hWnd) {
        if (show) {
            PlaceOverlay(FALSE);
            m_pOverlay->ShowWindow(SW_SHOWNOACTIVATE);
        } else {
            m_pOverlay->ShowWindow(SW_HIDE);
        }
    }
}

void CDlgLupeEx::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // A resize gives the overlay a new layer; a move, below, only repositions it.
    PlaceOverlay(TRUE);
}

void CDlgLupeEx::OnMove(int x, int y)
{
    CDialog::OnMove(x, y);
    PlaceOverlay(FALSE);
}

LRESULT CDlgLupeEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        if (m_pOverlay && m_pOverlay->m_hWnd)
            m_pOverlay->ShowWindow(SW_HIDE);
        // Closing hides the overlay, stops the refresh and ends the dialog, and the base still
        // handles the message.
        KillTimer(kTimerRefresh);
        EndDialog(IDCANCEL);
        return CLupeDialog::WindowProc(message, wParam, lParam);
    case WM_NCMOUSEMOVE: {
        const LRESULT r = CLupeDialog::WindowProc(message, wParam, lParam);
        // Non-client moves reset the stored hit code to the caption, so a later press is not taken
        // for a client press.
        m_nHitTest = HTCAPTION;
        return r;
    }
    case WM_INITMENUPOPUP:
        // The overlay is hidden while a popup menu is open, and shown again afterwards only if the
        // dialog is still visible.
        if (m_pOverlay && m_pOverlay->m_hWnd)
            m_pOverlay->ShowWindow(SW_HIDE);
        break;
    case WM_UNINITMENUPOPUP:
        if (m_pOverlay && m_pOverlay->m_hWnd && IsWindowVisible())
            m_pOverlay->ShowWindow(SW_SHOWNOACTIVATE);
        break;
    default:
        break;
    }
    return CLupeDialog::WindowProc(message, wParam, lParam);
}
