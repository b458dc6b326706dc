/*
 * Runs the drop-down colour palette on the tool-box panel base. OnInitDialog turns the entry list
 * into toggle buttons; the list is either the one given or the twelve defaults plus a special
 * entry. For each layout it builds shared back pictures, draws one icon per entry and places the
 * buttons in a grid, enlarging the picker size to fit. SetLayout then sizes the layer and creates
 * that layout's buttons, and DrawLayer paints the background picture under them. Every picture
 * made here goes through AddResource, so the base frees it.
 */
#include "board/panels/DlgColorPicker.h"

#include <algorithm>

#include "board/panels/PanelText.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Gdiplus.h"

using namespace Gdiplus;

namespace {

struct DefaultColor {
    int id;
    TextId text;
    DWORD color;
};

// The ids run 71 to 82 in grid order, three to a row. Names are looked up when the defaults are
// set, so they follow the UI language of that moment.
constexpr DefaultColor kDefaultColors[] = {
    {71, 283, 0xFF3C3C3C}, {72, 289, 0xFF724E07}, {73, 291, 0xFFFF7E00}, {74, 285, 0xFFFF643C},
    {75, 295, 0xFFFF00FF}, {76, 294, 0xFFFF99C8}, {77, 286, 0xFF0078FF}, {78, 296, 0xFF98BBE3},
    {79, 290, 0xFF00FF00}, {80, 287, 0xFF12B489}, {81, 288, 0xFFFFFF00}, {82, 284, 0xFFF5F5F5},
};

// Ids outside 70..82 get no button and no selection; the 0 that FindColorId returns for no match
// is outside this range too.
bool InRange(int id) { return id >= CDlgColorPicker::kFirstId && id <= CDlgColorPicker::kLastId; }

}  // namespace

CDlgColorPicker::CDlgColorPicker(int markSelection)
    : CDlgToolBoxBase(IDD_LAYERED_PANEL, nullptr), m_bMarkSelection(markSelection)
{
}

CDlgColorPicker::~CDlgColorPicker()
{
    // The built pictures belong to m_arrResources; the base deletes them.
    for (int l = 0; l < 2; ++l) {
        // Only the pointers are cleared here, and m_pBackground was never owned.
        m_pSwatchBack[l] = m_pSwatchPressed[l] = m_pSpecialBack[l] = m_pSpecialPressed[l] = nullptr;
        m_pBackground[l] = nullptr;
    }
    m_arrColors.RemoveAll();
    m_arrSwatches.RemoveAll();
}

void CDlgColorPicker::SetColors(const CColorPickerDataArray* colors)
{
    if (!colors)
        return;
    // This replaces the list but leaves buttons that are already built unchanged.
    m_arrColors.RemoveAll();
    for (INT_PTR i = 0; i < colors->GetSize(); ++i)
        m_arrColors.Add((*colors)[i]);
}

void CDlgColorPicker::SetDefaultColors()
{
    m_arrColors.RemoveAll();
    for (const DefaultColor& c : kDefaultColors) {
        CColorPickerData data;
        data.m_nID = c.id;
        data.m_nKind = 0;
        data.m_crColor = c.color;
        data.m_strName = PanelText(c.text);
        m_arrColors.Add(data);
    }
    // The special entry has kind 1, a fully transparent colour and no name, so its label draws no
    // text.
    CColorPickerData special;
    special.m_nID = kFirstId;
    special.m_nKind = 1;
    special.m_crColor = 0x00000000;
    m_arrColors.Add(special);
}

void CDlgColorPicker::SetBackgroundImages(Bitmap* small, Bitmap* normal)
{
    m_pBackground[0] = small;
    m_pBackground[1] = normal;
    for (int l = 0; l < 2; ++l) {
        // Each layout's size starts from its background picture, and BuildSwatchButtons only ever
        // enlarges it. Setting the pictures after creation therefore replaces the fitted size.
        if (m_pBackground[l])
            m_sizePicker[l] = SIZE{static_cast<LONG>(m_pBackground[l]->GetWidth()),
                                   static_cast<LONG>(m_pBackground[l]->GetHeight())};
        else
            m_sizePicker[l] = SIZE{0, 0};
    }
}

BOOL CDlgColorPicker::OnInitDialog()
{
    CDlgToolBoxBase::OnInitDialog();
    // An empty list at creation falls back to the defaults.
    if (m_arrColors.GetSize() == 0)
        SetDefaultColors();
    BuildSwatchButtons();
    m_bCreated = 1;
    return TRUE;
}

void CDlgColorPicker::SetLayout(int layout)
{
    m_nLayout = layout;
    // A layout other than 0 or 1 is stored but changes nothing, and before creation only the
    // number is kept.
    if (!m_bCreated || (layout != 0 && layout != 1))
        return;
    const SIZE size = m_sizePicker[layout];
    ResizeLayer(size.cx, size.cy);
    CreateButtons(&m_arrSwatches, layout);
}

void CDlgColorPicker::SetSelectedColor(int id)
{
    m_nSelectedId = id;
    for (int candidate = kFirstId; candidate <= kLastId; ++candidate) {
        // The special entry has no button while it is hidden.
        if (candidate == kFirstId && !m_bShowSpecial)
            continue;
        CToolBoxButton* button = FindButton(candidate);
        if (!button || (button->m_info.m_nType != kButtonToggle && button->m_info.m_nType != kButtonMultiState))
            continue;
        // With m_bMarkSelection off every button is unchecked, so the picker never marks a choice.
        button->m_bChecked = (m_bMarkSelection && candidate == id) ? 1 : 0;
        button->Invalidate();
        button->UpdateWindow();
    }
}

int CDlgColorPicker::FindColorId(int kind, DWORD color) const
{
    for (INT_PTR i = 0; i < m_arrColors.GetSize(); ++i)
        if (m_arrColors[i].m_nKind == kind && m_arrColors[i].m_crColor == color)
            return m_arrColors[i].m_nID;
    return 0;
}

BOOL CDlgColorPicker::GetColor(int id, int* kind, DWORD* color) const
{
    for (INT_PTR i = 0; i < m_arrColors.GetSize(); ++i) {
        if (m_arrColors[i].m_nID != id)
            continue;
        if (kind)
            *kind = m_arrColors[i].m_nKind;
        if (color)
            *color = m_arrColors[i].m_crColor;
        return TRUE;
    }
    return FALSE;
}

void CDlgColorPicker::DrawLayer(CDIB* layer)
{
    Graphics g(layer->m_hDC);
    g.Clear(Color(0, 0, 0, 0));
    // The background is stretched to the layer, and the base then draws the buttons over it.
    if (m_nLayout >= 0 && m_nLayout <= 1 && m_pBackground[m_nLayout])
        g.DrawImage(m_pBackground[m_nLayout], 0, 0, layer->m_nWidth, layer->m_nHeight);
    CDlgToolBoxBase::DrawLayer(layer);
}

void CDlgColorPicker::OnButtonCommand(COMMAND_DATA* command)
{
    if (!InRange(command->nID))
        return;
    // The selection is updated before anyone is told, so the parent already sees the new check
    // state.
    SetSelectedColor(command->nID);
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessageW(parent, WM_COLORPICKER_CHOSEN, reinterpret_cast<WPARAM>(m_hWnd),
                       reinterpret_cast<LPARAM>(command));
    if (m_pfnCommand && m_pCommandContext) {
        // The callback gets a copy, so its changes never reach the caller's record. It runs only
        // when both the function and the context are set.
        COMMAND_DATA copy = *command;
        m_pfnCommand(m_pCommandContext, &copy);
    }
}

void CDlgColorPicker::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CDialog::OnActivate(state, other, minimized);
    if (state == WA_INACTIVE)
        if (HWND parent = ::GetParent(m_hWnd))
            ::PostMessageW(parent, WM_COLORPICKER_INACTIVE, 0, 0);
}

void CDlgColorPicker::OnTimer(UINT_PTR idEvent) { CDialog::OnTimer(idEvent); }

BOOL CDlgColorPicker::OnHelpInfo(HELPINFO* info) { return CDialog::OnHelpInfo(info); }

void CDlgColorPicker::OnPaint() { CDialog::OnPaint(); }

Bitmap* CDlgColorPicker::MakeBitmap(int width, int height, DWORD fill)
{
    auto* bitmap = new Bitmap(width, height, PixelFormat32bppARGB);
    {
        Graphics g(bitmap);
        g.Clear(Color(fill));
    }
    AddResource(0, bitmap);
    return bitmap;
}

void CDlgColorPicker::BuildSwatchButtons()
{
    m_arrSwatches.RemoveAll();
    for (int l = 0; l < 2; ++l) {
        const int w = m_sizeSwatch[l].cx;
        const int h = m_sizeSwatch[l].cy;
        const int b = m_nBorder[l];
        // In the dark style a light fill gets a darker inner rectangle one pixel larger than the
        // border on each side. With border 1 and a 32 by 32 swatch that rectangle is 0,0,32,32, so
        // the inner colour covers the whole picture.
        m_pSwatchBack[l] = MakeBitmap(w, h, m_bLightStyle ? 0xFFFFFFFF : 0xFFDCDCDC);
        if (!m_bLightStyle) {
            Graphics g(m_pSwatchBack[l]);
            SolidBrush inner{Color(0xFFB4B4B4)};
            g.FillRectangle(&inner, b - 1, b - 1, w - 2 * b + 2, h - 2 * b + 2);
        }
        m_pSwatchPressed[l] = MakeBitmap(w, h, m_bLightStyle ? 0xFF64BCFF : 0xFFB4B4B4);
    }
    for (int l = 0; l < 2; ++l) {
        const int w = m_sizeSwatch[l].cx;
        const int h = m_sizeSwatch[l].cy;
        const int b = m_nBorder[l];
        // The special entry spans a full row: 3 × 40 + 2 × 1 = 122 pixels in layout 1, and 3 × 32
        // + 2 = 98 in layout 0.
        const int width = m_nColumns * w + (m_nColumns - 1) * m_nGapX[l];
        m_pSpecialBack[l] = MakeBitmap(width, h, 0xFFDCDCDC);
        {
            Graphics g(m_pSpecialBack[l]);
            SolidBrush inner{Color(0xFFFFFFFF)};
            g.FillRectangle(&inner, b, b, width - 2 * b, h - 2 * b);
        }
        m_pSpecialPressed[l] = MakeBitmap(width, h, 0xFFB4B4B4);
    }
    for (INT_PTR i = 0; i < m_arrColors.GetSize(); ++i) {
        const CColorPickerData& data = m_arrColors[i];
        CButtonInfo info(data.m_nID, kButtonToggle, data.m_strName);
        // Images are made for every entry, the special one included, before the filter below
        // decides whether it gets a button.
        SetSwatchImages(info, data);
        if (data.m_nKind == 0 || m_bShowSpecial)
            m_arrSwatches.Add(info);
    }
    for (int l = 0; l < 2; ++l) {
        const int m = m_nMargin[l];
        int x = m;
        int y = m;
        int column = 0;
        int maxRight = 0;
        int maxBottom = 0;
        for (INT_PTR i = 0; i < m_arrSwatches.GetSize(); ++i) {
            BUTTON_LAYOUT& layout = m_arrSwatches[i].m_layout[l];
            // The special entry always starts at the left margin, yet it still counts as one
            // column. After twelve swatches the grid is full, so it opens its own row.
            const int bx = m_arrSwatches[i].m_nID == kFirstId ? m : x;
            layout.ptPos = POINT{bx, y};
            const int right = bx + layout.size.cx;
            const int bottom = y + layout.size.cy;
            maxRight = std::max(maxRight, right);
            maxBottom = std::max(maxBottom, bottom);
            // For layout 1 with the defaults, the columns sit at x 1, 42 and 83 and the rows at y
            // 1, 42, 83 and 124, so maxRight is 123. That gives at least 124 by 165, or 206 high
            // when the special row at y 165 is shown.
            if (++column >= m_nColumns) {
                column = 0;
                x = m;
                y = bottom + m_nGapY[l];
            } else {
                x = right + m_nGapX[l];
            }
        }
        // The size only grows, so a larger background picture keeps its own size.
        m_sizePicker[l].cx = std::max<LONG>(m_sizePicker[l].cx, maxRight + m);
        m_sizePicker[l].cy = std::max<LONG>(m_sizePicker[l].cy, maxBottom + m);
    }
}

void CDlgColorPicker::SetSwatchImages(CButtonInfo& info, const CColorPickerData& data)
{
    // Without all eight back pictures, the entry gets no images at all.
    for (int l = 0; l < 2; ++l)
        if (!m_pSwatchBack[l] || !m_pSwatchPressed[l] || !m_pSpecialBack[l] || !m_pSpecialPressed[l])
            return;
    for (int l = 0; l < 2; ++l) {
        // An out-of-range id returns on the first pass, so neither layout gets images.
        if (!InRange(data.m_nID))
            return;
        const bool swatch = data.m_nKind == 0;
        Bitmap* back = swatch ? m_pSwatchBack[l] : m_pSpecialBack[l];
        Bitmap* pressed = swatch ? m_pSwatchPressed[l] : m_pSpecialPressed[l];
        const CString label = swatch ? CString() : data.m_strName;
        // A swatch shows its colour without text; the special entry shows its name on white.
        const DWORD color = swatch ? data.m_crColor : 0xFFFFFFFF;
        BUTTON_LAYOUT& layout = info.m_layout[l];
        layout.pBackNormal = back;
        layout.pBackPressed = pressed;
        layout.size = SIZE{static_cast<LONG>(back->GetWidth()), static_cast<LONG>(back->GetHeight())};
        auto* icon = new Bitmap(layout.size.cx, layout.size.cy, PixelFormat32bppARGB);
        DrawSwatchIcon(color, l, icon, label);
        layout.pIcon = icon;
        AddResource(0, icon);
    }
}

void CDlgColorPicker::DrawSwatchIcon(DWORD color, int layout, Bitmap* icon, const CString& label) const
{
    const int width = static_cast<int>(icon->GetWidth());
    const int height = static_cast<int>(icon->GetHeight());
    const int b = m_nBorder[layout];
    Graphics g(icon);
    const CompositingMode previous = g.GetCompositingMode();
    g.SetCompositingMode(CompositingModeSourceCopy);
    g.Clear(Color(0, 0, 0, 0));
    g.SetCompositingMode(previous);
    SolidBrush fill{Color(color)};
    g.FillRectangle(&fill, b, b, width - 2 * b, height - 2 * b);
    // In the light style the swatch back is white, so a white swatch gets a black outline to stand
    // out.
    if (color == 0xFFFFFFFF && m_bLightStyle) {
        Pen outline(Color(0xFF000000), 2.0f);
        g.DrawRectangle(&outline, b, b, width - 2 * b, height - 2 * b);
    }
    if (label.IsEmpty())
        return;
    HDC screen = ::GetDC(nullptr);
    const int dpiY = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    // Point sizes are scaled by 96 divided by the dpi, so the text keeps its 96-dpi pixel size. At
    // 144 dpi a 10-point label becomes 6.67 points, which is still about 13.3 pixels, as 10 points
    // are at 96 dpi.
    REAL factor = 96.0f / static_cast<REAL>(dpiY > 0 ? dpiY : 96);
    if (factor <= 0)
        factor = 1.0f;
    CString face;
    if (const CMgrLanguage* language = GetUiLanguage())
        face = language->FaceName;
    FontFamily family(face);
    // An empty or unknown face name falls back to the generic sans-serif family.
    const FontFamily* use = family.IsAvailable() ? &family : FontFamily::GenericSansSerif();
    Font font(use, (layout == 0 ? 8.0f : 10.0f) * factor, FontStyleBold, UnitPoint);
    StringFormat format;
    format.SetAlignment(StringAlignmentCenter);
    format.SetLineAlignment(StringAlignmentCenter);
    SolidBrush text{Color(0xFE000000)};
    g.DrawString(label, label.GetLength(), &font,
                 RectF(0, 0, static_cast<REAL>(width), static_cast<REAL>(height)), &format, &text);
}
