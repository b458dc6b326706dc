/*
 * Builds two layered menus of hover-highlighted push items: a mode menu of three entries and a
 * capture menu of two. Each entry comes from a fixed table of command id, text id and picture ids.
 * Pictures are composed at both sizes in two passes. A measuring pass fixes each entry's width
 * from its icon and text, the widths are then equalised across the menu, and a drawing pass
 * renders the face and two flat plates, each registered with AddResource. ShowMenu redraws the
 * check mark or disabled look, resizes the layer to the stored menu size and creates the buttons.
 * DrawLayer paints the ground, the border and the mode menu's column line. OnInitDialog must run
 * before ShowMenu, which uses a zero size until then.
 */
#include "board/panels/ToolBoxMenu.h"

#include <algorithm>

#include "board/panels/SubPanelButtons.h"
#include "board/services/ImageFiles.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/window/WinUser.h"

namespace {

// id is the button's command id, text goes to GetLangText, icon holds one picture id per size, and
// disabledIcon is the picture used when disabled, with 0 meaning none.
struct MenuItem {
    int id;
    int text;
    int icon[2];
    int disabledIcon;
};
constexpr MenuItem kModeItems[] = {{101, 476, {772, 776}, 0}, {102, 475, {775, 779}, 0}, {100, 93, {774, 778}, 0}};
constexpr MenuItem kCaptureItems[] = {{132, 479, {260, 260}, 0}, {133, 480, {262, 262}, 962}};
constexpr int kCheckMarks[2] = {773, 777};
constexpr uint32_t kMenuGround = 0xFEDCDCDC;
constexpr uint32_t kMenuLine = 0xFEB4B4B4;

// Both tables are searched in turn; an unknown id gives null, and BuildMenuItemImages then does
// nothing.
const MenuItem* FindItem(int id)
{
    for (const MenuItem& item : kModeItems)
        if (item.id == id)
            return &item;
    for (const MenuItem& item : kCaptureItems)
        if (item.id == id)
            return &item;
    return nullptr;
}

CString ItemText(int textId)
{
    const CMgrLanguage* language = GetUiLanguage();
    return language ? GetLangText(*language, textId) : CString();
}

CString FaceName()
{
    const CMgrLanguage* language = GetUiLanguage();
    return language && !language->FaceName.IsEmpty() ? language->FaceName : CString(L"Tahoma");
}

// Points of a text B pixels high: half the height at the screen's resolution.
Gdiplus::REAL TextPoints(int height)
{
    HDC screen = ::GetDC(nullptr);
    int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    if (dpi <= 0)
        dpi = 96;
    // For example, a height of 40 at 96 dpi gives 15 pt.
    return static_cast<Gdiplus::REAL>(height) * 72.0f / static_cast<Gdiplus::REAL>(dpi) * 0.5f;
}

Gdiplus::Bitmap* LoadPicture(int id)
{
    Gdiplus::Bitmap* bitmap = nullptr;
    // An id of 0 or below means no picture. The caller owns the returned bitmap and deletes it.
    if (id <= 0 || !LoadPngResource(id, &bitmap))
        return nullptr;
    return bitmap;
}

}  // namespace

CToolBoxMenu::CToolBoxMenu() : CDlgToolBoxBase(IDD_LAYERED_PANEL, nullptr) {}

CToolBoxMenu::~CToolBoxMenu()
{
    m_arrModeItems.RemoveAll();
    m_arrCaptureItems.RemoveAll();
}

BOOL CToolBoxMenu::OnInitDialog()
{
    CDlgToolBoxBase::OnInitDialog();
    BuildModeMenu();
    BuildCaptureMenu();
    m_bInitialized = 1;
    return TRUE;
}

BOOL CToolBoxMenu::MeasureMenuText(const CString& text, int height, float* boxWidth, float* boxHeight)
{
    if (text.IsEmpty())
        return FALSE;
    // The scratch bitmap only supplies a Graphics for measuring; its height is kept at least 1.
    Gdiplus::Bitmap scratch(200, height > 0 ? height : 1, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&scratch);
    Gdiplus::FontFamily family(FaceName().GetString());
    Gdiplus::Font font(&family, TextPoints(height), Gdiplus::FontStyleBold, Gdiplus::UnitPoint);
    Gdiplus::RectF measured;
    g.MeasureString(text.GetString(), text.GetLength(), &font, Gdiplus::PointF(0, 0), &measured);
    if (boxWidth)
        *boxWidth = measured.Width;
    if (boxHeight)
        *boxHeight = measured.Height;
    return TRUE;
}

BOOL CToolBoxMenu::ComposeMenuItem(bool rightToLeft, int size, Gdiplus::Bitmap* target, int* width, int* height,
                                   int icon, const CString& text, int disabled)
{
    Gdiplus::Bitmap* picture = LoadPicture(icon);
    if (!picture && text.IsEmpty())
        return FALSE;
    // The height is 32 or 40, raised to the icon's height if the icon is taller. The width is the
    // icon width, plus the gap d and the rounded text width when there is text. For example, a
    // 32-pixel icon with text 50.4 wide at the small size gives 32 + 7 + 50 = 89. With a null
    // target, the function only measures.
    int b = size ? 40 : 32;
    int w = 0;
    int iconWidth = 0;
    if (picture) {
        iconWidth = static_cast<int>(picture->GetWidth());
        w = iconWidth;
        b = std::max(b, static_cast<int>(picture->GetHeight()));
    }
    const int d = size ? 9 : 7;
    struct {
        float Width = 0;
        float Height = 0;
    } textBox;
    const bool hasText = MeasureMenuText(text, b, &textBox.Width, &textBox.Height);
    if (hasText)
        w += d + static_cast<int>(textBox.Width + 0.5f);
    if (width)
        *width = w;
    if (height)
        *height = b;
    if (target) {
        Gdiplus::Graphics g(target);
        if (picture)
            g.DrawImage(picture, rightToLeft ? w - iconWidth : 0, 0, iconWidth, static_cast<int>(picture->GetHeight()));
        if (hasText) {
            g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
            Gdiplus::FontFamily family(FaceName().GetString());
            Gdiplus::Font font(&family, TextPoints(b), Gdiplus::FontStyleRegular, Gdiplus::UnitPoint);
            Gdiplus::SolidBrush ink(Gdiplus::Color(disabled ? 0xFFA0A0A0 : 0xFF000000));
            const float x = rightToLeft ? static_cast<float>(w - d - iconWidth) - textBox.Width
                                        : static_cast<float>(d + iconWidth);
            g.DrawString(text.GetString(), text.GetLength(), &font,
                         Gdiplus::PointF(x, static_cast<float>(b) / 2 - textBox.Height / 2), &ink);
        }
    }
    // The picture is loaded on every call and freed here, whether or not anything was drawn.
    delete picture;
    return TRUE;
}

void CToolBoxMenu::BuildMenuItemImages(CButtonInfo& item, int checkColumn, int measureOnly, int checked,
                                       int disabled)
{
    const MenuItem* def = FindItem(item.m_nID);
    if (!def)
        return;
    const bool rtl = UiLanguageIsRightToLeft();
    const CString text = ItemText(def->text);
    for (int size = 0; size < 2; ++size) {
        // A check column reserves a square as wide as the row's base height, with no margin;
        // without one, a margin of 20 is used. The measuring pass stores the content width plus
        // margin, column and 25 or 30 of padding: 89 + 0 + 32 + 25 = 146 for a small mode entry.
        const int h = size ? 40 : 32;
        const int cw = checkColumn ? h : 0;
        const int mg = checkColumn ? 0 : 20;
        const int icon = disabled && def->disabledIcon ? def->disabledIcon : def->icon[size];
        BUTTON_LAYOUT& layout = item.m_layout[size];
        if (measureOnly) {
            int w = 0;
            int height = 0;
            ComposeMenuItem(rtl, size, nullptr, &w, &height, icon, text, disabled);
            layout.size = SIZE{w + mg + cw + (size ? 30 : 25), height};
            continue;
        }
        const int W = layout.size.cx;
        const int H = layout.size.cy;
        // The drawing pass uses the stored size and skips a size still at zero, so measuring must
        // run first.
        if (W <= 0 || H <= 0)
            continue;
        // The face bitmap is made and registered once. Later calls, such as those from ShowMenu,
        // clear it and redraw it in place.
        if (!layout.pIcon) {
            layout.pIcon = new Gdiplus::Bitmap(W, H, PixelFormat32bppARGB);
            AddResource(0, layout.pIcon);
        }
        {
            Gdiplus::Graphics g(layout.pIcon);
            g.Clear(Gdiplus::Color(0, 0, 0, 0));
            if (checked) {
                if (Gdiplus::Bitmap* mark = LoadPicture(kCheckMarks[size])) {
                    const int mw = static_cast<int>(mark->GetWidth());
                    g.DrawImage(mark, rtl ? W - mw : 0, 0, mw, static_cast<int>(mark->GetHeight()));
                    delete mark;
                }
            }
            if (checkColumn) {
                Gdiplus::Pen line(Gdiplus::Color(kMenuLine), 1);
                const int x = rtl ? W - cw : cw;
                g.DrawLine(&line, x, 0, x, H);
            }
            Gdiplus::Bitmap composed(W, H, PixelFormat32bppARGB);
            int cwidth = 0;
            // The composed entry is placed after the column and margin; right to left, it is
            // anchored so that its right end sits that far from the right edge.
            if (ComposeMenuItem(rtl, size, &composed, &cwidth, nullptr, icon, text, disabled))
                g.DrawImage(&composed, rtl ? W - cw - cwidth - mg : cw + mg, 0, W, H);
        }
        auto plate = [this, W, H](uint32_t colour) {
            auto* bitmap = new Gdiplus::Bitmap(W, H, PixelFormat32bppARGB);
            Gdiplus::Graphics g(bitmap);
            g.Clear(Gdiplus::Color(colour));
            AddResource(0, bitmap);
            return bitmap;
        };
        // The plates are created only once, so redraws for the check mark or disabled look reuse
        // them.
        if (!layout.pBackPressed)
            layout.pBackPressed = plate(0xFE4B4B4B);
        if (!layout.pBackNormal)
            layout.pBackNormal = plate(kMenuGround);
    }
}

void CToolBoxMenu::BuildModeMenu()
{
    // All entries are measured, set to the widest width, and only then drawn, so each face and
    // plate in the menu has the same width.
    CButtonInfo items[3];
    for (int i = 0; i < 3; ++i) {
        items[i] = CButtonInfo(kModeItems[i].id, kButtonPush, L"");
        BuildMenuItemImages(items[i], 1, 1, 0, 0);
    }
    for (int size = 0; size < 2; ++size) {
        LONG widest = 0;
        for (const CButtonInfo& item : items)
            widest = std::max(widest, item.m_layout[size].size.cx);
        for (CButtonInfo& item : items)
            item.m_layout[size].size.cx = widest;
    }
    for (CButtonInfo& item : items) {
        item.m_bHoverHighlight = 1;
        BuildMenuItemImages(item, 1, 0, 0, 0);
    }
    m_arrModeItems.RemoveAll();
    // Whiteboard, annotation, mouse from the top.
    CButtonInfo& whiteboard = items[1];
    CButtonInfo& annotation = items[0];
    CButtonInfo& mouse = items[2];
    for (int size = 0; size < 2; ++size) {
        // Entries stack from a top margin of 11 or 12. The menu is 2 pixels wider than an entry
        // for the border, and the margin is repeated at the bottom: three 32-high entries give y =
        // 107 and a height of 118. The max keeps any larger size stored earlier.
        const int top = size ? 12 : 11;
        int y = top;
        for (CButtonInfo* item : {&whiteboard, &annotation, &mouse}) {
            item->m_layout[size].ptPos = POINT{1, y};
            y += item->m_layout[size].size.cy;
        }
        SIZE& menu = m_sizeMenu[size][1];
        menu.cx = std::max<LONG>(menu.cx, whiteboard.m_layout[size].size.cx + 2);
        menu.cy = std::max<LONG>(menu.cy, y + top);
    }
    m_arrModeItems.Add(whiteboard);
    m_arrModeItems.Add(annotation);
    m_arrModeItems.Add(mouse);
}

void CToolBoxMenu::BuildCaptureMenu()
{
    CButtonInfo items[2];
    for (int i = 0; i < 2; ++i) {
        items[i] = CButtonInfo(kCaptureItems[i].id, kButtonPush, L"");
        BuildMenuItemImages(items[i], 0, 1, 0, 0);
    }
    for (int size = 0; size < 2; ++size) {
        const LONG widest = std::max(items[0].m_layout[size].size.cx, items[1].m_layout[size].size.cx);
        for (CButtonInfo& item : items)
            item.m_layout[size].size.cx = widest;
    }
    for (CButtonInfo& item : items) {
        item.m_bHoverHighlight = 1;
        BuildMenuItemImages(item, 0, 0, 0, 0);
    }
    m_arrCaptureItems.RemoveAll();
    for (int size = 0; size < 2; ++size) {
        // The capture menu stacks its two entries the same way, with a margin of 21 above and
        // below.
        const int top = 21;
        items[0].m_layout[size].ptPos = POINT{1, top};
        items[1].m_layout[size].ptPos = POINT{1, top + items[0].m_layout[size].size.cy};
        SIZE& menu = m_sizeMenu[size][2];
        menu.cx = std::max<LONG>(menu.cx, items[0].m_layout[size].size.cx + 2);
        menu.cy = std::max<LONG>(menu.cy, top + items[0].m_layout[size].size.cy + items[1].m_layout[size].size.cy + top);
    }
    m_arrCaptureItems.Add(items[0]);
    m_arrCaptureItems.Add(items[1]);
}

void CToolBoxMenu::ShowMenu(int kind, int size)
{
    // Only kinds 1 (mode) and 2 (capture) are shown, and any other size becomes 1.
    if (kind != 1 && kind != 2)
        return;
    if (size != 0 && size != 1)
        size = 1;
    CButtonInfoArray* table = nullptr;
    if (kind == 1) {
        // The mode entries are redrawn so that only the one matching m_nCheckedMode carries the
        // check mark.
        for (INT_PTR i = 0; i < m_arrModeItems.GetSize(); ++i)
            BuildMenuItemImages(m_arrModeItems[i], 1, 0, m_arrModeItems[i].m_nID == m_nCheckedMode, 0);
        table = &m_arrModeItems;
    } else {
        // Only the second capture entry, and only when its id is 133, is redrawn with the disabled
        // flag. The capture menu always uses the normal size.
        if (m_arrCaptureItems.GetSize() > 1 && m_arrCaptureItems[1].m_nID == 133)
            BuildMenuItemImages(m_arrCaptureItems[1], 0, 0, 0, m_bCaptureAreaDisabled);
        table = &m_arrCaptureItems;
        size = 1;
    }
    m_nMenuKind = kind;
    m_nMenuSize = size;
    // Before initialisation the layer and window are sized to 0 x 0.
    const SIZE menu = m_bInitialized ? m_sizeMenu[size][kind] : SIZE{0, 0};
    ResizeLayer(menu.cx, menu.cy);
    SetWindowPos(nullptr, 0, 0, menu.cx, menu.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CreateButtons(table, size);
}

void CToolBoxMenu::DrawLayer(CDIB* layer)
{
    if (!layer || !layer->m_hDC)
        return;
    {
        Gdiplus::Graphics g(layer->m_hDC);
        g.Clear(Gdiplus::Color(kMenuGround));
        Gdiplus::Pen line(Gdiplus::Color(kMenuLine), 1);
        const int w = layer->m_nWidth;
        const int h = layer->m_nHeight;
        g.DrawRectangle(&line, 0, 0, w - 1, h - 1);
        if (m_nMenuKind == 1) {
            // The line falls at 33 or 41, which is the entries' x of 1 plus their 32 or 40 check
            // column, so it lines up with the line drawn in each face.
            const int column = m_nMenuSize ? 41 : 33;
            const int x = UiLanguageIsRightToLeft() ? w - column : column;
            g.DrawLine(&line, x, 0, x, h);
        }
    }
    // The base class's drawing runs last, over the ground and lines.
    CDlgToolBoxBase::DrawLayer(layer);
}
