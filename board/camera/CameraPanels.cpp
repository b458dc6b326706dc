/*
 * Paints and drives the camera window's floating panels: a black view with a status text, a
 * draggable toolbar, a picture-adjustment panel with three sliders and an auto white balance
 * check, and a text indicator. Both toolbox panels load PNG resources in OnInitDialog, build a
 * button table, size the layer and window, then create buttons and draw; every later redraw is
 * DrawLayer followed by UpdateLayered. Mouse handlers act only when PanelAccepts allows, and
 * EndDrag holds m_bRouted at 1 around Default() for the device that started the drag. The slider
 * functions convert between pixels and property ranges, and changes are reported through a value
 * callback.
 */
#include "board/camera/CameraPanels.h"

#include "board/camera/DlgCamera.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/panels/ToolBoxButton.h"
#include "board/services/ImageFiles.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/window/AfxWindowDC.h"

#include <algorithm>
#include <cmath>

using namespace Gdiplus;

namespace {

// Input the panels act on: plain mouse input while the system cursor is shown (or without a main dialog),
// otherwise only the calls the main dialog routes with the routed flag set.
bool PanelAccepts(int routed)
{
    IMainDialogServices* main = GetMainDialog();
    return !main || main->GetMouseState() == 1 || routed;
}

std::wstring LanguageFace()
{
    // Falls back to the fixed face when no language is loaded or it names no face; FamilyOr then
    // covers a face that is not installed.
    const CMgrLanguage* language = GetUiLanguage();
    if (language && !language->FaceName.IsEmpty())
        return std::wstring(static_cast<LPCWSTR>(language->FaceName));
    return L"MS UI Gothic";
}

int LanguagePoints()
{
    // A missing language or a non-positive size gives 9 points.
    const CMgrLanguage* language = GetUiLanguage();
    return language && language->FontSize > 0 ? language->FontSize : 9;
}

const FontFamily& FamilyOr(const FontFamily& wanted)
{
    // Returns a reference to either the caller's object or the static generic family, so the
    // argument must outlive every use of the result.
    return wanted.IsAvailable() ? wanted : *FontFamily::GenericSansSerif();
}

} // namespace

// ---- CCameraView ---------------------------------------------------------------------------------------------

CCameraView::CCameraView()
    : m_strNoCamera(PanelText(static_cast<TextId>(222))), m_strBusy(PanelText(static_cast<TextId>(266)))
{
}

void CCameraView::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    Graphics g(dc.m_hDC);
    SolidBrush black(Color(0xFF000000));
    // The whole client area is filled black before any branch, so the running case still leaves
    // black behind the posted repaint.
    g.FillRectangle(&black, 0, 0, rc.right - rc.left, rc.bottom - rc.top);
    const CString* text = nullptr;
    // Busy is tested first, so the busy text shows even while the camera is running.
    if (m_bBusy) {
        text = &m_strBusy;
    } else if (m_bRunning) {
        // While running, no text is drawn; the owner is asked, by a posted message, to paint the
        // picture, and only if its window exists.
        if (m_pOwner && m_pOwner->m_hWnd)
            m_pOwner->PostMessage(WM_CAMERA_VIEW_PAINT);
        return;
    } else {
        text = &m_strNoCamera;
    }
    g.SetSmoothingMode(SmoothingModeHighQuality);
    g.SetTextRenderingHint(TextRenderingHintAntiAlias);
    FontFamily gothic(L"MS UI Gothic");
    // 14 points in the fixed face, or the generic sans-serif family when that face is unavailable.
    Font font(&FamilyOr(gothic), 14.0f, FontStyleRegular, UnitPoint);
    StringFormat format(UiLanguageIsRightToLeft() ? StringFormatFlagsDirectionRightToLeft : 0);
    format.SetAlignment(StringAlignmentCenter);
    format.SetLineAlignment(StringAlignmentCenter);
    SolidBrush white(Color(0xFFFFFFFF));
    const RectF area(0, 0, static_cast<REAL>(rc.right - rc.left), static_cast<REAL>(rc.bottom - rc.top));
    g.DrawString(static_cast<LPCWSTR>(*text), text->GetLength(), &font, area, &format, &white);
}

BOOL CCameraView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    // The four-way cursor shows only when pan dragging is allowed and pan-tilt mode is on
    // together; otherwise the base class chooses.
    if (m_bPanDragAllowed && m_bPanTiltMode) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEALL));
        return TRUE;
    }
    return CWnd::OnSetCursor(wnd, hitTest, message);
}

HBRUSH CCameraView::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    // Static children get the stock black brush so they blend with the black view.
    if (ctlColor == CTLCOLOR_STATIC)
        return static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    return CWnd::OnCtlColor(dc, wnd, ctlColor);
}

// ---- CDlgCameraToolbar ---------------------------------------------------------------------------------------

namespace {

// One button per row: command id, text id, and PNG resource ids of the normal, pressed and
// disabled faces; 0 loads nothing because Load rejects ids not above 0.
struct ToolbarButtonEntry {
    int command;
    int text;
    int normal, pressed, disabled;
};
// In table order.
constexpr ToolbarButtonEntry kToolbarButtons[] = {
    {400, 335, 832, 833, 831}, {401, 336, 805, 803, 804}, {402, 337, 822, 823, 821}, {403, 188, 790, 791, 789},
    {404, 189, 796, 797, 795}, {405, 192, 807, 806, 0},   {406, 194, 819, 820, 818}, {408, 190, 811, 812, 810},
    {409, 103, 829, 830, 828}, {413, 427, 825, 826, 824}, {412, 428, 802, 800, 801}, {411, 429, 835, 836, 834},
    {410, 430, 814, 815, 813}, {414, 431, 838, 839, 837}, {415, 432, 798, 799, 926}, {416, 433, 816, 817, 928},
};
// Left to right, with the extra gap before each.
constexpr struct {
    // gap is added to the running x before the button is placed.
    int command;
    int gap;
} kToolbarRow[] = {{408, 0}, {409, 0}, {403, 0}, {404, 0}, {413, 0}, {405, 0}, {412, 0},  {411, 0},
                   {400, 5}, {410, 0}, {401, 0}, {414, 5}, {406, 0}, {402, 0}, {415, 10}, {416, 0}};

} // namespace

CDlgCameraToolbar::CDlgCameraToolbar() : CDlgToolBoxBase(IDD_LAYERED_PANEL, nullptr) {}

CDlgCameraToolbar::~CDlgCameraToolbar()
{
    // The background pointer refers to a bitmap handed to AddResource; it is cleared here, not
    // deleted.
    m_pBackground = nullptr;
    m_table.RemoveAll();
}

Gdiplus::Bitmap* CDlgCameraToolbar::Load(int id)
{
    Gdiplus::Bitmap* bitmap = nullptr;
    // Only a successfully loaded bitmap is registered with AddResource under its id; otherwise
    // null is returned.
    if (id > 0 && LoadPngResource(id, &bitmap) && bitmap) {
        AddResource(static_cast<UINT>(id), bitmap);
        return bitmap;
    }
    return nullptr;
}

BOOL CDlgCameraToolbar::OnInitDialog()
{
    CDlgToolBoxBase::OnInitDialog();
    m_pBackground = Load(827);
    if (m_pBackground) {
        // The background's size is the starting panel size; it only grows below if the buttons
        // need more room.
        m_nPanelWidth = static_cast<int>(m_pBackground->GetWidth());
        m_nPanelHeight = static_cast<int>(m_pBackground->GetHeight());
    }
    CButtonInfoArray built;
    for (const ToolbarButtonEntry& entry : kToolbarButtons) {
        // Commands 415 and up, which are 415 and 416, become toggle buttons; the rest are push
        // buttons.
        CButtonInfo info(entry.command, entry.command >= 415 ? kButtonToggle : kButtonPush,
                         PanelText(static_cast<TextId>(entry.text)));
        BUTTON_LAYOUT& small = info.m_layout[0];
        small.pIcon = Load(entry.normal);
        small.pPressedIcon = Load(entry.pressed);
        small.pDisabledIcon = Load(entry.disabled);
        // A button without a normal face is laid out as 32 by 32.
        small.size = small.pIcon
                         ? SIZE{static_cast<LONG>(small.pIcon->GetWidth()), static_cast<LONG>(small.pIcon->GetHeight())}
                         : SIZE{32, 32};
        built.Add(info);
    }
    // Returns a pointer into built, which stays valid because built is not resized while the row
    // is laid out.
    auto find = [&built](int command) -> CButtonInfo* {
        for (int i = 0; i < built.GetSize(); ++i)
            if (built[i].m_nID == command)
                return &built[i];
        return nullptr;
    };
    int x = 18;
    int right = 0;
    int bottom = 0;
    for (const auto& place : kToolbarRow) {
        // Every command of kToolbarRow has a row in kToolbarButtons, so info is not null here; a
        // row entry without a table entry would be dereferenced as null.
        CButtonInfo* info = find(place.command);
        x += place.gap;
        info->m_layout[0].ptPos = POINT{x, 9};
        x += info->m_layout[0].size.cx;
        right = std::max(right, x);
        bottom = std::max(bottom, 9 + static_cast<int>(info->m_layout[0].size.cy));
    }
    // With 32-pixel buttons the row ends at 18 + 16 × 32 + 20 = 550, so the panel is at least 568
    // wide and at least 50 high.
    m_nPanelWidth = std::max(m_nPanelWidth, right + 18);
    m_nPanelHeight = std::max(m_nPanelHeight, bottom + 9);
    // The finished table is copied into m_table, which CreateButtons reads with layout index 0.
    m_table.RemoveAll();
    for (int i = 0; i < built.GetSize(); ++i)
        m_table.Add(built[i]);
    m_bInitialised = 1;
    ResizeLayer(m_nPanelWidth, m_nPanelHeight);
    SetWindowPos(nullptr, 0, 0, m_nPanelWidth, m_nPanelHeight, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
    CreateButtons(&m_table, 0);
    InvalidateButtons();
    DrawLayer(&m_dibLayer);
    UpdateLayered();
    return TRUE;
}

void CDlgCameraToolbar::DrawLayer(CDIB* layer)
{
    {
        Graphics g(layer->m_hDC);
        // Cleared to fully transparent, then the background is stretched over the whole layer.
        g.Clear(Color(0, 0, 0, 0));
        if (m_pBackground)
            g.DrawImage(m_pBackground, 0, 0, layer->m_nWidth, layer->m_nHeight);
    }
    // The inner scope ends the Graphics before the base class draws on the same layer.
    CDlgToolBoxBase::DrawLayer(layer);
}

void CDlgCameraToolbar::OnButtonCommand(COMMAND_DATA* command)
{
    // 415 and 416 behave as a pair: the pressed one is checked, the other unchecked, and the last
    // one is remembered.
    if (command->nID == 415 || command->nID == 416) {
        m_nLastModeCommand = command->nID;
        for (int id : {415, 416}) {
            CToolBoxButton* button = FindButton(id);
            if (button && (button->m_info.m_nType == kButtonToggle || button->m_info.m_nType == kButtonMultiState)) {
                button->m_bChecked = command->nID == id;
                button->InvalidateRect(nullptr, TRUE);
            }
        }
    }
    // Every command, the mode pair included, is forwarded after the local state is updated.
    ForwardCommand(command);
}

bool CDlgCameraToolbar::Accepted() const
{
    return PanelAccepts(m_bRouted);
}

void CDlgCameraToolbar::OnLButtonDown(UINT flags, POINT point)
{
    if (Accepted()) {
        ::GetCursorPos(&m_ptDragStart);
        m_ptGrab = point;
        m_bDragging = 1;
        SetForegroundWindow();
        SetCapture();
    }
    // The base class gets the click whether or not a drag started, so buttons still respond.
    CDlgToolBoxBase::OnLButtonDown(flags, point);
}

void CDlgCameraToolbar::OnMouseMove(UINT flags, POINT point)
{
    // Without a drag in progress neither this panel nor the base class sees the move.
    if (!m_bDragging)
        return;
    if (Accepted()) {
        POINT p = point;
        ClientToScreen(&p);
        // The new top-left is the cursor's screen point minus the grab offset.
        int left = p.x - m_ptGrab.x;
        int top = p.y - m_ptGrab.y;
        RECT self;
        GetWindowRect(&self);
        const int w = self.right - self.left;
        const int h = self.bottom - self.top;
        if (CWnd* parent = GetParent()) {
            RECT r;
            parent->GetWindowRect(&r);
            // Clamped to the parent's window rectangle: with a parent from 100 to 600 and a
            // 60-high panel, a top of 580 becomes 540 and a top of 80 becomes 100.
            top = top < r.top ? r.top : std::min(top, static_cast<int>(r.bottom) - h);
            left = left < r.left ? r.left : std::min(left, static_cast<int>(r.right) - w);
        }
        MoveWindow(left, top, w, h, TRUE);
    }
    CDlgToolBoxBase::OnMouseMove(flags, point);
}

void CDlgCameraToolbar::OnLButtonUp(UINT flags, POINT point)
{
    if (Accepted()) {
        // The drag ends and capture is released only for accepted input.
        m_bDragging = 0;
        ::ReleaseCapture();
    }
    CDlgToolBoxBase::OnLButtonUp(flags, point);
}

void CDlgCameraToolbar::EndDrag(int device)
{
    // Only the device that started the drag can end it.
    if (device != m_nDragDevice)
        return;
    // m_bRouted is 1 only while Default() handles the current message, then reset.
    m_bRouted = 1;
    m_bDragging = 0;
    ::ReleaseCapture();
    Default();
    m_bRouted = 0;
}

BOOL CDlgCameraToolbar::PreTranslateMessage(MSG* msg)
{
    CWnd* parent = GetParent();
    // The camera window is the parent's parent, or the parent's owner when the parent has no
    // parent.
    CWnd* camera = parent ? parent->GetParent() : nullptr;
    if (!camera && parent)
        camera = parent->GetOwner();
    // A close from the system menu is sent to the camera window, and Escape posts it a close; both
    // are swallowed, so the toolbar never closes itself.
    if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_CLOSE) {
        if (camera)
            camera->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        if (camera)
            camera->PostMessage(WM_CLOSE);
        return TRUE;
    }
    return CDlgToolBoxBase::PreTranslateMessage(msg);
}

// ---- sliders ---------------------------------------------------------------------------------------------------

int SliderRuleValue(const CAMERA_SLIDER& s, int value)
{
    // The upper bound is at least nMin, so an inverted range collapses to nMin; the value then
    // snaps down to nMin plus a step multiple, a step of 0 or less counting as 1. Example: nMin
    // −10, step 4, value 3 gives 3 − (13 % 4) = 2.
    const int clamped = std::clamp(value, s.nMin, std::max(s.nMin, s.nMax));
    const int step = s.nStep > 0 ? s.nStep : 1;
    return clamped - ((clamped - s.nMin) % step);
}

int SliderThumbX(const CAMERA_SLIDER& s)
{
    // An empty range puts the thumb at the track's left end and avoids dividing by zero.
    if (s.nMax == s.nMin)
        return 42;
    // The thumb's left edge spans 192 pixels from 42 to 234; with range 0 to 100 and value 50 it
    // sits at 42 + 96 = 138.
    const float x =
        42.0f + std::trunc(192.0f * static_cast<float>(s.nValue - s.nMin) / static_cast<float>(s.nMax - s.nMin));
    return std::clamp(static_cast<int>(x), 42, 234);
}

int SliderValueFromX(const CAMERA_SLIDER& s, int x)
{
    // Measured from x 49, seven pixels right of the thumb's left edge at 42, so a click under the
    // thumb's middle keeps its value. Example: x 145 on range 0 to 100 gives 96 / 192 × 100 = 50.
    // The result is not snapped to the step; callers apply SliderRuleValue.
    const float v = static_cast<float>(s.nMin) +
                    std::trunc(static_cast<float>(x - 49) / 192.0f * static_cast<float>(s.nMax - s.nMin));
    // The clamp orders the bounds itself, so an inverted range still yields a value inside it.
    const float lo = static_cast<float>(std::min(s.nMin, s.nMax));
    const float hi = static_cast<float>(std::max(s.nMin, s.nMax));
    return static_cast<int>(std::clamp(v, lo, hi));
}

BOOL DrawCaptionOnImage(Gdiplus::Bitmap* image, const CString& text)
{
    if (!image || text.IsEmpty())
        return FALSE;
    const std::wstring face = LanguageFace();
    FontFamily wanted(face.c_str());
    const FontFamily& family = FamilyOr(wanted);
    const REAL w = static_cast<REAL>(image->GetWidth());
    const REAL h = static_cast<REAL>(image->GetHeight());
    Graphics g(image);
    // The first size from 14 points down whose unbounded measurement fits strictly inside the
    // image decides the drawn size, three points smaller, centred: fitting at 12 draws at 9.
    for (int points = 14; points > 0; --points) {
        Font measure(&family, static_cast<REAL>(points), FontStyleRegular, UnitPoint);
        RectF box;
        g.MeasureString(static_cast<LPCWSTR>(text), text.GetLength(), &measure, PointF(0, 0), nullptr, &box);
        if (box.Width < w && box.Height < h) {
            // Fails when the text fits only at 3 points or less; it also fails when no size fits.
            if (points - 3 <= 0)
                return FALSE;
            Font font(&family, static_cast<REAL>(points - 3), FontStyleRegular, UnitPoint);
            StringFormat format(UiLanguageIsRightToLeft() ? StringFormatFlagsDirectionRightToLeft : 0);
            format.SetAlignment(StringAlignmentCenter);
            format.SetLineAlignment(StringAlignmentCenter);
            g.SetTextRenderingHint(TextRenderingHintAntiAlias);
            SolidBrush black(Color(0xFF000000));
            g.DrawString(static_cast<LPCWSTR>(text), text.GetLength(), &font, RectF(0, 0, w, h), &format, &black);
            return TRUE;
        }
    }
    return FALSE;
}

// ---- CDlgCameraAdjustment --------------------------------------------------------------------------------------

namespace {

// Indexed by the class's image constants, so the order of these ids must follow those constants.
constexpr int kImageIds[CDlgCameraAdjustment::kImages] = {862, 854, 855, 931, 932, 860, 861, 940, 941, 858, 859,
                                                          938, 939, 857, 934, 856, 933, 937, 936, 935, 929, 930};
// Top y of the contrast, brightness and white balance rows.
constexpr int kRowY[3] = {10, 50, 90};

} // namespace

CDlgCameraAdjustment::CDlgCameraAdjustment() : CDlgToolBoxBase(IDD_LAYERED_PANEL, nullptr) {}

CDlgCameraAdjustment::~CDlgCameraAdjustment()
{
    // The image pointers refer to bitmaps given to AddResource; they are cleared, not deleted.
    std::fill(std::begin(m_pImages), std::end(m_pImages), nullptr);
    m_table.RemoveAll();
}

Gdiplus::Bitmap* CDlgCameraAdjustment::Load(int id)
{
    Gdiplus::Bitmap* bitmap = nullptr;
    // Unlike the toolbar's Load, any id is tried, including 0.
    if (LoadPngResource(id, &bitmap) && bitmap) {
        AddResource(static_cast<UINT>(id), bitmap);
        return bitmap;
    }
    return nullptr;
}

BOOL CDlgCameraAdjustment::OnInitDialog()
{
    CDlgToolBoxBase::OnInitDialog();
    // Only the images before kResetNormal load here; the Reset faces are loaded separately below
    // so a caption can be drawn on them.
    for (int i = 0; i < kResetNormal; ++i)
        m_pImages[i] = Load(kImageIds[i]);
    CButtonInfo reset(420, kButtonPush, PanelText(static_cast<TextId>(425)));
    CButtonInfo awb(421, kButtonMultiState, L"");
    // The Reset button's faces carry their caption.
    const CString resetText = PanelText(static_cast<TextId>(425));
    for (int i : {kResetNormal, kResetPressed}) {
        Gdiplus::Bitmap* bitmap = nullptr;
        // Each Reset face is a fresh bitmap; a failed caption still leaves the plain face stored
        // and used.
        if (LoadPngResource(kImageIds[i], &bitmap) && bitmap) {
            DrawCaptionOnImage(bitmap, resetText);
            AddResource(static_cast<UINT>(kImageIds[i]), bitmap);
            m_pImages[i] = bitmap;
        }
    }
    // The Auto White Balance faces: a check box and the caption in the largest size that fits.
    const CString awbText = PanelText(static_cast<TextId>(434));
    const std::wstring face = LanguageFace();
    FontFamily wanted(face.c_str());
    const FontFamily& family = FamilyOr(wanted);
    // Starts at the language's size and steps down to the largest size whose text fits in 229 by
    // 32; if none fits, the language's size is kept.
    int points = LanguagePoints();
    {
        // A 1 by 1 bitmap supplies a Graphics used only for measuring.
        Gdiplus::Bitmap probe(1, 1, PixelFormat32bppARGB);
        Graphics g(&probe);
        int fitting = 0;
        for (int p = LanguagePoints(); p > 0; --p) {
            Font font(&family, static_cast<REAL>(p), FontStyleRegular, UnitPoint);
            RectF box;
            g.MeasureString(static_cast<LPCWSTR>(awbText), awbText.GetLength(), &font, PointF(0, 0), nullptr, &box);
            if (box.Width < 229 && box.Height < 32) {
                fitting = p;
                break;
            }
        }
        if (fitting)
            points = fitting;
    }
    Gdiplus::Bitmap* faces[3] = {};
    const int boxes[3] = {kCheckOn, kCheckOff, kCheckDisabled};
    // Three 270 by 32 faces: checked, unchecked and disabled, each on a light grey ground with its
    // box image at (1, 1) and the caption in the area from x 41.
    for (int i = 0; i < 3; ++i) {
        faces[i] = new Gdiplus::Bitmap(270, 32, PixelFormat32bppARGB);
        Graphics g(faces[i]);
        g.Clear(Color(0xFFDCDCDC));
        if (m_pImages[boxes[i]])
            g.DrawImage(m_pImages[boxes[i]], 1, 1);
        Font font(&family, static_cast<REAL>(points), FontStyleRegular, UnitPoint);
        StringFormat format(UiLanguageIsRightToLeft() ? StringFormatFlagsDirectionRightToLeft : 0);
        format.SetAlignment(StringAlignmentNear);
        format.SetLineAlignment(StringAlignmentCenter);
        g.SetTextRenderingHint(TextRenderingHintAntiAlias);
        // The disabled face draws its caption in grey, the others in black.
        SolidBrush ink(Color(i == 2 ? 0xFF808080 : 0xFF000000));
        g.DrawString(static_cast<LPCWSTR>(awbText), awbText.GetLength(), &font, RectF(41, 0, 188, 32), &format, &ink);
        // The faces are registered with AddResource under id 0, since no resource id belongs to
        // them.
        AddResource(0, faces[i]);
    }
    // Both buttons use layout index 1, which CreateButtons is told to use below.
    BUTTON_LAYOUT& r = reset.m_layout[1];
    r.ptPos = POINT{146, 170};
    // Without a normal Reset face the button is laid out as 130 by 32.
    r.size = m_pImages[kResetNormal] ? SIZE{static_cast<LONG>(m_pImages[kResetNormal]->GetWidth()),
                                            static_cast<LONG>(m_pImages[kResetNormal]->GetHeight())}
                                     : SIZE{130, 32};
    r.pBackNormal = m_pImages[kResetNormal];
    r.pBackPressed = m_pImages[kResetPressed];
    BUTTON_LAYOUT& a = awb.m_layout[1];
    a.ptPos = POINT{10, 130};
    a.size = SIZE{270, 32};
    // The first face carries the checked box, in line with IsAutoWhiteBalanceOn treating state 0
    // as on.
    a.pIcon = faces[0];
    a.pIcon2 = faces[1];
    a.pDisabledIcon = faces[2];
    m_table.RemoveAll();
    m_table.Add(reset);
    m_table.Add(awb);
    // The panel is first made 290 by 212; when the background loaded, it is then resized to the
    // background's size.
    ResizeLayer(290, 212);
    SetWindowPos(nullptr, 0, 0, 290, 212, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CreateButtons(&m_table, 1);
    InvalidateButtons();
    if (m_pImages[kBack]) {
        const int w = static_cast<int>(m_pImages[kBack]->GetWidth());
        const int h = static_cast<int>(m_pImages[kBack]->GetHeight());
        ResizeLayer(w, h);
        SetWindowPos(nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    DrawLayer(&m_dibLayer);
    UpdateLayered();
    return TRUE;
}

void CDlgCameraAdjustment::DrawRow(Graphics& g, int row, int y)
{
    // Rows 0, 1 and 2 are contrast, brightness and white balance; each row's four images start at
    // kContrastSmall + row × 4: small, large, then their off faces.
    CAMERA_SLIDER* slider = row == 0 ? &m_contrast : row == 1 ? &m_brightness : &m_whiteBalance;
    const int base = kContrastSmall + row * 4;
    bool iconsOn;
    bool trackOn;
    // Under auto white balance the white balance icons stay lit while its track and thumb are
    // drawn off unless manual mode is on.
    if (row == 2) {
        iconsOn = m_bWhiteBalanceManual || IsAutoWhiteBalanceOn();
        trackOn = m_bWhiteBalanceManual != 0;
    } else {
        iconsOn = trackOn = (row == 0 ? m_bContrastEnabled : m_bBrightnessEnabled) != 0;
    }
    g.DrawImage(m_pImages[iconsOn ? base : base + 2], 10, y, 32, 32);
    g.DrawImage(m_pImages[iconsOn ? base + 1 : base + 3], 248, y, 32, 32);
    g.DrawImage(m_pImages[trackOn ? kTrack : kTrackOff], 42, y, 206, 32);
    // The thumb position is stored so OnLButtonDown can hit-test the thumb where it was last
    // drawn.
    slider->nThumbX = SliderThumbX(*slider);
    g.DrawImage(m_pImages[trackOn ? kThumb : kThumbOff], slider->nThumbX, y, 14, 32);
}

void CDlgCameraAdjustment::DrawLayer(CDIB* layer)
{
    // Any missing slider image or Reset face skips the whole redraw, so the layer keeps its
    // previous contents; DrawRow indexes these images without checks.
    for (int i = kBack; i <= kThumbOff; ++i)
        if (!m_pImages[i])
            return;
    if (!m_pImages[kResetNormal] || !m_pImages[kResetPressed])
        return;
    {
        Graphics g(layer->m_hDC);
        g.Clear(Color(0, 0, 0, 0));
        g.DrawImage(m_pImages[kBack], 0, 0, layer->m_nWidth, layer->m_nHeight);
        for (int row = 0; row < 3; ++row)
            DrawRow(g, row, kRowY[row]);
    }
    CDlgToolBoxBase::DrawLayer(layer);
}

CAMERA_SLIDER* CDlgCameraAdjustment::SliderOfHit(int hit, int* number)
{
    // Hit codes are 17 + row × 16 for the thumb and 18 + row × 16 for the track; number is 1 for
    // contrast, 2 for brightness and 3 for white balance, and 0 with null for anything else.
    switch (hit) {
    case 17:
    case 18:
        *number = 1;
        return &m_contrast;
    case 33:
    case 34:
        *number = 2;
        return &m_brightness;
    case 49:
    case 50:
        *number = 3;
        return &m_whiteBalance;
    default:
        *number = 0;
        return nullptr;
    }
}

void CDlgCameraAdjustment::ReportValue()
{
    int number = 0;
    CAMERA_SLIDER* slider = SliderOfHit(m_nHitCode, &number);
    // Nothing is reported without a current hit, a callback or its context.
    if (!slider || !m_pfnValue || !m_pValueContext)
        return;
    CAMERA_PICTURE_VALUE value{number, slider->nValue};
    m_pfnValue(m_pValueContext, &value);
}

bool CDlgCameraAdjustment::Accepted() const
{
    return PanelAccepts(m_bRouted);
}

void CDlgCameraAdjustment::OnLButtonDown(UINT flags, POINT point)
{
    if (Accepted()) {
        m_nHitCode = 0;
        // Disabled rows are skipped and the first row hit wins; the thumb is tested before the
        // track.
        const int enabled[3] = {m_bContrastEnabled, m_bBrightnessEnabled, m_bWhiteBalanceManual};
        CAMERA_SLIDER* sliders[3] = {&m_contrast, &m_brightness, &m_whiteBalance};
        for (int row = 0; row < 3 && m_nHitCode == 0; ++row) {
            if (!enabled[row])
                continue;
            const int t = kRowY[row] + 3;
            const int b = kRowY[row] + 27;
            const RECT thumb{sliders[row]->nThumbX, t, sliders[row]->nThumbX + 14, b};
            const RECT track{49, t, 241, b};
            if (::PtInRect(&thumb, point))
                m_nHitCode = 17 + row * 16;
            else if (::PtInRect(&track, point))
                m_nHitCode = 18 + row * 16;
        }
        // A thumb hit, such as 33 with 33 % 16 = 1, captures the mouse for dragging; a track hit
        // moves the value to the click at once and reports it without capture.
        if (m_nHitCode % 16 == 1) {
            SetCapture();
        } else if (m_nHitCode != 0) {
            int number = 0;
            CAMERA_SLIDER* slider = SliderOfHit(m_nHitCode, &number);
            slider->nValue = SliderRuleValue(*slider, SliderValueFromX(*slider, point.x));
            DrawLayer(&m_dibLayer);
            UpdateLayered();
            ReportValue();
        }
    }
    CDlgToolBoxBase::OnLButtonDown(flags, point);
}

void CDlgCameraAdjustment::OnMouseMove(UINT flags, POINT point)
{
    // Input that is not accepted goes to the base class; accepted moves without a thumb drag reach
    // neither this handler's work nor the base class.
    if (!Accepted())
        return CDlgToolBoxBase::OnMouseMove(flags, point);
    if (m_nHitCode != 17 && m_nHitCode != 33 && m_nHitCode != 49)
        return;
    int number = 0;
    CAMERA_SLIDER* slider = SliderOfHit(m_nHitCode, &number);
    const int value = SliderValueFromX(*slider, point.x);
    // The value is snapped only when it changed, yet the panel is redrawn and the value reported
    // on every move.
    if (value != slider->nValue)
        slider->nValue = SliderRuleValue(*slider, value);
    DrawLayer(&m_dibLayer);
    UpdateLayered();
    ReportValue();
    CDlgToolBoxBase::OnMouseMove(flags, point);
}

void CDlgCameraAdjustment::OnLButtonUp(UINT flags, POINT point)
{
    if (Accepted()) {
        // Capture is released only for a thumb drag, the only case that took it.
        if (m_nHitCode == 17 || m_nHitCode == 33 || m_nHitCode == 49)
            ::ReleaseCapture();
        m_nHitCode = 0;
    }
    CDlgToolBoxBase::OnLButtonUp(flags, point);
}

void CDlgCameraAdjustment::EndDrag(int device)
{
    // Same as the toolbar: only the device that started the drag ends it, with m_bRouted held at 1
    // around Default().
    if (device != m_nDragDevice)
        return;
    m_bRouted = 1;
    if (m_nHitCode == 17 || m_nHitCode == 33 || m_nHitCode == 49)
        ::ReleaseCapture();
    m_nHitCode = 0;
    Default();
    m_bRouted = 0;
}

BOOL CDlgCameraAdjustment::IsAutoWhiteBalanceOn()
{
    CToolBoxButton* button = FindButton(421);
    // State 0 of the multi-state button means auto white balance is on.
    return button && button->m_info.m_nType == kButtonMultiState && button->m_nState == 0;
}

void CDlgCameraAdjustment::SetAutoWhiteBalanceCheck(BOOL on)
{
    CToolBoxButton* button = FindButton(421);
    const int state = on ? 0 : 1;
    // A state beyond the button's icon count leaves the button unchanged.
    if (button && button->m_info.m_nType == kButtonMultiState && state < button->m_arrIcons.GetSize()) {
        button->m_nState = state;
        button->InvalidateRect(nullptr, TRUE);
    }
}

void CDlgCameraAdjustment::OnButtonCommand(COMMAND_DATA* command)
{
    // A click turns the check off when the state is 0 and on for any other state or a missing
    // button; the command is forwarded afterwards, so its receiver sees the new state.
    if (command->nID == 421 && command->nValue == kCommandValueClick) {
        CToolBoxButton* button = FindButton(421);
        const int s = button && button->m_info.m_nType == kButtonMultiState ? button->m_nState : -1;
        SetAutoWhiteBalanceCheck(s != 0);
    }
    ForwardCommand(command);
}

void CDlgCameraAdjustment::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CDlgToolBoxBase::OnActivate(state, other, minimized);
    // The panel hides as soon as it loses activation.
    if (state == WA_INACTIVE)
        ShowWindow(SW_HIDE);
}

void CDlgCameraAdjustment::OnShowWindow(BOOL show, UINT status)
{
    CDlgToolBoxBase::OnShowWindow(show, status);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_CAMERA_ADJUSTMENT_SHOWN, static_cast<WPARAM>(show), reinterpret_cast<LPARAM>(m_hWnd));
}

BOOL CDlgCameraAdjustment::PreTranslateMessage(MSG* msg)
{
    // Close from the system menu hides the panel instead of closing it, and Escape is swallowed;
    // other messages go to CDialog, skipping CDlgToolBoxBase's handling.
    if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_CLOSE) {
        ShowWindow(SW_HIDE);
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

// ---- CDlgCameraIndicator -----------------------------------------------------------------------------------------

CDlgCameraIndicator::~CDlgCameraIndicator() = default;

int CDlgCameraIndicator::SetText(const wchar_t* text)
{
    // Always returns 0; without a layer DC nothing is drawn or shown.
    if (!m_layer.m_hDC)
        return 0;
    {
        Graphics g(m_layer.m_hDC);
        // The layer is cleared to transparent first, so a null or empty text leaves nothing
        // visible.
        g.Clear(Color(0, 0, 0, 0));
        g.SetTextRenderingHint(TextRenderingHintAntiAlias);
        const std::wstring face = LanguageFace();
        FontFamily wanted(face.c_str());
        Font font(&FamilyOr(wanted), 20.0f, FontStyleRegular, UnitPoint);
        StringFormat format;
        // 20-point white text, aligned to the layer's bottom-right corner.
        format.SetAlignment(StringAlignmentFar);
        format.SetLineAlignment(StringAlignmentFar);
        SolidBrush white(Color(0xFFFFFFFF));
        const int length = text ? static_cast<int>(wcslen(text)) : 0;
        if (length)
            g.DrawString(text, length, &font,
                         RectF(0, 0, static_cast<REAL>(m_layer.m_nWidth), static_cast<REAL>(m_layer.m_nHeight)),
                         &format, &white);
    }
    if (m_hWnd) {
        HDC screen = ::GetDC(nullptr);
        SIZE size{m_layer.m_nWidth, m_layer.m_nHeight};
        POINT source{0, 0};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        ::UpdateLayeredWindow(m_hWnd, screen, nullptr, &size, m_layer.m_hDC, &source, 0, &blend, ULW_ALPHA);
        ::ReleaseDC(nullptr, screen);
    }
    return 0;
}
