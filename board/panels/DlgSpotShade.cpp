/*
 * Shows a layered popup over the board's screen area that either darkens everything except a
 * movable spotlight hole (ellipse or rectangle) or covers the screen with a movable, resizable
 * curtain. DrawFrame paints black, a grey band and key green into a memory bitmap, and the layered
 * window shows green as transparent. The same bitmap is read back pixel by pixel to decide whether
 * a press moves the shape (black) or resizes it (grey). Presses come either as the window's own
 * mouse messages or, when m_bRouted is set, as screen points passed to BeginDrag, DragTo and
 * EndDrag in that order.
 */
#include "board/panels/DlgSpotShade.h"

#include <cmath>
#include <cstdlib>

#include "board/panels/CanvasServices.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelTypes.h"
#include "board/services/ImageFiles.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/AfxGdi.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/window/AfxWindowDC.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/Display.h"

namespace {

constexpr int kCloseImage = 968;
constexpr int kClosePressedImage = 969;
constexpr int kBandWidth = 20;

// Returns nullptr when the PNG resource cannot be loaded, so callers test the result instead of a
// status.
Gdiplus::Bitmap* LoadImage(int id)
{
    Gdiplus::Bitmap* bitmap = nullptr;
    if (!LoadPngResource(id, &bitmap))
        return nullptr;
    return bitmap;
}

// A new extent from the grabbed point's distance, keeping the point's share of the old extent; single precision
// as the overlay always computed it. A degenerate grab (no share) keeps the old extent.
int ScaledExtent(int distance, int grabDistance, int extent)
{
    // Example: an extent of 300 grabbed 150 from the fixed edge gives a share of 0.5, so a pointer
    // now 200 away yields 400. A zero extent with a zero grab gives NaN, which fails the test
    // below.
    const float share = static_cast<float>(grabDistance) / static_cast<float>(extent);
    if (!(share > 0.0f))
        return extent;
    const float value = static_cast<float>(distance) / share;
    // Results are held between kMinSize and one billion, so the int cast below cannot overflow.
    if (value < static_cast<float>(CDlgSpotShade::kMinSize))
        return CDlgSpotShade::kMinSize;
    if (value > 1.0e9f)
        return 1000000000;
    return static_cast<int>(value);
}

}  // namespace

void RegisterSpotShadeTemplate()
{
    // The static local runs the lambda once, so every constructor may call this and the template
    // is still registered only a single time.
    static const bool registered = [] {
        platform::window::DialogTemplateDesc desc;
        desc.style = WS_POPUP | WS_CLIPCHILDREN | DS_SETFONT | DS_FIXEDSYS;
        desc.exStyle = WS_EX_LAYERED;
        desc.cx = 320;
        desc.cy = 200;
        platform::window::RegisterDialogTemplate(CDlgSpotShade::kTemplateId, desc);
        return true;
    }();
    (void)registered;
}

// Creates the window at once from the registered template; the callback and context are kept only
// to report the overlay's end.
CDlgSpotShade::CDlgSpotShade(int kind, SpotShadeCallback callback, void* context, CWnd* parent)
    : m_pContext(context), m_pfnCallback(callback), m_nKind(kind)
{
    RegisterSpotShadeTemplate();
    Create(kTemplateId, parent);
}

CDlgSpotShade::~CDlgSpotShade()
{
    // The null second argument is what tells the owner the overlay is gone; this runs from
    // PostNcDestroy's delete.
    if (m_pfnCallback)
        m_pfnCallback(m_pContext, nullptr);
    // The original bitmap must be selected back before the DC is deleted, or the memory bitmap
    // would still be selected and the DeleteObject below would not free it.
    if (m_hMemDC) {
        ::SelectObject(m_hMemDC, m_hOldBitmap);
        ::DeleteDC(m_hMemDC);
    }
    if (m_hMemBitmap)
        ::DeleteObject(m_hMemBitmap);
    m_hMemDC = nullptr;
    m_hMemBitmap = nullptr;
}

int CDlgSpotShade::OnCreate(LPCREATESTRUCT cs)
{
    const int result = CDialog::OnCreate(cs);
    // With a mirrored layout, client x runs from the right, which is why ToClient flips routed
    // points.
    if (UiLanguageIsRightToLeft())
        ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    return result;
}

BOOL CDlgSpotShade::OnInitDialog()
{
    // Pixels of kKeyGreen become transparent, and the rest of the window is blended at kAlpha.
    CDialog::OnInitDialog();
    ::SetLayeredWindowAttributes(m_hWnd, kKeyGreen, kAlpha, LWA_COLORKEY | LWA_ALPHA);

    // Falls back to the primary screen size when there is no main dialog; the window's width and
    // height are fixed here and size the memory bitmap later.
    RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (IMainDialogServices* main = GetMainDialog())
        main->GetScreenRect(&area);
    m_nWidth = area.right - area.left;
    m_nHeight = area.bottom - area.top;
    MoveWindow(area.left, area.top, m_nWidth, m_nHeight, FALSE);

    // Without its picture the overlay has no close button; the owner's commands still close it.
    if (Gdiplus::Bitmap* image = LoadImage(kCloseImage)) {
        const int w = static_cast<int>(image->GetWidth());
        const int h = static_cast<int>(image->GetHeight());
        // Top-right corner, inset 20 pixels from the window's right and top edges.
        m_rcClose = RECT{m_nWidth - w - 20, 20, m_nWidth - 20, h + 20};
        m_btnClose.m_nImageId = kCloseImage;
        m_btnClose.m_nPressedImageId = kClosePressedImage;
        m_btnClose.m_nDisabledImageId = kCloseImage;
        m_btnClose.m_pImage = image;
        m_btnClose.m_pPressedImage = LoadImage(kClosePressedImage);
        // The disabled picture is a separate load of the normal image, not a shared pointer.
        m_btnClose.m_pDisabledImage = LoadImage(kCloseImage);
        m_btnClose.m_bToggle = FALSE;
        m_btnClose.m_bToggled = FALSE;
        m_btnClose.m_nFlatStyle = CMFCButton::BUTTONSTYLE_NOBORDERS;
        m_btnClose.m_bDrawFocus = FALSE;
        m_btnClose.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, m_rcClose, this, kCloseButtonId);
        m_btnClose.SetOwner(this);
    }
    ResetRect();
    return TRUE;
}

void CDlgSpotShade::ResetRect()
{
    if (m_nKind == kShade) {
        // The curtain starts covering the whole window.
        m_rect = RECT{0, 0, m_nWidth, m_nHeight};
    } else {
        IMainDialogServices* main = GetMainDialog();
        if (main && main->GetDisplaySelection() == 0) {
            RECT monitor{};
            main->GetToolBoxMonitorRect(&monitor);
            const int mw = monitor.right - monitor.left;
            const int mh = monitor.bottom - monitor.top;
            // The area starts at the primary monitor, so only a monitor right of it is offset.
            const int left = monitor.left > 0 ? monitor.left : 0;
            // Example: a monitor at left 1920 that is 1920 by 1080 gives a 300 by 300 hole at x
            // 2730 to 3030 and y 390 to 690.
            m_rect = RECT{left + (mw - 300) / 2, (mh - 300) / 2, left + (mw + 300) / 2, (mh + 300) / 2};
        } else {
            // Centres the 300 by 300 hole on the whole overlay.
            m_rect = RECT{(m_nWidth - 300) / 2, (m_nHeight - 300) / 2, (m_nWidth + 300) / 2, (m_nHeight + 300) / 2};
        }
    }
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Returns the close button to its initial corner before the curtain case moves it onto the
    // curtain.
    if (m_btnClose.m_hWnd)
        m_btnClose.MoveWindow(&m_rcClose);
    if (m_nKind == kShade)
        PlaceCloseButton();
}

void CDlgSpotShade::PlaceCloseButton()
{
    if (m_nKind != kShade || !m_btnClose.m_hWnd)
        return;
    const int w = m_rcClose.right - m_rcClose.left;
    const int h = m_rcClose.bottom - m_rcClose.top;
    // Keeps the button 20 pixels inside the curtain's top-right corner, so it follows the curtain
    // as it moves or resizes.
    const int right = m_rect.right - 20;
    const int top = m_rect.top + 20;
    m_btnClose.MoveWindow(right - w, top, w, h);
}

// Nothing is erased, because DrawFrame copies the full window area on every paint.
BOOL CDlgSpotShade::OnEraseBkgnd(CDC*) { return TRUE; }

void CDlgSpotShade::OnPaint()
{
    CPaintDC dc(this);
    DrawFrame(dc.m_hDC);
}

void CDlgSpotShade::DrawFrame(HDC target)
{
    // The memory DC and bitmap are built once at the window's size and reused. If either fails,
    // both are freed and this paint draws nothing; IsOverlayAt and BeginDrag then see no overlay.
    if (!m_hMemDC) {
        m_hMemDC = ::CreateCompatibleDC(target);
        m_hMemBitmap = ::CreateCompatibleBitmap(target, m_nWidth, m_nHeight);
        if (!m_hMemDC || !m_hMemBitmap) {
            if (m_hMemDC)
                ::DeleteDC(m_hMemDC);
            if (m_hMemBitmap)
                ::DeleteObject(m_hMemBitmap);
            m_hMemDC = nullptr;
            m_hMemBitmap = nullptr;
            return;
        }
        m_hOldBitmap = ::SelectObject(m_hMemDC, m_hMemBitmap);
    }
    HPEN pen = ::CreatePen(PS_SOLID, kBandWidth, kFrameGrey);
    HGDIOBJ oldPen = ::SelectObject(m_hMemDC, pen);
    const RECT all{0, 0, m_nWidth, m_nHeight};
    HBRUSH black = ::CreateSolidBrush(kBlack);
    HBRUSH green = ::CreateSolidBrush(kKeyGreen);
    HGDIOBJ oldBrush = nullptr;
    if (m_nKind != kShade) {
        // The pen centred on the grown outline leaves the grey band just outside the hole.
        ::FillRect(m_hMemDC, &all, black);
        oldBrush = ::SelectObject(m_hMemDC, green);
        // The outline grows by half the band width, so the 20-pixel pen covers from the hole's
        // edge to 20 pixels outside it.
        const RECT r{m_rect.left - 10, m_rect.top - 10, m_rect.right + 10, m_rect.bottom + 10};
        if (m_nKind == kSpotEllipse)
            ::Ellipse(m_hMemDC, r.left, r.top, r.right, r.bottom);
        else
            ::Rectangle(m_hMemDC, r.left, r.top, r.right, r.bottom);
    } else {
        // The band lies along the inside of the curtain's edge.
        ::FillRect(m_hMemDC, &all, green);
        oldBrush = ::SelectObject(m_hMemDC, black);
        ::Rectangle(m_hMemDC, m_rect.left + 10, m_rect.top + 10, m_rect.right + 1 - 10, m_rect.bottom + 1 - 10);
    }
    ::SelectObject(m_hMemDC, oldPen);
    ::SelectObject(m_hMemDC, oldBrush);
    ::DeleteObject(pen);
    ::DeleteObject(black);
    ::DeleteObject(green);
    ::BitBlt(target, 0, 0, m_nWidth, m_nHeight, m_hMemDC, 0, 0, SRCCOPY);
}

bool CDlgSpotShade::IsOverlayAt(POINT client) const
{
    if (!m_hMemDC || client.x < 0 || client.y < 0 || client.x >= m_nWidth || client.y >= m_nHeight)
        return false;
    const COLORREF pixel = ::GetPixel(m_hMemDC, client.x, client.y);
    // Only the drawn parts count as overlay; key-green pixels are the see-through area.
    return pixel == kFrameGrey || pixel == kBlack;
}

bool CDlgSpotShade::InputBlocked() const
{
    IMainDialogServices* main = GetMainDialog();
    // Input is ignored while a two-finger gesture runs on either the current or the camera canvas.
    return main && (IsTwoFingerGesture(main->GetCurrentCanvas()) || IsTwoFingerGesture(main->GetCameraCanvas()));
}

POINT CDlgSpotShade::ToClient(POINT point) const
{
    // Unrouted points come from this window's own messages and are already client coordinates;
    // routed ones are screen points.
    if (!m_bRouted)
        return point;
    RECT window{};
    GetWindowRect(&window);
    point.x -= window.left;
    point.y -= window.top;
    if (UiLanguageIsRightToLeft())
        point.x = m_nWidth - point.x;
    return point;
}

void CDlgSpotShade::BeginDrag(POINT point)
{
    if (InputBlocked())
        return;
    // A routed press is dropped while any window holds the capture.
    if (m_bRouted && ::GetCapture())
        return;
    point = ToClient(point);
    m_bResizing = FALSE;
    m_ptDragStart = point;
    m_rcDragStart = m_rect;
    // Without the memory bitmap there are no pixels to test, so the press records its start but
    // neither moves nor resizes.
    if (!m_hMemDC)
        return;
    const COLORREF pixel = ::GetPixel(m_hMemDC, point.x, point.y);
    if (pixel == kFrameGrey) {
        int handle = 0;
        if (m_nKind == kShade) {
            const RECT r{m_rect.left + 20, m_rect.top + 20, m_rect.right - 20, m_rect.bottom - 20};
            // The band is the curtain's inner 20 pixels, so a grey hit falls outside this inner
            // box on at least one axis. Handles are 1 to 3 along the top, 4 and 5 at the sides and
            // 6 to 8 along the bottom, with 0 in the middle.
            const int column = point.x <= r.left ? 0 : (point.x >= r.right ? 2 : 1);
            const int row = point.y <= r.top ? 0 : (point.y >= r.bottom ? 2 : 1);
            static constexpr int kHandles[3][3] = {{1, 2, 3}, {4, 0, 5}, {6, 7, 8}};
            handle = kHandles[row][column];
        } else {
            // A spotlight is resized by its corners only.
            const int cx = m_rect.left + (m_rect.right - m_rect.left) / 2;
            const int cy = m_rect.top + (m_rect.bottom - m_rect.top) / 2;
            // The quadrant around the centre picks handle 1, 3, 6 or 8; the spotlight has no
            // edge-only handles.
            if (point.x < cx)
                handle = point.y < cy ? 1 : 6;
            else
                handle = point.y < cy ? 3 : 8;
        }
        m_nHandle = handle;
        if (handle != 0) {
            SetCapture();
            m_bResizing = TRUE;
        }
    } else if (pixel == kBlack) {
        m_nHandle = 0;
        // A black press captures without resizing, so DragTo moves the whole shape.
        SetCapture();
    }
}

void CDlgSpotShade::DragTo(POINT point)
{
    if (InputBlocked())
        return;
    point = ToClient(point);
    // Only a drag that BeginDrag started by taking the capture does anything here.
    if (::GetCapture() != m_hWnd)
        return;
    if (m_bResizing) {
        ResizeRect(point);
    } else {
        // Each move offsets the shape from its starting rectangle by the total pointer travel, so
        // repeated moves do not pile up rounding.
        m_rect = m_rcDragStart;
        ::OffsetRect(&m_rect, point.x - m_ptDragStart.x, point.y - m_ptDragStart.y);
        KeepCentreOnWindow();
    }
    Invalidate(FALSE);
    // Painting at once keeps the overlay in step with the pointer instead of waiting for a queued
    // WM_PAINT.
    UpdateWindow();
    if (m_nKind == kShade)
        PlaceCloseButton();
}

void CDlgSpotShade::KeepCentreOnWindow()
{
    const int w = m_rect.right - m_rect.left;
    const int h = m_rect.bottom - m_rect.top;
    // Only the position changes: the size is kept and the centre is pinned inside the window.
    // Example: a width of 300 at left -200 puts the centre at -50, so left becomes -150.
    if (m_rect.left + w / 2 < 0)
        m_rect.left = -(w / 2);
    if (m_rect.left + w / 2 > m_nWidth)
        m_rect.left = m_nWidth - w / 2;
    m_rect.right = m_rect.left + w;
    if (m_rect.top + h / 2 < 0)
        m_rect.top = -(h / 2);
    if (m_rect.top + h / 2 > m_nHeight)
        m_rect.top = m_nHeight - h / 2;
    m_rect.bottom = m_rect.top + h;
}

void CDlgSpotShade::ResizeRect(POINT p)
{
    const RECT& r0 = m_rcDragStart;
    const POINT& s = m_ptDragStart;
    const bool shade = m_nKind == kShade;
    const int w0 = r0.right - r0.left;
    const int h0 = r0.bottom - r0.top;
    RECT r = r0;
    // Handles 3, 5 and 8 move the right edge with the left fixed. For the curtain the width is
    // capped at the window's width.
    if (m_nHandle == 3 || m_nHandle == 5 || m_nHandle == 8) {
        const int w = ScaledExtent(p.x - r0.left, s.x - r0.left, w0);
        r.right = shade && w > m_nWidth ? r0.left + m_nWidth : r0.left + w;
    }
    if (m_nHandle == 1 || m_nHandle == 4 || m_nHandle == 6) {
        const int w = ScaledExtent(r0.right - p.x, r0.right - s.x, w0);
        r.left = shade && w > m_nWidth ? r0.right - m_nWidth : r0.right - w;
    }
    if (m_nHandle == 6 || m_nHandle == 7 || m_nHandle == 8) {
        const int h = ScaledExtent(p.y - r0.top, s.y - r0.top, h0);
        r.bottom = shade && h > m_nHeight ? r0.top + m_nHeight : r0.top + h;
    }
    if (m_nHandle == 1 || m_nHandle == 2 || m_nHandle == 3) {
        const int h = ScaledExtent(r0.bottom - p.y, r0.bottom - s.y, h0);
        r.top = shade && h > m_nHeight ? r0.bottom - m_nHeight : r0.bottom - h;
    }
    // The centre stays on the window, reflected at the edge it crossed.
    if (r.left + (r.right - r.left) / 2 < 0)
        r.right = std::abs(r.left);
    if (r.left + (r.right - r.left) / 2 > m_nWidth)
        r.left = 2 * m_nWidth - r.right;
    if (r.top + (r.bottom - r.top) / 2 < 0)
        r.bottom = std::abs(r.top);
    if (r.top + (r.bottom - r.top) / 2 > m_nHeight)
        r.top = 2 * m_nHeight - r.bottom;
    m_rect = r;
}

void CDlgSpotShade::EndDrag(POINT)
{
    if (InputBlocked())
        return;
    // Releases whichever window holds the capture, not only this one.
    if (::GetCapture())
        ::ReleaseCapture();
}

void CDlgSpotShade::OnLButtonDown(UINT flags, POINT point)
{
    // While routed, the owner feeds the drag calls, so the window's own mouse messages must not
    // start a second drag.
    if (!m_bRouted)
        BeginDrag(point);
    CDialog::OnLButtonDown(flags, point);
}

void CDlgSpotShade::OnMouseMove(UINT flags, POINT point)
{
    if (!m_bRouted)
        DragTo(point);
    CDialog::OnMouseMove(flags, point);
}

void CDlgSpotShade::OnLButtonUp(UINT flags, POINT point)
{
    if (!m_bRouted)
        EndDrag(point);
    CDialog::OnLButtonUp(flags, point);
}

LRESULT CDlgSpotShade::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TOUCH:
        // Touch input is passed on to the target window and never handled here.
        if (m_hTouchTarget)
            ::SendMessageW(m_hTouchTarget, message, wParam, lParam);
        return 0;
    case WM_CUSTOM_BUTTON_UP:
        DestroyWindow();
        return 0;
    case WM_COMMAND:
        // The click arrives while the close button is still inside its release handling; destroying the
        // overlay here would delete the button under it. The window goes when the posted message arrives.
        if (LOWORD(wParam) == kCloseButtonId) {
            PostMessage(WM_CUSTOM_BUTTON_UP, kCloseButtonId, lParam);
            return 0;
        }
        break;
    case WM_PANEL_COMMAND:
        // The overlay takes ownership of the command data and frees it without acting on it.
        if (wParam == kPanelCommand)
            delete reinterpret_cast<COMMAND_DATA*>(lParam);
        return 0;
    case WM_HELP:
        // Swallowed so the help key has no effect on the overlay.
        return TRUE;
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CDlgSpotShade::PreTranslateMessage(MSG* msg)
{
    // Escape skips the dialog's own handling, so it never reaches OnCancel and the overlay stays
    // open.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return FALSE;
    // Space and Return on the focused close button are swallowed, so only a click can close the
    // overlay.
    if (m_btnClose.m_hWnd && msg->hwnd == m_btnClose.m_hWnd && msg->message == WM_KEYDOWN &&
        (msg->wParam == VK_SPACE || msg->wParam == VK_RETURN))
        return TRUE;
    if (msg->message == WM_CLOSE || (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_CLOSE)) {
        EndDialog(IDOK);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

// Empty so that Enter does not end the dialog.
void CDlgSpotShade::OnOK() {}

void CDlgSpotShade::OnCancel() { DestroyWindow(); }

void CDlgSpotShade::PostNcDestroy()
{
    // The main dialog drops its reference before the delete; the destructor then calls the owner's
    // callback.
    if (IMainDialogServices* main = GetMainDialog())
        main->ForgetOverlayWindow(this);
    delete this;
}
