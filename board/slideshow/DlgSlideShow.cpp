/*
 * Builds and runs the slide-show bar, a layered panel with a full form (index 0) and a simple form
 * (index 1). OnInitDialog loads the background pictures and builds both button tables and the
 * colour picker. It then applies the stored form and places the bar from registry or default
 * values, clamped to the screen. Colour and menu clicks are handled here, and other buttons go to
 * ForwardCommand. Pointer type and pen colour are passed to m_control, which starts a worker.
 * m_bBarBusy covers those steps so the one-second keep-on-top timer does not reorder the window
 * meanwhile.
 */
#include "board/slideshow/DlgSlideShow.h"

#include <algorithm>

#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/services/ImageFiles.h"
#include "board/services/MgrSettingData.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Gdiplus.h"

using namespace Gdiplus;

namespace {

struct BarButton {
    int id;
    TextId tip;
    int icon;  // the pressed picture is the next id
};

// Listed in left-to-right bar order; a tip of 0 gives the button an empty tooltip.
const BarButton kButtons[] = {
    {CDlgSlideShow::kBack, 256, 391},  {CDlgSlideShow::kNext, 255, 389},   {CDlgSlideShow::kArrow, 253, 204},
    {CDlgSlideShow::kPen, 97, 200},    {CDlgSlideShow::kColor, 254, 208},  {CDlgSlideShow::kEraser, 99, 202},
    {CDlgSlideShow::kMenu, 0, 210},    {CDlgSlideShow::kEndShow, 440, 405},
};

bool InSimpleBar(int id)
{
    return id == CDlgSlideShow::kBack || id == CDlgSlideShow::kNext || id == CDlgSlideShow::kMenu ||
           id == CDlgSlideShow::kEndShow;
}

// Swatch colours in ARGB, given to the picker in this order with ids 71 to 78.
const DWORD kPalette[8] = {0xFF080808, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF00FFFF, 0xFFFF00FF, 0xFFFFFF00};

// Pure palette colours and the presentation program's theme colours (COLORREF) they are sent as.
const struct {
    COLORREF palette;
    COLORREF theme;
} kThemeColors[] = {{0x00FF00, 0x50B000}, {0xFF0000, 0xC07000}, {0xFF00FF, 0xA03070}, {0xFFFF00, 0xF0B000}};

// Colours not in the list pass through unchanged, in both directions.
COLORREF ToTheme(COLORREF c)
{
    for (const auto& m : kThemeColors)
        if (m.palette == c)
            return m.theme;
    return c;
}

COLORREF FromTheme(COLORREF c)
{
    for (const auto& m : kThemeColors)
        if (m.theme == c)
            return m.palette;
    return c;
}

COLORREF ArgbToColorref(DWORD argb)
{
    // Swaps the red and blue bytes and drops alpha, for example ARGB 0xFF0000FF becomes COLORREF
    // 0x00FF0000.
    return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}

CMgrSettingData* Settings()
{
    // Null when there is no main dialog; every caller checks before use.
    IMainDialogServices* main = GetMainDialog();
    return main ? main->GetSettings() : nullptr;
}

}  // namespace

CDlgSlideShow::CDlgSlideShow() : CDlgToolBoxBase(IDD_LAYERED_PANEL, nullptr), m_picker(1) {}

CDlgSlideShow::~CDlgSlideShow()
{
    if (m_picker.m_hWnd)
        m_picker.DestroyWindow();
    DeleteButtons();
}

Bitmap* CDlgSlideShow::LoadPicture(int id)
{
    Bitmap* bitmap = nullptr;
    // A bitmap is kept only when loading reports success. Otherwise any bitmap produced is deleted
    // and null is returned, so the background, icon and size code all handle null.
    if (LoadPngResource(id, &bitmap) && bitmap) {
        AddResource(static_cast<UINT>(id), bitmap);
        return bitmap;
    }
    delete bitmap;
    return nullptr;
}

BOOL CDlgSlideShow::OnInitDialog()
{
    CDlgToolBoxBase::OnInitDialog();
    // WS_EX_NOACTIVATE keeps clicks on the bar from activating it.
    ModifyStyleEx(0, WS_EX_NOACTIVATE);

    CMgrSettingData* settings = Settings();
    int size = settings ? settings->OfficeToolBarSize : 0;
    int stored = 0;
    if (settings && settings->Registry && settings->Registry->ReadDWord(L"OfficeToolBarSize", stored)) {
        // The registry value wins over the setting. Anything but 0 or 1 becomes 0; a negative
        // value becomes huge once cast to unsigned, so -1 also gives 0.
        size = static_cast<unsigned>(stored) >= 2 ? 0 : stored;
        settings->OfficeToolBarSize = size;
    }
    // The stored value is the inverse of the index: stored 0 selects the simple form (index 1),
    // stored 1 the full form (index 0).
    const int index = size == 0 ? 1 : 0;

    // Each form's minimum size comes from its background picture; BuildTables can only enlarge it.
    m_pBackground[1] = LoadPicture(206);
    m_pBackground[0] = LoadPicture(207);
    for (int i = 0; i < 2; ++i)
        if (m_pBackground[i])
            m_sizeBar[i] = SIZE{static_cast<LONG>(m_pBackground[i]->GetWidth()),
                                static_cast<LONG>(m_pBackground[i]->GetHeight())};
    BuildTables();
    BuildPicker();
    m_control.m_hOwnerWnd = m_hWnd;
    // Set before ApplySize so the layer gets m_sizeBar rather than zero size.
    m_bSizesKnown = 1;
    m_nSizeIndex = index;  // the stored size: nothing to write back
    ApplySize(index);

    RECT screen{0, 0, 0, 0};
    if (IMainDialogServices* main = GetMainDialog())
        main->GetScreenRect(&screen);
    const int w = m_sizeBar[m_nSizeIndex].cx;
    const int h = m_sizeBar[m_nSizeIndex].cy;
    int x = 0, y = 0;
    // X and Y are read separately, and each value found is copied into the settings.
    const bool haveX = settings && settings->Registry && settings->Registry->ReadDWord(L"OfficeToolBarPositionX", x);
    const bool haveY = settings && settings->Registry && settings->Registry->ReadDWord(L"OfficeToolBarPositionY", y);
    if (settings && haveX)
        settings->OfficeToolBarPositionX = x;
    if (settings && haveY)
        settings->OfficeToolBarPositionY = y;
    // If either coordinate is missing, the bar goes to the screen's bottom-right corner and that
    // position is saved.
    if (!(haveX && haveY)) {
        x = screen.right - w;
        y = screen.bottom - h;
        if (settings)
            settings->SaveOfficeToolBarPosition(x, y);
    }
    const int beforeX = x, beforeY = y;
    // Saved again only when clamping moved the bar.
    ClampInto(screen, x, y);
    if ((x != beforeX || y != beforeY) && settings)
        settings->SaveOfficeToolBarPosition(x, y);
    MoveWindow(x, y, w, h, TRUE);
    SetTimer(kTimerKeepOnTop, 1000);
    return TRUE;
}

void CDlgSlideShow::BuildTables()
{
    // t = 0 builds the full table, t = 1 the simple table, which skips Arrow, Pen, Colour and
    // Eraser.
    for (int t = 0; t < 2; ++t) {
        m_arrButtonInfo[t].RemoveAll();
        int right = 0;
        int tallest = 0;
        for (const BarButton& b : kButtons) {
            if (t == 1 && !InSimpleBar(b.id))
                continue;
            CButtonInfo info(b.id, kButtonPush, b.tip ? static_cast<LPCWSTR>(PanelText(b.tip)) : L"");
            BUTTON_LAYOUT& l = info.m_layout[t];
            l.pIcon = LoadPicture(b.icon);
            l.pPressedIcon = LoadPicture(b.icon + 1);
            // A missing icon lays out as 32 by 32.
            l.size = l.pIcon ? SIZE{static_cast<LONG>(l.pIcon->GetWidth()), static_cast<LONG>(l.pIcon->GetHeight())}
                             : SIZE{32, 32};
            // From (12, 4) with 7-pixel gaps; End Show sits right after the menu button.
            const int x = right == 0 ? 12 : right + (b.id == kEndShow ? 0 : 7);
            l.ptPos = POINT{x, 4};
            right = x + l.size.cx;
            tallest = std::max<int>(tallest, l.size.cy);
            // The same layout is copied into the other slot, so each entry carries one layout in
            // both slots.
            info.m_layout[1 - t] = l;
            m_arrButtonInfo[t].Add(info);
        }
        // Width adds a 12-pixel right margin after the last button, and height adds 4 pixels above
        // and below the tallest. Whichever is larger, this or the background size, is kept.
        m_sizeBar[t].cx = std::max<LONG>(m_sizeBar[t].cx, right + 12);
        m_sizeBar[t].cy = std::max<LONG>(m_sizeBar[t].cy, tallest + 8);
    }
}

void CDlgSlideShow::BuildPicker()
{
    CColorPickerDataArray colors;
    for (int i = 0; i < 8; ++i) {
        CColorPickerData d;
        d.m_nID = 71 + i;
        d.m_nKind = 0;
        d.m_crColor = kPalette[i];
        colors.Add(d);
    }
    m_picker.SetColors(&colors);
    // A solid grey background 56 wide and 173 high, tall enough for the eight 20-pixel swatches
    // with margins. The Graphics object is scoped so it is released before the bitmap is used.
    auto* back = new Bitmap(56, 8 * 21 + 5, PixelFormat32bppARGB);
    {
        Graphics g(back);
        g.Clear(Color(0xFF7F7F7F));
    }
    AddResource(0, back);
    m_picker.m_nColumns = 1;
    for (int l = 0; l < 2; ++l) {
        m_picker.m_sizeSwatch[l] = SIZE{50, 20};
        m_picker.m_nMargin[l] = 3;
    }
    m_picker.SetBackgroundImages(back, back);
    // The picker is created as a layered panel owned by this bar before its layout is set.
    m_picker.Create(IDD_LAYERED_PANEL, this);
    m_picker.SetLayout(0);
    m_picker.SetButtonsNoActivate();
}

void CDlgSlideShow::ApplySize(int index)
{
    CMgrSettingData* settings = Settings();
    // Only a valid index that differs from the current one is written back, stored inverted as in
    // OnInitDialog.
    if ((index == 0 || index == 1) && index != m_nSizeIndex && settings) {
        settings->OfficeToolBarSize = index == 0 ? 1 : 0;
        if (settings->Registry)
            settings->Registry->WriteDWord(L"OfficeToolBarSize", settings->OfficeToolBarSize);
    }
    // Invalid indexes change nothing at all.
    if (index != 0 && index != 1)
        return;
    m_nSizeIndex = index;
    // Before OnInitDialog has sizes, the layer is resized to zero.
    const SIZE size = m_bSizesKnown ? m_sizeBar[index] : SIZE{0, 0};
    ResizeLayer(size.cx, size.cy);
    CreateButtons(&m_arrButtonInfo[index], index);
    SetButtonsNoActivate();
    KeepInsideShowWindow();
    Invalidate(TRUE);
}

void CDlgSlideShow::ClampInto(const RECT& area, int& x, int& y) const
{
    // An empty or inverted area leaves the position as given.
    if (area.right <= area.left || area.bottom <= area.top)
        return;  // no show window: nothing to keep the bar inside
    const int w = m_sizeBar[m_nSizeIndex].cx;
    const int h = m_sizeBar[m_nSizeIndex].cy;
    // Checked in order, left before right and top before bottom. For example, in an area 0 to 1920
    // wide, a 400-wide bar at x = 1700 moves to 1520.
    if (x < area.left)
        x = area.left;
    else if (x + w > area.right)
        x = area.right - w;
    if (y < area.top)
        y = area.top;
    else if (y + h > area.bottom)
        y = area.bottom - h;
}

void CDlgSlideShow::KeepInsideShowWindow()
{
    RECT show;
    // Without a show window rectangle neither the recorded area nor the position changes.
    if (!m_control.GetShowWindowRect(&show))
        return;
    IMainDialogServices* main = GetMainDialog();
    // The main dialog records only a non-empty show rectangle as the bar's area. The bar is then
    // clamped to that rectangle.
    if (main && show.right > show.left && show.bottom > show.top)
        main->SetSlideShowBarRect(show);
    RECT bar;
    GetWindowRect(&bar);
    int x = bar.left, y = bar.top;
    ClampInto(show, x, y);
    MoveWindow(x, y, bar.right - bar.left, bar.bottom - bar.top, TRUE);
}

void CDlgSlideShow::DrawLayer(CDIB* layer)
{
    Graphics g(layer->m_hDC);
    // Cleared to transparent and stretched to the layer, then the base class draws the buttons on
    // top.
    g.Clear(Color(0, 0, 0, 0));
    if (Bitmap* back = m_pBackground[m_nSizeIndex])
        g.DrawImage(back, 0, 0, layer->m_nWidth, layer->m_nHeight);
    CDlgToolBoxBase::DrawLayer(layer);
}

void CDlgSlideShow::OnButtonCommand(COMMAND_DATA* command)
{
    if (!command)
        return;
    IMainDialogServices* main = GetMainDialog();
    if (command->nID == kColor) {
        m_picker.ShowWindow(SW_HIDE);
        SIZE picker{0, 0};
        // The picker's size is taken from its layer, and is zero if the layer has no DC yet.
        if (m_picker.m_dibLayer.m_hDC)
            picker = SIZE{m_picker.m_dibLayer.m_nWidth, m_picker.m_dibLayer.m_nHeight};
        RECT b{0, 0, 0, 0};
        if (CToolBoxButton* button = FindButton(kColor))
            button->GetWindowRect(&b);
        const RECT area = main ? main->GetSlideShowBarRect() : RECT{0, 0, 0, 0};
        // The picker opens below the Colour button if it fits above the area's bottom, else above
        // it. For example, bottom 1000 plus height 173 is not below 1080, so it opens at top minus
        // 173. With no main dialog the area's bottom is 0, so it always opens above.
        const int y = b.bottom + picker.cy < area.bottom ? b.bottom : b.top - picker.cy;
        m_picker.MoveWindow(b.left, y, picker.cx, picker.cy, TRUE);
        m_picker.ShowWindow(SW_SHOWNOACTIVATE);
        m_picker.InvalidateButtons();
        return;
    }
    if (command->nID == kMenu) {
        RECT b{0, 0, 0, 0};
        if (CToolBoxButton* button = FindButton(kMenu))
            button->GetWindowRect(&b);
        // The menu is rebuilt on every click.
        if (m_menu.GetSafeHmenu())
            m_menu.DestroyMenu();
        // Menu 159: one pop-up "toolber" with Simple, Full and camera.
        m_menu.CreateMenu();
        HMENU popup = CreatePopupMenu();
        AppendMenuW(popup, MF_STRING, kMenuSimple, L"simple");
        AppendMenuW(popup, MF_STRING, kMenuFull, L"full");
        AppendMenuW(popup, MF_STRING, kMenuCamera, L"camera");
        m_menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup), L"toolber");
        CMenu* sub = m_menu.GetSubMenu(0);
        // Items are renamed with texts 251 and 252 and the camera item is removed. The tick marks
        // the current form.
        sub->ModifyMenu(kMenuSimple, MF_BYCOMMAND | MF_STRING, kMenuSimple, PanelText(251));
        sub->ModifyMenu(kMenuFull, MF_BYCOMMAND | MF_STRING, kMenuFull, PanelText(252));
        sub->DeleteMenu(kMenuCamera, MF_BYCOMMAND);
        sub->CheckMenuItem(kMenuSimple, MF_BYCOMMAND | (m_nSizeIndex == 1 ? MF_CHECKED : MF_UNCHECKED));
        sub->CheckMenuItem(kMenuFull, MF_BYCOMMAND | (m_nSizeIndex == 0 ? MF_CHECKED : MF_UNCHECKED));
        // The open-menu flag stops the keep-on-top timer while the menu is up.
        if (main) {
            main->SetBarMenuOpen(1);
            ::SetForegroundWindow(main->GetMainWindow());
        }
        UINT flags = TPM_RIGHTBUTTON;
        if (UiLanguageIsRightToLeft())
            flags |= TPM_LAYOUTRTL;
        // TrackPopupMenu returns only once the menu closes, so the flag is cleared afterwards. A
        // chosen item reaches WindowProc as WM_COMMAND.
        sub->TrackPopupMenu(flags, b.right, b.top, this);
        if (main)
            main->SetBarMenuOpen(0);
        return;
    }
    ForwardCommand(command);
}

LRESULT CDlgSlideShow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COLORPICKER_INACTIVE) {
        m_picker.ShowWindow(SW_HIDE);
    } else if (message == WM_COLORPICKER_CHOSEN) {
        m_picker.ShowWindow(SW_HIDE);
        // If the picker cannot resolve the id, opaque black is used. In pen mode the colour
        // becomes the pen colour at once. Otherwise it waits in m_crPendingColor for the
        // pen-colour timer.
        if (const auto* chosen = reinterpret_cast<const COMMAND_DATA*>(lParam)) {
            int kind = 0;
            DWORD argb = 0xFF000000;
            if (!m_picker.GetColor(chosen->nID, &kind, &argb))
                argb = 0xFF000000;
            COLORREF color = ArgbToColorref(argb);
            // Versions above 11 get the mapped theme colour.
            if (OfficeVersionAbove11())
                color = ToTheme(color);
            if (m_nPointerType == 2)
                m_crPenColor = color;
            else
                m_crPendingColor = color;
            COMMAND_DATA pen{kColor, kCommandValueClick, chosen->nDevice};
            ForwardCommand(&pen);
        }
    } else if (message == WM_COMMAND && wParam == kMenuSimple) {
        // After handling, every message still goes to the base class.
        ApplySize(1);
    } else if (message == WM_COMMAND && wParam == kMenuFull) {
        ApplySize(0);
    }
    return CDlgToolBoxBase::WindowProc(message, wParam, lParam);
}

void CDlgSlideShow::OnTimer(UINT_PTR idEvent)
{
    // While m_control is busy this tick does nothing and the timer keeps firing every 200 ms,
    // until the pending colour can be applied.
    if (idEvent == kTimerPenColor && !m_control.IsBusy()) {
        KillTimer(kTimerPenColor);
        m_crPenColor = m_crPendingColor;
        ApplyPenColor();
    } else if (idEvent == kTimerKeepOnTop) {
        IMainDialogServices* main = GetMainDialog();
        // Re-raised only when no bar menu is open, no command is in progress and the bar is
        // visible.
        if ((!main || !main->GetBarMenuOpen()) && !m_bBarBusy && IsWindowVisible()) {
            Invalidate(FALSE);
            SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }
    CDlgToolBoxBase::OnTimer(idEvent);
}

void CDlgSlideShow::OnShowWindow(BOOL show, UINT status)
{
    CDlgToolBoxBase::OnShowWindow(show, status);
    RECT bar;
    GetWindowRect(&bar);
    // On show the bar is clamped into the recorded area; on hide its position is saved.
    if (show) {
        if (IMainDialogServices* main = GetMainDialog()) {
            const RECT area = main->GetSlideShowBarRect();
            int x = bar.left, y = bar.top;
            ClampInto(area, x, y);
            MoveWindow(x, y, bar.right - bar.left, bar.bottom - bar.top, TRUE);
        }
    } else if (CMgrSettingData* settings = Settings()) {
        settings->SaveOfficeToolBarPosition(bar.left, bar.top);
    }
}

void CDlgSlideShow::OnLButtonDown(UINT flags, POINT point)
{
    // The press point is kept so the grabbed spot stays under the cursor while dragging. Capture
    // keeps mouse moves coming outside the bar.
    m_ptPress = point;
    m_bDragging = 1;
    SetCapture();
    CDlgToolBoxBase::OnLButtonDown(flags, point);
}

void CDlgSlideShow::OnMouseMove(UINT flags, POINT point)
{
    if (m_bDragging) {
        POINT cursor;
        GetCursorPos(&cursor);
        // The new top-left is the screen cursor minus the press offset, clamped into the show area
        // when there is a main dialog.
        int x = cursor.x - m_ptPress.x;
        int y = cursor.y - m_ptPress.y;
        if (IMainDialogServices* main = GetMainDialog())
            ClampInto(main->GetSlideShowBarRect(), x, y);
        RECT bar;
        GetWindowRect(&bar);
        MoveWindow(x, y, bar.right - bar.left, bar.bottom - bar.top, TRUE);
    }
    CDlgToolBoxBase::OnMouseMove(flags, point);
}

void CDlgSlideShow::OnLButtonUp(UINT flags, POINT point)
{
    if (m_bDragging) {
        m_bDragging = 0;
        ReleaseCapture();
    }
    CDlgToolBoxBase::OnLButtonUp(flags, point);
}

int CDlgSlideShow::OfficeVersionAbove11() { return m_control.GetOfficeVersion() > 11 ? 1 : 0; }

void CDlgSlideShow::SetPointerType(int type)
{
    // The command (3, with the type) goes to the worker only while a show runs and the control is
    // idle. The local type and the preview change in every case.
    m_bBarBusy = 1;
    if (m_control.IsShowRunning() && !m_control.IsBusy()) {
        m_control.GetOfficeVersion();
        m_control.m_nCommand = 3;
        m_control.m_nPointerType = type;
        m_control.StartWorker();
    }
    m_nPointerType = type;
    const DWORD preview = type == 2 ? MapPenColor(m_crPenColor) : 0xFF115196;  // no swatch has the latter
    m_picker.SetSelectedColor(m_picker.FindColorId(0, preview));
    m_bBarBusy = 0;
}

void CDlgSlideShow::ApplyPenColor()
{
    // Already in pen mode, command 5 sends the colour if the control is idle. Otherwise the bar
    // switches to pen first, and 200 ms later the timer copies the pending colour in and calls
    // this again.
    if (m_nPointerType == 2) {
        m_bBarBusy = 1;
        if (!m_control.IsBusy()) {
            m_control.m_nCommand = 5;
            m_control.m_crColor = m_crPenColor;
            m_control.StartWorker();
        }
        m_picker.SetSelectedColor(m_picker.FindColorId(0, MapPenColor(m_crPenColor)));
        m_bBarBusy = 0;
        return;
    }
    SetPointerType(2);
    SetTimer(kTimerPenColor, 200);
}

DWORD CDlgSlideShow::MapPenColor(COLORREF color)
{
    if (OfficeVersionAbove11())
        color = FromTheme(color);
    // Inverse of ArgbToColorref with full alpha, after undoing the theme mapping for versions
    // above 11. For example, COLORREF 0x0000FF becomes 0xFFFF0000.
    return 0xFF000000u | ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}
