/*
 * Runs a drawing canvas in three kinds chosen by m_kind, painting page objects and strokes in
 * progress into 32-bit DIB layers. RenderObjects fills m_objectLayer and copies it to
 * m_committedLayer, against which DrawStrokesInProgress redraws only the changed parts of strokes.
 * OnPaint does this under m_lock. It then pushes the object layer to layered windows (kinds 0 and
 * 2, with kind 0 optionally split over two half-width popups), or composes background and objects
 * into m_windowLayer and blits it (kind 1). A watcher thread started in OnInitDialog calls
 * StrokeEndPass about every 16 ms until StopWatcher, which the destructor calls first.
 */
#include "board/canvas/DlgCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/canvas/CanvasTemplates.h"
#include "board/canvas/DlgThumbnail.h"
#include "board/document/BezierSmoothing.h"
#include "board/document/PageBackground.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWText.h"
#include "board/panels/DeviceInfo.h"
#include "board/panels/MainDialogServices.h"
#include "board/services/DpiPlacement.h"
#include "board/services/ImageFiles.h"
#include "board/services/MgrSettingData.h"
#include "board/services/RegistryAccess.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/window/AfxWindowDC.h"
#include "platform/window/ClockWait.h"
#include "platform/input/RawInput.h"
#include "platform/window/Clock.h"
#include "platform/window/LayeredExtras.h"


using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// Resource ids that OnInitDialog loads into m_marks in this order, so each enum value below
// indexes the bitmap loaded from the id at the same position; adding a mark means changing both
// lists and the loop bound of 7.
constexpr int kMarkIds[7] = {259, 239, 238, 253, 252, 261, 973};
// Indexes into m_marks. Only the first six also get an entry in m_markSizes, because the loading
// loop records sizes for i < 6 only, which leaves kMarkPlaceholder out.
enum { kMarkResize, kMarkRotate, kMarkMenu, kMarkTicked, kMarkEmpty, kMarkMove, kMarkPlaceholder };
// WatcherLoop waits until now plus this many milliseconds before each StrokeEndPass call.
constexpr DWORD kWatcherPeriodMs = 16;

// Written as negated comparisons so that a NaN width or height also counts as empty, not only zero
// or negative sizes.
bool IsEmptyRect(const RectF& r) { return !(r.Width > 0.0f) || !(r.Height > 0.0f); }

// The union of two rectangles; an empty side takes the other.
RectF UnionOf(const RectF& a, const RectF& b)
{
    if (IsEmptyRect(a))
        return b;
    if (IsEmptyRect(b))
        return a;
    // For example a = (0,0,10,10) and b = (5,5,10,10) give l 0, t 0, r 15, btm 15, so the result
    // is (0,0,15,15).
    const float l = std::min(a.X, b.X);
    const float t = std::min(a.Y, b.Y);
    const float r = std::max(a.X + a.Width, b.X + b.Width);
    const float btm = std::max(a.Y + a.Height, b.Y + b.Height);
    return RectF(l, t, r - l, btm - t);
}

// Builds the box spanned by two corners given in any order; p0 (10,20) and p1 (4,5) give
// (4,5,6,15).
RectF Normalised(PointF p0, PointF p1)
{
    const float l = std::min(p0.X, p1.X);
    const float t = std::min(p0.Y, p1.Y);
    return RectF(l, t, std::fabs(p1.X - p0.X), std::fabs(p1.Y - p0.Y));
}

// Moves every side outwards by `by`, so the size grows by twice that; (10,10,4,4) grown by 2 is
// (8,8,8,8), and a negative amount shrinks the box.
RectF Grown(RectF r, float by)
{
    r.X -= by;
    r.Y -= by;
    r.Width += 2 * by;
    r.Height += 2 * by;
    return r;
}

// Open overlap test against the box l..rt by t..b: rectangles that only touch an edge do not
// intersect, and an empty r never does.
bool Intersects(const RectF& r, float l, float t, float rt, float b)
{
    return !IsEmptyRect(r) && r.X < rt && r.X + r.Width > l && r.Y < b && r.Y + r.Height > t;
}

// Returns the first pixel of logical row y. For a bottom-up DIB (positive biHeight) the memory row
// is flipped: with height 100, y 0 reads memory row 99. The layers here are created with negative
// heights, so they are top-down and y is used as is. Rows are taken as exactly width 32-bit pixels
// apart.
DWORD* PixelRow(CDIB& dib, int y)
{
    const bool bottomUp = dib.m_bmi.bmiHeader.biHeight > 0;
    const int row = bottomUp ? dib.m_nHeight - 1 - y : y;
    return reinterpret_cast<DWORD*>(dib.m_pBits) + static_cast<ptrdiff_t>(row) * dib.m_nWidth;
}

}  // namespace

// The half-width popup owns its window and destroys it if it still exists when the object goes.
CDlgCanvasSub::~CDlgCanvasSub()
{
    if (m_hWnd)
        DestroyWindow();
}

// Only the template registration happens here; the layers, marks, window DC and watcher thread are
// all set up in OnInitDialog.
CDlgCanvas::CDlgCanvas(int kind, CWnd* parent) : CDlgToolBoxBase(kTemplateId, parent), m_kind(kind)
{
    RegisterCanvasTemplates();
}

CDlgCanvas::~CDlgCanvas()
{
    // The watcher is stopped and joined first: it may be inside a pass that touches the members below.
    StopWatcher();
    // The retry timer armed by ClearOverlay, OnPaint and RedrawBackground paths can only be killed
    // while the window handle exists.
    if (m_hWnd)
        ::KillTimer(m_hWnd, kTimerLayeredRetry);
    // The canvas owns the page-list dialog and deletes it here.
    delete m_pageListDlg;
    m_pageListDlg = nullptr;
    CloseEditMenu();
    DestroyTextInput();
    // The mark bitmaps loaded in OnInitDialog belong to the canvas; each slot is nulled after
    // deletion.
    for (Gdiplus::Bitmap*& mark : m_marks) {
        delete mark;
        mark = nullptr;
    }
    for (CDlgCanvasSub& half : m_halfWindows) {
        if (half.m_hWnd)
            half.DestroyWindow();
    }
    ReleaseDocumentEngine();
    // Each device's stroke in progress is owned by the canvas until it is handed on, so any stroke
    // still open at destruction is deleted here.
    for (CSLWGraphic*& stroke : m_strokes) {
        delete stroke;
        stroke = nullptr;
    }
    // The array holds owning pointers: each element is deleted before the array is emptied.
    for (INT_PTR i = 0; i < m_beforeCopies.GetSize(); ++i)
        delete m_beforeCopies[i];
    m_beforeCopies.RemoveAll();
    // The window DC taken in OnInitDialog is released against the window, and the screen DC that
    // PushLayer may have taken as a fallback is released against the desktop (null window).
    if (m_windowDC && m_hWnd)
        ::ReleaseDC(m_hWnd, m_windowDC);
    m_windowDC = nullptr;
    if (m_screenDC)
        ::ReleaseDC(nullptr, m_screenDC);
    m_screenDC = nullptr;
    if (m_hWnd)
        DestroyWindow();
}

// StopWait sets the stop flag and wakes the wait; the joinable check lets a second call only
// signal again without joining twice.
void CDlgCanvas::StopWatcher()
{
    platform::clock::StopWait(m_stopWatcher);
    if (m_watcher.joinable())
        m_watcher.join();
}

// Runs on the watcher thread. A true result from the timed wait ends the loop at once, so
// StrokeEndPass only runs after a full period has passed without a stop request.
void CDlgCanvas::WatcherLoop()
{
    while (!m_stopWatcher.load()) {
        if (platform::clock::WaitUntilOrStop(platform::clock::NowMs() + kWatcherPeriodMs, m_stopWatcher))
            break;
        StrokeEndPass();
    }
}

// ---- window ---------------------------------------------------------------------------------------------------

BOOL CDlgCanvas::PreTranslateMessage(MSG* msg)
{
    // The system-menu command carries extra bits in its low four bits, so wParam is masked with
    // 0xFFF0 before it is compared with SC_CLOSE.
    const bool esc = msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE;
    const bool close = msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_CLOSE;
    // Both keys are always swallowed. Kind 2 asks its parent to close for either one, while the
    // other kinds forward only the close command, to the main window, and simply drop Escape.
    if (esc || close) {
        if (m_kind == 2) {
            if (HWND parent = ::GetParent(m_hWnd))
                ::PostMessageW(parent, WM_CLOSE, 0, 0);
        } else if (close) {
            if (IMainDialogServices* main = GetMainDialog(); main && main->GetMainWindow())
                ::PostMessageW(main->GetMainWindow(), WM_CLOSE, 0, 0);
        }
        return TRUE;
    }
    return CDlgToolBoxBase::PreTranslateMessage(msg);
}

BOOL CDlgCanvas::OnInitDialog()
{
    // The main dialog is fetched before the base initialisation. Without it the dialog returns
    // FALSE with no layers, marks, DC or watcher thread set up.
    IMainDialogServices* main = GetMainDialog();
    CDlgToolBoxBase::OnInitDialog();
    if (!main)
        return FALSE;
    // WS_EX_NOACTIVATE keeps clicks on the canvas from activating it.
    ModifyStyleEx(0, WS_EX_NOACTIVATE);

    // One empty page is created and made current so that GetCurrentPage has a page for every later
    // call here.
    m_pages.m_pages.Add(new CSLWPage());
    m_pages.m_nCurrent = static_cast<int>(m_pages.m_pages.GetSize()) - 1;

    RECT screen{0, 0, 0, 0};
    main->GetScreenRect(&screen);
    int width = screen.right - screen.left;
    int height = screen.bottom - screen.top;
    const int selection = main->GetDisplaySelection();
    // For kind 2 the page takes the camera picture's shape. With selection 0 on a 1920-wide screen
    // the area is 960 wide; a known picture size is fitted into 960 by the screen height,
    // otherwise the page is simply 960 wide at full height.
    if (m_kind == 2) {
        SIZE picture{0, 0};
        const int areaWidth = selection == 0 ? width / 2 : width;
        if (main->GetCameraImageSize(&picture)) {
            const RECT fitted = CalcAspectFitRect(areaWidth, height, picture.cx, picture.cy);
            width = fitted.right - fitted.left;
            height = fitted.bottom - fitted.top;
        } else {
            width = areaWidth;
        }
        m_columns = 1;
    } else {
        // Kinds 0 and 1 use two columns when the display selection is 0, otherwise one.
        // CreateLayers and the background drawing both read m_columns.
        m_columns = selection == 0 ? 2 : 1;
    }
    m_colorDepth = main->GetColorDepth();
    m_pageWidth = width;
    m_pageHeight = height;

    // CreateLayers reads m_kind, m_columns and the page size set just above, so these assignments
    // must come first.
    CreateLayers(width, height);
    if (m_kind == 1) {
        CMgrSettingData* settings = main->GetSettings();
        ShowPageList(settings && settings->PageListVisible);
    }
    UpdateThumbnail(-1);
    UpdatePageControls();
    if (CSLWPage* page = m_pages.GetCurrentPage())
        page->m_selection.RemoveAll();

    // The scratch layer is top-down (negative height) and 32 bits, and it is cleared to the kind's
    // empty value like the overlay layers.
    m_scratchLayer.Create(width, -height, 32);
    FillLayer(m_scratchLayer, EmptyValue());

    // A mark that fails to load leaves its slot as it was. A size is recorded only for the first
    // six slots that hold a bitmap.
    for (int i = 0; i < 7; ++i) {
        Gdiplus::Bitmap* mark = nullptr;
        if (LoadPngResource(kMarkIds[i], &mark))
            m_marks[i] = mark;
        if (i < 6 && m_marks[i])
            m_markSizes[i] = SIZE{static_cast<LONG>(m_marks[i]->GetWidth()), static_cast<LONG>(m_marks[i]->GetHeight())};
    }
    m_viewScale = 1.0f;
    // PushLayer draws through this DC, and the destructor releases it.
    m_windowDC = ::GetDC(m_hWnd);
    // The UI thread's id is recorded before the watcher thread exists.
    m_uiThread = std::this_thread::get_id();

    BuildEditMenuTexts();
    // The flag is cleared before the thread starts so that the loop does not exit at once. The
    // thread captures this object, which is why the destructor stops and joins it before anything
    // else.
    m_stopWatcher = false;
    m_watcher = std::thread([this] { WatcherLoop(); });

    // Each of the two registry values overrides the gesture setting only when its read succeeds;
    // otherwise the member keeps its prior value.
    if (CMgrSettingData* settings = main->GetSettings(); settings && settings->Registry) {
        int value = 0;
        if (settings->Registry->ReadDWord(L"mgn", value))
            m_gestureDistance = value;
        value = 0;
        if (settings->Registry->ReadDWord(L"agl", value))
            m_gestureAngle = value;
    }
    return TRUE;
}

void CDlgCanvas::SetOwnerWindow(HWND owner)
{
    // The owner is stored for every kind. Only kind 1 with a page list goes on to hand the owner
    // to the list and its view as their touch window.
    m_hOwnerWnd = owner;
    if (m_kind != 1 || !m_pageListDlg)
        return;
    m_pageListDlg->m_touchWindow = owner;
    if (m_pageListDlg->m_view)
        m_pageListDlg->m_view->m_touchWindow = owner;
    IMainDialogServices* main = GetMainDialog();
    // Touch registration is attempted only when the main dialog reports touch support and the
    // platform lookup yields a registerTouchWindow function; either one missing ends the call
    // here.
    const auto registerTouch = main && main->HasTouchSupport() ? platform::input::LookupFunctions().registerTouchWindow
                                                               : nullptr;
    if (!registerTouch)
        return;
    // Each window is registered with flags 0, and only when its handle exists.
    if (m_pageListDlg->GetSafeHwnd())
        registerTouch(m_pageListDlg->m_hWnd, 0);
    if (m_pageListDlg->m_view && m_pageListDlg->m_view->GetSafeHwnd())
        registerTouch(m_pageListDlg->m_view->m_hWnd, 0);
}

void CDlgCanvas::DrawLayer(CDIB* layer)
{
    if (!layer || !layer->m_hDC)
        return;
    // Background kind 1 stretches m_backgroundImage over the whole layer and kind 2 fills it with
    // m_backgroundColor; any other value leaves the layer as it is before the base class draws.
    if (m_backgroundKind == 1 && m_backgroundImage) {
        Gdiplus::Graphics g(layer->m_hDC);
        g.DrawImage(m_backgroundImage, 0, 0, layer->m_nWidth, layer->m_nHeight);
    } else if (m_backgroundKind == 2) {
        FillLayer(*layer, m_backgroundColor);
    }
    CDlgToolBoxBase::DrawLayer(layer);
}

// ---- the canvas's own mouse input -----------------------------------------------------------------------------

void CDlgCanvas::OnLButtonDown(UINT, POINT point) { OnMouseDown(point, 0); }

// A double click takes the same path as a press, with 1 passed as doubleClick so that BeginStroke
// can tell the two apart.
void CDlgCanvas::OnLButtonDblClk(UINT, POINT point) { OnMouseDown(point, 1); }

void CDlgCanvas::OnMouseDown(POINT point, int doubleClick)
{
    IMainDialogServices* main = GetMainDialog();
    if (!main)
        return;
    // A set click guard swallows one press that arrives within 100 ms of m_clickGuardTick and then
    // clears itself. A press after that time passes through and leaves the guard set.
    if (m_clickGuard) {
        // Unsigned: a tick count that wrapped still gives the true distance.
        const DWORD elapsed = ::GetTickCount() - m_clickGuardTick;
        if (elapsed < 100) {
            m_clickGuard = 0;
            return;
        }
    }
    // A press that closes an open text entry does nothing else.
    if (CommitTextInput())
        return;
    // Kind 1 reacts only when the main dialog's screen kind is 2. The capture is taken for any
    // press, but m_mouseCaptured is set only inside the letterboxed page, which OnLButtonUp relies
    // on.
    if (m_kind == 1) {
        if (main->GetScreenKind() != 2)
            return;
        RECT client;
        GetClientRect(&client);
        const RECT box = FitRectToAspect(client, m_pageWidth, m_pageHeight);
        if (::PtInRect(&box, point))
            m_mouseCaptured = 1;
        SetCapture();
    } else if (m_kind == 2) {
        if (!main->IsCameraWindowOpened())
            return;
        const bool mouseMode = main->GetMode() == 1;
        const bool framed = main->GetMode() == 2 && main->GetScreenKind() == 2;
        if (!mouseMode && !framed)
            return;
        // A magnifier tool on device 0 is swapped back to the saved pen before the stroke begins,
        // so the press draws.
        if (CMouseInfo* device = main->GetDeviceInfo(0); device && device->m_penCurrent.nKind == kToolMagnifier)
            device->m_penCurrent = device->m_penSaved;
        BeginStroke(0, point, doubleClick);
        m_mouseCaptured = 1;
        // In the framed case the canvas is also brought to the foreground, because
        // WS_EX_NOACTIVATE keeps the click from activating it.
        if (framed)
            ::SetForegroundWindow(m_hWnd);
        SetCapture();
    }
}

void CDlgCanvas::OnLButtonUp(UINT, POINT point)
{
    IMainDialogServices* main = GetMainDialog();
    // m_mouseCaptured is cleared before the stroke ends. Kind 2 repeats the press conditions, so a
    // stroke ends only if the camera window and mode still allow drawing.
    if (m_mouseCaptured) {
        m_mouseCaptured = 0;
        ::ReleaseCapture();
        if (m_kind == 2 && main && main->IsCameraWindowOpened() &&
            (main->GetMode() == 1 || (main->GetMode() == 2 && main->GetScreenKind() == 2)))
            EndStroke(0, point);
        return;
    }
    ::ReleaseCapture();
}

void CDlgCanvas::OnMouseMove(UINT, POINT point)
{
    IMainDialogServices* main = GetMainDialog();
    if (!main)
        return;
    // `framed` is mode 2 with screen kind 2. It is passed to MoveDevicePointer for kind 1 and is
    // one of the drawing conditions for kind 2.
    const int mode = main->GetMode();
    const bool framed = mode == 2 && main->GetScreenKind() == 2;
    POINT screen = point;
    ClientToScreen(&screen);
    bool track = false;
    // Kind 1 with screen kind 2 moves device 0's pointer window over the letterboxed page. Inside
    // the box the system cursor is hidden and the pointer shown; outside it the cursor comes back
    // and the pointer is hidden and reset to the arrow.
    if (m_kind == 1 && main->GetScreenKind() == 2) {
        track = true;
        if (main->GetDeviceInfo(0)) {
            RECT client;
            GetClientRect(&client);
            const RECT box = FitRectToAspect(client, m_pageWidth, m_pageHeight);
            HWND pointer = main->GetDevicePointerWindow(0);
            if (::PtInRect(&box, point)) {
                // ShowCursor returns the new display counter, so this loop drives the counter down
                // to -11 whatever its start. The loop further down raises it back to 0 so the
                // cursor shows again.
                while (::ShowCursor(FALSE) >= -10) {
                }
                main->MoveDevicePointer(0, screen, framed);
                main->UpdateDeviceCursors();
                if (pointer && !::IsWindowVisible(pointer))
                    ::ShowWindow(pointer, SW_SHOWNOACTIVATE);
            } else if (pointer && ::IsWindowVisible(pointer)) {
                while (::ShowCursor(TRUE) < 0) {
                }
                ::ShowWindow(pointer, SW_HIDE);
                main->SetDevicePointerArrow(0);
            }
        }
    } else if (m_kind == 2 && main->IsCameraWindowOpened() && (mode == 1 || framed)) {
        track = true;
        if (m_mouseCaptured)
            ContinueStroke(0, point);
        while (::ShowCursor(FALSE) >= -10) {
        }
        main->MoveDevicePointer(0, screen, FALSE);
        main->UpdateDevicePointerShape(0);
        HWND pointer = main->GetDevicePointerWindow(0);
        if (pointer && !::IsWindowVisible(pointer))
            ::ShowWindow(pointer, SW_SHOWNOACTIVATE);
    }
    // TME_LEAVE is cancelled once WM_MOUSELEAVE has been sent, so the request is renewed on every
    // tracked move to keep OnMouseLeave coming.
    if (track) {
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        ::TrackMouseEvent(&tme);
    }
}

void CDlgCanvas::OnMouseLeave()
{
    IMainDialogServices* main = GetMainDialog();
    if (!main)
        return;
    HWND pointer = main->GetDevicePointerWindow(0);
    // Nothing happens unless device 0's pointer window is visible, which OnMouseMove arranges only
    // for the two tracked cases.
    if (!pointer || !::IsWindowVisible(pointer))
        return;
    const bool framedWhiteboard = m_kind == 1 && main->GetScreenKind() == 2;
    // The system cursor is restored and the pointer hidden. Only the kind 1 case also resets the
    // pointer to the arrow, as OnMouseMove does when leaving the page box.
    if (framedWhiteboard || m_kind == 2) {
        while (::ShowCursor(TRUE) < 0) {
        }
        ::ShowWindow(pointer, SW_HIDE);
        if (framedWhiteboard)
            main->SetDevicePointerArrow(0);
    }
}

void CDlgCanvas::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CDlgToolBoxBase::OnActivate(state, other, minimized);
    if (state == WA_INACTIVE)
        return;
    IMainDialogServices* main = GetMainDialog();
    if (!main)
        return;
    // Kind 2 reports itself as canvas 1 and stops there. Every other kind reports canvas 0 and
    // then clears the camera canvas's transient state.
    if (m_kind == 2) {
        main->SetActiveCanvas(1);
        return;
    }
    main->SetActiveCanvas(0);
    // Activation raised the full-screen page to the top of its band, over the panels the user needs to get out
    // again (the page list, a text entry or a dialog handing the activation back does this): they go back on top.
    if (m_kind == 1 && main->GetScreenKind() == 1)
        main->SetToolWindowsTopMost();
    // The dynamic_cast yields null when the camera canvas is not a CDlgCanvas, and then nothing is
    // touched.
    CDlgCanvas* camera = dynamic_cast<CDlgCanvas*>(main->GetCameraCanvas());
    if (camera && camera->m_hWnd) {
        camera->CloseEditMenuFor(-1);
        camera->CommitTextInput();
        // The camera canvas is re-rendered only when a selection was actually cleared.
        if (camera->HasSelection()) {
            camera->ClearSelection();
            camera->m_rerender = 1;
            camera->Invalidate(FALSE);
        }
    }
}

// ---- filled by the selection, text, page and thumbnail work ---------------------------------------------------



BOOL CDlgCanvas::HasSelection() const
{
    // With no current page there is no selection.
    const CSLWPage* page = m_pages.GetCurrentPage();
    return page && page->m_selection.GetSize() > 0;
}


// ---- layers ---------------------------------------------------------------------------------------------------

DWORD CDlgCanvas::EmptyValue() const
{
    // The value every overlay layer is cleared to. It is 0 for kind 1; the other kinds pick one of
    // two constants by whether the colour depth is 16.
    if (m_kind == 1)
        return 0;
    return m_colorDepth == 16 ? 0x08000000u : 0x01000000u;
}

// Only 32-bit layers with bits are filled. GdiFlush completes pending GDI drawing into the DIB
// section before its memory is written directly, so a queued drawing cannot land after the fill.
void CDlgCanvas::FillLayer(CDIB& layer, DWORD value)
{
    if (!layer.m_pBits || layer.m_nBitCount != 32)
        return;
    ::GdiFlush();
    auto* p = reinterpret_cast<DWORD*>(layer.m_pBits);
    std::fill(p, p + static_cast<size_t>(layer.m_nWidth) * layer.m_nHeight, value);
}

// The same rectangle is copied at the same position in both layers, clipped to both. For example x
// -5 and width 20 between 10-wide layers give l 0 and r 10, so columns 0 to 9 are copied. PixelRow
// handles each layer's row order separately.
void CDlgCanvas::CopyLayerRegion(CDIB& from, CDIB& to, int x, int y, int width, int height)
{
    if (!from.m_pBits || !to.m_pBits)
        return;
    const int l = std::max(x, 0);
    const int t = std::max(y, 0);
    const int r = std::min({x + width, from.m_nWidth, to.m_nWidth});
    const int b = std::min({y + height, from.m_nHeight, to.m_nHeight});
    if (r <= l || b <= t)
        return;
    ::GdiFlush();
    for (int row = t; row < b; ++row)
        std::memcpy(PixelRow(to, row) + l, PixelRow(from, row) + l, static_cast<size_t>(r - l) * 4);
}

void CDlgCanvas::CreateLayers(int width, int height)
{
    // The object and committed layers exist for every kind. The background and window layers exist
    // only for kinds 1 and 2, and the fitted background layer is made here only for kind 2;
    // BuildBackdrop makes it for kind 1.
    m_objectLayer.Create(width, -height, 32);
    m_committedLayer.Create(width, -height, 32);
    if (m_kind == 1 || m_kind == 2) {
        m_backgroundLayer.Create(width, -height, 32);
        m_windowLayer.Create(width, -height, 32);
    }
    if (m_kind == 2)
        m_fittedBackgroundLayer.Create(width, -height, 32);
    // Kind 0 with two columns splits its overlay over two half-width layers and two layered popups
    // that let the mouse through. With fewer columns any existing halves are released and their
    // windows destroyed.
    if (m_kind == 0) {
        if (m_columns < 2) {
            m_leftHalfLayer.Release();
            m_rightHalfLayer.Release();
            for (CDlgCanvasSub& half : m_halfWindows) {
                if (half.m_hWnd)
                    half.DestroyWindow();
            }
        } else {
            m_leftHalfLayer.Create(width / 2, -height, 32);
            m_rightHalfLayer.Create(width / 2, -height, 32);
            for (CDlgCanvasSub& half : m_halfWindows) {
                if (!half.m_hWnd) {
                    half.CreateEx(WS_EX_LAYERED | WS_EX_TRANSPARENT, CanvasSubClassName(), L"", WS_POPUP | WS_VISIBLE,
                                  RECT{0, 0, 0, 0}, this, 0);
                }
            }
        }
    }
    // New layers start cleared. The kind 1 background is redrawn, the objects are rendered into
    // the fresh layers, and a repaint is requested.
    ClearOverlay();
    if (m_kind == 1)
        RedrawBackground(FALSE);
    RenderObjects();
    Invalidate(FALSE);
}

void CDlgCanvas::ClearOverlay()
{
    // Flagging the ink base as stale makes the next DrawStrokesInProgress rebuild it from the
    // cleared committed layer.
    const DWORD empty = EmptyValue();
    FillLayer(m_objectLayer, empty);
    FillLayer(m_committedLayer, empty);
    m_inkBaseStale = true;
    // The half layers are cleared to 0, not to the kind's empty value.
    if (m_leftHalfLayer.m_pBits && m_rightHalfLayer.m_pBits) {
        FillLayer(m_leftHalfLayer, 0);
        FillLayer(m_rightHalfLayer, 0);
    }
    // Kinds 0 and 2 push both halves right away. If the push fails, a one-second retry timer is
    // armed, which OnTimer stops once a push succeeds.
    if (m_kind == 0 || m_kind == 2) {
        if (!UpdateLayered(3, TRUE))
            SetTimer(kTimerLayeredRetry, 1000, nullptr);
    }
}

// Only the low 8 bits of each argument are used. In the object and committed layers, every pixel
// whose alpha byte equals oldAlpha gets newAlpha in its place with the colour bytes kept: with
// 0x40 to 0x80, 0x40123456 becomes 0x80123456 and 0xFF123456 is untouched.
void CDlgCanvas::ReplaceOverlayAlpha(int newAlpha, int oldAlpha)
{
    ::GdiFlush();
    for (CDIB* layer : {&m_objectLayer, &m_committedLayer}) {
        if (!layer->m_pBits)
            continue;
        auto* p = reinterpret_cast<DWORD*>(layer->m_pBits);
        const size_t n = static_cast<size_t>(layer->m_nWidth) * layer->m_nHeight;
        for (size_t i = 0; i < n; ++i) {
            if ((p[i] >> 24) == static_cast<DWORD>(oldAlpha & 0xFF))
                p[i] = (p[i] & 0x00FFFFFFu) | (static_cast<DWORD>(newAlpha & 0xFF) << 24);
        }
    }
    // The ink base copied the committed layer's old alpha values, so it has to be rebuilt.
    m_inkBaseStale = true;
    Invalidate(FALSE);
}

void CDlgCanvas::RedrawBackground(BOOL keepObjects)
{
    CSLWPage* page = m_pages.GetCurrentPage();
    // Only kinds 1 and 2 have a background layer; any other kind returns here.
    if (!m_backgroundLayer.m_pBits)
        return;
    if (page && page->m_dibBack.m_pBits &&
        (page->m_nBackType == BACKGROUND_IMAGE_COLUMNS || page->m_nBackType == BACKGROUND_IMAGE ||
         page->m_nBackType == BACKGROUND_IMAGE_OTHER)) {
        CDIB& picture = page->m_dibBack;
        // Three cases for image backgrounds. When the page's own picture has more columns than the
        // canvas, only the first column slice (width / own) is stretched over the layer. When the
        // counts match, the whole picture fills the layer. Otherwise the whole picture is drawn
        // once per canvas column, so two columns with a one-column picture show it twice side by
        // side.
        const int columns = std::max(m_columns, 1);
        const int own = page->m_nBackType == BACKGROUND_IMAGE_COLUMNS ? std::max(page->m_nBackColumns, 1) : 1;
        const int lw = m_backgroundLayer.m_nWidth;
        const int lh = m_backgroundLayer.m_nHeight;
        if (page->m_nBackType == BACKGROUND_IMAGE_COLUMNS && columns < own) {
            picture.StretchBltTo(m_backgroundLayer, 0, lw, lh, 0, picture.m_nWidth / own, picture.m_nHeight,
                                 COLORONCOLOR);
        } else if (page->m_nBackType == BACKGROUND_IMAGE_COLUMNS && columns == own) {
            picture.StretchBltTo(m_backgroundLayer, 0, lw, lh, 0, picture.m_nWidth, picture.m_nHeight, COLORONCOLOR);
        } else {
            const int cw = lw / columns;
            for (int c = 0; c < columns; ++c)
                picture.StretchBltTo(m_backgroundLayer, c * cw, cw, lh, 0, picture.m_nWidth, picture.m_nHeight,
                                     COLORONCOLOR);
        }
    } else {
        // Every other type is drawn as a pattern; the page colour is used only for
        // BACKGROUND_COLOR, and without a page the white background is drawn.
        const int type = page ? page->m_nBackType : BACKGROUND_WHITE;
        const DWORD colour = page && type == BACKGROUND_COLOR ? page->m_clrBack : 0;
        DrawBackgroundPattern(m_backgroundLayer, type, colour, m_columns, m_columns);
    }
    BuildBackdrop();
    // keepObjects only widens the dirty rectangle to the whole page; otherwise m_rerender makes
    // the next OnPaint render every object again.
    if (keepObjects)
        m_dirtyRect = RectF(0, 0, static_cast<float>(m_pageWidth), static_cast<float>(m_pageHeight));
    else
        m_rerender = 1;
    // The repaint below renders the objects again and composes the same whole page over every pixel of the window
    // layer; composing it here first would be thrown away.
    const bool sameRect = IsActualSize() || (m_objectLayer.m_nWidth == m_pageWidth &&
                                             m_objectLayer.m_nHeight == m_pageHeight);
    if (!(m_hWnd && !m_paintSuspended && m_kind == 1 && m_rerender && sameRect))
        ComposeRegion(RECT{0, 0, m_objectLayer.m_nWidth, m_objectLayer.m_nHeight});
    // The window is painted at once through OnPaint and invalidated as well.
    if (m_hWnd) {
        OnPaint();
        Invalidate(FALSE);
    }
}

void CDlgCanvas::BuildBackdrop()
{
    // The backdrop exists only for a letterboxed view: an actual-size window, or one without a
    // handle, keeps the previous layers.
    if (!m_hWnd || IsActualSize())
        return;
    RECT client;
    GetClientRect(&client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    if (w <= 0 || h <= 0)
        return;
    // The backdrop covers the whole client area in the backdrop colour as a single column. The
    // fitted background is the page background scaled with HALFTONE to exactly the letterbox size,
    // so ComposeRegion can copy it 1:1.
    const RECT box = GetLetterbox();
    m_backdropLayer.Create(w, -h, 32);
    DrawBackgroundPattern(m_backdropLayer, BACKGROUND_COLOR, kBackdropColor, 1, m_columns);
    const int bw = box.right - box.left;
    const int bh = box.bottom - box.top;
    if (bw > 0 && bh > 0 && m_backgroundLayer.m_pBits) {
        m_fittedBackgroundLayer.Create(bw, -bh, 32);
        m_backgroundLayer.StretchBltTo(m_fittedBackgroundLayer, 0, bw, bh, 0, m_backgroundLayer.m_nWidth,
                                       m_backgroundLayer.m_nHeight, HALFTONE);
    }
}

void CDlgCanvas::RenderObjects(CSLWPage* page, CDIB* target)
{
    // A null page means the current page, and a null target means the canvas's own object layer.
    if (!page)
        page = m_pages.GetCurrentPage();
    if (!page)
        return;
    const DWORD fill = EmptyValue();
    // Rendering into the object layer clears the committed layer as well, so it never keeps
    // objects that are gone. Rendering into another target leaves both canvas layers untouched.
    if (!target)
        FillLayer(m_committedLayer, fill);
    CDIB* layer = target ? target : &m_objectLayer;
    if (!layer->m_pBits)
        return;
    FillLayer(*layer, fill);
    for (int i = 0; i < page->GetGraphicCount(); ++i) {
        CSLWGraphic* object = page->GetGraphic(i);
        // Objects of type 13 are left out of this pass.
        if (object && object->m_nType != 13)
            PaintObject(layer, object);
    }
    // Selection frames are drawn when no device drives a selection gesture (m_selPrimaryDevice
    // negative), or when one does with an m_selOperation below 9; the latter case frames text
    // objects only.
    const bool noGesture = m_selPrimaryDevice < 0;
    const bool textOnly = !noGesture && m_selOperation < 9;
    if ((noGesture || textOnly) && page->m_selection.GetSize() > 0) {
        Gdiplus::Graphics g(layer->m_hDC);
        for (INT_PTR i = 0; i < page->m_selection.GetSize(); ++i) {
            if (CSLWGraphic* object = page->FindGraphic(static_cast<int>(page->m_selection[i])))
                DrawSelectionFrame(&g, object, textOnly ? TRUE : FALSE);
        }
    }
    // The finished object layer becomes the new committed base, and the ink base is flagged so the
    // strokes in progress are laid over the new picture.
    if (!target) {
        CopyLayerRegion(m_objectLayer, m_committedLayer, 0, 0, m_objectLayer.m_nWidth, m_objectLayer.m_nHeight);
        m_inkBaseStale = true;
    }
    RECT client{0, 0, 0, 0};
    if (m_hWnd)
        GetClientRect(&client);
    // The whole client area is marked dirty for OnPaint's composition; it is an empty rectangle
    // when there is no window.
    m_dirtyRect = RectF(0, 0, static_cast<float>(client.right), static_cast<float>(client.bottom));
}

RectF CDlgCanvas::PaintObject(CDIB* layer, CSLWGraphic* object)
{
    // Returns the area painted, in layer pixels, for dirty tracking. A group paints its children
    // recursively but reports an empty area.
    if (!layer || !layer->m_hDC || !object)
        return RectF(0, 0, 0, 0);
    if (object->m_nType == GRAPHIC_GROUP) {
        auto* group = static_cast<CSLWGroup*>(object);
        for (int i = 0; i < group->GetChildCount(); ++i)
            PaintObject(layer, group->GetChild(i));
        return RectF(0, 0, 0, 0);
    }
    // A scale within 0.0001 of 1 counts as actual size and draws unscaled.
    const bool actual = std::fabs(m_viewScale - 1.0f) < 0.0001f;
    const float scale = actual ? 1.0f : m_viewScale;
    Gdiplus::Graphics g(layer->m_hDC);
    g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    const float penWidth = static_cast<float>(object->m_nStrokeWidth) * scale;
    Gdiplus::Pen pen(Gdiplus::Color(object->m_clrStroke), penWidth);
    pen.SetStartCap(Gdiplus::LineCapRound);
    pen.SetEndCap(Gdiplus::LineCapRound);
    pen.SetDashCap(Gdiplus::DashCapRound);
    pen.SetLineJoin(Gdiplus::LineJoinRound);
    Gdiplus::SolidBrush brush(Gdiplus::Color(object->m_clrFill ? object->m_clrFill : object->m_clrStroke));

    // The points are copied, moved by the pending move and scaled; the object itself is not
    // changed. The centre is only scaled and does not take the pending move.
    std::vector<PointF> points = object->m_points;
    PointF centre = object->m_ptCenter;
    for (PointF& p : points) {
        p.X = (p.X + object->m_ptPendingMove.X) * scale;
        p.Y = (p.Y + object->m_ptPendingMove.Y) * scale;
    }
    centre.X *= scale;
    centre.Y *= scale;
    int angle = object->m_nRotation;
    // A pending rotation adds to the stored one modulo 360: 350 plus 20 gives (370 + 360) % 360 =
    // 10.
    if (object->m_nPendingRotation)
        angle = (object->m_nRotation + object->m_nPendingRotation + 360) % 360;
    // For a turned object the drawing origin moves to the centre, so every point is made relative
    // to it; the bounds computed below are in the same centre-relative frame.
    if (angle != 0) {
        g.TranslateTransform(centre.X, centre.Y);
        g.RotateTransform(static_cast<float>(angle));
        for (PointF& p : points) {
            p.X -= centre.X;
            p.Y -= centre.Y;
        }
    }

    const int type = object->m_nType;
    // Every type except freehand needs two corner points, and freehand needs at least one.
    if (type != GRAPHIC_FREEHAND && points.size() < 2)
        return RectF(0, 0, 0, 0);
    if (points.empty())
        return RectF(0, 0, 0, 0);
    // `counted` is how far the bounds grow past `drawn` at the end: one pen width by default, more
    // or none for some types.
    float counted = penWidth;
    RectF drawn(0, 0, 0, 0);
    const PointF p0 = points[0];
    const PointF p1 = points.size() > 1 ? points[1] : points[0];
    const RectF box = Normalised(p0, p1);
    // When the pen is wider than the box, the shape is painted as a filled blob in the stroke
    // colour covering the box plus half a pen on each side, and that grown box is returned as the
    // drawn area.
    auto thickDot = [&](bool fillAnyway) {
        const RectF grown = Grown(box, penWidth / 2);
        if (fillAnyway) {
            Gdiplus::SolidBrush dot(Gdiplus::Color(object->m_clrStroke));
            g.FillEllipse(&dot, grown);
        }
        return grown;
    };
    switch (type) {
    case GRAPHIC_FREEHAND:
        // A single point is drawn as a one-pixel line so that a tap leaves a dot.
        if (points.size() == 1) {
            g.DrawLine(&pen, p0, PointF(p0.X + 1, p0.Y));
            drawn = RectF(p0.X, p0.Y, 1, 0);
        } else if (m_paintingInProgress && !object->IsRegular()) {
            std::vector<bzc::PointT<double>> curve;
            curve.reserve(object->m_points.size());
            for (const PointF& p : object->m_points)
                curve.emplace_back(p.X + object->m_ptPendingMove.X, p.Y + object->m_ptPendingMove.Y);
            FitBezierControlPoints(curve);
            FlattenBezier(curve);
            std::vector<PointF> line;
            line.reserve(curve.size());
            for (const auto& c : curve)
                line.emplace_back(static_cast<float>(c.x) * scale - (angle ? centre.X : 0),
                                  static_cast<float>(c.y) * scale - (angle ? centre.Y : 0));
            if (line.size() >= 2)
                g.DrawLines(&pen, line.data(), static_cast<INT>(line.size()));
            const PointF a = points[points.size() - 2];
            const PointF b = points.back();
            const float d = std::hypot(b.X - a.X, b.Y - a.Y);
            drawn = Grown(Normalised(a, b), d / 4);
        } else {
            g.DrawLines(&pen, points.data(), static_cast<INT>(points.size()));
            drawn = Normalised(points[points.size() - 2], points.back());
            for (const PointF& p : points)
                drawn = UnionOf(drawn, RectF(p.X, p.Y, 0.001f, 0.001f));
        }
        break;
    case GRAPHIC_LINE:
        g.DrawLine(&pen, p0, p1);
        drawn = box;
        break;
    case GRAPHIC_CIRCLE:
    case GRAPHIC_ELLIPSE:
        // The fill uses m_clrFill when it is non-zero and the stroke colour otherwise, and it is
        // drawn only when the fill's alpha byte is non-zero.
        if (penWidth > box.Width || penWidth > box.Height) {
            drawn = thickDot(true);
            if ((object->m_clrFill >> 24) != 0)
                g.FillEllipse(&brush, drawn);
        } else {
            if ((object->m_clrFill >> 24) != 0)
                g.FillEllipse(&brush, Grown(box, penWidth / 2));
            g.DrawEllipse(&pen, box);
            drawn = box;
        }
        break;
    case GRAPHIC_SQUARE:
    case GRAPHIC_RECTANGLE:
        pen.SetLineJoin(Gdiplus::LineJoinMiter);
        if ((object->m_clrFill >> 24) != 0)
            g.FillRectangle(&brush, box);
        if (penWidth > box.Width || penWidth > box.Height)
            drawn = thickDot(true);
        else {
            g.DrawRectangle(&pen, box);
            drawn = box;
        }
        break;
    case GRAPHIC_TRIANGLE: {
        pen.SetLineJoin(Gdiplus::LineJoinMiter);
        // The apex sits at the middle of the p0 edge and the base runs along p1's y, so dragging
        // upwards turns the triangle over.
        const PointF tri[3] = {PointF((p0.X + p1.X) / 2, p0.Y), PointF(p0.X, p1.Y), PointF(p1.X, p1.Y)};
        if ((object->m_clrFill >> 24) != 0)
            g.FillPolygon(&brush, tri, 3);
        if (penWidth > box.Width || penWidth > box.Height) {
            Gdiplus::SolidBrush dot(Gdiplus::Color(object->m_clrStroke));
            const PointF c((p0.X + p1.X) / 2, (p0.Y + p1.Y) / 2);
            g.FillEllipse(&dot, c.X - penWidth / 2, c.Y - penWidth / 2, penWidth, penWidth);
        } else {
            g.DrawPolygon(&pen, tri, 3);
        }
        drawn = box;
        // Mitred corners stick out beyond the box, so the bounds grow by six pen widths instead of
        // one.
        counted = penWidth * 6;
        break;
    }
    case GRAPHIC_IMAGE: {
        auto* image = static_cast<CSLWImage*>(object);
        const RectF dest(p0.X, p0.Y, p1.X - p0.X, p1.Y - p0.Y);
        CDIB* dib = image->m_pData ? image->m_pData->m_pDib : nullptr;
        if (dib && dib->m_pBits) {
            // Alpha images go through a cached 32-bit ARGB copy of the DIB, built row by row on
            // first use and read back from the cache after it is stored. Other images wrap the DIB
            // bits directly for this draw.
            if (image->m_bAlpha) {
                Gdiplus::Bitmap* copy = image->GetCachedBitmap();
                if (!copy) {
                    copy = new Gdiplus::Bitmap(dib->m_nWidth, dib->m_nHeight, PixelFormat32bppARGB);
                    Gdiplus::BitmapData data{};
                    Gdiplus::Rect all(0, 0, dib->m_nWidth, dib->m_nHeight);
                    if (copy->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) ==
                        Gdiplus::Ok) {
                        ::GdiFlush();
                        for (int y = 0; y < dib->m_nHeight; ++y)
                            std::memcpy(static_cast<BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                                        PixelRow(*dib, y), static_cast<size_t>(dib->m_nWidth) * 4);
                        copy->UnlockBits(&data);
                    }
                    image->SetCachedBitmap(copy);
                    copy = image->GetCachedBitmap();
                }
                if (copy)
                    g.DrawImage(copy, dest);
            } else {
                Gdiplus::Bitmap bitmap(dib->GetBitmapInfo(), dib->m_pBits);
                g.DrawImage(&bitmap, dest);
            }
        }
        // An unturned image reports its destination rectangle as painted, without any pen growth,
        // plus one pixel when scaled.
        if (angle == 0)
            return actual ? dest : Grown(dest, 1);
        drawn = box;
        counted = 0;
        break;
    }
    case 13:
    case 17:
    case 18: {
        pen.SetLineJoin(Gdiplus::LineJoinMiter);
        pen.SetDashStyle(Gdiplus::DashStyleDash);
        g.DrawRectangle(&pen, box);
        drawn = box;
        break;
    }
    // Text needs its rendered bitmap, and nothing is painted without one. The source part drawn is
    // the unscaled box clipped to the bitmap's size.
    case GRAPHIC_TEXT: {
        auto* text = static_cast<CSLWText*>(object);
        Gdiplus::Bitmap* rendered = text->GetRenderedBitmap();
        if (!rendered)
            return RectF(0, 0, 0, 0);
        if ((object->m_clrFill >> 24) != 0) {
            Gdiplus::SolidBrush back(Gdiplus::Color(object->m_clrFill));
            g.FillRectangle(&back, box);
        }
        // The unscaled box, at most the bitmap's size.
        const PointF u0 = object->m_points[0];
        const PointF u1 = object->m_points[1];
        const float w = std::min(std::fabs(u1.X - u0.X), static_cast<float>(rendered->GetWidth()));
        const float h = std::min(std::fabs(u1.Y - u0.Y), static_cast<float>(rendered->GetHeight()));
        if (actual) {
            g.DrawImage(rendered, p0.X, p0.Y, 0.0f, 0.0f, w, h, Gdiplus::UnitPixel);
        } else if (w >= 1 && h >= 1) {
            Gdiplus::Bitmap part(static_cast<INT>(w), static_cast<INT>(h), PixelFormat32bppARGB);
            {
                Gdiplus::Graphics pg(&part);
                pg.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
                pg.DrawImage(rendered, 0.0f, 0.0f, 0.0f, 0.0f, w, h, Gdiplus::UnitPixel);
            }
            g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
            g.DrawImage(&part, RectF(p0.X, p0.Y, w * scale, h * scale));
        }
        drawn = box;
        break;
    }
    // Video and link objects show a white box with the placeholder mark fitted inside, keeping its
    // shape: a 200 by 100 box and a 50 by 50 mark give fit 2, a 100 by 100 mark 50 pixels in from
    // the left.
    case GRAPHIC_VIDEO:
    case GRAPHIC_LINK: {
        Gdiplus::SolidBrush white(Gdiplus::Color(0xFFFFFFFF));
        g.FillRectangle(&white, box);
        if (Gdiplus::Bitmap* mark = m_marks[kMarkPlaceholder]) {
            const float mw = static_cast<float>(mark->GetWidth());
            const float mh = static_cast<float>(mark->GetHeight());
            if (mw > 0 && mh > 0) {
                const float fit = std::min(box.Width / mw, box.Height / mh);
                const float dw = mw * fit;
                const float dh = mh * fit;
                g.DrawImage(mark, RectF(box.X + (box.Width - dw) / 2, box.Y + (box.Height - dh) / 2, dw, dh));
            }
        }
        Gdiplus::Pen frame(Gdiplus::Color(0xFF7F7F7F), 1.0f);
        g.DrawRectangle(&frame, box);
        drawn = box;
        break;
    }
    default:
        return RectF(0, 0, 0, 0);
    }
    // The four corners of the grown box are turned about the centre and their bounding box is
    // taken, which maps the centre-relative bounds back to layer pixels.
    RectF bounds = Grown(drawn, counted);
    if (angle != 0) {
        // The painted area of a turned object: the box turned about the centre.
        const float rad = static_cast<float>(angle) * 3.14159265f / 180.0f;
        const float c = std::cos(rad);
        const float s = std::sin(rad);
        float l = 1e30f, t = 1e30f, r = -1e30f, b = -1e30f;
        for (const PointF& k : {PointF(bounds.X, bounds.Y), PointF(bounds.X + bounds.Width, bounds.Y),
                                PointF(bounds.X, bounds.Y + bounds.Height),
                                PointF(bounds.X + bounds.Width, bounds.Y + bounds.Height)}) {
            const float x = k.X * c - k.Y * s + centre.X;
            const float y = k.X * s + k.Y * c + centre.Y;
            l = std::min(l, x);
            t = std::min(t, y);
            r = std::max(r, x);
            b = std::max(b, y);
        }
        bounds = RectF(l, t, r - l, b - t);
    }
    // One more pixel is added when scaled, to cover rounding at the edges.
    return actual ? bounds : Grown(bounds, 1);
}

void CDlgCanvas::DrawSelectionFrame(Gdiplus::Graphics* graphics, CSLWGraphic* object, BOOL textOnly)
{
    if (!graphics || !object)
        return;
    // In text-only mode groups are searched recursively, non-text objects are skipped, and text
    // gets only the dashed frame with no stalk or marks.
    if (textOnly) {
        if (object->m_nType == GRAPHIC_GROUP) {
            auto* group = static_cast<CSLWGroup*>(object);
            for (int i = 0; i < group->GetChildCount(); ++i)
                DrawSelectionFrame(graphics, group->GetChild(i), TRUE);
            return;
        }
        if (object->m_nType != GRAPHIC_TEXT)
            return;
    }
    const bool actual = std::fabs(m_viewScale - 1.0f) < 0.0001f;
    const float scale = actual ? 1.0f : m_viewScale;
    RectF frame = object->m_rcFrame;
    PointF centre = object->m_ptCenter;
    // At a scaled view, handles 8 to 11 are recomputed from the frame in page units, turned about
    // the centre by the stored rotation, and written back into the object, so this drawing call
    // changes them. Only then are the frame and centre scaled.
    if (!actual) {
        // Handles 8 to 11 are placed afresh and stored back before scaling.
        const float fx = frame.X, fy = frame.Y, fw = frame.Width, fh = frame.Height;
        const PointF raw[4] = {PointF(fx + fw / 2, fy - 31 / scale), PointF(fx + fw + 25, fy + fh + 27 / scale),
                               PointF(fx + fw + 22, fy - 22 / scale), PointF(fx + fw / 2, fy + fh / 2)};
        const float rad = static_cast<float>(object->m_nRotation) * 3.14159265f / 180.0f;
        const float c = std::cos(rad), s = std::sin(rad);
        for (int i = 0; i < 4; ++i) {
            const float dx = raw[i].X - centre.X, dy = raw[i].Y - centre.Y;
            object->m_handles[8 + i] = PointF(centre.X + dx * c - dy * s, centre.Y + dx * s + dy * c);
        }
        frame = RectF(frame.X * scale, frame.Y * scale, frame.Width * scale, frame.Height * scale);
        centre = PointF(centre.X * scale, centre.Y * scale);
    }
    const Gdiplus::SmoothingMode oldSmoothing = graphics->GetSmoothingMode();
    // Smoothing is switched on only for angles that are not multiples of 90, and the previous mode
    // is put back afterwards.
    if (object->m_nRotation % 90 != 0)
        graphics->SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    if (object->m_nRotation != 0) {
        graphics->TranslateTransform(centre.X, centre.Y);
        graphics->RotateTransform(static_cast<float>(object->m_nRotation));
        graphics->TranslateTransform(-centre.X, -centre.Y);
    }
    Gdiplus::Pen pen(Gdiplus::Color(0xFF91B1DA), 2.0f);
    const Gdiplus::REAL dash[2] = {1.5f, 1.0f};
    pen.SetDashPattern(dash, 2);
    graphics->DrawRectangle(&pen, frame);
    if (!textOnly) {
        Gdiplus::Pen stalk(Gdiplus::Color(0xFF808080), 2.0f);
        const float mx = frame.X + frame.Width / 2;
        graphics->DrawLine(&stalk, PointF(mx, frame.Y), PointF(mx, frame.Y - 31));
    }
    // The transform is reset before the marks, so they stay upright; their handle positions are
    // already turned.
    graphics->ResetTransform();
    graphics->SetSmoothingMode(oldSmoothing);
    if (textOnly)
        return;
    // Each mark bitmap is centred on its handle at its natural pixel size, whatever the view
    // scale. A mark that failed to load is skipped.
    auto drawMark = [&](int mark, PointF at) {
        Gdiplus::Bitmap* bitmap = m_marks[mark];
        if (!bitmap)
            return;
        const int w = static_cast<int>(bitmap->GetWidth());
        const int h = static_cast<int>(bitmap->GetHeight());
        const int left = static_cast<int>(std::lround(at.X)) - w / 2;
        const int top = static_cast<int>(std::lround(at.Y)) - h / 2;
        graphics->DrawImage(bitmap, left, top, w, h);
    };
    auto handle = [&](int i) { return PointF(object->m_handles[i].X * scale, object->m_handles[i].Y * scale); };
    for (int i = 0; i < 8; ++i)
        drawMark(kMarkResize, handle(i));
    drawMark(kMarkMove, handle(HANDLE_CENTRE));
    drawMark(kMarkRotate, handle(HANDLE_ROTATE));
    drawMark(kMarkMenu, handle(HANDLE_MARK_LOWER_RIGHT));
    drawMark(object->m_bInfinite ? kMarkTicked : kMarkEmpty, handle(HANDLE_MARK_UPPER_RIGHT));
}

RectF CDlgCanvas::DrawStrokesInProgress()
{
    // Each paint draws only what changed: the tails are put back from the ink base (the committed layer plus the
    // final part of every stroke in progress), segments that became final are added to the base, and the tails
    // are drawn again. A free stroke's smoothed curve changes only in its last segment as points arrive.
    bool any = false;
    // The ink base is rebuilt when it has been flagged stale or no longer matches the committed
    // layer's size.
    bool resync = m_inkBaseStale || m_inkBaseLayer.m_nWidth != m_committedLayer.m_nWidth ||
                  m_inkBaseLayer.m_nHeight != m_committedLayer.m_nHeight;
    for (int d = 0; d < kDevices; ++d) {
        CSLWGraphic* stroke = m_strokes[d];
        InkProgress& ink = m_ink[d];
        any = any || stroke;
        // A device's stroke has gone, been replaced, or lost points since the last pass.
        if (ink.object != stroke || (stroke && stroke->m_points.size() < ink.points)) {
            // A stroke went or was shortened: the base still holds its final part.
            if (ink.stableSegments > 0)
                resync = true;
            // For a stroke that is gone, its last tail is restored from the committed layer and
            // its progress record is reset.
            if (!stroke) {
                if (ink.tail.right > ink.tail.left)
                    CopyLayerRegion(m_committedLayer, m_objectLayer, ink.tail.left, ink.tail.top,
                                    ink.tail.right - ink.tail.left, ink.tail.bottom - ink.tail.top);
                ink = InkProgress{};
            } else {
                ink.object = stroke;
                ink.stableSegments = 0;
            }
        }
    }
    // With no stroke in progress, m_lastRestore is cleared and an empty area is returned, so
    // OnPaint composes only the old dirty rectangle.
    if (!any) {
        m_lastRestore = RECT{0, 0, 0, 0};
        return RectF(0, 0, 0, 0);
    }
    RECT changed{0, 0, 0, 0};
    // Merges a rectangle into `changed`: empty ones are ignored and the first non-empty one is
    // taken as is.
    auto unite = [&](const RECT& r) {
        if (r.right <= r.left || r.bottom <= r.top)
            return;
        if (changed.right <= changed.left)
            changed = r;
        else
            changed = RECT{std::min(changed.left, r.left), std::min(changed.top, r.top),
                           std::max(changed.right, r.right), std::max(changed.bottom, r.bottom)};
    };
    const int lw = m_objectLayer.m_nWidth, lh = m_objectLayer.m_nHeight;
    // On a rebuild the base becomes the committed layer again. Everything the strokes drew since
    // the last rebuild (m_inkFootprint) is put back on the object layer, and all progress is
    // reset, so every final segment is painted into the new base below.
    if (resync && m_committedLayer.m_pBits) {
        if (m_inkBaseLayer.m_nWidth != lw || m_inkBaseLayer.m_nHeight != lh)
            m_inkBaseLayer.Create(lw, -lh, 32);
        CopyLayerRegion(m_committedLayer, m_inkBaseLayer, 0, 0, lw, lh);
        // Outside what the strokes in progress drew, the object layer already shows the committed layer.
        const RECT& was = m_inkFootprint;
        if (was.right > was.left)
            CopyLayerRegion(m_committedLayer, m_objectLayer, was.left, was.top, was.right - was.left,
                            was.bottom - was.top);
        unite(was);
        m_inkFootprint = RECT{0, 0, 0, 0};
        for (InkProgress& ink : m_ink) {
            ink.stableSegments = 0;
            ink.tail = RECT{0, 0, 0, 0};
        }
        m_inkBaseStale = false;
    }
    // 1. Every tail is put back before any is drawn, so that one device's tail never wipes another's.
    for (InkProgress& ink : m_ink) {
        if (ink.tail.right > ink.tail.left) {
            CopyLayerRegion(m_inkBaseLayer, m_objectLayer, ink.tail.left, ink.tail.top, ink.tail.right - ink.tail.left,
                            ink.tail.bottom - ink.tail.top);
            unite(ink.tail);
            ink.tail = RECT{0, 0, 0, 0};
        }
    }
    const float scale = IsActualSize() ? 1.0f : m_viewScale;
    // Turns a float area into whole pixels with 2 extra on the left and top and 3 on the right and
    // bottom, clipped to the layer: (10.5,20.2,5,5) becomes left 8, top 18, right 19, bottom 29.
    auto clipped = [&](RectF r) {
        RECT out{static_cast<LONG>(std::floor(r.X)) - 2, static_cast<LONG>(std::floor(r.Y)) - 2,
                 static_cast<LONG>(std::ceil(r.X + r.Width)) + 3, static_cast<LONG>(std::ceil(r.Y + r.Height)) + 3};
        out.left = std::max<LONG>(out.left, 0);
        out.top = std::max<LONG>(out.top, 0);
        out.right = std::min<LONG>(out.right, lw);
        out.bottom = std::min<LONG>(out.bottom, lh);
        return out;
    };
    // 2. Segments that became final go into the base and onto the object layer; 3. the tails are drawn.
    for (int d = 0; d < kDevices; ++d) {
        CSLWGraphic* stroke = m_strokes[d];
        if (!stroke)
            continue;
        InkProgress& ink = m_ink[d];
        const size_t n = stroke->m_points.size();
        ink.points = n;
        const bool smoothed = stroke->m_nType == GRAPHIC_FREEHAND && !stroke->IsRegular() && n >= 2 &&
                              stroke->m_nRotation == 0 && stroke->m_nPendingRotation == 0;
        // Strokes that are not smoothed (regular, not freehand, fewer than two points, or turned)
        // are painted whole on every pass. Their whole area, grown by one more stroke width,
        // becomes the tail that is restored next time.
        if (!smoothed) {
            const RectF painted = PaintObject(&m_objectLayer, stroke);
            const float grow = static_cast<float>(stroke->m_nStrokeWidth) * scale;
            RectF r = painted;
            r.X -= grow;
            r.Y -= grow;
            r.Width += 2 * grow;
            r.Height += 2 * grow;
            ink.tail = clipped(r);
            unite(ink.tail);
            continue;
        }
        // Of n points' n - 1 segments, all but the last are final. With 5 points, segments 0 to 2
        // go into the base and segment 3 is the tail; a sixth point moves segment 3 into the base
        // and makes segment 4 the tail.
        const size_t finalSegments = n - 2;
        if (finalSegments > ink.stableSegments) {
            const RectF r = PaintStrokeSegments(&m_inkBaseLayer, stroke, ink.stableSegments, finalSegments);
            const RECT box = clipped(r);
            CopyLayerRegion(m_inkBaseLayer, m_objectLayer, box.left, box.top, box.right - box.left,
                            box.bottom - box.top);
            unite(box);
            ink.stableSegments = finalSegments;
        }
        // The tail is drawn only on the object layer, never on the base, so the next pass can wipe
        // it.
        ink.tail = clipped(PaintStrokeSegments(&m_objectLayer, stroke, finalSegments, n - 1));
        unite(ink.tail);
    }
    // OnPaint uses this area as the dirty rectangle for a partial layered push.
    m_lastRestore = changed;
    if (changed.right > changed.left) {
        RECT& f = m_inkFootprint;
        // The footprint keeps growing until the next rebuild, so a rebuild knows the whole area to
        // put back.
        f = f.right > f.left ? RECT{std::min(f.left, changed.left), std::min(f.top, changed.top),
                                    std::max(f.right, changed.right), std::max(f.bottom, changed.bottom)}
                             : changed;
    }
    if (changed.right <= changed.left)
        return RectF(0, 0, 0, 0);
    return RectF(static_cast<float>(changed.left), static_cast<float>(changed.top),
                 static_cast<float>(changed.right - changed.left), static_cast<float>(changed.bottom - changed.top));
}

RectF CDlgCanvas::PaintStrokeSegments(CDIB* layer, CSLWGraphic* stroke, size_t first, size_t last)
{
    // Segments first..last - 1 of the smoothed curve: anchors first..last with the neighbours their control
    // points depend on, flattened exactly as the whole curve is.
    const std::vector<PointF>& pts = stroke->m_points;
    // Returns an empty area when the range is empty, reaches past the last anchor, or the layer
    // has no DC.
    if (!layer || !layer->m_hDC || last <= first || last >= pts.size())
        return RectF(0, 0, 0, 0);
    // One neighbour on each side is included, because an anchor's control points depend on the
    // points next to it.
    const size_t from = first > 0 ? first - 1 : 0;
    const size_t to = std::min(last + 1, pts.size() - 1);
    std::vector<bzc::PointT<double>> curve;
    curve.reserve(to - from + 1);
    const PointF move = stroke->m_ptPendingMove;
    for (size_t i = from; i <= to; ++i)
        curve.emplace_back(pts[i].X + move.X, pts[i].Y + move.Y);
    FitBezierControlPoints(curve);
    // The slice indices take each anchor to sit every third entry of the fitted curve. For 10
    // points, first 3 and last 5, from is 2 and to is 6, so begin 3 and end 9 hold anchors 3 to 5
    // with their controls.
    const size_t begin = 3 * (first - from), end = 3 * (last - from);
    std::vector<bzc::PointT<double>> part(curve.begin() + static_cast<ptrdiff_t>(begin),
                                          curve.begin() + static_cast<ptrdiff_t>(end) + 1);
    FlattenBezier(part);
    if (part.size() < 2)
        return RectF(0, 0, 0, 0);
    const float scale = IsActualSize() ? 1.0f : m_viewScale;
    std::vector<PointF> line;
    line.reserve(part.size());
    float l = 1e30f, t = 1e30f, r = -1e30f, b = -1e30f;
    for (const auto& c : part) {
        const PointF p(static_cast<float>(c.x) * scale, static_cast<float>(c.y) * scale);
        line.push_back(p);
        l = std::min(l, p.X);
        t = std::min(t, p.Y);
        r = std::max(r, p.X);
        b = std::max(b, p.Y);
    }
    const float penWidth = static_cast<float>(stroke->m_nStrokeWidth) * scale;
    Gdiplus::Graphics g(layer->m_hDC);
    g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    Gdiplus::Pen pen(Gdiplus::Color(stroke->m_clrStroke), penWidth);
    pen.SetStartCap(Gdiplus::LineCapRound);
    pen.SetEndCap(Gdiplus::LineCapRound);
    pen.SetDashCap(Gdiplus::DashCapRound);
    pen.SetLineJoin(Gdiplus::LineJoinRound);
    if (first > 0 && (stroke->m_clrStroke >> 24) != 0xFF) {
        // A see-through ink would show the round joint twice where this piece meets the one before it.
        Gdiplus::GraphicsPath joint;
        joint.AddEllipse(line[0].X - penWidth / 2, line[0].Y - penWidth / 2, penWidth, penWidth);
        g.SetClip(&joint, Gdiplus::CombineModeExclude);
    }
    g.DrawLines(&pen, line.data(), static_cast<INT>(line.size()));
    // The reported area is the flattened line's bounds, grown by half the pen plus one pixel.
    const float grow = penWidth / 2 + 1;
    return RectF(l - grow, t - grow, r - l + 2 * grow, b - t + 2 * grow);
}

// ---- composition and display ----------------------------------------------------------------------------------

void CDlgCanvas::OnPaint()
{
    // CPaintDC validates the update region even when painting is suspended, so a suspended paint
    // is dropped, not repeated.
    CPaintDC dc(this);
    if (m_paintSuspended)
        return;
    BOOL full = m_rerender ? TRUE : FALSE;
    BOOL rendered = FALSE;
    // Both halves are pushed unless the incremental path below narrows the set.
    int halves = 3;
    RectF composed(0, 0, 0, 0);
    {
        // The lock is held while layers are rendered, strokes drawn and regions composed. The
        // layered push and the blit happen after it is released.
        CSingleLock lock(&m_lock, TRUE);
        if (m_rerender) {
            m_rerender = 0;
            RenderObjects();
            rendered = TRUE;
        }
        // Kind 0 has no window layer, so composition is skipped. Otherwise the previous pass's
        // area is composed together with this one (grown by 2), so that a tail drawn last time and
        // now restored is composed again. This area is then kept for the next pass.
        auto compose = [&](RectF r) {
            if (m_kind == 0)
                return;
            if (!IsEmptyRect(r))
                r = Grown(r, 2);
            composed = UnionOf(m_dirtyRect, r);
            if (rendered) {
                ComposeAll();
            } else {
                const int l = static_cast<int>(std::floor(composed.X));
                const int t = static_cast<int>(std::floor(composed.Y));
                const int rt = static_cast<int>(std::ceil(composed.X + composed.Width));
                const int b = static_cast<int>(std::ceil(composed.Y + composed.Height));
                ComposeRegion(RECT{l, t, rt, b});
            }
            m_dirtyRect = r;
        };
        // Without an erasing device only the changed stroke area is drawn, and the halves it
        // touches are chosen: on a 1920-wide layer a change at x 1000 gives halves 2 alone. An
        // empty change gives 0.
        if (m_erasingDevice < 0) {
            const RectF r = DrawStrokesInProgress();
            compose(r);
            if (!rendered) {
                const float half = static_cast<float>(m_objectLayer.m_nWidth / 2);
                halves = 0;
                if (Intersects(r, 0, 0, half, 1e9f))
                    halves |= 1;
                if (Intersects(r, half, 0, 1e9f, 1e9f))
                    halves |= 2;
            }
        } else {
            // While a device erases, the objects are rendered again on every paint and both halves
            // are pushed.
            if (!rendered)
                RenderObjects();
            const RectF r = DrawStrokesInProgress();
            if (m_kind == 1)
                compose(r);
            halves = 3;
        }
        // m_fullBlit asks for one full copy and is cleared when used.
        if (m_fullBlit) {
            m_fullBlit = 0;
            full = TRUE;
        }
    }
    if (m_kind == 0 || m_kind == 2) {
        // Only the restored part of the layer changed since the last push when nothing was rendered again.
        RECT dirty = m_lastRestore;
        // A partial push is done only when nothing was rendered again, no full copy is due,
        // nothing is being erased and a restored area exists. m_pushDirty points at the local
        // rectangle only for the duration of the call.
        const bool partial = !rendered && !full && m_erasingDevice < 0 && dirty.right > dirty.left;
        m_pushDirty = partial ? &dirty : nullptr;
        const BOOL pushed = UpdateLayered(halves, FALSE);
        m_pushDirty = nullptr;
        if (!pushed)
            SetTimer(kTimerLayeredRetry, 1000, nullptr);
        return;
    }
    // Whiteboard: the window layer goes to the screen, the dirty part only unless a full copy is due.
    if (!m_windowLayer.m_hDC)
        return;
    const bool actual = IsActualSize();
    RECT client;
    GetClientRect(&client);
    const int cw = actual ? m_windowLayer.m_nWidth : client.right;
    const int ch = actual ? m_windowLayer.m_nHeight : client.bottom;
    const int x0 = 0;  // the page-list strip's cover comes with the strip
    // A full copy, or nothing composed, sends the whole window layer. Otherwise only the composed
    // area is sent, moved by the letterbox origin and one pixel larger to cover fractional edges.
    if (full || IsEmptyRect(composed)) {
        ::BitBlt(dc.GetSafeHdc(), x0, 0, cw - x0, ch, m_windowLayer.m_hDC, x0, 0, SRCCOPY);
    } else {
        const RECT box = actual ? RECT{0, 0, cw, ch} : GetLetterbox();
        const int l = static_cast<int>(std::floor(composed.X)) + box.left;
        const int t = static_cast<int>(std::floor(composed.Y)) + box.top;
        const int w = static_cast<int>(std::ceil(composed.Width)) + 1;
        const int h = static_cast<int>(std::ceil(composed.Height)) + 1;
        ::BitBlt(dc.GetSafeHdc(), l, t, w, h, m_windowLayer.m_hDC, l, t, SRCCOPY);
    }
}

void CDlgCanvas::ComposeAll()
{
    // Either size makes ComposeRegion treat the call as whole when the object layer has the page's
    // size.
    if (IsActualSize())
        ComposeRegion(RECT{0, 0, m_objectLayer.m_nWidth, m_objectLayer.m_nHeight});
    else
        ComposeRegion(RECT{0, 0, m_pageWidth, m_pageHeight});
}

RECT CDlgCanvas::GetLetterbox()
{
    RECT client{0, 0, 0, 0};
    if (m_hWnd)
        GetClientRect(&client);
    // This is the page rectangle fitted into the client area; it is empty when there is no window.
    return FitRectToAspect(client, m_pageWidth, m_pageHeight);
}

void CDlgCanvas::ComposeRegion(RECT region)
{
    // The region is in object-layer pixels, which in a scaled view are letterbox-relative window
    // pixels. A region of exactly the page size counts as whole; anything else is clipped to the
    // letterbox size.
    if (region.right <= region.left || region.bottom <= region.top || !m_windowLayer.m_pBits)
        return;
    const bool actual = IsActualSize();
    const bool whole = region.right - region.left == m_pageWidth && region.bottom - region.top == m_pageHeight;
    RECT box = actual ? RECT{0, 0, m_pageWidth, m_pageHeight} : GetLetterbox();
    const int bw = box.right - box.left;
    const int bh = box.bottom - box.top;
    if (!whole) {
        region.left = std::max<LONG>(region.left, 0);
        region.top = std::max<LONG>(region.top, 0);
        region.right = std::min<LONG>(region.right, bw);
        region.bottom = std::min<LONG>(region.bottom, bh);
        if (region.right <= region.left || region.bottom <= region.top)
            return;
    }
    // The window layer holds the window's picture; a framed window smaller than the page needs it at window size.
    CDIB& source = actual ? m_backgroundLayer : m_fittedBackgroundLayer;
    // After a letterboxed size the window layer is recreated at page size. A partial request then
    // composes the whole page instead, because the new layer holds nothing yet.
    if (actual && m_windowLayer.m_pBits &&
        (m_windowLayer.m_nWidth != m_pageWidth || m_windowLayer.m_nHeight != m_pageHeight)) {
        // Back at 1:1 after a letterboxed size: the window layer returns to the page's size.
        m_windowLayer.Create(m_pageWidth, -m_pageHeight, 32);
        if (!whole) {
            ComposeRegion(RECT{0, 0, m_pageWidth, m_pageHeight});
            return;
        }
    }
    // In a letterboxed kind 1 view, the window layer takes the backdrop's client size and the
    // backdrop is laid under the page area first.
    if (m_kind == 1 && !actual && m_backdropLayer.m_pBits) {
        if (m_windowLayer.m_nWidth != m_backdropLayer.m_nWidth || m_windowLayer.m_nHeight != m_backdropLayer.m_nHeight)
            m_windowLayer.Create(m_backdropLayer.m_nWidth, -m_backdropLayer.m_nHeight, 32);
        if (whole)
            CopyLayerRegion(m_backdropLayer, m_windowLayer, 0, 0, m_backdropLayer.m_nWidth, m_backdropLayer.m_nHeight);
        else
            m_backdropLayer.BitBltTo(m_windowLayer, region.left + box.left, region.top + box.top,
                                     region.right - region.left, region.bottom - region.top,
                                     region.left + box.left, region.top + box.top);
    }
    // The background is copied in and the object layer blended over it at the letterbox offset,
    // for the whole page or only the region.
    if (whole) {
        source.BitBltTo(m_windowLayer, box.left, box.top, bw, bh, 0, 0);
        m_objectLayer.BlendOver(m_windowLayer, box.left, box.top, 0, 0, bw, bh);
    } else {
        const int w = region.right - region.left;
        const int h = region.bottom - region.top;
        source.BitBltTo(m_windowLayer, region.left + box.left, region.top + box.top, w, h, region.left, region.top);
        m_objectLayer.BlendOver(m_windowLayer, region.left + box.left, region.top + box.top, region.left, region.top,
                                w, h);
    }
    // The page number is stamped on every composition, in a 200 by 40 box centred 20 pixels above
    // the letterbox's bottom edge.
    if (!m_hidePageNumber) {
        const int cx = (box.left + box.right) / 2;
        StampPageNumber(&m_windowLayer, RECT{cx - 100, box.bottom - 60, cx + 100, box.bottom - 20},
                        m_pages.m_nCurrent);
    }
}

BOOL CDlgCanvas::PushLayer(HWND window, CDIB& layer, POINT position, SIZE size, const RECT* dirty)
{
    // The window DC from OnInitDialog is preferred. Without it a screen DC is taken once and kept
    // until the destructor releases it.
    HDC destination = m_windowDC;
    if (!destination) {
        if (!m_screenDC)
            m_screenDC = ::GetDC(nullptr);
        destination = m_screenDC;
    }
    if (!destination || !layer.m_hDC)
        return FALSE;
    BLENDFUNCTION blend;
    blend.BlendOp = AC_SRC_OVER;
    blend.BlendFlags = 0;
    blend.SourceConstantAlpha = 255;
    // AC_SRC_ALPHA with ULW_ALPHA makes the window use each pixel's own alpha, with the layer's
    // colour values taken as premultiplied. A non-null dirty rectangle limits the update to that
    // part.
    blend.AlphaFormat = AC_SRC_ALPHA;
    POINT source{0, 0};
    UPDATELAYEREDWINDOWINFO info{};
    info.cbSize = sizeof(info);
    info.hdcDst = destination;
    info.pptDst = &position;
    info.psize = &size;
    info.hdcSrc = layer.m_hDC;
    info.pptSrc = &source;
    info.pblend = &blend;
    info.dwFlags = ULW_ALPHA;
    info.prcDirty = dirty;
    return ::UpdateLayeredWindowIndirect(window, &info);
}

BOOL CDlgCanvas::UpdateLayered(int halves, BOOL pushWhole)
{
    if (!m_hWnd || !m_objectLayer.m_hDC)
        return FALSE;
    RECT wr;
    GetWindowRect(&wr);
    const POINT position{wr.left, wr.top};
    SIZE size{m_objectLayer.m_nWidth, m_objectLayer.m_nHeight};
    // Kind 2 pushes at the window's size; the other kinds push at the object layer's size.
    if (m_kind == 2)
        size = SIZE{wr.right - wr.left, wr.bottom - wr.top};
    // The split path applies to kind 0 with both half windows and half layers. pushWhole
    // additionally sends the whole layer to the main window. Each push is still attempted after an
    // earlier failure, and the results are ANDed.
    if (m_kind == 0 && m_halfWindows[0].m_hWnd && m_halfWindows[1].m_hWnd && m_leftHalfLayer.m_pBits) {
        BOOL ok = TRUE;
        if (pushWhole)
            ok = PushLayer(m_hWnd, m_objectLayer, position, size, nullptr);
        const int half = m_objectLayer.m_nWidth / 2;
        const RECT* dirty = m_pushDirty;
        // A change in the set of halves sends both halves whole, so one skipped last time catches
        // up.
        if (halves != m_lastHalves) {
            // A half left out last time may be behind: every half goes whole.
            m_lastHalves = halves;
            halves = 3;
            dirty = nullptr;
        }
        const SIZE halfSize{half, m_objectLayer.m_nHeight};
        const RECT part = dirty ? *dirty : RECT{0, 0, m_objectLayer.m_nWidth, m_objectLayer.m_nHeight};
        // The left half copies the part at the same coordinates, clipped to its width. The right
        // half takes the part's columns from `half` on, shifted left by half: with half 960 and
        // dirty (1000,10,1100,50), the left copy is empty and the right copies 100 columns to x 40
        // with dirty (40,10,140,50).
        if (halves & 1) {
            CopyLayerRegion(m_objectLayer, m_leftHalfLayer, part.left, part.top, part.right - part.left,
                            part.bottom - part.top);
            ok = PushLayer(m_halfWindows[0].m_hWnd, m_leftHalfLayer, position, halfSize, dirty) && ok;
        }
        if (halves & 2) {
            const int from = std::max<int>(part.left, half);
            if (part.right > from)
                m_objectLayer.BitBltTo(m_rightHalfLayer, from - half, part.top, part.right - from,
                                       part.bottom - part.top, from, part.top);
            RECT right{0, 0, 0, 0};
            if (dirty)
                right = RECT{dirty->left - half, dirty->top, dirty->right - half, dirty->bottom};
            ok = PushLayer(m_halfWindows[1].m_hWnd, m_rightHalfLayer, POINT{position.x + half, position.y}, halfSize,
                           dirty ? &right : nullptr) &&
                 ok;
        }
        return ok;
    }
    return PushLayer(m_hWnd, m_objectLayer, position, size, m_pushDirty);
}

// ---- view mappings --------------------------------------------------------------------------------------------

RECT CDlgCanvas::FitRectToAspect(RECT rect, int width, int height)
{
    // Returns an empty rectangle for any non-positive size. Otherwise the sides are trimmed
    // equally to the page's shape, using 64-bit products: a 1000 by 1000 client with a 1920 by
    // 1080 page gives scaled width 1777, which does not fit, so height is 562 and the rectangle
    // runs from y 219 to 781.
    const int rw = rect.right - rect.left;
    const int rh = rect.bottom - rect.top;
    if (rw <= 0 || rh <= 0 || width <= 0 || height <= 0)
        return RECT{0, 0, 0, 0};
    const long long scaledWidth = static_cast<long long>(width) * rh / height;
    if (scaledWidth < rw) {
        const int margin = static_cast<int>((rw - scaledWidth) / 2);
        rect.left += margin;
        rect.right -= margin;
    } else {
        const long long scaledHeight = static_cast<long long>(height) * rw / width;
        const int margin = static_cast<int>((rh - scaledHeight) / 2);
        rect.top += margin;
        rect.bottom -= margin;
    }
    return rect;
}

void CDlgCanvas::UpdateViewScale()
{
    // Kind 0, a window not yet created, or a page with no width keep a scale of 1.
    if (m_pageWidth <= 0 || m_kind == 0 || !m_hWnd) {
        m_viewScale = 1.0f;
        return;
    }
    RECT wr;
    GetWindowRect(&wr);
    const RECT box = FitRectToAspect(RECT{0, 0, wr.right - wr.left, wr.bottom - wr.top}, m_pageWidth, m_pageHeight);
    // Integer trimming makes the two ratios differ slightly, and the larger one is kept: in a 1000
    // by 1000 window with a 1920 by 1080 page, sx 0.5208 beats sy 0.5204.
    const float sx = static_cast<float>(box.right - box.left) / static_cast<float>(m_pageWidth);
    const float sy = m_pageHeight > 0 ? static_cast<float>(box.bottom - box.top) / static_cast<float>(m_pageHeight) : 0;
    m_viewScale = std::max(sx, sy);
}

BOOL CDlgCanvas::IsActualSize()
{
    // Without a window the canvas counts as actual size. Otherwise the window must match the page
    // exactly and the scale must be within 0.0001 of 1.
    if (!m_hWnd)
        return TRUE;
    RECT wr;
    GetWindowRect(&wr);
    return wr.right - wr.left == m_pageWidth && wr.bottom - wr.top == m_pageHeight && m_viewScale > 0.9999f &&
           m_viewScale < 1.0001f;
}

BOOL CDlgCanvas::WindowToPage(POINT& point, BOOL screenToClient, BOOL allowOutside)
{
    // At actual size the point is left unchanged. Otherwise it is optionally made client-relative,
    // rejected outside the letterbox unless allowOutside, then moved to the letterbox origin and
    // divided by the scale, truncating toward zero.
    if (IsActualSize())
        return TRUE;
    POINT p = point;
    if (screenToClient)
        ScreenToClient(&p);
    const RECT box = GetLetterbox();
    if (!allowOutside && !::PtInRect(&box, p))
        return FALSE;
    // With box top 219 and scale 0.5208, client point (500,500) gives page (960,539).
    point.x = static_cast<LONG>(static_cast<float>(p.x - box.left) / m_viewScale);
    point.y = static_cast<LONG>(static_cast<float>(p.y - box.top) / m_viewScale);
    return TRUE;
}

BOOL CDlgCanvas::PageToScreen(POINT& point)
{
    // At actual size the point is left unchanged. Otherwise it is scaled, offset by the letterbox,
    // then mapped from client to screen coordinates.
    if (IsActualSize())
        return TRUE;
    const RECT box = GetLetterbox();
    point.x = box.left + static_cast<LONG>(static_cast<float>(point.x) * m_viewScale);
    point.y = box.top + static_cast<LONG>(static_cast<float>(point.y) * m_viewScale);
    ClientToScreen(&point);
    return TRUE;
}

void CDlgCanvas::ResetHorzScroll()
{
    // Only the horizontal scroll bar is hidden, and only when the window exists.
    if (m_hWnd)
        ::ShowScrollBar(m_hWnd, SB_HORZ, FALSE);
}

// ---- window handlers ------------------------------------------------------------------------------------------

void CDlgCanvas::OnSize(UINT type, int cx, int cy)
{
    CDlgToolBoxBase::OnSize(type, cx, cy);
    IMainDialogServices* main = GetMainDialog();
    // Kind 0 outside mode 2 clears its overlay when the width no longer matches the object layer;
    // the layers themselves are not recreated here.
    if (m_kind == 0 && main && main->GetMode() != 2 && m_objectLayer.m_pBits && cx != m_objectLayer.m_nWidth)
        ClearOverlay();
    // The scale is recalculated before the backdrop, which a letterboxed kind 1 view rebuilds at
    // the new client size. The page list is laid out again and a full re-render is requested.
    UpdateViewScale();
    if (m_kind == 1 && !IsActualSize())
        BuildBackdrop();
    LayoutPageList();
    m_rerender = 1;
    Invalidate(FALSE);
}

void CDlgCanvas::OnTimer(UINT_PTR id)
{
    // The thumbnail timer fires once and is killed when handled. The retry timer keeps repeating
    // until a layered push succeeds.
    if (id == kTimerThumbnail) {
        KillTimer(kTimerThumbnail);
        UpdateThumbnail(-1);
    } else if (id == kTimerLayeredRetry) {
        if (UpdateLayered(3, FALSE))
            KillTimer(kTimerLayeredRetry);
    }
    CDlgToolBoxBase::OnTimer(id);
}

void CDlgCanvas::OnShowWindow(BOOL show, UINT status)
{
    CDlgToolBoxBase::OnShowWindow(show, status);
    // The half windows are shown or hidden with the canvas, without activating them.
    for (CDlgCanvasSub& half : m_halfWindows) {
        if (half.m_hWnd)
            half.ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
    }
}

BOOL CDlgCanvas::OnMouseWheel(UINT, short delta, POINT point)
{
    // The wheel over the whiteboard scrolls its page-list strip.
    if (m_kind != 1 || !::IsWindowVisible(m_hWnd) || !m_pageListDlg || !::IsWindowVisible(m_pageListDlg->m_hWnd))
        return FALSE;
    CThumbnailView* view = m_pageListDlg->m_view;
    RECT wr;
    GetWindowRect(&wr);
    if (!view || !::PtInRect(&wr, point))
        return FALSE;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    if (!(::GetWindowLongW(view->m_hWnd, GWL_STYLE) & WS_VSCROLL) || !::GetScrollInfo(view->m_hWnd, SB_VERT, &info))
        return FALSE;
    // One step is the view's cell height divided by 60, rounded to nearest, per whole 120-unit
    // notch. A cell of 150 gives step 3, so one notch up moves the position back by 3, and a
    // partial notch below 120 moves nothing.
    const int step = (view->m_cellHeight + 30) / 60;
    ::SetScrollPos(view->m_hWnd, SB_VERT, info.nPos - step * (delta / 120), TRUE);
    view->Invalidate(FALSE);
    return TRUE;
}
