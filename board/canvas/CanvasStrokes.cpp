// Stroke input of the canvas: each device's press, moves and release build an object in progress; the release
// queues it and the watcher has it committed a little later on the user-interface thread, smoothed and grouped
// with the device's previous stroke, as one undo step. The eraser cuts objects as one undo group.
#include <algorithm>
#include <cmath>
#include <memory>

#include "board/canvas/DlgCanvas.h"
#include "board/canvas/ScreenSaverWake.h"
#include "board/document/BezierSmoothing.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWText.h"
#include "board/panels/DeviceInfo.h"
#include "board/panels/DlgLupe.h"
#include "board/panels/MainDialogServices.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/window/Clock.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// Colour given to the rectangle of the area tools (14, 15, 16) in place of the pen colour; such
// rectangles also take no fill.
constexpr DWORD kAreaColor = 0x804E92E4;
constexpr int kAreaWidth = 3;
// A queued release becomes due only once its tick is more than this many milliseconds old, so the
// commit waits at least one pass after the release.
constexpr ULONGLONG kCommitDelayMs = 32;

// Tools that hold the canvas alone while they run: eraser, right-click pick, and 12 to 18 (text, areas).
bool IsExclusiveTool(int tool) { return tool == 9 || tool == 10 || (tool >= 12 && tool <= 18); }

// Returns the angle of (dx, dy) in radians, in [0, 2π): acos gives [0, π] and a negative dy
// mirrors it. For example, (0, 1) gives π/2 and (0, -1) gives 3π/2. A zero-length step gives 10,
// which lies outside the range, so it never looks like a reversal to NudgeReversal.
float StrokeDirection(float dx, float dy)
{
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f)
        return 10.0f;
    float a = std::acos(dx / length);
    if (dy < 0)
        a = 6.2831855f - a;
    return a;
}

// The signed step: a zero difference counts as positive.
float Towards(float d, float amount) { return d < 0 ? -amount : amount; }

// A rectangle whose width or height is not positive counts as empty and is dropped. For example,
// uniting (0,0,0,5) with (2,2,3,3) returns (2,2,3,3) as it is.
RectF UniteRects(const RectF& a, const RectF& b)
{
    if (!(a.Width > 0 && a.Height > 0))
        return b;
    if (!(b.Width > 0 && b.Height > 0))
        return a;
    const float l = std::min(a.X, b.X), t = std::min(a.Y, b.Y);
    const float r = std::max(a.X + a.Width, b.X + b.Width), btm = std::max(a.Y + a.Height, b.Y + b.Height);
    return RectF(l, t, r - l, btm - t);
}

}  // namespace

// ---- helpers ------------------------------------------------------------------------------------------------

namespace {

// The device's own record, and the pen it draws with. When the canvas is framed, the pen comes
// from device 0 instead.
struct DeviceTool {
    CMouseInfo* record = nullptr;
    _PEN_INFO pen{0, 0, 0, 0};
};

}  // namespace

// With no main dialog, returns a null record and an all-zero pen, whose kind matches no tool
// branch.
static DeviceTool ToolOf(IMainDialogServices* main, int device, bool framed)
{
    DeviceTool t;
    if (!main)
        return t;
    t.record = main->GetDeviceInfo(device);
    CMouseInfo* toolRecord = framed ? main->GetDeviceInfo(0) : t.record;
    if (toolRecord)
        t.pen = toolRecord->m_penCurrent;
    return t;
}

// Framed means a kind-1 canvas while the main dialog reports screen kind 2. The framed paths treat
// input as one shared stroke slot (0) and one pen (device 0).
static bool IsFramed(IMainDialogServices* main, int kind)
{
    return kind == 1 && main && main->GetScreenKind() == 2;
}

static bool IsTouch(IMainDialogServices* main, int device)
{
    CMouseInfo* record = main ? main->GetDeviceInfo(device) : nullptr;
    return record && record->m_isTouch;
}

// ---- point conversion -----------------------------------------------------------------------------------------

namespace {

// Only x is shifted, by the left of the screen rectangle, and only when display selection 2 is
// active; y is left as it is.
void DisplayShift(IMainDialogServices* main, POINT& p)
{
    if (main->GetDisplaySelection() == 2) {
        RECT screen{0, 0, 0, 0};
        main->GetScreenRect(&screen);
        p.x -= screen.left;
    }
}

}  // namespace

// Screen point (camera canvas: window point) to page point; FALSE when the press lies outside the page.
static BOOL ConvertStrokePoint(CDlgCanvas& canvas, IMainDialogServices* main, POINT& p, bool press)
{
    // Turns a screen point into a window-relative one by subtracting the window's top-left corner.
    auto windowOrigin = [&] {
        RECT wr;
        canvas.GetWindowRect(&wr);
        p.x -= wr.left;
        p.y -= wr.top;
    };
    // On a kind-0 canvas the point only gets the display shift, and the result is always TRUE.
    if (canvas.m_kind == 0) {
        DisplayShift(main, p);
        return TRUE;
    }
    // Here the point is passed straight to WindowToPage; a press passes FALSE as the last
    // argument, while moves and releases pass TRUE.
    if (canvas.m_kind == 2)
        return canvas.WindowToPage(p, FALSE, press ? FALSE : TRUE);
    if (main->GetScreenKind() == 2) {
        windowOrigin();
        return canvas.WindowToPage(p, FALSE, press ? FALSE : TRUE);
    }
    // Press at actual size: no page conversion is needed, so the point always counts as inside.
    if (press) {
        DisplayShift(main, p);
        return canvas.IsActualSize() ? TRUE : canvas.WindowToPage(p, FALSE, FALSE);
    }
    if (canvas.IsActualSize()) {
        DisplayShift(main, p);
        return TRUE;
    }
    // Moves and releases that are not at actual size are made window-relative before conversion.
    // Callers other than PenDown ignore the result.
    windowOrigin();
    return canvas.WindowToPage(p, FALSE, TRUE);
}

// ---- press, move, release -------------------------------------------------------------------------------------

void CDlgCanvas::BeginStroke(int device, POINT point, int flag) { PenDown(device, point, flag); }
void CDlgCanvas::ContinueStroke(int device, POINT point) { PenMove(device, point); }
void CDlgCanvas::EndStroke(int device, POINT point) { PenUp(device, point); }

// Returns FALSE when the press is refused. In that case no stroke starts, and later moves and
// releases of the device find no object to work on.
BOOL CDlgCanvas::PenDown(int device, POINT point, BOOL doubleClick)
{
    IMainDialogServices* main = GetMainDialog();
    // Indexes outside the device table (or the slots) are refused here rather than trusted.
    if (!main || device < 0 || device >= kDevices || !main->GetDeviceInfo(device))
        return FALSE;
    if (!m_pages.GetCurrentPage() || main->IsStrokeInputBlocked() || m_inputBlocked)
        return FALSE;
    const bool framed = IsFramed(main, m_kind);
    const bool touch = IsTouch(main, device);
    // Framed input allows one stroke at a time. It is refused while any grouped device is erasing
    // or holds a stroke, and while a selection is held, unless both that device and this one are
    // touch devices.
    if (framed) {
        for (int d = 0; d < kAutoGroups; ++d) {
            if (d == m_erasingDevice || m_strokes[d])
                return FALSE;
        }
        if (m_selPrimaryDevice >= 0 && !(touch && IsTouch(main, m_selPrimaryDevice)))
            return FALSE;
    }
    // Only the press is checked against the page; moves and releases are converted without that
    // check.
    if (!ConvertStrokePoint(*this, main, point, true))
        return FALSE;
    // The first framed device to press owns the frame. PenUp then refuses releases from other
    // non-touch devices.
    if (framed && m_framedDevice == -1)
        m_framedDevice = device;
    m_fullBlit = 1;
    Invalidate(FALSE);

    const DeviceTool tool = ToolOf(main, device, framed);
    const int kind = tool.pen.nKind;
    // An exclusive tool is refused while any device holds the canvas or the other canvas is busy.
    // The selection tool (11) is refused as well while another device holds the canvas, unless it
    // is a touch press during gesture 13.
    if (IsExclusiveTool(kind) && kind != 11) {
        if (m_exclusiveDevice != -1 || IsOtherCanvasBusy())
            return FALSE;
    } else if (kind == 11) {
        if (m_exclusiveDevice == -1) {
            if (IsOtherCanvasBusy())
                return FALSE;
        } else if (!(touch && m_selOperation == 13)) {
            return FALSE;
        }
    }
    // Stops the thumbnail timer. PenUp restarts it with a 500 ms delay.
    KillTimer(kTimerThumbnail);
    WakeScreenSaver();
    {
        CSingleLock lock(&m_lock, TRUE);
        // Drops the device's queued release, so a stroke still waiting for the watcher is not
        // committed later by CommitDueStrokes. It is committed just below instead.
        for (INT_PTR i = m_strokeEnds.GetSize() - 1; i >= 0; --i) {
            if (m_strokeEnds[i].nDevice == device)
                m_strokeEnds.RemoveAt(i);
        }
    }
    const PointF at(static_cast<float>(point.x), static_cast<float>(point.y));
    if (kind == 9) {
        // The eraser takes both the erasing and exclusive roles only when no one erases, selects
        // or holds the canvas. Otherwise the press still returns TRUE, but PenMove then erases
        // nothing for this device.
        if (m_erasingDevice == -1 && m_selPrimaryDevice == -1 && m_exclusiveDevice == -1) {
            m_erasingDevice = device;
            m_exclusiveDevice = device;
        }
    } else if (kind == 11) {
        CSingleLock lock(&m_lock, TRUE);
        SelectionDown(device, point, doubleClick ? 1 : 0);
    } else {
        // A stroke still pending from an earlier release is committed now, and painted, before the
        // new object replaces it.
        if (m_strokes[device]) {
            CommitStroke(device, FALSE, FALSE);
            OnPaint();
        }
        CSingleLock lock(&m_lock, TRUE);
        CSLWGraphic* object = nullptr;
        DWORD colour = tool.pen.crColor, fill = tool.pen.crFill;
        int width = tool.pen.nWidth;
        // Shape kinds 1 to 7 create an object of that type; 3 and 5 start regular. Any other kind
        // except 14 to 16 creates no object, and the press still returns TRUE.
        if (kind >= 1 && kind <= 7) {
            object = CSLWGraphic::CreateForType(kind);
            if (object)
                object->SetRegular(kind == 3 || kind == 5);
        } else if (kind == 14 || kind == 15 || kind == 16) {
            // Area tools claim the canvas; a second area press while another device holds it is
            // refused. Kind 14 becomes a type-17 rectangle and 15 or 16 a type-18 rectangle, drawn
            // with fixed colour and width.
            if (m_exclusiveDevice != -1)
                return FALSE;
            m_exclusiveDevice = device;
            object = CSLWGraphic::CreateForType(GRAPHIC_RECTANGLE);
            if (object)
                object->m_nType = kind == 14 ? 17 : 18;
            colour = kAreaColor;
            width = kAreaWidth;
            fill = 0;
        }
        if (object) {
            object->m_clrStroke = colour;
            object->m_nStrokeWidth = width;
            object->m_clrFill = fill;
            object->m_points = {at};
            // Any object left in the slot is freed before the new one takes it.
            delete m_strokes[device];
            m_strokes[device] = object;
            // Marks a square around the first point, stroke width on each side, in window scale.
            // For example, (100,50) with width 4 gives (96,46,9,9); at view scale 0.5 this becomes
            // (48,23,4.5,4.5).
            float w = static_cast<float>(object->m_nStrokeWidth);
            RectF square(at.X - w, at.Y - w, 2 * w + 1, 2 * w + 1);
            if (!IsActualSize())
                square = RectF(square.X * m_viewScale, square.Y * m_viewScale, square.Width * m_viewScale,
                               square.Height * m_viewScale);
            // A dirty rectangle thinner than float epsilon counts as empty and is replaced rather
            // than united.
            if (m_dirtyRect.Width <= 1.1920929e-7f || m_dirtyRect.Height <= 1.1920929e-7f)
                m_dirtyRect = square;
            else
                m_dirtyRect = UniteRects(m_dirtyRect, square);
        }
    }
    if (!framed) {
        main->CloseQuickToolBars(device);
    } else {
        main->HideSubPanels();
        main->CloseQuickToolBars(-1);
    }
    // The first device to press becomes the panel device. Sub-panels are hidden, when not framed,
    // for that device, its own presses, or any touch device when the panel device is also touch.
    const int panelDevice = main->GetPanelDevice();
    if (panelDevice == -1)
        main->SetPanelDevice(device);
    if ((panelDevice == -1 || panelDevice == device || (touch && IsTouch(main, panelDevice))) && !framed)
        main->HideSubPanels();
    Invalidate(FALSE);
    return TRUE;
}

// Returns FALSE for unknown devices and for devices whose release is already queued, so moves that
// arrive between release and commit leave the finished stroke unchanged.
BOOL CDlgCanvas::PenMove(int device, POINT point)
{
    IMainDialogServices* main = GetMainDialog();
    if (!main || device < 0 || device >= kDevices || !main->GetDeviceInfo(device))
        return FALSE;
    {
        CSingleLock lock(&m_lock, TRUE);
        for (INT_PTR i = 0; i < m_strokeEnds.GetSize(); ++i) {
            if (m_strokeEnds[i].nDevice == device)
                return FALSE;
        }
    }
    const bool framed = IsFramed(main, m_kind);
    ConvertStrokePoint(*this, main, point, false);
    const DeviceTool tool = ToolOf(main, device, framed);
    const PointF at(static_cast<float>(point.x), static_cast<float>(point.y));
    if (tool.pen.nKind == 9) {
        // The eraser cuts only while this device is the erasing one and no press-and-hold is
        // pending. The hold state is the framed one or the device record's own.
        const int pending = framed ? main->GetFramedPressAndHold() : (tool.record ? tool.record->m_pressAndHold : 0);
        CMouseInfo* record = main->GetDeviceInfo(device);
        if (device == m_erasingDevice && !pending && record && EraseAt(point, record->m_penEraser.nWidth))
            Invalidate(FALSE);
        return TRUE;
    }
    // After the selection moves, the code still looks for a stroke object. With none, the
    // selection tool reports TRUE and every other tool FALSE.
    if (tool.pen.nKind == 11)
        SelectionMove(device, point);
    CSingleLock lock(&m_lock, TRUE);
    CSLWGraphic* object = m_strokes[device];
    if (!object)
        return tool.pen.nKind == 11;
    std::vector<PointF>& pts = object->m_points;
    const int type = object->m_nType;
    if (type == GRAPHIC_FREEHAND) {
        // A repeated point is skipped. A new point that exactly reverses the last segment is
        // shifted by one unit before it is appended.
        if (!pts.empty() && pts.back().X == at.X && pts.back().Y == at.Y)
            return TRUE;
        PointF p = at;
        NudgeReversal(device, p);
        pts.push_back(p);
    } else if ((type >= 2 && type <= 7) || type == 13 || type == 17 || type == 18) {
        // Shapes keep exactly two points: the first move adds the second point and later moves
        // replace it.
        if (pts.size() == 1) {
            pts.push_back(at);
        } else if (pts.size() >= 2) {
            const PointF p0 = pts[0];
            const float dx = at.X - p0.X, dy = at.Y - p0.Y;
            // A regular shape becomes a square on the larger truncated side, keeping the drag's
            // signs. For example, p0 (10,10) dragged to (4,17) gives dx -6, dy 7, m 7 and pts[1]
            // (3,17).
            if (object->IsRegular() && type != 17 && type != 18 && type != 13) {
                const float m = static_cast<float>(std::max(static_cast<int>(std::fabs(dx)),
                                                            static_cast<int>(std::fabs(dy))));
                pts[1] = PointF(p0.X + Towards(dx, m), p0.Y + Towards(dy, m));
            } else if (type == 17) {
                // The text area (17) collapses to its start while the drag is under 20 window
                // pixels in page units (40 at scale 0.5). Past that, each side is at least 32.
                const int threshold = IsActualSize() ? 20 : static_cast<int>(20 / m_viewScale);
                if (static_cast<int>(std::fabs(dx) + std::fabs(dy)) < threshold)
                    pts[1] = p0;
                else
                    pts[1] = PointF(p0.X + Towards(dx, std::max(std::fabs(dx), 32.0f)),
                                    p0.Y + Towards(dy, std::max(std::fabs(dy), 32.0f)));
            } else {
                pts[1] = at;
            }
        }
    }
    Invalidate(FALSE);
    return TRUE;
}

// Returns FALSE when there is no stroke to finish, or when a framed release comes from a non-touch
// device that does not own the frame.
BOOL CDlgCanvas::PenUp(int device, POINT point)
{
    IMainDialogServices* main = GetMainDialog();
    if (!main || device < 0 || device >= kDevices || !main->GetDeviceInfo(device))
        return FALSE;
    const bool framed = IsFramed(main, m_kind);
    if (framed && !IsTouch(main, device) && device != m_framedDevice)
        return FALSE;
    ConvertStrokePoint(*this, main, point, false);
    if (framed && m_framedDevice == device)
        m_framedDevice = -1;
    const DeviceTool tool = ToolOf(main, device, framed);
    const int kind = tool.pen.nKind;
    // With press-and-hold pending, erasing ends without a last cut at the release point. The
    // eraser's undo group is still committed as one step.
    if (kind == 9) {
        const int pending = framed ? main->GetFramedPressAndHold() : (tool.record ? tool.record->m_pressAndHold : 0);
        if (pending) {
            m_erasingDevice = -1;
            CommitUndoRecords(m_eraseUndo);
            main->UpdateUndoRedoButtons();
            m_exclusiveDevice = -1;
            return TRUE;
        }
        CMouseInfo* record = main->GetDeviceInfo(device);
        EndErasing(device, point, record ? record->m_penEraser.nWidth : 0);
        RenderObjects();
        Invalidate(FALSE);
    } else if (kind == 11) {
        SelectionUp(device, point);
        ResolveBand(device);
        RenderObjects();
        Invalidate(FALSE);
    } else {
        CSingleLock lock(&m_lock, TRUE);
        CSLWGraphic* object = m_strokes[device];
        if (!object)
            return FALSE;
        std::vector<PointF>& pts = object->m_points;
        const int type = object->m_nType;
        PointF at(static_cast<float>(point.x), static_cast<float>(point.y));
        // The release point is added only when it differs from the last one. It is nudged like a
        // move, except for the text area, whose corner is recomputed below anyway.
        if (!pts.empty() && (pts.back().X != at.X || pts.back().Y != at.Y)) {
            if (type != 17)
                NudgeReversal(device, at);
            if (type == GRAPHIC_FREEHAND || pts.size() == 1)
                pts.push_back(at);
            else if (pts.size() == 2)
                pts[1] = at;
        }
        // Two-point shapes are finished here. A zero extent on either axis grows to 1, except for
        // type 17, so no shape is committed flat.
        if (pts.size() == 2 && ((type >= 3 && type <= 7) || type == 17 || type == 18)) {
            PointF& p0 = pts[0];
            PointF& p1 = pts[1];
            if (type != 17) {
                if (p1.X == p0.X)
                    p1.X += 1;
                if (p1.Y == p0.Y)
                    p1.Y += 1;
            }
            const float dx = p1.X - p0.X, dy = p1.Y - p0.Y;
            if (type >= 3 && type <= 6 && object->IsRegular()) {
                const float m = static_cast<float>(std::max(static_cast<int>(std::fabs(dx)),
                                                            static_cast<int>(std::fabs(dy))));
                p1 = PointF(p0.X + Towards(dx, m), p0.Y + Towards(dy, m));
            }
            // A text area dragged under the threshold gets a default 174×80 box; otherwise each
            // side is at least 32. For example, p0.X 20 with dx -1 gives p1.X -154, which is
            // pinned: p1.X becomes 0 and p0.X becomes 174, keeping the width inside the page.
            if (type == 17) {
                const int threshold = IsActualSize() ? 20 : static_cast<int>(20 / m_viewScale);
                float w = 174, h = 80;
                if (static_cast<int>(std::fabs(dx) + std::fabs(dy)) >= threshold) {
                    w = std::max(std::fabs(dx), 32.0f);
                    h = std::max(std::fabs(dy), 32.0f);
                }
                p1 = PointF(p0.X + Towards(dx, w), p0.Y + Towards(dy, h));
                // Pushed inside the page at its left or top edge.
                if (p1.X < 0) {
                    p1.X = 0;
                    p0.X = w;
                }
                if (p1.Y < 0) {
                    p1.Y = 0;
                    p0.Y = h;
                }
            }
            // A triangle is regular when released at or above its start point, and not when
            // released below it.
            if (type == GRAPHIC_TRIANGLE)
                object->SetRegular(p1.Y <= p0.Y);
        }
        // A press with no movement still gets a second point: 174×80 for a text area, 1×1
        // otherwise.
        if (pts.size() == 1) {
            const PointF p0 = pts[0];
            pts.push_back(type == 17 ? PointF(p0.X + 174, p0.Y + 80) : PointF(p0.X + 1, p0.Y + 1));
        }
        // The dirty area is the truncated bounding box of the points, widened by the stroke width
        // on each side and scaled to the window when not at actual size.
        float l = 1e30f, t = 1e30f, r = -1e30f, b = -1e30f;
        for (const PointF& p : pts) {
            l = std::min(l, std::trunc(p.X));
            t = std::min(t, std::trunc(p.Y));
            r = std::max(r, std::trunc(p.X));
            b = std::max(b, std::trunc(p.Y));
        }
        const float w = static_cast<float>(object->m_nStrokeWidth);
        RectF dirty(l - w, t - w, r - l + 2 * w, b - t + 2 * w);
        if (!IsActualSize())
            dirty = RectF(dirty.X * m_viewScale, dirty.Y * m_viewScale, dirty.Width * m_viewScale,
                          dirty.Height * m_viewScale);
        m_dirtyRect = UniteRects(m_dirtyRect, dirty);
        // A text area pick changes no content, so only the other types mark the canvas and
        // document modified.
        if (type != 17) {
            m_contentModified = 1;
            m_documentModified = 1;
        }
        // Queues the release with its tick. From here StrokeEndPass and CommitDueStrokes take
        // over, and further moves of this device are ignored until the commit or the next press.
        m_strokeEnds.Add(_ENDOBJECT_INFO{device, static_cast<ULONGLONG>(::GetTickCount())});
    }
    SetTimer(kTimerThumbnail, 500, nullptr);
    // Only the device that holds the canvas releases it, for example an area tool claimed in
    // PenDown.
    if (m_exclusiveDevice == device)
        m_exclusiveDevice = -1;
    return TRUE;
}

// When the new point would run exactly back along the last segment (directions differing by π
// within about 1e-5), it is moved one unit: x when the new direction is within 45° of vertical, y
// otherwise. For example, (0,0), (5,0), then (2,0): a1 is 0 and a2 is π, so the point becomes
// (2,-1).
void CDlgCanvas::NudgeReversal(int device, PointF& point)
{
    CSLWGraphic* object = device >= 0 && device < kDevices ? m_strokes[device] : nullptr;
    if (!object || object->m_points.size() < 2)
        return;
    const PointF p1 = object->m_points[object->m_points.size() - 2];
    const PointF p2 = object->m_points.back();
    const float a2 = StrokeDirection(point.X - p2.X, point.Y - p2.Y);
    const float a1 = StrokeDirection(p2.X - p1.X, p2.Y - p1.Y);
    const float d = a2 - a1;
    if ((d > 3.14159f && d < 3.1416f) || (d > -3.1416f && d < -3.14159f)) {
        const bool vertical = (a2 > 0.7853982f && a2 < 2.3561945f) || (a2 > 3.9269907f && a2 < 5.497787f);
        if (vertical)
            point.X -= 1;
        else
            point.Y -= 1;
    }
}

// ---- cancel, discard, commit ----------------------------------------------------------------------------------

void CDlgCanvas::CancelStroke(int device, POINT point)
{
    IMainDialogServices* main = GetMainDialog();
    if (!main || device < 0 || device >= kDevices || !main->GetDeviceInfo(device))
        return;
    const bool framed = IsFramed(main, m_kind);
    ConvertStrokePoint(*this, main, point, false);
    const DeviceTool tool = ToolOf(main, device, framed);
    if (tool.pen.nKind == 9) {
        CMouseInfo* record = main->GetDeviceInfo(device);
        EndErasing(device, point, record ? record->m_penEraser.nWidth : 0);
        RenderObjects();
    } else if (tool.pen.nKind == 11) {
        SelectionUp(device, point);
        ResolveBand(device);
        RenderObjects();
        Invalidate(FALSE);
    } else {
        CSingleLock lock(&m_lock, TRUE);
        delete m_strokes[device];
        m_strokes[device] = nullptr;
        m_rerender = 1;
        Invalidate(FALSE);
    }
    CSingleLock lock(&m_lock, TRUE);
    // Drops every queued release of the device, so the watcher no longer waits for a stroke that
    // is gone.
    for (INT_PTR i = m_strokeEnds.GetSize() - 1; i >= 0; --i) {
        if (m_strokeEnds[i].nDevice == device)
            m_strokeEnds.RemoveAt(i);
    }
}

// Deletes the object only. A queued release that remains is dropped by CommitDueStrokes once it
// finds the slot empty.
void CDlgCanvas::DiscardStroke(int device)
{
    IMainDialogServices* main = GetMainDialog();
    if (!main || device < 0 || device >= kDevices || !main->GetDeviceInfo(device))
        return;
    CSingleLock lock(&m_lock, TRUE);
    delete m_strokes[device];
    m_strokes[device] = nullptr;
    m_rerender = 1;
    Invalidate(FALSE);
}

// discardAreaPicks drops text-area and magnifier picks without acting on them. postFollowUps sends
// them to the window as messages instead of acting inline.
void CDlgCanvas::CommitStroke(int device, BOOL discardAreaPicks, BOOL postFollowUps)
{
    // The first check runs without the lock. The slot is read again under the lock, since another
    // thread can commit or discard it in between.
    if (device < 0 || device >= kDevices || !m_strokes[device])
        return;
    CSingleLock lock(&m_lock, TRUE);
    CSLWGraphic* object = m_strokes[device];
    if (!object)
        return;
    m_lastCommitThread = std::this_thread::get_id();
    for (INT_PTR i = m_strokeEnds.GetSize() - 1; i >= 0; --i) {
        if (m_strokeEnds[i].nDevice == device)
            m_strokeEnds.RemoveAt(i);
    }
    IMainDialogServices* main = GetMainDialog();
    // Framed strokes share group slot 0, and touch devices share the slot of the touch device the
    // main dialog finds. Otherwise each device has its own slot.
    int slot = device;
    if (IsFramed(main, m_kind))
        slot = 0;
    else if (IsTouch(main, device) && main->FindTouchDevice() >= 0)
        slot = main->FindTouchDevice();
    // Device 15 has no slot of its own: its strokes are not grouped.
    _AUTOGROUP_INFO* group = slot >= 0 && slot < kAutoGroups ? &m_autoGroups[slot] : nullptr;

    CUndoBatch batch;
    CSLWPage* page = m_pages.GetCurrentPage();
    object->UpdateFrame();
    object->UpdateHandles();
    object->m_committed = object->m_points;
    bool painted = false;
    RectF paintedRect(0, 0, 0, 0);
    // Adds the stroke on its own, assigning an id if it has none, and makes the page's returned
    // object the new anchor with no group. The undo record names that returned object, since the
    // stroke itself is deleted at the end.
    auto plainAdd = [&] {
        if (object->m_nId == 0)
            object->AssignNewId(page, FALSE);
        CSLWGraphic* copy = page->AddGraphic(object, TRUE);
        if (group)
            *group = _AUTOGROUP_INFO{copy ? copy->m_nId : 0, 0};
        AppendUndoRecord(batch, UNDO_ADDED, -1, copy);
    };
    if (page && object->m_nType == GRAPHIC_FREEHAND) {
        // The anchor is kept by id and looked up here: a stroke undone, erased or on another page is no anchor.
        const int anchorId = group ? group->nAnchorId : 0;
        CSLWGroup* parent = anchorId ? page->FindParentGroup(anchorId, FALSE) : nullptr;
        const bool anchor = anchorId && (parent || page->FindGraphic(anchorId));
        // The raw points are fitted with Bézier control points and flattened back into a polyline.
        // The stroke is then committed from these points.
        std::vector<bzc::PointT<double>> curve;
        curve.reserve(object->m_points.size());
        for (const PointF& p : object->m_points)
            curve.emplace_back(p.X, p.Y);
        FitBezierControlPoints(curve);
        FlattenBezier(curve);
        object->m_points.clear();
        for (const auto& c : curve)
            object->m_points.emplace_back(static_cast<float>(c.x), static_cast<float>(c.y));
        object->m_committed = object->m_points;
        object->SetRegular(TRUE);
        object->UpdateFrame();
        object->UpdateHandles();
        // With no live anchor, the stroke is added alone. An anchor outside any group is grouped
        // with the new stroke, and the slot then remembers the group and its last child.
        if (!anchor) {
            plainAdd();
        } else if (!parent) {
            CUIntArray ids;
            ids.Add(static_cast<UINT>(anchorId));
            CSLWGroup* made = page->GroupSelection(ids, batch, object);
            if (made && made->GetChildCount() > 0)
                *group = _AUTOGROUP_INFO{made->GetChild(made->GetChildCount() - 1)->m_nId, made->m_nId};
            else
                plainAdd();
        } else if (group->nGroupId == 0) {
            plainAdd();
        } else {
            const int index = page->FindGraphicIndex(group->nGroupId);
            CSLWGraphic* found = page->FindGraphic(group->nGroupId);
            if (index < 0 || !found || found->m_nType != GRAPHIC_GROUP) {
                plainAdd();
            } else {
                auto* target = static_cast<CSLWGroup*>(found);
                // The group's state before the change is cloned for the undo record. A clone of
                // the stroke, with a new id, is appended to the group's children.
                std::unique_ptr<CSLWGraphic> before(target->Clone());
                CSLWGraphic* copy = object->Clone();
                if (copy) {
                    copy->AssignNewId(page, TRUE);
                    target->m_children.Add(copy);
                }
                target->UpdateFrame();
                target->UpdateHandles();
                AppendUndoRecord(batch, UNDO_CHANGED, index, target, before.get());
                *group = _AUTOGROUP_INFO{copy ? copy->m_nId : 0, target->m_nId};
            }
        }
        // The stroke itself, not the page's object, is drawn onto the committed layer, and its
        // rectangle is added to the dirty area below.
        paintedRect = PaintObject(&m_committedLayer, object);
        painted = true;
    } else if (object->m_nType == 17) {
        if (!discardAreaPicks) {
            const PointF a = object->m_points[0];
            const PointF b = object->m_points.size() > 1 ? object->m_points[1] : a;
            // The text area is normalised to left ≤ right and top ≤ bottom. Once posted,
            // WindowProc frees the rectangle; if posting is off or fails, it is freed here.
            RECT* area = new RECT{static_cast<LONG>(std::min(a.X, b.X)), static_cast<LONG>(std::min(a.Y, b.Y)),
                                  static_cast<LONG>(std::max(a.X, b.X)), static_cast<LONG>(std::max(a.Y, b.Y))};
            // The text entry opens on the rectangle when the message arrives.
            if (!postFollowUps || !::PostMessageW(m_hWnd, kMsgTextArea, static_cast<WPARAM>(device),
                                                  reinterpret_cast<LPARAM>(area)))
                delete area;
        }
    } else if (object->m_nType == 18) {
        // Area picks of type 18 open the magnifier on the line rectangle, either through a posted
        // message or directly with the canvas marked for a full rerender.
        if (!discardAreaPicks && main) {
            const RECT area = object->GetLineRect();
            if (postFollowUps) {
                RECT* copy = new RECT(area);
                if (!::PostMessageW(m_hWnd, kMsgAreaPick, static_cast<WPARAM>(device), reinterpret_cast<LPARAM>(copy)))
                    delete copy;
            } else {
                main->ShowMagnifier(device, area, 0, FALSE);
                m_rerender = 1;
                main->UpdateDeviceCursors();
            }
        }
    } else if (page && object->m_nType >= 2 && object->m_nType <= 7 && object->m_points.size() == 2) {
        CSLWGraphic* copy = page->AddGraphic(object, TRUE);
        if (copy) {
            paintedRect = PaintObject(&m_committedLayer, copy);
            painted = true;
        }
        AppendUndoRecord(batch, UNDO_ADDED, -1, copy);
    }
    if (painted) {
        m_committedLayer.BitBltTo(m_objectLayer, 0, 0, m_committedLayer.m_nWidth, m_committedLayer.m_nHeight, 0, 0);
        m_inkBaseStale = true;
        // The next paint shows the whole change.
        m_dirtyRect = UniteRects(m_dirtyRect, paintedRect);
        m_fullBlit = 1;
    }
    // The stroke object is always freed and its slot cleared, whatever branch ran. The lock is
    // released before the undo records are committed.
    delete object;
    m_strokes[device] = nullptr;
    lock.Unlock();
    CommitUndoRecords(batch);
    if (main) {
        main->UpdateUndoRedoButtons();
        // The snapshot magnifier shows the screen as it was: it takes the new ink at its next redraw.
        if (auto* lupe = dynamic_cast<CDlgLupe*>(main->GetMagnifierInUse()); lupe && lupe->IsWindowVisible())
            lupe->SetTimer(0, 64, nullptr);
    }
}

// Records are committed only when the batch holds some. The canvas counts as modified only if the
// undo store reports a change. The batch is then emptied so it can be reused, as m_eraseUndo is.
void CDlgCanvas::CommitUndoRecords(CUndoBatch& batch)
{
    if (batch.empty())
        return;
    m_undoCanvas.m_bModified = FALSE;
    m_undoCanvas.CommitUndoRecords(batch);
    if (m_undoCanvas.m_bModified) {
        m_contentModified = 1;
        m_documentModified = 1;
    }
    batch.clear();
}

// ---- the watcher ----------------------------------------------------------------------------------------------

void CDlgCanvas::StrokeEndPass()
{
    // The watcher only tells the window that a commit is due; the commit itself runs on the window's thread.
    bool due = false;
    {
        // Due means an entry's tick plus 32 is below now. For example, a release at tick 1000
        // becomes due at tick 1033.
        CSingleLock lock(&m_lock, TRUE);
        const ULONGLONG now = static_cast<ULONGLONG>(::GetTickCount());
        for (INT_PTR i = 0; i < m_strokeEnds.GetSize() && !due; ++i)
            due = m_strokeEnds[i].tick + kCommitDelayMs < now;
    }
    // The exchange lets only one commit message be outstanding at a time. The flag is cleared
    // again if posting fails, so a later pass can retry.
    if (due && m_hWnd && !m_commitPosted.exchange(true)) {
        if (!::PostMessageW(m_hWnd, kMsgCommitDue, 0, 0))
            m_commitPosted = false;
    }
}

void CDlgCanvas::CommitDueStrokes()
{
    // The flag is cleared before the scan, so releases queued during this pass can post a new
    // message.
    m_commitPosted = false;
    bool committed = false;
    for (;;) {
        int device = -1;
        {
            CSingleLock lock(&m_lock, TRUE);
            const ULONGLONG now = static_cast<ULONGLONG>(::GetTickCount());
            INT_PTR found = -1;
            for (INT_PTR i = 0; i < m_strokeEnds.GetSize(); ++i) {
                // Takes the first due entry. Entries not yet due stay for a later pass.
                if (m_strokeEnds[i].tick + kCommitDelayMs < now) {
                    found = i;
                    break;
                }
            }
            if (found < 0)
                break;
            device = m_strokeEnds[found].nDevice;
            // An entry whose device has no stroke (discarded or already committed) is removed and
            // the scan restarts.
            if (device < 0 || device >= kDevices || !m_strokes[device]) {
                m_strokeEnds.RemoveAt(found);
                continue;
            }
        }
        // CommitStroke removes every queued entry of the device, so each pass of the loop shrinks
        // the queue.
        CommitStroke(device, FALSE, TRUE);
        committed = true;
    }
    if (committed)
        Invalidate(FALSE);
}

LRESULT CDlgCanvas::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Document messages are handled first; only those it does not take reach the stroke messages
    // below.
    if (OnDocumentMessage(message, wParam, lParam))
        return 0;
    if (message == kMsgCommitDue) {
        CommitDueStrokes();
        return 0;
    }
    if (message == kMsgTextArea) {
        // The rectangle belongs to this window.
        std::unique_ptr<RECT> area(reinterpret_cast<RECT*>(lParam));
        if (area)
            OpenTextInput(static_cast<int>(wParam), nullptr, *area);
        return 0;
    }
    if (message == WM_APP + 1) {
        UpdateThumbnail(-1);
        return 0;
    }
    if (message == kMsgTextEntry)
        return reinterpret_cast<LRESULT>(TextInput());
    if (message == kMsgTextLayout) {
        auto* object = reinterpret_cast<CSLWGraphic*>(lParam);
        // Returns 1 only for a text object whose layout succeeds.
        return object && object->m_nType == GRAPHIC_TEXT && LayoutText(reinterpret_cast<CSLWText*>(object)) ? 1 : 0;
    }
    if (message == WM_APP + 100 && wParam == 2) {
        OnEditMenuCommand(reinterpret_cast<COMMAND_DATA*>(lParam));
        return 0;
    }
    if (message == kMsgAreaPick) {
        // The canvas is rerendered and painted before the magnifier opens, then marked for
        // rerender again.
        std::unique_ptr<RECT> area(reinterpret_cast<RECT*>(lParam));
        if (IMainDialogServices* main = GetMainDialog(); main && area) {
            m_rerender = 1;
            OnPaint();
            main->ShowMagnifier(static_cast<int>(wParam), *area, 0, m_kind == 2);
            m_rerender = 1;
            main->UpdateDeviceCursors();
            // On the camera canvas with a non-zero mouse state: if the camera window flag is zero,
            // device 0's pointer window is hidden and the cursor shown. Otherwise the cursor is
            // shown only when it lies over this window or one of its children.
            if (m_kind == 2 && main->GetMouseState() != 0) {
                bool show = main->GetCameraWindowStateFlag() == 0;
                if (!show) {
                    POINT cursor{0, 0};
                    ::GetCursorPos(&cursor);
                    const HWND under = ::WindowFromPoint(cursor);
                    show = under && (under == m_hWnd || ::IsChild(m_hWnd, under));
                } else if (const HWND pointer = main->GetDevicePointerWindow(0); pointer && ::IsWindowVisible(pointer)) {
                    ::ShowWindow(pointer, SW_HIDE);
                }
                if (show) {
                    // ShowCursor keeps a display count, and the cursor shows only once the count
                    // reaches zero, so the loop raises it until it does.
                    while (::ShowCursor(TRUE) < 0) {
                    }
                }
            }
        }
        return 0;
    }
    return CDlgToolBoxBase::WindowProc(message, wParam, lParam);
}

// ---- erasing --------------------------------------------------------------------------------------------------

BOOL CDlgCanvas::EraseAt(POINT pagePoint, int eraserWidth)
{
    CSLWPage* page = m_pages.GetCurrentPage();
    if (!page || page->GetGraphicCount() == 0)
        return FALSE;
    // The radius is half the eraser width, truncated; a width of 15 gives 7.
    const int radius = static_cast<int>(eraserWidth * 0.5);
    BOOL erased = FALSE;
    for (int i = 0; i < page->GetGraphicCount(); ++i) {
        int shift = 0;
        // Cuts go into m_eraseUndo, which is committed when erasing ends. The shift returned by
        // Erase moves the index past any objects the cut adds to or removes from the page.
        if (CSLWPage::Erase(page, m_eraseUndo, &shift, page->GetGraphic(i), i, nullptr, m_objectLayer.m_hDC, radius,
                            pagePoint, FALSE)) {
            i += shift;
            erased = TRUE;
        }
    }
    if (erased) {
        m_contentModified = 1;
        m_documentModified = 1;
    }
    return erased;
}

void CDlgCanvas::EndErasing(int device, POINT point, int eraserWidth)
{
    IMainDialogServices* main = GetMainDialog();
    // Only the erasing device ends erasing. With press-and-hold pending nothing happens here, and
    // PenUp handles that case itself.
    if (device != m_erasingDevice || !main)
        return;
    CMouseInfo* record = main->GetDeviceInfo(device);
    const int pending = IsFramed(main, m_kind) ? main->GetFramedPressAndHold() : (record ? record->m_pressAndHold : 0);
    if (pending)
        return;
    if (EraseAt(point, eraserWidth))
        RenderObjects();
    m_erasingDevice = -1;
    CommitUndoRecords(m_eraseUndo);
    main->UpdateUndoRedoButtons();
}

// ---- ending input ---------------------------------------------------------------------------------------------

void CDlgCanvas::EndEditing(BOOL keepStrokes)
{
    // Every device's erase group is committed. Pending strokes are committed as well, with area
    // picks dropped, unless keepStrokes is set.
    IMainDialogServices* main = GetMainDialog();
    for (int d = 0; d < kDevices; ++d) {
        if (d == m_erasingDevice) {
            m_erasingDevice = -1;
            CommitUndoRecords(m_eraseUndo);
            if (main)
                main->UpdateUndoRedoButtons();
        }
        if (!keepStrokes)
            CommitStroke(d, TRUE, FALSE);
    }
    m_exclusiveDevice = -1;
    m_selPrimaryDevice = -1;
    m_selSecondaryDevice = -1;
    m_selOperation = kNoGesture;
    m_selPrimaryPoint = m_selPrimaryStart = m_selSecondaryPoint = m_selSecondaryStart = POINT{0, 0};
    m_selDuplicated = 0;
    // The saved copies are deleted before the array is emptied, since the array holds raw
    // pointers.
    for (INT_PTR k = 0; k < m_beforeCopies.GetSize(); ++k)
        delete m_beforeCopies[k];
    m_beforeCopies.RemoveAll();
    m_duplicateBatch.clear();
    ClearSelection();
    // Auto groups are kept along with the strokes. When strokes are committed, the next stroke
    // starts a new group.
    if (!keepStrokes)
        ResetAllAutoGroups();
    m_rerender = 1;
    Invalidate(FALSE);
}

void CDlgCanvas::ResetAutoGroup(int device)
{
    IMainDialogServices* main = GetMainDialog();
    // Touch devices share the slot of the touch device the main dialog finds. Slots outside the
    // group table are left alone.
    if (IsTouch(main, device) && main->FindTouchDevice() >= 0)
        device = main->FindTouchDevice();
    if (device >= 0 && device < kAutoGroups)
        m_autoGroups[device] = _AUTOGROUP_INFO{};
}

void CDlgCanvas::ResetAllAutoGroups()
{
    for (_AUTOGROUP_INFO& slot : m_autoGroups)
        slot = _AUTOGROUP_INFO{};
}

BOOL CDlgCanvas::IsOtherCanvasBusy()
{
    IMainDialogServices* main = GetMainDialog();
    if (!main)
        return FALSE;
    // The camera canvas checks the current canvas; any other canvas checks the camera canvas. The
    // other canvas is busy while a device holds it exclusively.
    ICanvasServices* other = m_kind == 2 ? main->GetCurrentCanvas() : main->GetCameraCanvas();
    auto* canvas = dynamic_cast<CDlgCanvas*>(other);
    return canvas && canvas != this && canvas->m_exclusiveDevice != -1;
}
