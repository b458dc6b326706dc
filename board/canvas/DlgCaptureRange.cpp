/*
 * Shows two layered overlay windows over the screen. The capture frame darkens its whole layer
 * except a rectangle, draws a dashed border with eight edge handles and a centre handle, and
 * places the Capture and Cancel buttons under it. Dragging the interior or the centre handle moves
 * the rectangle; dragging an edge handle resizes it, always recomputed from the rectangle and
 * pointer saved at button-down. ShowCaptureRange sizes the overlay to the screen area, sets the
 * limits and the starting rectangle, then shows it. CDlgCursor is a small click-through window
 * whose mark bitmap is built by SetShape and copied premultiplied into its layer by DrawLayer.
 */
#include "board/canvas/DlgCaptureRange.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/canvas/CanvasTemplates.h"
#include "board/canvas/DlgCanvas.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/panels/PanelTypes.h"
#include "board/services/ImageFiles.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/window/Display.h"

using namespace Gdiplus;

namespace {

// Both buttons are reported to the owner as this one command, with value 1 for Capture and 0 for
// Cancel.
constexpr int kCaptureCommand = 134;
constexpr int kCaptureButton = 131;
constexpr int kCancelButton = 228;

// Returns the loaded bitmap after registering it with the panel under its id; on any load failure
// nothing is registered and nullptr comes back.
Bitmap* LoadOwned(CDlgToolBoxBase& panel, int id)
{
    Bitmap* bitmap = nullptr;
    if (!LoadPngResource(id, &bitmap) || !bitmap)
        return nullptr;
    panel.AddResource(static_cast<UINT>(id), bitmap);
    return bitmap;
}

// Every layout entry gets the same 110x40 size at the origin and the same icons; the real position
// is set afterwards by MoveButton in LayoutButtons.
CButtonInfo WideButton(CDlgToolBoxBase& panel, int id, TextId tip, int icon, int pressed)
{
    CButtonInfo info(id, kButtonPush, PanelText(tip));
    Bitmap* normal = LoadOwned(panel, icon);
    Bitmap* down = LoadOwned(panel, pressed);
    for (BUTTON_LAYOUT& layout : info.m_layout) {
        layout.ptPos = POINT{0, 0};
        layout.size = SIZE{110, 40};
        layout.pIcon = normal;
        layout.pPressedIcon = down;
    }
    return info;
}

// Integer halving puts an odd extra pixel after the centre: centre (100,100) with size 17 gives
// left 92 and right 109.
RECT Centred(POINT centre, SIZE size)
{
    const LONG left = centre.x - size.cx / 2;
    const LONG top = centre.y - size.cy / 2;
    return RECT{left, top, left + size.cx, top + size.cy};
}

// The fallback sizes the hit areas even when an image failed to load.
SIZE ImageSize(Bitmap* image, SIZE fallback)
{
    if (!image)
        return fallback;
    return SIZE{static_cast<LONG>(image->GetWidth()), static_cast<LONG>(image->GetHeight())};
}

// The new extent of a dragged edge: the grabbed point keeps its share of the extent. A grab exactly on the
// fixed edge has no share; the extent is then the minimum.
int DraggedExtent(int distance, int grabDistance, int extent, int minimum)
{
    // A non-positive starting extent is also treated as having no share.
    if (extent <= 0 || grabDistance == 0)
        return minimum;
    // Example: extent 400 grabbed 300 from the fixed edge gives share 0.75; a pointer 450 from it
    // gives 450 / 0.75 = 600.
    const float share = static_cast<float>(grabDistance) / static_cast<float>(extent);
    const float value = static_cast<float>(distance) / share;
    // The negated test also sends NaN and pointers that crossed the fixed edge (negative distance)
    // to the minimum.
    if (!(value > static_cast<float>(minimum)))
        return minimum;
    // Clamped before the cast so a huge quotient never converts out of int range.
    if (value > 1.0e9f)
        return 1000000000;
    return static_cast<int>(value);
}

// The moved edge of a side drag: `anchor` is the opposite edge that stays, `toward` +1 when the moved edge lies
// after it (right, bottom) and -1 before it (left, top). The frame never grows beyond the window.
LONG DraggedEdge(LONG anchor, int toward, LONG pointer, LONG grab, int extent, int minimum, int windowExtent)
{
    // Multiplying by toward makes both distances positive in the direction of growth. Left edge:
    // anchor 500, grab 200, pointer 100, extent 300 gives 400 / (300/300) = 400, so the edge lands
    // at 500 - 400 = 100.
    const int e = DraggedExtent(toward * (pointer - anchor), toward * (grab - anchor), extent, minimum);
    return e > windowExtent ? anchor + toward * windowExtent : anchor + toward * e;
}

// EnumDisplayMonitors callback: the first monitor replaces the empty rectangle, later ones are
// united into it, and TRUE keeps the enumeration going. The caller must pass an empty rectangle.
BOOL UniteMonitor(HMONITOR, HDC, LPRECT rect, LPARAM data)
{
    RECT* all = reinterpret_cast<RECT*>(data);
    if (::IsRectEmpty(all))
        *all = *rect;
    else
        ::UnionRect(all, all, rect);
    return TRUE;
}

// The page letterboxed into a rectangle, without or with the one-pixel inset of the framed window.
RECT Letterbox(RECT area, int pageWidth, int pageHeight, bool inset)
{
    RECT r = CDlgCanvas::FitRectToAspect(area, pageWidth, pageHeight);
    // An empty fit is left as is so the inset cannot turn it into an inverted rectangle.
    if (inset && !::IsRectEmpty(&r))
        ::InflateRect(&r, -1, -1);
    return r;
}

}  // namespace

// ---- capture frame --------------------------------------------------------------------------------------------

CDlgCaptureRange::CDlgCaptureRange() : CDlgToolBoxBase(IDD_LAYERED_PANEL, nullptr) { RegisterCanvasTemplates(); }

CDlgCaptureRange::~CDlgCaptureRange() = default;

// Images load here; until then SetRange falls back to 40x40 for the centre handle and 17x17 for
// edge handles. Cancel is added before Capture.
BOOL CDlgCaptureRange::OnInitDialog()
{
    CDlgToolBoxBase::OnInitDialog();
    m_buttons.RemoveAll();
    m_buttons.Add(WideButton(*this, kCancelButton, 132, 257, 258));
    m_buttons.Add(WideButton(*this, kCaptureButton, 260, 254, 255));
    CreateButtons(&m_buttons, 1);
    m_pHandleImage = LoadOwned(*this, 259);
    m_pCentreImage = LoadOwned(*this, 261);
    m_bInitialized = 1;
    return TRUE;
}

// Handle indices are the part numbers Resized tests: 2, 4, 7 move the right edge, 0, 3, 5 the
// left, 5, 6, 7 the bottom, 0, 1, 2 the top; index 8 is the centre move handle.
void CDlgCaptureRange::SetRange(RECT rect)
{
    m_rcCapture = rect;
    const POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    m_rcHandles[8] = Centred(centre, ImageSize(m_pCentreImage, SIZE{40, 40}));
    const SIZE handle = ImageSize(m_pHandleImage, SIZE{17, 17});
    const LONG xs[3] = {rect.left, centre.x, rect.right};
    const LONG ys[3] = {rect.top, centre.y, rect.bottom};
    // 0 top-left, 1 top-centre, 2 top-right, 3 middle-left, 4 middle-right, 5-7 along the bottom.
    const int cells[8][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    for (int i = 0; i < 8; ++i)
        m_rcHandles[i] = Centred(POINT{xs[cells[i][0]], ys[cells[i][1]]}, handle);
}

// Capture sits left of the frame's centre and Cancel right of it, 10 px apart, both 15 px above
// the frame bottom. With centre x 500 and a 110 px button, Capture spans 385 to 495 and Cancel
// starts at 505. A missing button is measured as 110x40.
void CDlgCaptureRange::LayoutButtons()
{
    const int cx = (m_rcCapture.left + m_rcCapture.right) / 2;
    auto size = [&](int id) {
        RECT rc{0, 0, 110, 40};
        if (CToolBoxButton* button = FindButton(id))
            button->GetClientRect(&rc);
        return SIZE{rc.right - rc.left, rc.bottom - rc.top};
    };
    const SIZE capture = size(kCaptureButton);
    const SIZE cancel = size(kCancelButton);
    MoveButton(kCaptureButton, POINT{cx - capture.cx - 5, m_rcCapture.bottom - capture.cy - 15});
    MoveButton(kCancelButton, POINT{cx + 5, m_rcCapture.bottom - cancel.cy - 15});
}

// Both fills use source copy so they replace the layer's pixels instead of blending into old
// content.
void CDlgCaptureRange::DrawLayer(CDIB* layer)
{
    if (!layer || !layer->m_hDC)
        return;
    {
        Graphics g(layer->m_hDC);
        g.SetCompositingMode(CompositingModeSourceCopy);
        SolidBrush dark{Color(0xC8000000)};
        g.FillRectangle(&dark, 0, 0, layer->m_nWidth, layer->m_nHeight);
        RECT inner = m_rcCapture;
        ::InflateRect(&inner, -kInset, -kInset);
        if (inner.right > inner.left && inner.bottom > inner.top) {
            // Alpha 1 rather than 0 leaves the interior almost invisible while its pixels still
            // belong to the layered window for mouse hit testing.
            SolidBrush clear{Color(0x01000000)};
            g.FillRectangle(&clear, static_cast<INT>(inner.left), static_cast<INT>(inner.top),
                            static_cast<INT>(inner.right - inner.left), static_cast<INT>(inner.bottom - inner.top));
        }
        // Back to blending so the dashed border and handle images compose over the fills.
        g.SetCompositingMode(CompositingModeSourceOver);
        Pen edge(Color(0xFFB4B4B4), 2.0f);
        const REAL dash[2] = {1.5f, 1.0f};
        edge.SetDashPattern(dash, 2);
        g.DrawRectangle(&edge, static_cast<INT>(m_rcCapture.left), static_cast<INT>(m_rcCapture.top),
                        static_cast<INT>(m_rcCapture.right - m_rcCapture.left),
                        static_cast<INT>(m_rcCapture.bottom - m_rcCapture.top));
        if (m_pCentreImage) {
            const RECT& c = m_rcHandles[8];
            g.DrawImage(m_pCentreImage, static_cast<INT>(c.left), static_cast<INT>(c.top),
                        static_cast<INT>(c.right - c.left), static_cast<INT>(c.bottom - c.top));
        }
        if (m_pHandleImage) {
            for (int i = 0; i < 8; ++i) {
                const RECT& h = m_rcHandles[i];
                g.DrawImage(m_pHandleImage, static_cast<INT>(h.left), static_cast<INT>(h.top),
                            static_cast<INT>(h.right - h.left), static_cast<INT>(h.bottom - h.top));
            }
        }
    }
    // The inner block ends first, so the Graphics object is destroyed before the base class draws
    // on the same DC.
    CDlgToolBoxBase::DrawLayer(layer);
}

// Only value 2 from the Capture or Cancel button is rewritten, keeping the input device; every
// other command is forwarded unchanged.
void CDlgCaptureRange::OnButtonCommand(COMMAND_DATA* command)
{
    if (!command)
        return;
    COMMAND_DATA copy = *command;
    if (copy.nValue == 2 && copy.nID == kCaptureButton)
        copy = COMMAND_DATA{kCaptureCommand, 1, command->nDevice};
    else if (copy.nValue == 2 && copy.nID == kCancelButton)
        copy = COMMAND_DATA{kCaptureCommand, 0, command->nDevice};
    ForwardCommand(&copy);
}

// Without a main dialog nothing is ignored; otherwise direct mouse input counts only in mouse
// state 1 or while input is routed.
bool CDlgCaptureRange::IgnoresDirectInput() const
{
    IMainDialogServices* main = GetMainDialog();
    return main && main->GetMouseState() != 1 && !m_bRouted;
}

void CDlgCaptureRange::OnLButtonDown(UINT flags, POINT point)
{
    // The device is recorded even when the click is then ignored.
    if (IMainDialogServices* main = GetMainDialog())
        main->SetPanelCommandDevice(main->GetLastInputDevice());
    if (!IgnoresDirectInput()) {
        int part = -1;
        RECT inner = m_rcCapture;
        ::InflateRect(&inner, -kInset, -kInset);
        // The interior is tested first, so it wins over the handles that overlap it; among handles
        // the lowest index wins, and handle 8 maps to moving.
        if (::PtInRect(&inner, point)) {
            part = kMovePart;
        } else {
            for (int i = 0; i < 9; ++i) {
                if (::PtInRect(&m_rcHandles[i], point)) {
                    part = i == 8 ? kMovePart : i;
                    break;
                }
            }
        }
        // A click outside every part starts no drag, but the base handler still runs.
        if (part >= 0) {
            m_nActivePart = part;
            // The saved rectangle and point let every move compute from the start, so errors do
            // not accumulate.
            m_rcDragStart = m_rcCapture;
            m_ptDragStart = point;
            m_bDragging = 1;
            ::SetForegroundWindow(m_hWnd);
            SetCapture();
        }
    }
    CDlgToolBoxBase::OnLButtonDown(flags, point);
}

// The offset rectangle is pushed back inside the client area, then inside m_rcLimit, so the limit
// wins. Left is checked before right, so a rectangle wider than the bounds ends flush with the
// left edge.
RECT CDlgCaptureRange::Moved(POINT point)
{
    RECT r = m_rcDragStart;
    ::OffsetRect(&r, point.x - m_ptDragStart.x, point.y - m_ptDragStart.y);
    RECT client{0, 0, 0, 0};
    GetClientRect(&client);
    const RECT bounds[2] = {client, m_rcLimit};
    for (const RECT& b : bounds) {
        if (r.left < b.left)
            ::OffsetRect(&r, b.left - r.left, 0);
        else if (r.right > b.right)
            ::OffsetRect(&r, b.right - r.right, 0);
        if (r.top < b.top)
            ::OffsetRect(&r, 0, b.top - r.top);
        else if (r.bottom > b.bottom)
            ::OffsetRect(&r, 0, b.bottom - r.bottom);
    }
    return r;
}

// Each affected edge comes from DraggedEdge, capped by the window size, then clamped to m_rcLimit;
// corner parts change two edges.
RECT CDlgCaptureRange::Resized(POINT point)
{
    const RECT r0 = m_rcDragStart;
    const POINT p0 = m_ptDragStart;
    RECT r = r0;
    RECT client{0, 0, 0, 0};
    GetClientRect(&client);
    const int windowWidth = client.right - client.left;
    const int windowHeight = client.bottom - client.top;
    const int w0 = r0.right - r0.left;
    const int h0 = r0.bottom - r0.top;
    const int part = m_nActivePart;
    if (part == 2 || part == 4 || part == 7)
        r.right = std::min(DraggedEdge(r0.left, 1, point.x, p0.x, w0, m_nMinWidth, windowWidth), m_rcLimit.right);
    if (part == 0 || part == 3 || part == 5)
        r.left = std::max(DraggedEdge(r0.right, -1, point.x, p0.x, w0, m_nMinWidth, windowWidth), m_rcLimit.left);
    if (part == 5 || part == 6 || part == 7)
        r.bottom = std::min(DraggedEdge(r0.top, 1, point.y, p0.y, h0, m_nMinHeight, windowHeight), m_rcLimit.bottom);
    if (part == 0 || part == 1 || part == 2)
        r.top = std::max(DraggedEdge(r0.bottom, -1, point.y, p0.y, h0, m_nMinHeight, windowHeight), m_rcLimit.top);
    // The centre stays inside the window.
    if ((r.left + r.right) / 2 < 0)
        r.right = std::abs(r.left);
    else if ((r.left + r.right) / 2 > windowWidth)
        r.left = 2 * windowWidth - r.right;
    // Mirroring keeps the centre on the window: top -300 and bottom 100 give centre -100, so
    // bottom becomes 300 and the centre 0.
    if ((r.top + r.bottom) / 2 < 0)
        r.bottom = std::abs(r.top);
    else if ((r.top + r.bottom) / 2 > windowHeight)
        r.top = 2 * windowHeight - r.bottom;
    return r;
}

// The handles, buttons and layer are rebuilt on every move from the rectangle just computed.
void CDlgCaptureRange::OnMouseMove(UINT flags, POINT point)
{
    if (!IgnoresDirectInput() && m_bDragging && m_nActivePart >= 0) {
        SetRange(m_nActivePart == kMovePart ? Moved(point) : Resized(point));
        LayoutButtons();
        RedrawLayer();
    }
    CDlgToolBoxBase::OnMouseMove(flags, point);
}

// Capture is released only when this window holds it, so another window's capture is left alone.
void CDlgCaptureRange::StopDrag()
{
    m_nActivePart = -1;
    m_bDragging = 0;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

void CDlgCaptureRange::OnLButtonUp(UINT flags, POINT point)
{
    if (!IgnoresDirectInput() && IsWindowEnabled())
        StopDrag();
    CDlgToolBoxBase::OnLButtonUp(flags, point);
}

// Routed input ends a drag only for the device recorded as routing it.
void CDlgCaptureRange::EndDrag(int device)
{
    if (device == m_nRoutedDevice && IsWindowEnabled())
        StopDrag();
}

// Losing activation ends any drag so the frame does not keep following the pointer.
void CDlgCaptureRange::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CDlgToolBoxBase::OnActivate(state, other, minimized);
    if (state != WA_INACTIVE)
        return;
    if (m_bDragging)
        StopDrag();
    IMainDialogServices* main = GetMainDialog();
    if (main && main->GetMode() == 2 && main->GetScreenKind() == 2 && main->GetMainWindow())
        ::PostMessageW(main->GetMainWindow(), WM_APP + 611, 0, 0);
}

void ShowCaptureRange(IMainDialogServices* main, CDlgCaptureRange* frame, CDlgCanvas* whiteboard)
{
    if (!main || !frame || !frame->m_hWnd)
        return;
    // In this mode the overlay spans the union of all monitors; otherwise it spans the rectangle
    // the main dialog reports.
    const bool framed = main->GetMode() == 2 && main->GetScreenKind() == 2;
    RECT area{0, 0, 0, 0};
    if (framed)
        ::EnumDisplayMonitors(nullptr, nullptr, UniteMonitor, reinterpret_cast<LPARAM>(&area));
    else
        main->GetScreenRect(&area);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // Only moved here; ResizeLayer then sizes the layer to the area.
    frame->SetWindowPos(nullptr, area.left, area.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    frame->ResizeLayer(width, height);

    const int pageWidth = whiteboard ? whiteboard->m_pageWidth : 0;
    const int pageHeight = whiteboard ? whiteboard->m_pageHeight : 0;
    RECT limit{0, 0, width, height};
    RECT reference = limit;
    // Whiteboard window rectangle, letterboxed to the page, shifted into overlay coordinates; it
    // is both the limit and the centring reference.
    if (framed && whiteboard && whiteboard->m_hWnd) {
        RECT host;
        whiteboard->GetWindowRect(&host);
        limit = Letterbox(host, pageWidth, pageHeight, true);
        ::OffsetRect(&limit, -area.left, -area.top);
        reference = limit;
    } else if (main->GetMode() == 2 && whiteboard && !whiteboard->IsActualSize()) {
        limit = Letterbox(area, pageWidth, pageHeight, false);
        if (main->GetDisplaySelection() == 2)
            ::OffsetRect(&limit, -area.left, -area.top);
        reference = limit;
    } else {
        // The whole layer is the limit, and the frame is centred on the primary monitor or the one
        // right of it.
        limit = RECT{0, 0, width, height};
        RECT primary{0, 0, 0, 0};
        RECT second{0, 0, 0, 0};
        HMONITOR first = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        if (first && ::GetMonitorInfoW(first, &info))
            primary = info.rcMonitor;
        // Looks for a monitor touching the primary's top-right corner; without one, second stays
        // empty and the primary is used.
        HMONITOR next = ::MonitorFromPoint(POINT{primary.right, primary.top}, MONITOR_DEFAULTTONULL);
        if (next && ::GetMonitorInfoW(next, &info))
            second = info.rcMonitor;
        reference = main->GetToolBoxMonitor() == 1 || ::IsRectEmpty(&second) ? primary : second;
        if (main->GetDisplaySelection() == 2)
            ::OffsetRect(&reference, -reference.left, 0);
    }
    frame->m_rcLimit = limit;
    frame->m_nMinWidth = 320;
    frame->m_nMinHeight = 320;
    // Limit 1920x1080 with reference (0,0,1920,1080) gives 400x400 centred at (960,540): left 760,
    // top 340, right 1160, bottom 740. Smaller limits shrink the start, even below the 320
    // minimum.
    const int w = std::min<int>(limit.right - limit.left, 400);
    const int h = std::min<int>(limit.bottom - limit.top, 400);
    const POINT centre{(reference.left + reference.right) / 2, (reference.top + reference.bottom) / 2};
    const RECT start{centre.x - w / 2, centre.y - h / 2, centre.x - w / 2 + w, centre.y - h / 2 + h};
    frame->SetRange(start);
    frame->LayoutButtons();
    frame->RedrawLayer();
    // Tool windows are raised before showing, then the frame takes the foreground so it gets the
    // first click.
    main->SetToolWindowsTopMost();
    frame->ShowWindow(SW_SHOW);
    frame->InvalidateButtons();
    ::SetForegroundWindow(frame->m_hWnd);
}

// ---- pointer mark ---------------------------------------------------------------------------------------------

CDlgCursor::CDlgCursor() : CDlgToolBoxBase(kTemplateId, nullptr) { RegisterCanvasTemplates(); }

// The mark bitmap is owned here; SetShape replaces it the same way.
CDlgCursor::~CDlgCursor()
{
    delete m_pMark;
    m_pMark = nullptr;
}

BOOL CDlgCursor::OnInitDialog()
{
    CDlgToolBoxBase::OnInitDialog();
    // Layered with transparent style makes the mark click-through, and no-activate keeps it from
    // taking focus.
    ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT);
    return TRUE;
}

void CDlgCursor::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    // Activation is passed straight back to the window that had it.
    if (state != WA_INACTIVE && other && other->m_hWnd) {
        ::SetActiveWindow(other->m_hWnd);
        return;
    }
    CDlgToolBoxBase::OnActivate(state, other, minimized);
}

// An exact match against the five colours gives index 0 to 4, anything else 5; each shape family
// has six consecutive ids. Shape 3, filled, colour 0xFF0078FF gives 751 + 3 = 754. Unknown shapes
// give 0 and the caller draws nothing.
int CDlgCursor::ShapeImageId(int shapeKind, DWORD colour, int filled)
{
    const DWORD colours[5] = {0xFFF5F5F5, 0xFF12B489, 0xFFFF643C, 0xFF0078FF, 0xFFFFFF00};
    int index = 5;
    for (int i = 0; i < 5; ++i) {
        if (colour == colours[i])
            index = i;
    }
    switch (shapeKind) {
    case 2:
        return 763 + index;
    case 3:
    case 4:
        return (filled ? 751 : 757) + index;
    case 5:
    case 6:
        return (filled ? 727 : 733) + index;
    case 7:
        return (filled ? 739 : 745) + index;
    default:
        return 0;
    }
}

// The old mark is freed first. Kinds outside 0 to 8, and kind 2, leave no mark and do not set
// m_bReady. m_nLineWidth keeps the caller's width even when a kind overrides it.
void CDlgCursor::SetShape(int kind, int width, int hotX, int hotY, DWORD colour, int shapeKind, int filled)
{
    m_nLineWidth = width;
    m_crColor = colour;
    m_nShapeKind = 0;
    delete m_pMark;
    m_pMark = nullptr;
    if (kind > 8 || kind < 0)
        return;
    int side = 0;
    switch (kind) {
    case 0:
    case 5:
    case 6:
    case 7:
    case 8:
        width = 32;
        side = 34;
        break;
    case 4:
        width = 40;
        side = 42;
        break;
    case 3:
        // Width 20 gives side 22; any width up to 15 gives 17.
        side = width > 15 ? width + 2 : 17;
        break;
    case 1:
        // Width 10 gives side 21; width 24 gives 30.
        side = width >= 20 ? width + 6 : 21;
        break;
    default:
        break;
    }
    if (side <= 0)
        return;
    // A bitmap that failed to create is deleted, so m_pMark stays null.
    auto* mark = new Bitmap(side, side, PixelFormat32bppARGB);
    if (mark->GetLastStatus() != Ok) {
        delete mark;
        return;
    }
    m_pMark = mark;
    m_nKind = kind;
    m_nHotX = hotX;
    m_nHotY = hotY;
    {
        Graphics g(mark);
        g.SetSmoothingMode(SmoothingModeHighQuality);
        // Each picture is drawn at its own size from the corner, then freed; it is not registered
        // with the panel.
        auto drawPicture = [&](int id) {
            Bitmap* picture = nullptr;
            if (LoadPngResource(id, &picture) && picture) {
                g.DrawImage(picture, 0, 0, static_cast<INT>(picture->GetWidth()),
                            static_cast<INT>(picture->GetHeight()));
                delete picture;
            }
        };
        switch (kind) {
        case 0:
            drawPicture(770);
            m_nHotX = m_nHotY = 6;
            break;
        case 1: {
            // d is the side minus a 2 px margin, and the rings are centred in it.
            const float d = static_cast<float>(side - 2);
            const float w = static_cast<float>(width);
            Pen grey(Color(0xCD7F7F7F), 1.0f);
            Pen ring(Color(colour), 1.0f);
            const float r1 = width >= 20 ? w + 2 : 17.0f;
            g.DrawEllipse(&grey, (d - r1) / 2, (d - r1) / 2, r1, r1);
            const float r2 = width >= 20 ? w + 4 : 19.0f;
            g.DrawEllipse(&ring, 0.0f, 0.0f, r2, r2);
            if (width < 15)
                g.DrawEllipse(&grey, (d - w - 2) / 2, (d - w - 2) / 2, w + 2, w + 2);
            SolidBrush disc{Color(colour)};
            g.FillEllipse(&disc, (d - w) / 2, (d - w) / 2, w, w);
            // The hot spot moves by half the padding: width 10, side 21 gives (21 - 2 - 10) / 2 =
            // 4.
            const int shift = (side - 2 - width) / 2;
            m_nHotX += shift;
            m_nHotY += shift;
            break;
        }
        case 3: {
            const auto w = static_cast<float>(width);
            Pen solid(Color(0xFFFFFFFF), 2.0f);
            g.DrawEllipse(&solid, 0.0f, 0.0f, w, w);
            Pen dashed(Color(colour), 2.0f);
            dashed.SetDashStyle(DashStyleDash);
            dashed.SetDashCap(DashCapRound);
            g.DrawEllipse(&dashed, 0.0f, 0.0f, w, w);
            break;
        }
        case 4: {
            HDC screen = ::GetDC(nullptr);
            // With no screen DC the depth is 0, which picks the low-depth picture.
            const int depth = screen ? ::GetDeviceCaps(screen, BITSPIXEL) : 0;
            if (screen)
                ::ReleaseDC(nullptr, screen);
            drawPicture(depth >= 24 ? 966 : 967);
            break;
        }
        case 5:
        case 6:
        case 8:
            drawPicture(kind == 5 ? 925 : kind == 6 ? 726 : 771);
            m_nHotX = m_nHotY = 16;
            break;
        case 7:
            // Only this kind keeps a shape kind; every other kind leaves the 0 set above.
            m_nShapeKind = shapeKind;
            if (const int id = ShapeImageId(shapeKind, colour, filled))
                drawPicture(id);
            m_nHotX = m_nHotY = 16;
            break;
        default:
            break;
        }
    }
    m_nMarkWidth = side;
    m_nMarkHeight = side;
    // The layer is resized and drawn only once the window exists.
    if (m_hWnd) {
        ResizeLayer(side, side);
        DrawLayer(&m_dibLayer);
        UpdateLayered();
    }
    m_bReady = 1;
}

void CDlgCursor::DrawLayer(CDIB* layer)
{
    // Only 32-bit DIBs are written.
    if (!layer || !layer->m_pBits || layer->m_nBitCount != 32)
        return;
    ::GdiFlush();
    auto* out = reinterpret_cast<DWORD*>(layer->m_pBits);
    // Cleared to fully transparent first; the mark is copied only when its size matches the layer.
    std::fill(out, out + static_cast<size_t>(layer->m_nWidth) * layer->m_nHeight, 0u);
    if (m_pMark && static_cast<int>(m_pMark->GetWidth()) == layer->m_nWidth &&
        static_cast<int>(m_pMark->GetHeight()) == layer->m_nHeight) {
        // The mark's straight pixels, then premultiplied as a layered window shows them.
        BitmapData data{};
        Rect all(0, 0, layer->m_nWidth, layer->m_nHeight);
        if (m_pMark->LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &data) == Ok) {
            for (int y = 0; y < layer->m_nHeight; ++y) {
                const auto* row =
                    reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride);
                // Bottom-up DIBs store the last row first, so rows are flipped.
                const bool bottomUp = layer->m_bmi.bmiHeader.biHeight > 0;
                DWORD* target = out + static_cast<size_t>(bottomUp ? layer->m_nHeight - 1 - y : y) * layer->m_nWidth;
                for (int x = 0; x < layer->m_nWidth; ++x) {
                    const DWORD p = row[x];
                    // Each colour channel is scaled by alpha over 256: channel 255 with alpha 128
                    // becomes 127.
                    const DWORD a = p >> 24;
                    DWORD c = a << 24;
                    for (int shift = 0; shift < 24; shift += 8)
                        c |= ((((p >> shift) & 0xFF) * a) >> 8) << shift;
                    target[x] = c;
                }
            }
            m_pMark->UnlockBits(&data);
        }
    }
    CDlgToolBoxBase::DrawLayer(layer);
}
