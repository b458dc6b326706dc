// The select tool: picking objects of the current page, moving, resizing, turning and two-finger scaling or
// twisting them, the infinite-cloning copy at the start of a move, the rubber band and the floating edit menu.
// Every gesture ends as one undo step whose before states are clones taken just before each object's first change.
#include <algorithm>
#include <cmath>
#include <memory>

#include "board/canvas/DlgCanvas.h"
#include "board/document/DragClassifier.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWText.h"
#include "board/panels/DeviceInfo.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/ToolBoxSubDlg.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/input/RawInput.h"
#include "platform/window/Clock.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// Stroke colour and pen width given to the rubber-band rectangle that SelectionDown creates when a
// press leaves nothing selected.
constexpr DWORD kBandColor = 0x804E92E4;
constexpr int kBandWidth = 3;
// Pi, used for every degree-to-radian and radian-to-degree conversion in this file.
constexpr double kPi = 3.1415927410125732;

// A missing main dialog and a device with no record both count as not touch, so a second finger is
// only accepted when both devices report touch.
bool IsTouchDevice(IMainDialogServices* main, int device)
{
    CMouseInfo* record = main ? main->GetDeviceInfo(device) : nullptr;
    return record && record->m_isTouch;
}

// Linear scan from the last element. An empty list gives false, and duplicate ids do not matter.
bool Contains(const CUIntArray& list, int id)
{
    for (INT_PTR i = list.GetSize() - 1; i >= 0; --i) {
        if (static_cast<int>(list[i]) == id)
            return true;
    }
    return false;
}

// The frame and handles of a top-level object (a group's from its members).
void RefreshFrame(CSLWGraphic* object)
{
    // The cast selects the group's own UpdateFrame. In both cases the handles are updated after
    // the frame is current.
    if (object->m_nType == GRAPHIC_GROUP)
        static_cast<CSLWGroup*>(object)->UpdateFrame();
    else
        object->UpdateFrame();
    object->UpdateHandles();
}

// Handle squares in screen pixels, by handle index, and the gesture code a hit starts.
constexpr float kHandleSide[12] = {17, 17, 17, 17, 17, 17, 17, 17, 40, 28, 22, 40};
// Handles 0–7 start a resize with their own index as the code. Handle 8 starts a turn (9), handle
// 9 opens the edit menu (11), handle 10 toggles the infinite flag (14) and handle 11 starts a move
// (12).
constexpr int kHandleCode[12] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 14, 12};

// Which handle of an object turned by another quarter than the grabbed one moves the same screen edge.
constexpr int kResizeRemap[4][8] = {
    {0, 1, 2, 3, 4, 5, 6, 7},
    {5, 3, 0, 6, 1, 7, 4, 2},
    {7, 6, 5, 4, 3, 2, 1, 0},
    {2, 4, 7, 1, 6, 0, 3, 5},
};

// Rotates the vector (x, y) by the given degrees. For example, Turn(1, 0, 90) gives (0, 1), which
// on a screen whose y grows downward is a clockwise quarter turn.
PointF Turn(double x, double y, double degrees)
{
    const double r = degrees * kPi / 180.0;
    return PointF(static_cast<float>(x * std::cos(r) - y * std::sin(r)),
                  static_cast<float>(y * std::cos(r) + x * std::sin(r)));
}

// A group counts as inside when any one member is inside. A single object must have its rotated
// bounds wholly within the band, and touching edges still count as inside.
bool InsideBand(const RectF& band, CSLWGraphic* object)
{
    if (object->m_nType == GRAPHIC_GROUP) {
        auto* group = static_cast<CSLWGroup*>(object);
        for (int i = 0; i < group->GetChildCount(); ++i) {
            if (CSLWGraphic* child = group->GetChild(i); child && InsideBand(band, child))
                return true;
        }
        return false;
    }
    const RectF b = object->GetRotatedBounds(TRUE, object->m_nRotation);
    return band.X <= b.X && band.Y <= b.Y && band.X + band.Width >= b.X + b.Width &&
           band.Y + band.Height >= b.Y + b.Height;
}

}  // namespace

// Angle of (dx, dy) in whole degrees, 0–359, measured with screen y pointing down. Example: (1, 1)
// gives atan 45 + 360 = 405, which becomes 45. (-1, 1) gives -45 + 180 = 135. (0, -1) divides to
// -infinity, so atan gives -90, plus 360 gives 270. The zero vector returns 0 instead of dividing
// 0 by 0.
int CDlgCanvas::AngleDegrees(double dx, double dy)
{
    if (dx == 0.0 && dy == 0.0)
        return 0;
    const double a = std::atan(dy / dx) * 180.0 / kPi + (dx < 0 ? 180.0 : 360.0);
    return (static_cast<int>(a) + 360) % 360;
}

// GdiFlush makes pending GDI drawing on the layer finish before its bits are written directly. The
// fill treats the bits as width × height 32-bit pixels, and the value written depends only on
// m_colorDepth.
void CDlgCanvas::ClearScratchLayer()
{
    if (!m_scratchLayer.m_pBits)
        return;
    ::GdiFlush();
    const DWORD value = m_colorDepth == 16 ? 0x08000000u : 0x01000000u;
    DWORD* bits = reinterpret_cast<DWORD*>(m_scratchLayer.m_pBits);
    std::fill(bits, bits + static_cast<size_t>(m_scratchLayer.m_nWidth) * m_scratchLayer.m_nHeight, value);
}

// The owner device is reset even when there is no current page.
void CDlgCanvas::ClearSelection()
{
    if (CSLWPage* page = m_pages.GetCurrentPage())
        page->m_selection.RemoveAll();
    m_selOwnerDevice = -1;
}

// m_editMenu is cleared before the window is ended and destroyed. A call that arrives during that
// teardown therefore returns at the first check and cannot delete the menu twice.
void CDlgCanvas::CloseEditMenu()
{
    if (!m_editMenu)
        return;
    CToolBoxSubDlg* menu = m_editMenu;
    m_editMenu = nullptr;
    if (menu->m_hWnd) {
        menu->KillTimer(CToolBoxSubDlg::kTimerKeepActive);
        menu->EndDialog(IDOK);
        menu->DestroyWindow();
    }
    delete menu;
    m_editMenuDevice = -1;
}

// -1 closes the menu whoever opened it; any other device closes it only if that device opened it.
void CDlgCanvas::CloseEditMenuFor(int device)
{
    if (device == -1 || device == m_editMenuDevice)
        CloseEditMenu();
}

// Every matching anchor is reset to an empty _AUTOGROUP_INFO, so the object no longer joins
// automatic grouping.
void CDlgCanvas::DetachAutoGroup(CSLWGraphic* object)
{
    if (!object)
        return;
    // Anchors are kept as ids: a stroke anchor without a group, or the group itself, is this object.
    for (_AUTOGROUP_INFO& anchor : m_autoGroups) {
        if ((anchor.nGroupId == 0 && anchor.nAnchorId == object->m_nId) || anchor.nGroupId == object->m_nId)
            anchor = _AUTOGROUP_INFO{};
    }
}

// Only one gesture runs at a time: a second call fails while a primary device is set. Any
// second-finger state left from before is cleared.
BOOL CDlgCanvas::BeginSelectionDrag(int device, int id, int code, POINT point)
{
    if (m_selPrimaryDevice != -1)
        return FALSE;
    m_selPrimaryDevice = device;
    m_selOperation = code;
    m_selGrabbedId = id;
    m_selPrimaryPoint = m_selPrimaryStart = point;
    m_selSecondaryDevice = -1;
    m_selSecondaryPoint = m_selSecondaryStart = POINT{0, 0};
    return TRUE;
}

// On success the pending move, resize and rotation are zeroed, so a later apply does not add them
// again. On failure they stay on the object. The bounds the call returns are not used.
BOOL CDlgCanvas::ApplyPendingTransform(int index)
{
    CSLWPage* page = m_pages.GetCurrentPage();
    CSLWGraphic* object = page ? page->GetGraphic(index) : nullptr;
    if (!object)
        return FALSE;
    RectF bounds(0, 0, 0, 0);
    if (!object->ApplyTransform(nullptr, &bounds, FALSE))
        return FALSE;
    object->m_ptPendingResize = PointF(0, 0);
    object->m_ptPendingMove = PointF(0, 0);
    object->m_nPendingRotation = 0;
    return TRUE;
}

// Handle sides are in screen pixels and are divided by the view scale to get page units. Example:
// side 17 at scale 2 gives half = 4.25. The selection is searched from the last id back and each
// object's handles in index order, so the first square containing the point wins. Each interval is
// closed on the low side and open on the high side.
BOOL CDlgCanvas::HitTestHandles(POINT point, int* code, int* id)
{
    CSLWPage* page = m_pages.GetCurrentPage();
    if (!page)
        return FALSE;
    const float s = IsActualSize() ? 1.0f : m_viewScale;
    const float x = static_cast<float>(point.x), y = static_cast<float>(point.y);
    for (INT_PTR i = page->m_selection.GetSize() - 1; i >= 0; --i) {
        CSLWGraphic* object = page->FindGraphic(static_cast<int>(page->m_selection[i]));
        if (!object)
            continue;
        for (int h = 0; h < HANDLE_COUNT; ++h) {
            const float half = kHandleSide[h] / s / 2.0f;
            const PointF at = object->m_handles[h];
            if (at.X - half <= x && x < at.X + half && at.Y - half <= y && y < at.Y + half) {
                if (code)
                    *code = kHandleCode[h];
                if (id)
                    *id = object->m_nId;
                return TRUE;
            }
        }
    }
    return FALSE;
}

// A 1×1 rectangle is the form HitTestObject recognises as a point probe. Graphics are tried from
// the highest index down, and the first hit is returned.
CSLWGraphic* CDlgCanvas::ObjectAt(POINT point)
{
    CSLWPage* page = m_pages.GetCurrentPage();
    if (!page)
        return nullptr;
    const RECT probe{point.x, point.y, point.x + 1, point.y + 1};
    for (int i = page->GetGraphicCount() - 1; i >= 0; --i) {
        CSLWGraphic* object = page->GetGraphic(i);
        if (object && HitTestObject(probe, object))
            return object;
    }
    return nullptr;
}

// Returns the object when its hit shape, rotated like the object, meets rect. For a group it
// returns the group itself if any member is hit. A freehand stroke may have any number of points;
// every other type needs exactly two corner points, or it cannot be hit.
CSLWGraphic* CDlgCanvas::HitTestObject(RECT rect, CSLWGraphic* object)
{
    if (!object)
        return nullptr;
    if (object->m_nType == GRAPHIC_GROUP) {
        auto* group = static_cast<CSLWGroup*>(object);
        for (int i = group->GetChildCount() - 1; i >= 0; --i) {
            if (HitTestObject(rect, group->GetChild(i)))
                return object;
        }
        return nullptr;
    }
    const int type = object->m_nType;
    const std::vector<PointF>& pts = object->m_points;
    if (pts.empty() || (type != GRAPHIC_FREEHAND && pts.size() != 2))
        return nullptr;
    // For a point probe, strokes 10 wide or thinner are tested as if 10 wide, so thin lines can
    // still be hit by a point.
    const bool probe = rect.right - rect.left == 1 && rect.bottom - rect.top == 1;
    float width = static_cast<float>(object->m_nStrokeWidth);
    if (probe && object->m_nStrokeWidth <= 10)
        width = 10.0f;
    Gdiplus::Pen pen(Gdiplus::Color(object->m_clrStroke), width);
    pen.SetStartCap(Gdiplus::LineCapRound);
    pen.SetEndCap(Gdiplus::LineCapRound);
    pen.SetDashCap(Gdiplus::DashCapRound);
    const bool miter = type == GRAPHIC_RECTANGLE || type == GRAPHIC_SQUARE || type == GRAPHIC_IMAGE ||
                       type == GRAPHIC_VIDEO || type == GRAPHIC_LINK || type == GRAPHIC_TRIANGLE ||
                       type == GRAPHIC_TEXT;
    pen.SetLineJoin(miter ? Gdiplus::LineJoinMiter : Gdiplus::LineJoinRound);

    const PointF p0 = pts[0];
    const PointF p1 = pts.size() > 1 ? pts[1] : pts[0];
    const RectF box(std::min(p0.X, p1.X), std::min(p0.Y, p1.Y), std::fabs(p1.X - p0.X), std::fabs(p1.Y - p0.Y));
    // The top byte of the fill colour is tested: zero means unfilled, and then only the outline
    // can be hit.
    const bool filled = (object->m_clrFill >> 24) != 0;
    // When the pen is wider than the box in either direction, the box grown by half the pen on
    // each side is added to the area. Shapes thinner than their stroke then still hit across their
    // full painted size.
    const bool penWider = width > box.Width || width > box.Height;
    auto grown = [&] {
        return RectF(box.X - width / 2, box.Y - width / 2, box.Width + width, box.Height + width);
    };

    Gdiplus::GraphicsPath outline;
    Gdiplus::GraphicsPath area;  // joined to the widened outline as it is
    bool widen = true;
    switch (type) {
    case GRAPHIC_FREEHAND:
        if (pts.size() == 1)
            outline.AddLine(p0, p0);
        else
            outline.AddLines(pts.data(), static_cast<INT>(pts.size()));
        break;
    case GRAPHIC_LINE:
        outline.AddLine(p0, p1);
        break;
    case GRAPHIC_CIRCLE:
    case GRAPHIC_ELLIPSE:
        outline.AddEllipse(box);
        if (filled)
            area.AddEllipse(box);
        if (penWider)
            area.AddEllipse(grown());
        break;
    case GRAPHIC_SQUARE:
    case GRAPHIC_RECTANGLE:
    case GRAPHIC_IMAGE:
    case GRAPHIC_VIDEO:
    case GRAPHIC_LINK:
        outline.AddRectangle(box);
        if (filled || type == GRAPHIC_IMAGE || type == GRAPHIC_VIDEO || type == GRAPHIC_LINK)
            area.AddRectangle(box);
        if (penWider)
            area.AddRectangle(grown());
        break;
    case GRAPHIC_TRIANGLE: {
        const PointF corners[3] = {PointF(box.X + box.Width / 2, box.Y), PointF(box.X + box.Width, box.Y + box.Height),
                                   PointF(box.X, box.Y + box.Height)};
        outline.AddPolygon(corners, 3);
        if (filled)
            area.AddPolygon(corners, 3);
        // For a triangle, the extra area is a pen-wide circle at the box centre rather than a
        // grown box.
        if (penWider)
            area.AddEllipse(box.X + box.Width / 2 - width / 2, box.Y + box.Height / 2 - width / 2, width, width);
        break;
    }
    // Text has no outline to widen. A filled or stroked text box is hit anywhere in its box.
    // Otherwise only its laid-out line rectangles count: they are offset by the first point,
    // clipped to the box, and the scan stops at the first line that starts beyond the box.
    case GRAPHIC_TEXT: {
        widen = false;
        if (filled || (object->m_clrStroke >> 24) != 0) {
            area.AddRectangle(box);
        } else {
            const auto* text = static_cast<const CSLWText*>(object);
            for (const RectF& line : text->m_lines) {
                RectF r(line.X + p0.X, line.Y + p0.Y, line.Width, line.Height);
                if (r.X >= box.X + box.Width || r.Y >= box.Y + box.Height)
                    break;
                RectF clipped;
                if (RectF::Intersect(clipped, r, box) && clipped.Width > 0 && clipped.Height > 0)
                    area.AddRectangle(clipped);
            }
        }
        break;
    }
    default:
        return nullptr;
    }
    // Widening turns the outline path into the area the stroke paints, at a flatness of 0.25.
    if (widen)
        outline.Widen(&pen, nullptr, 0.25f);
    Gdiplus::Region shape(&outline);
    // Text added nothing to the outline, so the region is emptied and only the text area remains.
    if (!widen)
        shape.MakeEmpty();
    shape.Union(&area);
    // Rotation is applied around the object's centre, matching how a turned object is shown.
    if (object->m_nRotation != 0) {
        Gdiplus::Matrix turn;
        turn.RotateAt(static_cast<float>(object->m_nRotation), object->m_ptCenter);
        shape.Transform(&turn);
    }
    shape.Intersect(RectF(static_cast<float>(rect.left), static_cast<float>(rect.top),
                          static_cast<float>(rect.right - rect.left), static_cast<float>(rect.bottom - rect.top)));
    // The scratch layer's DC is used for the emptiness test when it exists; otherwise IsEmpty
    // receives a null Graphics.
    std::unique_ptr<Gdiplus::Graphics> graphics;
    if (m_scratchLayer.m_hDC)
        graphics = std::make_unique<Gdiplus::Graphics>(m_scratchLayer.m_hDC);
    return shape.IsEmpty(graphics.get()) ? nullptr : object;
}

// Handles a press of the select tool. It may add a second finger to a running gesture, act on a
// handle, pick or drop an object, open text editing on a double tap, or start a rubber band.
// Presses are ignored while any device is erasing.
void CDlgCanvas::SelectionDown(int device, POINT point, int doubleTap)
{
    IMainDialogServices* main = GetMainDialog();
    CSLWPage* page = m_pages.GetCurrentPage();
    if (m_erasingDevice != -1 || !page)
        return;
    // A device recorded as both primary and secondary is stale, so the gesture state is dropped
    // and the press starts fresh.
    if (m_selPrimaryDevice == device && m_selSecondaryDevice == device) {
        m_selPrimaryDevice = m_selSecondaryDevice = -1;
        m_selOperation = kNoGesture;
    }
    bool secondFinger = false;
    // A press during a gesture can only be a second touch finger. It must come from a different
    // device, no secondary may be set yet, and both devices must be touch; otherwise the press is
    // ignored.
    if (m_selPrimaryDevice != -1) {
        if (device == m_selPrimaryDevice || m_selSecondaryDevice != -1 || !main || !IsTouchDevice(main, device) ||
            !IsTouchDevice(main, m_selPrimaryDevice))
            return;
        secondFinger = true;
    }
    m_exclusiveDevice = device;
    ClearScratchLayer();
    if (secondFinger) {
        // The press is turned back by the grabbed object's rotation about its centre, so it can be
        // compared against the unrotated frame. A finger landing on the object becomes the
        // secondary point. A finger landing elsewhere falls through to ordinary handling, where
        // BeginSelectionDrag refuses it because a primary is already set.
        if (CSLWGraphic* grabbed = page->FindGraphic(m_selGrabbedId)) {
            PointF p(static_cast<float>(point.x), static_cast<float>(point.y));
            Gdiplus::Matrix unturn;
            unturn.RotateAt(static_cast<float>(-grabbed->m_nRotation), grabbed->m_ptCenter);
            unturn.TransformPoints(&p, 1);
            const int x = static_cast<int>(p.X), y = static_cast<int>(p.Y);
            const int left = static_cast<int>(grabbed->m_rcFrame.X), top = static_cast<int>(grabbed->m_rcFrame.Y);
            const int right = left + static_cast<int>(grabbed->m_rcFrame.Width);
            const int bottom = top + static_cast<int>(grabbed->m_rcFrame.Height);
            if (x >= left && x < right && y >= top && y < bottom) {
                m_selSecondaryDevice = device;
                m_selSecondaryPoint = m_selSecondaryStart = point;
                return;
            }
        }
    }
    bool redraw = false;
    int code = kNoGesture, id = 0;
    if (HitTestHandles(point, &code, &id)) {
        CloseEditMenu();
        m_selOwnerDevice = device;
        // Code 11 opens the edit menu. Code 14 clears the infinite flag on the selection if the
        // grabbed object had it, and otherwise sets it. Any other code starts that gesture.
        if (code == 11) {
            OpenEditMenu(device, id, point);
        } else if (code == 14) {
            CSLWGraphic* hit = page->FindGraphic(id);
            page->SetSelectionInfinite(hit && hit->m_bInfinite ? FALSE : TRUE);
            m_rerender = 1;
            Invalidate(FALSE);
        } else {
            BeginSelectionDrag(device, id, code, point);
        }
    } else {
        CSLWGraphic* hit = ObjectAt(point);
        // A double tap on text ends any gesture and opens text input. The click guard, with its
        // tick, is armed except when m_kind is 1 and the screen kind is 2.
        if (doubleTap && hit && hit->m_nType == GRAPHIC_TEXT) {
            FinishSelectionDrag();
            OpenTextInput(device, static_cast<CSLWText*>(hit), RECT{0, 0, 0, 0});
            if (main && !(m_kind == 1 && main->GetScreenKind() == 2)) {
                m_clickGuard = 1;
                m_clickGuardTick = ::GetTickCount();
            }
            return;
        }
        if (hit) {
            CloseEditMenu();
            m_selOwnerDevice = device;
            // Pressing an object that is already selected keeps the whole selection and starts
            // gesture 13. SelectionMove later decides between move, scale and twist.
            if (Contains(page->m_selection, hit->m_nId)) {
                BeginSelectionDrag(device, hit->m_nId, 13, point);
            } else {
                // Pressing an unselected object replaces the selection with it alone and removes
                // it from automatic grouping.
                ClearSelection();
                page->m_selection.Add(static_cast<UINT>(hit->m_nId));
                RefreshFrame(hit);
                m_selOwnerDevice = device;
                BeginSelectionDrag(device, hit->m_nId, 13, point);
                redraw = true;
                DetachAutoGroup(hit);
            }
        } else {
            if (page->m_selection.GetSize() > 0) {
                ClearSelection();
                redraw = true;
            }
            CloseEditMenu();
        }
    }
    // When the selection is empty after this press, a rubber band starts in the device's stroke
    // slot, and any stroke already there is deleted. The band is a rectangle with its type set to
    // 13, which ResolveBand looks for. It starts with one point at the press.
    if (page->m_selection.GetSize() == 0 && device >= 0 && device < kDevices) {
        CSLWGraphic* band = CSLWGraphic::CreateForType(GRAPHIC_RECTANGLE);
        if (band) {
            band->m_nType = 13;
            band->m_clrStroke = kBandColor;
            band->m_nStrokeWidth = kBandWidth;
            band->m_clrFill = 0;
            band->m_points = {PointF(static_cast<float>(point.x), static_cast<float>(point.y))};
            delete m_strokes[device];
            m_strokes[device] = band;
        }
    }
    if (redraw)
        RenderObjects();
}

// Only the primary or secondary device of a running gesture is handled.
void CDlgCanvas::SelectionMove(int device, POINT point)
{
    CSLWPage* page = m_pages.GetCurrentPage();
    const bool drives = (device == m_selPrimaryDevice && m_selPrimaryDevice != -1) ||
                        (device == m_selSecondaryDevice && m_selSecondaryDevice != -1);
    if (!page || m_selOperation == kNoGesture || !drives)
        return;
    // Gesture 13 is undecided until ClassifyDragDirection reports a direction. The distance
    // threshold is divided by the view scale, with a non-positive scale treated as 1. With two
    // fingers, result 1 becomes a pinch scale (8) and result 2 a twist (10); the moving finger's
    // point is stored before the drag is applied. With one finger, any positive result becomes a
    // move (12). The primary point is then still at the press, so the first move step covers the
    // whole distance since the press.
    if (m_selOperation == 13) {
        const bool primary = device == m_selPrimaryDevice;
        auto pf = [](POINT p) { return PointF(static_cast<float>(p.x), static_cast<float>(p.y)); };
        const PointF a1 = primary ? pf(point) : pf(m_selPrimaryPoint);
        const PointF b1 = primary ? pf(m_selSecondaryPoint) : pf(point);
        const float scale = m_viewScale > 0 ? m_viewScale : 1.0f;
        const int result = ClassifyDragDirection(pf(m_selPrimaryStart), pf(m_selSecondaryStart), a1, b1,
                                                 static_cast<float>(m_gestureDistance) / scale,
                                                 static_cast<float>(m_gestureAngle));
        if (m_selSecondaryDevice != -1) {
            if (result == 1)
                m_selOperation = 8;
            else if (result == 2)
                m_selOperation = 10;
            (primary ? m_selPrimaryPoint : m_selSecondaryPoint) = point;
        } else if (result > 0) {
            m_selOperation = 12;
        }
    }
    // If every selected object is infinite, the selection is duplicated once into
    // m_duplicateBatch, and the thumbnail timer is restarted at 100 ms.
    if (m_selOperation == 12 && page->m_selection.GetSize() > 0) {
        bool allInfinite = true;
        for (INT_PTR i = 0; i < page->m_selection.GetSize() && allInfinite; ++i) {
            CSLWGraphic* object = page->FindGraphic(static_cast<int>(page->m_selection[i]));
            allInfinite = object && object->m_bInfinite;
        }
        if (allInfinite) {
            // The originals stay; the copies (not infinite, so this happens once) are what moves.
            m_selDuplicated = 1;
            page->DuplicateSelection(m_duplicateBatch, TRUE);
            m_rerender = 1;
            Invalidate(FALSE);
            SetTimer(kTimerThumbnail, 100, nullptr);
            m_contentModified = 1;
            m_documentModified = 1;
        }
    }
    if (DragSelection(device, point)) {
        m_rerender = 1;
        Invalidate(FALSE);
    }
}

// Applies one step of the current gesture to the selected objects and returns TRUE when something
// changed. Codes 8 and 10 skip the unchanged-point check, because there the moving device may be
// the secondary one, whose point is not the primary point. Gesture 13 reports a change without
// altering anything.
BOOL CDlgCanvas::DragSelection(int device, POINT point)
{
    CSLWPage* page = m_pages.GetCurrentPage();
    CSLWGraphic* grabbed = page ? page->FindGraphic(m_selGrabbedId) : nullptr;
    if (!grabbed)
        return FALSE;
    const int op = m_selOperation;
    if (op != 8 && op != 10 && point.x == m_selPrimaryPoint.x && point.y == m_selPrimaryPoint.y)
        return FALSE;
    if (op == 13)
        return TRUE;
    if (op == kNoGesture || op == 11 || op == 14)
        return FALSE;

    // Returns the one clone per object id kept for the whole gesture. The clone is taken just
    // before the object's first change, with its rendering discarded, and FinishSelectionDrag
    // pairs it with the object for undo.
    auto beforeCopy = [&](CSLWGraphic* object) -> CSLWGraphic* {
        for (INT_PTR i = 0; i < m_beforeCopies.GetSize(); ++i) {
            if (m_beforeCopies[i]->m_nId == object->m_nId)
                return m_beforeCopies[i];
        }
        CSLWGraphic* clone = object->Clone();
        if (clone) {
            clone->DiscardRendering();
            m_beforeCopies.Add(clone);
        }
        return clone;
    };
    // Each selected object found on the page, with its index; missing ids are skipped.
    auto forEachSelected = [&](auto&& step) {
        for (INT_PTR i = 0; i < page->m_selection.GetSize(); ++i) {
            const int index = page->FindGraphicIndex(static_cast<int>(page->m_selection[i]));
            CSLWGraphic* object = index >= 0 ? page->GetGraphic(index) : nullptr;
            if (object)
                step(object, index);
        }
    };
    // The turn amount is brought into 0–359. Example: 350 to 10 gives (10 - 350 + 360) % 360 = 20.
    // The same amount is added to every selected object.
    auto turnAll = [&](int a0, int a1) {
        const int delta = (a1 - a0 + 360) % 360;
        forEachSelected([&](CSLWGraphic* object, int index) {
            beforeCopy(object);
            object->m_nPendingRotation = delta;
            ApplyPendingTransform(index);
        });
    };
    const double px = point.x, py = point.y;
    // The move since the last point is turned by minus each object's rotation into its own axes.
    // Example: rotation 90 and a move of (10, 0) gives Turn(10, 0, -90) = (0, -10).
    if (op == 12) {
        const double dx = px - m_selPrimaryPoint.x, dy = py - m_selPrimaryPoint.y;
        forEachSelected([&](CSLWGraphic* object, int index) {
            beforeCopy(object);
            object->m_ptPendingMove = Turn(dx, dy, -object->m_nRotation);
            ApplyPendingTransform(index);
        });
        m_selPrimaryPoint = point;
    } else if (op == 9) {
        const PointF c = grabbed->m_ptCenter;
        const double x0 = m_selPrimaryPoint.x - c.X, y0 = m_selPrimaryPoint.y - c.Y;
        const double x1 = px - c.X, y1 = py - c.Y;
        // At the rotation centre there is no angle: the step is skipped and the next one starts from here.
        if ((x0 == 0 && y0 == 0) || (x1 == 0 && y1 == 0))
            return FALSE;
        turnAll(AngleDegrees(x0, y0), AngleDegrees(x1, y1));
        m_selPrimaryPoint = point;
    } else if (op == 10) {
        const POINT pc = m_selPrimaryPoint, sc = m_selSecondaryPoint;
        const double x0 = pc.x - sc.x, y0 = pc.y - sc.y;
        const bool primary = device == m_selPrimaryDevice;
        const double x1 = primary ? px - sc.x : pc.x - px;
        const double y1 = primary ? py - sc.y : pc.y - py;
        if ((x0 == 0 && y0 == 0) || (x1 == 0 && y1 == 0))
            return FALSE;
        (primary ? m_selPrimaryPoint : m_selSecondaryPoint) = point;
        turnAll(AngleDegrees(x0, y0), AngleDegrees(x1, y1));
    } else if (op >= 0 && op <= 7) {
        static constexpr int base[4] = {0, 90, 180, 270};
        const int theta = grabbed->m_nRotation;
        const int q = GetQuadrant((theta + 360) % 360);
        const int rho = base[q] - theta;
        const double dx = px - m_selPrimaryStart.x, dy = py - m_selPrimaryStart.y;
        const PointF uv = Turn(dx, dy, rho);
        (device == m_selSecondaryDevice ? m_selSecondaryPoint : m_selPrimaryPoint) = point;
        forEachSelected([&](CSLWGraphic* object, int index) {
            // The whole drag since the press is applied to the state before it.
            if (CSLWGraphic* before = beforeCopy(object))
                *object = *before;
            const int qo = GetQuadrant(((rho + 360 + object->m_nRotation) % 360 + 360) % 360);
            // An object in another quadrant than the grabbed one gets the handle from kResizeRemap
            // that moves the same screen edge, and the drag is turned into its own quadrant.
            const int handle = kResizeRemap[(qo - q + 4) % 4][op];
            const PointF ab = Turn(uv.X, uv.Y, -base[qo]);
            float a = ab.X, b = ab.Y;
            const float w = object->m_rcFrame.Width, h = object->m_rcFrame.Height;
            const float m = static_cast<float>(object->GetMinFrameSize());
            PointF move(0, 0), resize(0, 0);
            // Handles 0, 3 and 5 move the left edge, 2, 4 and 7 the right, 0, 1 and 2 the top, and
            // 5, 6 and 7 the bottom. The drag is clamped so the frame never becomes smaller than
            // GetMinFrameSize. Example: width 100, minimum 20, left edge dragged by 90: 100 - 90 <
            // 20, so a becomes 80, the object moves by 80 and shrinks by 80 to 20.
            if (handle == 0 || handle == 3 || handle == 5) {
                if (w - a < m)
                    a = w - m;
                move.X = a;
                resize.X = -a;
            }
            if (handle == 2 || handle == 4 || handle == 7) {
                if (w + a < m)
                    a = m - w;
                resize.X = a;
            }
            if (handle == 0 || handle == 1 || handle == 2) {
                if (h - b < m)
                    b = h - m;
                move.Y = b;
                resize.Y = -b;
            }
            if (handle == 5 || handle == 6 || handle == 7) {
                if (h + b < m)
                    b = m - h;
                resize.Y = b;
            }
            object->m_ptPendingMove = move;
            object->m_ptPendingResize = resize;
            object->m_ptResizeDelta = PointF(a, b);
            object->m_nGrabbedHandle = handle;
            ApplyPendingTransform(index);
        });
    } else if (op == 8) {
        (device == m_selSecondaryDevice ? m_selSecondaryPoint : m_selPrimaryPoint) = point;
        auto length = [](POINT a, POINT b) { return std::hypot(double(a.x - b.x), double(a.y - b.y)); };
        const double delta = length(m_selSecondaryPoint, m_selPrimaryPoint) -
                             length(m_selSecondaryStart, m_selPrimaryStart);
        forEachSelected([&](CSLWGraphic* object, int index) {
            if (object->m_nType == GRAPHIC_TEXT)
                return;
            const double w = object->m_rcFrame.Width, h = object->m_rcFrame.Height;
            const double d = std::sqrt(w * w + h * h);
            if (d <= 0)
                return;
            beforeCopy(object);
            const PointF change(static_cast<float>(delta * w / d), static_cast<float>(delta * h / d));
            object->m_ptPendingResize = change;
            object->m_ptResizeDelta = change;
            object->m_nGrabbedHandle = HANDLE_ROTATE;
            ApplyPendingTransform(index);
        });
        // Each step is relative to the previous one.
        m_selPrimaryStart = m_selPrimaryPoint;
        m_selSecondaryStart = m_selSecondaryPoint;
    }
    // Reached only after a change was applied, so it marks both the content and the document as
    // modified.
    m_contentModified = 1;
    m_documentModified = 1;
    return TRUE;
}

// Applies the release point as a last step, then ends the gesture and renders. Returns FALSE when
// the device is not driving a gesture.
BOOL CDlgCanvas::SelectionUp(int device, POINT point)
{
    if (m_selPrimaryDevice == -1 || (device != m_selPrimaryDevice && device != m_selSecondaryDevice))
        return FALSE;
    DragSelection(device, point);
    m_rerender = 1;
    FinishSelectionDrag();
    RenderObjects();
    return TRUE;
}

// Builds one undo step for the gesture. When the gesture started with an infinite-clone
// duplication, the duplication's records come first, so the copies and their moves undo together.
// Selected objects without a before clone were not changed and get no record.
void CDlgCanvas::FinishSelectionDrag()
{
    CSLWPage* page = m_pages.GetCurrentPage();
    CUndoBatch batch;
    if (m_selDuplicated) {
        batch = m_duplicateBatch;
        m_duplicateBatch.clear();
    }
    if (page) {
        for (INT_PTR i = 0; i < page->m_selection.GetSize(); ++i) {
            const int id = static_cast<int>(page->m_selection[i]);
            const int index = page->FindGraphicIndex(id);
            CSLWGraphic* object = index >= 0 ? page->GetGraphic(index) : nullptr;
            if (!object)
                continue;
            CSLWGraphic* before = nullptr;
            for (INT_PTR k = 0; k < m_beforeCopies.GetSize() && !before; ++k) {
                if (m_beforeCopies[k]->m_nId == id)
                    before = m_beforeCopies[k];
            }
            if (!before)
                continue;
            object->RefreshRendering(before, &CDlgCanvas::TextLayoutCallback, this);
            AppendUndoRecord(batch, UNDO_CHANGED, index, object, before);
        }
    }
    if (!batch.empty())
        CommitUndoRecords(batch);
    // The before clones are deleted and every gesture field reset, whether or not anything was
    // recorded.
    for (INT_PTR k = 0; k < m_beforeCopies.GetSize(); ++k)
        delete m_beforeCopies[k];
    m_beforeCopies.RemoveAll();
    m_duplicateBatch.clear();
    if (IMainDialogServices* main = GetMainDialog())
        main->UpdateUndoRedoButtons();
    m_selPrimaryDevice = -1;
    m_selSecondaryDevice = -1;
    m_selOperation = kNoGesture;
    m_selPrimaryPoint = m_selPrimaryStart = m_selSecondaryPoint = m_selSecondaryStart = POINT{0, 0};
    m_selDuplicated = 0;
}

// The band may be given by any two opposite corners; it is normalised before use. Objects already
// selected are skipped, so none is added twice.
void CDlgCanvas::SelectInBand(int device, RECT band)
{
    CSLWPage* page = m_pages.GetCurrentPage();
    if (!page)
        return;
    const RectF area(static_cast<float>(std::min(band.left, band.right)),
                     static_cast<float>(std::min(band.top, band.bottom)),
                     static_cast<float>(std::abs(band.right - band.left)),
                     static_cast<float>(std::abs(band.bottom - band.top)));
    for (int i = 0; i < page->GetGraphicCount(); ++i) {
        CSLWGraphic* object = page->GetGraphic(i);
        if (!object || !InsideBand(area, object) || Contains(page->m_selection, object->m_nId))
            continue;
        page->m_selection.Add(static_cast<UINT>(object->m_nId));
        DetachAutoGroup(object);
        RefreshFrame(object);
        m_selOwnerDevice = device;
    }
}

// Resolves a device's rubber band at its release or cancel: the objects inside are added to the selection.
void CDlgCanvas::ResolveBand(int device)
{
    if (device < 0 || device >= kDevices)
        return;
    // m_lock is held while the device's stroke slot is read, used and cleared.
    CSingleLock lock(&m_lock, TRUE);
    CSLWGraphic* band = m_strokes[device];
    // Only a type-13 stroke is a band. Other strokes in the slot are left as they are.
    if (!band || band->m_nType != 13)
        return;
    // A band still holding only its first point selects with a zero-size rectangle at that point.
    const PointF a = band->m_points.empty() ? PointF(0, 0) : band->m_points[0];
    const PointF b = band->m_points.size() > 1 ? band->m_points[1] : a;
    SelectInBand(device, RECT{static_cast<LONG>(a.X), static_cast<LONG>(a.Y), static_cast<LONG>(b.X),
                              static_cast<LONG>(b.Y)});
    delete band;
    m_strokes[device] = nullptr;
    RenderObjects();
    Invalidate(FALSE);
}

// Opens the floating edit menu for targetId at a page point. The point is converted to screen
// coordinates. When display selection 2 is in effect and the view is unscaled, the screen
// rectangle's origin is also added.
void CDlgCanvas::OpenEditMenu(int device, int targetId, POINT point)
{
    IMainDialogServices* main = GetMainDialog();
    CloseEditMenu();
    m_selOwnerDevice = device;
    m_editMenuDevice = device;
    m_editMenuTarget = targetId;
    POINT at = point;
    PageToScreen(at);
    RECT screen{0, 0, 0, 0};
    if (main) {
        main->GetScreenRect(&screen);
        const bool unscaled = m_kind == 0 || (m_kind == 1 && IsActualSize() && main->GetScreenKind() != 2);
        if (main->ResolveDisplaySelection(main->GetDisplaySelection()) == 2 && unscaled) {
            at.x += screen.left;
            at.y += screen.top;
        }
    }
    CToolBoxSubDlg::RegisterTemplate();
    auto* menu = new CToolBoxSubDlg(m_editMenuTable, 1, this);
    // If the window cannot be created, the menu is deleted and its device reset, and no menu stays
    // open.
    if (!menu->Create(IDD_TOOLBOX_SUBDLG, this)) {
        delete menu;
        m_editMenuDevice = -1;
        return;
    }
    m_editMenu = menu;
    menu->m_pOwner = this;
    menu->m_hTouchTarget = m_hOwnerWnd;
    // Touch on the menu and its buttons goes, through the menu, to the window that takes the canvas's touch.
    if (main && main->HasTouchSupport()) {
        // Touch is registered only when the main dialog reports touch support and the platform
        // lookup provides the function.
        if (const auto registerTouch = platform::input::LookupFunctions().registerTouchWindow) {
            registerTouch(menu->m_hWnd, 0);
            for (CToolBoxSubButton* button : menu->m_pButtons)
                if (button && button->GetSafeHwnd())
                    registerTouch(button->m_hWnd, 0);
        }
    }
    RECT rc;
    menu->GetWindowRect(&rc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    int x = at.x, y = at.y;
    // The menu flips above the point when it would pass the screen's bottom, and to the left when
    // it would pass the right edge. Without a main dialog there is no screen rectangle, so no flip
    // is done.
    if (main) {
        if (y + h > screen.bottom)
            y -= h;
        if (x + w > screen.right)
            x -= w;
    }
    menu->MoveWindow(x, y, w, h, TRUE);
    UpdateEditMenuItems();
    menu->ShowWindow(SW_SHOW);
    // The keep-active timer is started at 500 ms and is stopped again by CloseEditMenu.
    menu->SetTimer(CToolBoxSubDlg::kTimerKeepActive, 500, nullptr);
    menu->SetActiveWindow();
    menu->SetForegroundWindow();
}
