/*
 * Builds and draws the whiteboard's layered bars on top of CDlgToolBoxBase. Each bar's
 * OnInitDialog fills a CButtonInfoArray from ButtonSpec rows through MakeButton, which loads every
 * picture into the panel's resources. It then positions the buttons for each layout and records
 * the panel size. Painting goes through DrawLayer, which paints the layer DIB with GDI+ and then
 * hands the same layer to the base class; button presses reach ForwardCommand, with the sub bar
 * rewriting its page-list toggle on the way. The title bar re-pins itself to the top of the main
 * dialog's screen rect on every move or resize.
 */
#include "board/canvas/DlgDrawingBars.h"

#include <algorithm>
#include <cstdio>

#include "board/canvas/CanvasTemplates.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/panels/PanelTypes.h"
#include "board/services/AppMessageBox.h"
#include "board/services/ImageFiles.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/window/AfxWindowDC.h"

using namespace Gdiplus;

namespace {

// Loads a PNG resource and hands it to the panel's AddResource under its own id. An id of 0 or
// below, a failed load or a null bitmap all give nullptr, which MakeButton treats as an absent
// picture.
Bitmap* LoadInto(CDlgToolBoxBase& panel, int id)
{
    if (id <= 0)
        return nullptr;
    Bitmap* bitmap = nullptr;
    if (!LoadPngResource(id, &bitmap) || !bitmap)
        return nullptr;
    panel.AddResource(static_cast<UINT>(id), bitmap);
    return bitmap;
}

// One row of a bar's button table: command id, button type, tooltip text id and picture resource
// ids, where 0 means no picture.
struct ButtonSpec {
    int id;
    int type;
    TextId tip;
    int icon, pressed, disabled;
    int icon2 = 0, pressed2 = 0;  // the second state of a multi-state button
};

// A table entry with the same pictures in both layouts; its size is its icon's.
CButtonInfo MakeButton(CDlgToolBoxBase& panel, const ButtonSpec& row)
{
    CButtonInfo info(row.id, row.type, PanelText(row.tip));
    Bitmap* icon = LoadInto(panel, row.icon);
    Bitmap* pressed = LoadInto(panel, row.pressed);
    Bitmap* disabled = LoadInto(panel, row.disabled);
    Bitmap* icon2 = LoadInto(panel, row.icon2);
    Bitmap* pressed2 = LoadInto(panel, row.pressed2);
    // Without a normal icon the size falls back to 40 by 40. With one, for example a 48x36 PNG,
    // every layout gets 48x36 whatever the pressed or disabled pictures measure.
    const SIZE size = icon ? SIZE{static_cast<LONG>(icon->GetWidth()), static_cast<LONG>(icon->GetHeight())}
                           : SIZE{40, 40};
    // Every layout entry gets the same size and pictures, all placed at the origin until Place or
    // the bar's own layout code moves them; the second-state pressed picture goes to slot 0 of
    // pPressedStateIcons.
    for (BUTTON_LAYOUT& layout : info.m_layout) {
        layout.ptPos = POINT{0, 0};
        layout.size = size;
        layout.pIcon = icon;
        layout.pIcon2 = icon2;
        layout.pPressedIcon = pressed;
        layout.pDisabledIcon = disabled;
        layout.pPressedStateIcons[0] = pressed2;
    }
    return info;
}

// Gives every layout the same position, since MakeButton made them identical.
void Place(CButtonInfo& info, POINT at)
{
    for (BUTTON_LAYOUT& layout : info.m_layout)
        layout.ptPos = at;
}

// Gives an empty name when no UI language is set; callers then find the FontFamily unavailable and
// use the generic sans serif.
CString UiFaceName()
{
    if (const CMgrLanguage* language = GetUiLanguage())
        return language->FaceName;
    return CString();
}

// A missing language or a size of 0 or less gives 9 points.
int UiFontSize()
{
    if (const CMgrLanguage* language = GetUiLanguage(); language && language->FontSize > 0)
        return language->FontSize;
    return 9;
}

// Falls back to 96 when the screen DC cannot be had; the DC is released only if it was obtained.
int ScreenDpiY()
{
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    return dpi;
}

}  // namespace

// ---- title bar ------------------------------------------------------------------------------------------------

CDlgDrawingTitleBar::CDlgDrawingTitleBar() : CDlgToolBoxBase(IDD_LAYERED_PANEL, nullptr) { RegisterCanvasTemplates(); }

// The table is cleared first so a repeated init does not add the button twice. CreateButtons
// builds the button window from the single entry, and the invalidate and redraw give the layer its
// first paint.
BOOL CDlgDrawingTitleBar::OnInitDialog()
{
    CDlgToolBoxBase::OnInitDialog();
    m_buttons.RemoveAll();
    m_buttons.Add(MakeButton(*this, {104, kButtonPush, 263, 891, 892, 0}));
    CreateButtons(&m_buttons, 1);
    InvalidateButtons();
    RedrawLayer();
    return TRUE;
}

void CDlgDrawingTitleBar::DrawLayer(CDIB* layer)
{
    if (!layer || !layer->m_hDC)
        return;
    {
        Graphics g(layer->m_hDC);
        // Source copy replaces the layer's pixels outright, so nothing from the previous paint
        // blends into the background; blending is switched back on for the edge and text.
        g.SetCompositingMode(CompositingModeSourceCopy);
        SolidBrush back{Color(0xFEDCDCDC)};
        g.FillRectangle(&back, 0, 0, layer->m_nWidth, layer->m_nHeight);
        g.SetCompositingMode(CompositingModeSourceOver);
        Pen edge(Color(0xFEB4B4B4), 1.0f);
        // Width and height minus one keep the one-pixel edge inside the layer, where a full-size
        // rectangle would lose its right and bottom lines.
        g.DrawRectangle(&edge, 0, 0, layer->m_nWidth - 1, layer->m_nHeight - 1);
        if (HICON icon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(128)))
            ::DrawIcon(layer->m_hDC, 8, 4, icon);
        if (!m_strTitle.IsEmpty()) {
            // The point size is scaled by 96/dpi so the title keeps the pixel size it has at 96
            // dpi. At 144 dpi the 9-point default becomes 6 points.
            const int dpi = ScreenDpiY();
            const float factor = dpi > 0 ? 96.0f / static_cast<float>(dpi) : 1.0f;
            FontFamily family(UiFaceName());
            const FontFamily* use = family.IsAvailable() ? &family : FontFamily::GenericSansSerif();
            Font font(use, static_cast<REAL>(UiFontSize()) * factor, FontStyleBold, UnitPoint);
            StringFormat format;
            format.SetAlignment(GetOSVersionCode() < 602 ? StringAlignmentNear : StringAlignmentCenter);
            format.SetLineAlignment(StringAlignmentCenter);
            SolidBrush ink{Color(0xFE000000)};
            g.SetTextRenderingHint(TextRenderingHintAntiAlias);
            // The box starts 24 pixels in and is 48 narrower than the layer, leaving room for the
            // icon drawn at x 8 and an equal margin on the right; top 4 plus height 21 ends at the
            // bar's 25-pixel bottom.
            const RectF box(24.0f, 4.0f, static_cast<REAL>(layer->m_nWidth - 48), 21.0f);
            g.DrawString(m_strTitle, m_strTitle.GetLength(), &font, box, &format, &ink);
        }
    }
    // Runs after the brace has destroyed the Graphics object, so GDI+ is done with the DC before
    // the base class uses the layer.
    CDlgToolBoxBase::DrawLayer(layer);
}

// Sets the bar to the main dialog's screen left and top, the screen's width and kHeight tall. It
// returns early when it is already there. m_bPinning stops re-entry, because SetWindowPos raises
// the move and size handlers that call back here.
void CDlgDrawingTitleBar::PinToTop()
{
    IMainDialogServices* main = GetMainDialog();
    if (!main || m_bPinning || !m_hWnd)
        return;
    RECT screen;
    main->GetScreenRect(&screen);
    RECT wr;
    GetWindowRect(&wr);
    const int width = screen.right - screen.left;
    if (wr.left == screen.left && wr.top == screen.top && wr.right - wr.left == width && wr.bottom - wr.top == kHeight)
        return;
    m_bPinning = true;
    SetWindowPos(nullptr, screen.left, screen.top, width, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    m_bPinning = false;
}

void CDlgDrawingTitleBar::OnSize(UINT type, int cx, int cy)
{
    CDlgToolBoxBase::OnSize(type, cx, cy);
    PinToTop();
}

void CDlgDrawingTitleBar::OnMove(int x, int y)
{
    CDlgToolBoxBase::OnMove(x, y);
    PinToTop();
}

// Order matters: the layer is resized to the screen width first, the button is then placed against
// that width, and only after pinning is the layer redrawn and shown without activation.
void CDlgDrawingTitleBar::EnterFullScreen()
{
    IMainDialogServices* main = GetMainDialog();
    if (!main || !m_hWnd)
        return;
    RECT screen;
    main->GetScreenRect(&screen);
    const int width = screen.right - screen.left;
    ResizeLayer(width, kHeight);
    if (CToolBoxButton* button = FindButton(104)) {
        RECT rc;
        button->GetClientRect(&rc);
        // The button ends 18 pixels short of the right edge and is centred on y 12. A 20x16 button
        // on a 1920-wide screen lands at 1882, 4.
        MoveButton(104, POINT{width - (rc.right - rc.left) - 18, 12 - (rc.bottom - rc.top) / 2});
    }
    PinToTop();
    RedrawLayer();
    ShowWindow(SW_SHOWNOACTIVATE);
}

// ---- sub bar --------------------------------------------------------------------------------------------------

CDlgDrawingSubToolbar::CDlgDrawingSubToolbar() : CDlgToolBoxBase(IDD_LAYERED_PANEL, nullptr)
{
    RegisterCanvasTemplates();
}

// Stacks the three buttons with a one-pixel gap between each, using layout 1's heights for both
// layouts; MakeButton gave both layouts equal sizes, so this holds for each.
BOOL CDlgDrawingSubToolbar::OnInitDialog()
{
    CDlgToolBoxBase::OnInitDialog();
    m_buttons.RemoveAll();
    CButtonInfo insert = MakeButton(*this, {125, kButtonPush, 125, 234, 235, 0});
    CButtonInfo background = MakeButton(*this, {124, kButtonPush, 124, 236, 237, 0});
    // The page-list button is multi-state; its second-state pictures come from the icon2 and
    // pressed2 resources.
    CButtonInfo list = MakeButton(*this, {110, kButtonMultiState, 129, 223, 224, 0, 221, 222});
    const int h1 = insert.m_layout[1].size.cy;
    const int h2 = background.m_layout[1].size.cy;
    Place(insert, POINT{0, 0});
    // With 40-pixel buttons, background starts at y 41 and the list at 82, so the panel ends up
    // 122 tall.
    Place(background, POINT{0, h1 + 1});
    Place(list, POINT{0, h1 + h2 + 2});
    m_buttons.Add(insert);
    m_buttons.Add(background);
    m_buttons.Add(list);
    // Each layout's panel is as wide as its widest button and reaches down to the bottom of the
    // list button.
    for (int layout = 0; layout < 2; ++layout) {
        int width = 0;
        for (INT_PTR i = 0; i < m_buttons.GetSize(); ++i)
            width = std::max<int>(width, m_buttons[i].m_layout[layout].size.cx);
        const BUTTON_LAYOUT& last = list.m_layout[layout];
        m_panelSize[layout] = SIZE{width, last.ptPos.y + last.size.cy};
    }
    m_bInitialized = 1;
    return TRUE;
}

void CDlgDrawingSubToolbar::SetPageListButton(int shown)
{
    // State 1 means the list is shown. Only a multi-state button that has an icon for the wanted
    // state is switched.
    const int state = shown ? 1 : 0;
    if (CToolBoxButton* button = FindButton(110);
        button && button->m_info.m_nType == kButtonMultiState && button->m_arrIcons.GetSize() > state) {
        button->m_nState = state;
        button->Invalidate(FALSE);
        // UpdateWindow paints the button at once, before the layer is redrawn around it.
        button->UpdateWindow();
        RedrawLayer();
    }
    // The tooltip is updated whenever the button exists, even if the state switch above was
    // skipped.
    if (CToolBoxButton* button = FindButton(110))
        button->SetTooltip(PanelText(shown ? 488 : 129));
}

void CDlgDrawingSubToolbar::OnButtonCommand(COMMAND_DATA* command)
{
    if (!command)
        return;
    // Works on a copy so the caller's command is left unchanged.
    COMMAND_DATA copy = *command;
    // For the page-list button with nValue 2, the current state picks the command. State 0 keeps
    // id 110 and flips to shown. Any other state sends 111 and flips to hidden, including -1 for a
    // missing or not multi-state button. The flip happens before the command is forwarded.
    if (copy.nValue == 2 && copy.nID == 110) {
        CToolBoxButton* button = FindButton(110);
        const int state = button && button->m_info.m_nType == kButtonMultiState ? button->m_nState : -1;
        if (state != 0)
            copy.nID = 111;
        SetPageListButton(state == 0 ? 1 : 0);
    }
    ForwardCommand(&copy);
}

// ---- page bar -------------------------------------------------------------------------------------------------

CDlgDrawingPageCtrlToolbar::CDlgDrawingPageCtrlToolbar() : CDlgToolBoxBase(IDD_LAYERED_PANEL, nullptr)
{
    RegisterCanvasTemplates();
}

BOOL CDlgDrawingPageCtrlToolbar::OnInitDialog()
{
    CDlgToolBoxBase::OnInitDialog();
    m_buttons.RemoveAll();
    CButtonInfo back = MakeButton(*this, {115, kButtonPush, 487, 213, 214, 212});
    CButtonInfo next = MakeButton(*this, {116, kButtonPush, 486, 219, 220, 218});
    CButtonInfo add = MakeButton(*this, {112, kButtonPush, 128, 216, 217, 215});
    // Lays the buttons in a row: back at 0, then a kBadgeGap-wide space kept as m_badgeRect, then
    // next, then add 5 pixels further. With 40-wide buttons, next is at 160, add at 205, the panel
    // 245 wide and the badge rect spans x 40 to 160.
    for (int layout = 0; layout < 2; ++layout) {
        const SIZE b = back.m_layout[layout].size;
        const SIZE n = next.m_layout[layout].size;
        const SIZE a = add.m_layout[layout].size;
        back.m_layout[layout].ptPos = POINT{0, 0};
        next.m_layout[layout].ptPos = POINT{b.cx + kBadgeGap, 0};
        add.m_layout[layout].ptPos = POINT{b.cx + kBadgeGap + n.cx + 5, 0};
        m_badgeRect[layout] = RECT{b.cx, 0, b.cx + kBadgeGap, b.cy};
        // The panel is as tall as the tallest of the three buttons.
        m_panelSize[layout] = SIZE{add.m_layout[layout].ptPos.x + a.cx, std::max({b.cy, n.cy, a.cy})};
    }
    m_buttons.Add(back);
    m_buttons.Add(next);
    m_buttons.Add(add);
    m_bInitialized = 1;
    return TRUE;
}

void CDlgDrawingPageCtrlToolbar::SetButtonStates(int backDisabled, int nextDisabled, int addDisabled)
{
    const int ids[3] = {115, 116, 112};
    const int flags[3] = {backDisabled, nextDisabled, addDisabled};
    for (int i = 0; i < 3; ++i) {
        CToolBoxButton* button = FindButton(ids[i]);
        if (!button)
            continue;
        // A non-zero flag disables the button. Both the window's enable state and m_bDisabled are
        // set, and a missing button is skipped.
        button->EnableWindow(flags[i] == 0);
        button->m_bDisabled = flags[i];
        button->Invalidate(FALSE);
        button->UpdateWindow();
    }
    // The layer is redrawn once, after all three buttons are updated.
    RedrawLayer();
}

// ---- badge ----------------------------------------------------------------------------------------------------

CDlgDrawingPageNumber::CDlgDrawingPageNumber() : CDlgToolBoxBase(IDD_LAYERED_PANEL, nullptr) { RegisterCanvasTemplates(); }

BOOL CDlgDrawingPageNumber::OnInitDialog()
{
    CDlgToolBoxBase::OnInitDialog();
    // Pointer input passes through to the canvas below.
    ModifyStyleEx(0, WS_EX_TRANSPARENT);
    m_bInitialized = 1;
    return TRUE;
}

void CDlgDrawingPageNumber::SetPageNumbers(int current, int count)
{
    // m_bShow is set on every call, so the numbers appear after any update.
    m_bShow = 1;
    m_nCurrent = current;
    m_nCount = count;
    RedrawLayer();
}

void CDlgDrawingPageNumber::DrawLayer(CDIB* layer)
{
    if (!layer || !layer->m_hDC)
        return;
    {
        Graphics g(layer->m_hDC);
        g.SetCompositingMode(CompositingModeSourceCopy);
        // The layer is cleared to fully transparent, so only the text covers the canvas below.
        g.Clear(Color(0, 0, 0, 0));
        g.SetCompositingMode(CompositingModeSourceOver);
        if (m_bShow) {
            wchar_t text[32];
            // swprintf stops at 32 wide characters, which holds two full ints, the separator and
            // the terminator.
            std::swprintf(text, 32, L"%d / %d", m_nCurrent, m_nCount);
            int dpi = 96;
            if (m_hWnd) {
                if (HDC dc = ::GetDC(m_hWnd)) {
                    dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
                    ::ReleaseDC(m_hWnd, dc);
                }
            }
            if (dpi <= 0)
                dpi = 96;
            FontFamily family(UiFaceName());
            const FontFamily* use = family.IsAvailable() ? &family : FontFamily::GenericSansSerif();
            // 18.666666 points scaled by 96/dpi keeps the badge's pixel size at 96 dpi. At 120 dpi
            // it becomes about 14.93 points.
            Font font(use, 18.666666f * 96.0f / static_cast<REAL>(dpi), FontStyleBold, UnitPoint);
            StringFormat format;
            format.SetAlignment(StringAlignmentCenter);
            format.SetLineAlignment(StringAlignmentCenter);
            g.SetTextRenderingHint(TextRenderingHintAntiAlias);
            const auto w = static_cast<REAL>(layer->m_nWidth);
            const auto h = static_cast<REAL>(layer->m_nHeight);
            const int length = static_cast<int>(std::wcslen(text));
            SolidBrush halo{Color(0xFEDCDCDC)};
            // Four draws shifted by one pixel in the lighter brush form a halo, and the darker
            // text drawn over it stays readable over the canvas.
            const PointF offsets[4] = {PointF(-1, 0), PointF(1, 0), PointF(0, -1), PointF(0, 1)};
            for (const PointF& o : offsets)
                g.DrawString(text, length, &font, RectF(o.X, o.Y, w, h), &format, &halo);
            SolidBrush ink{Color(0xFE4B4B4B)};
            g.DrawString(text, length, &font, RectF(0, 0, w, h), &format, &ink);
        }
    }
    // Strokes drawn over each other add up their coverage; the badge keeps the alpha of its brushes (0xFE) so
    // that it stays below fully opaque like the other bars.
    if (layer->m_pBits && layer->m_nBitCount == 32) {
        ::GdiFlush();
        auto* p = reinterpret_cast<DWORD*>(layer->m_pBits);
        const size_t n = static_cast<size_t>(layer->m_nWidth) * layer->m_nHeight;
        for (size_t i = 0; i < n; ++i) {
            // Only pixels whose alpha reached 0xFF are changed, and each colour channel is clamped
            // to 0xFE as well. 0xFFFFFFFF becomes 0xFEFEFEFE, while a pixel with alpha 0x80 is
            // left as it is.
            if ((p[i] >> 24) == 0xFF) {
                DWORD c = 0xFE000000u;
                for (int shift = 0; shift < 24; shift += 8)
                    c |= std::min<DWORD>((p[i] >> shift) & 0xFF, 0xFE) << shift;
                p[i] = c;
            }
        }
    }
    CDlgToolBoxBase::DrawLayer(layer);
}
