/*
 * Runs the in-place text entry, a bordered popup holding a rich edit control, with a CDlgTextForm
 * panel kept just above it. Setup and Place load an object's RTF and fit the entry to the zoomed
 * page rectangle. Every text change regrows the entry to the laid-out text and syncs the panel's
 * face, size and colour to the caret. Panel commands arrive through FormatPanelCallback and change
 * the edit's formatting, and 307 goes on to the owner's callback. RenderText draws the content
 * into a bitmap and measures each line's inked box.
 */
#include "board/canvas/DlgTextInput.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "board/document/SLWText.h"
#include "board/panels/MainDialogServices.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/window/Display.h"
#include "platform/window/DialogTemplate.h"

namespace {

// Only red, green and blue survive: 0x80112233 becomes RGB(0x11, 0x22, 0x33), and ToArgb turns
// that back into 0xFF112233 with full alpha.
COLORREF ToColorRef(DWORD argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }
DWORD ToArgb(COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

RECT ScreenArea()
{
    RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (IMainDialogServices* main = GetMainDialog())
        main->GetScreenRect(&area);
    return area;
}

}  // namespace

void CDlgTextInput::RegisterTemplate()
{
    // The function-local static runs the registration once, however often this is called; the
    // template is a bordered popup 116 by 53 dialog units.
    static const bool registered = [] {
        platform::window::DialogTemplateDesc desc;
        desc.style = WS_POPUP | WS_BORDER;
        desc.cx = 116;
        desc.cy = 53;
        platform::window::RegisterDialogTemplate(kTemplateId, desc);
        return true;
    }();
    (void)registered;
}

CDlgTextInput::CDlgTextInput() : CDialog(kTemplateId, nullptr) {}

CDlgTextInput::~CDlgTextInput()
{
    if (m_form.m_hWnd)
        m_form.DestroyWindow();
    if (m_edit.m_hWnd)
        m_edit.DestroyWindow();
}

BOOL CDlgTextInput::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (UiLanguageIsRightToLeft())
        ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    RECT client;
    GetClientRect(&client);
    // The edit fills the client area but is never less than 32 px tall.
    m_edit.Create(WS_VISIBLE | ES_MULTILINE, RECT{0, 0, client.right, std::max<LONG>(client.bottom, 32)}, this,
                  kEditId);
    // The edit's DPI feeds the twip conversions in RequestResize, RenderText and SizeFromTwips,
    // which use 96 when it is not positive.
    if (HDC dc = ::GetDC(m_edit.m_hWnd)) {
        m_edit.m_nDpiX = ::GetDeviceCaps(dc, LOGPIXELSX);
        m_edit.m_nDpiY = ::GetDeviceCaps(dc, LOGPIXELSY);
        ::ReleaseDC(m_edit.m_hWnd, dc);
    }
    m_edit.m_rcRender = RECT{0, 0, client.right, std::max<LONG>(client.bottom, 32)};
    m_edit.UpdateWrapWidth();
    // The layout is handed over before Create so the panel's OnInitDialog applies it; the callback
    // is hooked after Create, so panel commands reach OnFormatCommand only from then on.
    m_form.m_nLayout = m_nLayout;
    m_form.Create(IDD_LAYERED_PANEL, this);
    m_form.m_pfnCommand = &CDlgTextInput::FormatPanelCallback;
    m_form.m_pCommandContext = this;
    return TRUE;
}

BOOL CDlgTextInput::PreTranslateMessage(MSG* msg)
{
    // Escape and the system close are swallowed so neither dismisses the entry.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return TRUE;
    if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_CLOSE)
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

LRESULT CDlgTextInput::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // The control tells every change of its text: the entry grows with it and the panel follows the caret.
        if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_CHANGE) {
            // With noResize set the height stays as placed, but the panel is still synced.
            if (!m_bNoResize)
                RequestResize();
            OnSelChange();
            return 0;
        }
        break;
    case WM_MOVE:
        // The short casts keep positions left of or above the primary screen negative.
        OnMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        break;
    case WM_HELP:
        return 1;
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CDlgTextInput::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (m_edit.m_hWnd)
        m_edit.MoveWindow(0, 0, cx, std::max(cy, 32));
}

void CDlgTextInput::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    if (m_form.m_hWnd) {
        // The panel shows without activation so the focus stays in the edit.
        m_form.ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
        m_form.InvalidateButtons();
    }
    m_bShown = show ? 1 : 0;
}

void CDlgTextInput::OnMove(int x, int y)
{
    if (!m_form.m_hWnd)
        return;
    // The panel sits above the entry at its layout size, kept inside the area horizontally. An
    // entry at y = 30 with a 50 px panel gives top = -20, so the panel moves to the entry's bottom
    // instead, lifted if it would pass the area's bottom.
    const RECT area = ScreenArea();
    const SIZE size = m_form.LayoutSize(m_nLayout);
    int left = std::max<int>(area.left, std::min<int>(x, area.right - size.cx));
    int top = y - size.cy;
    if (top < area.top) {
        RECT own;
        GetWindowRect(&own);
        top = std::min<int>(own.bottom, area.bottom - size.cy);
    }
    m_form.SetWindowPos(nullptr, left, top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgTextInput::Setup(int modalState, int keyboardOpened, CSLWText* object, const RECT* pageRect, int noResize)
{
    m_nModalState = modalState;
    m_bKeyboardOpened = keyboardOpened;
    m_pObject = object;
    if (pageRect)
        m_rcPage = *pageRect;
    m_bNoResize = noResize;
    // A fresh setup drops the earlier placement and zoom until Place sets them again.
    m_rcPlaced = m_rcPage;
    m_fZoom = 1.0f;
    if (!m_edit.m_hWnd)
        return;
    m_edit.SetWindowText(L"");
    // Stored RTF is reloaded, and a fill colour with zero alpha means no background.
    if (object && object->GetRtfData() && object->GetRtfLength() > 0) {
        LoadRtf(object->GetRtfData(), object->GetRtfLength());
        SetBackground(ToColorRef(object->m_clrFill), (object->m_clrFill >> 24) == 0);
    }
    const int end = m_edit.GetWindowTextLength();
    m_edit.SetSel(end, end);
}

void CDlgTextInput::Place(BOOL show, RECT rect, float zoom)
{
    // In right-to-left UI a zoomed rectangle keeps its size and is shifted left by width * (1 -
    // zoom): width 200 at zoom 0.5 moves 100 px left.
    if (UiLanguageIsRightToLeft() && zoom != 1.0f) {
        const int width = rect.right - rect.left;
        const int shift = static_cast<int>(width * (1.0f - zoom));
        rect.left -= shift;
        rect.right -= shift;
        zoom = 1.0f;
    }
    m_fZoom = zoom;
    // The size scales from the top-left corner; m_rcPlaced keeps this client-sized rectangle as
    // the minimum height for OnRequestResize.
    rect.right = rect.left + static_cast<int>((rect.right - rect.left) * zoom);
    rect.bottom = rect.top + static_cast<int>((rect.bottom - rect.top) * zoom);
    m_rcPlaced = rect;
    RECT window = rect;
    if (m_hWnd) {
        RECT wr, cr;
        GetWindowRect(&wr);
        GetClientRect(&cr);
        // The border is added around the client rectangle and split between the two sides; an odd
        // amount puts the larger half on the right and bottom.
        const int bx = (wr.right - wr.left) - cr.right, by = (wr.bottom - wr.top) - cr.bottom;
        window.left -= bx / 2;
        window.top -= by / 2;
        window.right += bx - bx / 2;
        window.bottom += by - by / 2;
    }
    const RECT area = ScreenArea();
    const int w = window.right - window.left, h = window.bottom - window.top;
    // Only the position is clamped to the area; the size is kept.
    if (window.left < area.left)
        window.left = area.left;
    else if (window.right > area.right)
        window.left = area.right - w;
    if (window.top < area.top)
        window.top = area.top;
    else if (window.bottom > area.bottom)
        window.top = area.bottom - h;
    if (m_hWnd)
        SetWindowPos(nullptr, window.left, window.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    if (!m_bNoResize)
        RequestResize();
    if (show && m_hWnd) {
        ShowWindow(SW_SHOW);
        SetForegroundWindow();
        m_edit.SetFocus();
    }
}

void CDlgTextInput::RequestResize()
{
    if (!m_edit.m_hWnd)
        return;
    RECT client;
    m_edit.GetClientRect(&client);
    // Laying out against a 1 px tall DIB measures the text without drawing it on screen.
    CDIB probe;
    probe.Create(std::max<LONG>(1, client.right), 1, 32);
    const int dpiX = m_edit.m_nDpiX > 0 ? m_edit.m_nDpiX : 96, dpiY = m_edit.m_nDpiY > 0 ? m_edit.m_nDpiY : 96;
    FORMATRANGE range;
    range.hdc = probe.m_hDC;
    range.hdcTarget = probe.m_hDC;
    // FORMATRANGE works in twips: 300 px at 96 DPI gives 4500 twips of width, and the height of
    // 1000 inches lets every line lay out.
    range.rc = RECT{0, 0, static_cast<LONG>(client.right * 1440 / dpiX), 1440 * 1000};
    range.rcPage = range.rc;
    range.chrg = CHARRANGE{0, -1};
    int bottom = 0;
    for (const RECT& cell : platform::window::GetRichEditCharCells(m_edit.m_hWnd, range))
        bottom = std::max<int>(bottom, cell.bottom);
    // An empty entry still asks for one line.
    if (bottom == 0)
        bottom = static_cast<int>(std::lround(m_form.m_nDefaultSize * 1.3));
    (void)dpiY;
    // Four pixels are added below the last line; with empty text and the default size 20 this asks
    // for lround(26.0) + 4 = 30.
    OnRequestResize(bottom + 4);
}

void CDlgTextInput::OnRequestResize(int height)
{
    if (!m_hWnd)
        return;
    // Never shorter than where the entry was placed; the width stays the control's.
    height = std::max<int>(height, m_rcPlaced.bottom - m_rcPlaced.top);
    RECT wr, cr;
    GetWindowRect(&wr);
    GetClientRect(&cr);
    // The border sizes turn the client size into a window size; only the height changes, and the
    // position stays.
    const int by = (wr.bottom - wr.top) - cr.bottom;
    const int bx = (wr.right - wr.left) - cr.right;
    SetWindowPos(nullptr, 0, 0, cr.right + bx, height + by, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgTextInput::ResetFormat(int layout)
{
    m_nLayout = layout ? 1 : 0;
    m_form.m_nLayout = m_nLayout;
    // The panel relays out only once it has initialised; before that the layout is just stored.
    if (m_form.m_bInitialised)
        m_form.ApplyLayout(m_nLayout);
    if (!m_edit.m_hWnd)
        return;
    // Each default goes to the edit and is mirrored in the panel's state, so its fields and font
    // picker show the same values.
    m_edit.SetFontFace(m_form.m_defaultFont, TRUE);
    m_edit.SetFontSize(static_cast<float>(m_form.m_nDefaultSize), TRUE);
    m_form.m_nCurrentSize = m_form.m_nDefaultSize;
    m_form.m_nCurrentSizeIndex = m_form.FindSizeItem(m_form.m_nDefaultSize);
    m_form.m_currentFont = m_form.m_defaultFont;
    m_form.m_bBackNone = m_form.m_bDefaultBackNone;
    m_form.m_crBack = m_form.m_crDefaultBack;
    SetBackground(ToColorRef(m_form.m_crDefaultBack), m_form.m_bDefaultBackNone);
    m_form.m_crFont = m_form.m_crDefaultFont;
    m_edit.SetTextColor(ToColorRef(m_form.m_crDefaultFont), TRUE);
    if (m_form.m_fontPicker.m_hWnd)
        m_form.m_fontPicker.SetSelectedColor(m_form.m_fontPicker.FindColorId(0, m_form.m_crDefaultFont));
    // Selecting everything clears bold, italic and underline across the text, then the caret
    // returns to the start.
    m_edit.SetSel(0, -1);
    m_edit.SetBold(FALSE);
    m_edit.SetItalic(FALSE);
    m_edit.SetUnderline(FALSE);
    m_edit.SetSel(0, 0);
}

void CDlgTextInput::SetBackground(COLORREF colour, BOOL none)
{
    // With none set the edit shows white, while m_crBack keeps the colour for later.
    m_bBackNone = none ? 1 : 0;
    m_crBack = colour;
    if (m_edit.m_hWnd)
        m_edit.SetBackgroundColor(FALSE, none ? RGB(255, 255, 255) : colour);
}

// 0 stands for no background; any other result is the colour with full alpha.
DWORD CDlgTextInput::GetBackgroundArgb() const { return m_bBackNone ? 0 : ToArgb(m_crBack); }

void CDlgTextInput::LoadRtf(const BYTE* bytes, int length)
{
    if (!m_edit.m_hWnd || !bytes || length <= 0)
        return;
    m_edit.SetRtf(bytes, length);
    // Faces that are not installed become the default; a face known under another family name takes the
    // installed name.
    const int total = m_edit.GetWindowTextLength();
    // Each character is checked on its own. An unknown face becomes the panel's default, a face
    // found only by family name takes the installed name, and an exact match is left alone.
    for (int i = 0; i < total; ++i) {
        m_edit.SetSel(i, i + 1);
        LOGFONTW font = m_edit.GetFontFace();
        int matched = 0;
        if (m_form.FindFontItem(font, &matched) < 0)
            m_edit.SetFontFace(m_form.m_defaultFont, FALSE);
        else if (matched)
            m_edit.SetFontFace(font, FALSE);
    }
    m_edit.SetSel(0, 0);
}

Gdiplus::Bitmap* CDlgTextInput::RenderText(std::vector<Gdiplus::RectF>* lines)
{
    if (!m_edit.m_hWnd)
        return nullptr;
    CString text;
    m_edit.GetWindowText(text);
    // Whitespace-only text counts as empty and gives no bitmap.
    text.Trim();
    if (text.IsEmpty())
        return nullptr;
    RECT client;
    m_edit.GetClientRect(&client);
    const int w = std::max<int>(1, client.right), h = std::max<int>(1, client.bottom);
    m_edit.m_rcRender = RECT{0, 0, w, h};
    // The bitmap is allocated with new and returned to the caller; nothing here frees it.
    auto* bitmap = new Gdiplus::Bitmap(w, h, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(bitmap);
        m_edit.DrawContent(&g, m_bBackNone ? RGB(255, 255, 255) : m_crBack, m_bBackNone);
    }
    if (!lines)
        return bitmap;
    lines->clear();
    // Line tops from the laid-out character cells.
    CDIB probe;
    probe.Create(w, 1, 32);
    const int dpiX = m_edit.m_nDpiX > 0 ? m_edit.m_nDpiX : 96, dpiY = m_edit.m_nDpiY > 0 ? m_edit.m_nDpiY : 96;
    FORMATRANGE range;
    range.hdc = probe.m_hDC;
    range.hdcTarget = probe.m_hDC;
    // The layout height is twice the client height in twips, so lines past the visible area still
    // get cells.
    range.rc = RECT{0, 0, static_cast<LONG>(w * 1440 / dpiX), static_cast<LONG>(h * 1440 / dpiY * 2)};
    range.rcPage = range.rc;
    range.chrg = CHARRANGE{0, -1};
    // The set keeps one sorted entry per distinct cell top, and these become the line starts.
    std::set<int> tops;
    for (const RECT& cell : platform::window::GetRichEditCharCells(m_edit.m_hWnd, range))
        tops.insert(static_cast<int>(cell.top));
    std::vector<int> starts(tops.begin(), tops.end());
    if (starts.empty())
        starts.push_back(0);
    Gdiplus::BitmapData data;
    Gdiplus::Rect all(0, 0, w, h);
    // If the pixels cannot be read, the bitmap is still returned with lines left empty.
    if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return bitmap;
    // Pixels outside the bitmap read as transparent, so opaque pixels on the border count as
    // edges.
    auto alpha = [&](int x, int y) -> int {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return 0;
        return static_cast<const BYTE*>(data.Scan0)[static_cast<ptrdiff_t>(y) * data.Stride + x * 4 + 3];
    };
    // Each line runs from its top to the next line's top, and the last one to the bitmap's bottom.
    for (size_t i = 0; i < starts.size(); ++i) {
        const int top = std::max(0, starts[i]);
        const int bottom = i + 1 < starts.size() ? std::min(h, starts[i + 1]) : h;
        int l = w, t = h, r = -1, b = -1;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < w; ++x) {
                if (alpha(x, y) == 0)
                    continue;
                // Pixels with four opaque neighbours are skipped; a shape's extreme pixels always
                // have a transparent neighbour, so the box is the same as over all opaque pixels.
                if (alpha(x - 1, y) && alpha(x + 1, y) && alpha(x, y - 1) && alpha(x, y + 1))
                    continue;
                l = std::min(l, x);
                t = std::min(t, y);
                r = std::max(r, x);
                b = std::max(b, y);
            }
        }
        // A line without ink gives an empty rectangle at its top, so lines keeps one entry per
        // line start.
        if (r < 0)
            lines->emplace_back(0.0f, static_cast<float>(top), 0.0f, 0.0f);
        else
            lines->emplace_back(static_cast<float>(l), static_cast<float>(t), static_cast<float>(r - l + 1),
                                static_cast<float>(b - t + 1));
    }
    bitmap->UnlockBits(&data);
    return bitmap;
}

int CDlgTextInput::SizeFromTwips(int twips) const
{
    const int dpi = m_edit.m_nDpiY > 0 ? m_edit.m_nDpiY : 96;
    // At 192 DPI sizes 8 and 9 fall to 50 and 60 twips, which the rule below cannot tell apart.
    if (dpi == 192 && twips <= 60)
        return twips == 60 ? 9 : 8;
    // A size converts to twips at this DPI, truncated to tens: at 96 DPI size 20 gives 300 and
    // size 11 gives 160.
    auto toTwips = [&](int size) { return size * 1440 / dpi / 10 * 10; };
    for (int size : CDlgTextForm::kSizes) {
        if (toTwips(size) == twips)
            return size;
    }
    // Without an exact hit the nearest size within 71 twips wins, and the first one wins a tie. At
    // 96 DPI, 170 is 10 from both 11 (160) and 12 (180) and gives 11; farther values give 20.
    int best = -1, bestDiff = 72;
    for (int size : CDlgTextForm::kSizes) {
        const int diff = std::abs(toTwips(size) - twips);
        if (diff < bestDiff) {
            bestDiff = diff;
            best = size;
        }
    }
    return best > 0 ? best : CDlgTextForm::kDefaultSize;
}

void CDlgTextInput::OnSelChange()
{
    if (!m_edit.m_hWnd)
        return;
    bool redraw = false;
    LOGFONTW font = m_edit.GetFontFace();
    // Only exact names match here; a face not in the list leaves the panel's font as it is.
    const int index = m_form.FindFontItem(font, nullptr);
    if (index >= 0 && index != m_form.m_nCurrentFont) {
        m_form.m_nCurrentFont = index;
        auto it = m_form.m_faces.find(m_form.m_fontItems[index].strText);
        if (it != m_form.m_faces.end())
            m_form.m_currentFont = it->second;
        redraw = true;
    }
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    m_edit.GetSelectionCharFormat(format);
    const int size = SizeFromTwips(format.yHeight);
    const int sizeIndex = m_form.FindSizeItem(size);
    if (sizeIndex >= 0 && size != m_form.m_nCurrentSize) {
        m_form.m_nCurrentSize = size;
        m_form.m_nCurrentSizeIndex = sizeIndex;
        redraw = true;
    }
    // The panel redraws only when its face or size actually changed.
    if (redraw && m_form.m_hWnd)
        m_form.RedrawLayer();
    // The font colour and the picker's selection follow the caret on every call.
    m_form.m_crFont = ToArgb(m_edit.GetTextColor());
    if (m_form.m_fontPicker.m_hWnd)
        m_form.m_fontPicker.SetSelectedColor(m_form.m_fontPicker.FindColorId(0, m_form.m_crFont));
}

void CDlgTextInput::FormatPanelCallback(void* entry, COMMAND_DATA* command)
{
    // entry is the CDlgTextInput set as the panel's context in OnInitDialog.
    if (entry)
        static_cast<CDlgTextInput*>(entry)->OnFormatCommand(command);
}

void CDlgTextInput::OnFormatCommand(COMMAND_DATA* command)
{
    if (!command || !m_edit.m_hWnd)
        return;
    switch (command->nID) {
    // Commands 300, 301, 305 and 306 apply values the panel stored before sending; 302 to 304
    // toggle the edit's current style.
    case 300:
        m_edit.SetFontFace(m_form.m_currentFont, FALSE);
        break;
    case 301:
        m_edit.SetFontSize(static_cast<float>(m_form.m_nCurrentSize), FALSE);
        break;
    case 302:
        m_edit.SetBold(m_edit.IsBold() ? FALSE : TRUE);
        break;
    case 303:
        m_edit.SetItalic(m_edit.IsItalic() ? FALSE : TRUE);
        break;
    case 304:
        m_edit.SetUnderline(m_edit.IsUnderline() ? FALSE : TRUE);
        break;
    case 305:
        SetBackground(ToColorRef(m_form.m_crBack), m_form.m_bBackNone);
        break;
    case 306:
        m_edit.SetTextColor(ToColorRef(m_form.m_crFont), FALSE);
        break;
    case 307:
        // 307 goes to the owner's callback unchanged, and the focus is not restored.
        if (m_pfnCommand)
            m_pfnCommand(m_pCommandContext, command);
        return;
    default:
        return;
    }
    // The edit takes the focus back after each format change so typing continues.
    m_edit.SetFocus();
}
