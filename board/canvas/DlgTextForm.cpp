/*
 * Builds and runs the floating formatting panel: it loads the panel pictures and lays out a font
 * field, a size field and six buttons for a small layout and a large one. It also fills the font
 * and size drop-down lists and sets up a background and a font colour picker. OnInitDialog must
 * run first, and ApplyLayout then sizes the layer and creates the buttons for the chosen layout. A
 * pick in a list or picker updates the panel's current face, size or colour and is announced
 * through m_pfnCommand as command 300, 301, 305 or 306. DrawLayer paints both fields from that
 * state.
 */
#include "board/canvas/DlgTextForm.h"

#include <algorithm>
#include <cwchar>
#include <utility>

#include "board/panels/MainDialogServices.h"
#include "board/panels/SubPanelButtons.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/window/Display.h"

namespace {

// One panel button: its command id, its plain and pressed picture ids for the small layout (slot
// 0) and the large one (slot 1), and the text id of its tip; a tip of -1 gives an empty tip.
struct ButtonDesc {
    int command;
    int small, smallPressed, normal, normalPressed;
    TextId tip;
};
// Commands 302 to 307 in left-to-right order; 305 and 306 open the colour pickers in
// OnButtonCommand instead of being forwarded.
constexpr ButtonDesc kButtons[] = {
    {302, 619, 618, 629, 630, 341}, {303, 621, 620, 631, 632, 342}, {304, 617, 616, 627, 628, 343},
    {305, 623, 622, 633, 634, 344}, {306, 615, 614, 625, 626, 345}, {307, 405, 406, 515, 516, -1},
};

// One picker swatch: its picker id, the text id and English fallback for its name, and its ARGB
// colour.
struct Swatch {
    int id;
    TextId name;
    const wchar_t* english;
    DWORD colour;
};
// Both pickers share this table; id 70 is the only swatch given kind 1, and in the background
// picker it turns the background off.
constexpr Swatch kPalette[] = {{71, 283, L"Black", 0xFF3C3C3C},  {74, 285, L"Red", 0xFFFF643C},
                               {77, 286, L"Blue", 0xFF0078FF},   {80, 287, L"Green", 0xFF12B489},
                               {81, 288, L"Yellow", 0xFFFFFF00}, {82, 284, L"White", 0xFFF5F5F5},
                               {70, 494, L"No Color", 0}};

// A missing UI language or an empty translation falls back to the given string, so callers always
// get text to show.
CString LangText(TextId id, const wchar_t* fallback)
{
    if (const CMgrLanguage* language = GetUiLanguage()) {
        const CString text = GetLangText(*language, id);
        if (!text.IsEmpty())
            return text;
    }
    return CString(fallback);
}

// A picture that failed to load or reports zero width yields the given default, so the layout math
// still gets usable numbers.
SIZE ImageSize(Gdiplus::Bitmap* image, SIZE fallback)
{
    if (!image || image->GetWidth() == 0)
        return fallback;
    return SIZE{static_cast<LONG>(image->GetWidth()), static_cast<LONG>(image->GetHeight())};
}

// Blanks, dashes and underscores left out.
CString Squeezed(const CString& name)
{
    // Lets face names written differently compare equal: "Times New-Roman" and "Times_NewRoman"
    // both become "TimesNewRoman".
    CString out;
    for (int i = 0; i < name.GetLength(); ++i) {
        const wchar_t c = name[i];
        if (c != L' ' && c != L'-' && c != L'_')
            out += c;
    }
    return out;
}

}  // namespace

CDlgTextForm::CDlgTextForm() : CDlgToolBoxBase(IDD_LAYERED_PANEL, nullptr) {}

CDlgTextForm::~CDlgTextForm() = default;

BOOL CDlgTextForm::OnInitDialog()
{
    CDlgToolBoxBase::OnInitDialog();
    // The DPI is read once; DrawFieldText turns field heights into point sizes with m_nDpiY, which
    // stays 96 when no DC is available.
    if (HDC dc = ::GetDC(m_hWnd)) {
        m_nDpiX = ::GetDeviceCaps(dc, LOGPIXELSX);
        m_nDpiY = ::GetDeviceCaps(dc, LOGPIXELSY);
        ::ReleaseDC(m_hWnd, dc);
    }
    // Pictures load before BuildButtons, which takes the field and background sizes from them; a
    // picture that fails leaves a null pointer and a built-in size.
    m_pBack[0] = LoadPanelPicture(*this, 613);
    m_pBack[1] = LoadPanelPicture(*this, 624);
    m_backSize[0] = ImageSize(m_pBack[0], SIZE{460, 40});
    m_backSize[1] = ImageSize(m_pBack[1], SIZE{577, 50});
    m_pArrow[0] = LoadPanelPicture(*this, 942);
    m_pArrow[1] = LoadPanelPicture(*this, 943);
    m_pFontFieldImage[0] = LoadPanelPicture(*this, 944);
    m_pFontFieldImage[1] = LoadPanelPicture(*this, 945);
    m_pSizeFieldImage[0] = LoadPanelPicture(*this, 946);
    m_pSizeFieldImage[1] = LoadPanelPicture(*this, 947);
    BuildButtons();
    FillLists();
    CreateColorPickers();
    m_strFontTip = LangText(339, L"Font");
    m_strSizeTip = LangText(340, L"Font Size");
    // The tooltip is created only once; its two tools start with the current layout's field
    // rectangles, and PlaceFieldTips moves them when the layout changes.
    if (!m_toolTip.m_hWnd && m_toolTip.Create(this, TTS_ALWAYSTIP | TTS_NOPREFIX)) {
        m_toolTip.AddTool(this, m_strFontTip, &m_fontField[m_nLayout], kTipFont);
        m_toolTip.AddTool(this, m_strSizeTip, &m_sizeField[m_nLayout], kTipSize);
    }
    // ApplyLayout returns early until this flag is set, so the flag must come first.
    m_bInitialised = 1;
    ApplyLayout(m_nLayout);
    return TRUE;
}

void CDlgTextForm::BuildButtons()
{
    // The button table is rebuilt from scratch, so a second call does not duplicate buttons.
    m_arrButtonInfo.RemoveAll();
    // Both layouts: font field, size field, then the buttons side by side.
    struct Geometry {
        int x, y, gapSize, gapButtons, margin;
        SIZE fontDefault, sizeDefault;
    };
    // Per layout: left and top of the font field, gap before the size field, gap before the
    // buttons, right margin, and field sizes used when the field pictures are missing.
    const Geometry geometry[2] = {{12, 4, 2, 9, 12, {168, 32}, {48, 32}}, {15, 5, 3, 10, 15, {210, 40}, {60, 40}}};
    std::vector<CButtonInfo> infos;
    for (const ButtonDesc& d : kButtons) {
        CButtonInfo info(d.command, kButtonPush, d.tip >= 0 ? LangText(d.tip, L"").GetString() : L"");
        infos.push_back(info);
    }
    // Example with no pictures: in layout 0 the font field spans 12..180 and the size field
    // 182..230, and the buttons start at 239. Six 32 px buttons give right = 431, so the width is
    // max(460, 443) = 460. Layout 1 gives fields 15..225 and 228..288, with 40 px buttons from
    // 298, and a width of max(577, 553) = 577.
    for (int l = 0; l < 2; ++l) {
        const Geometry& g = geometry[l];
        const SIZE font = ImageSize(m_pFontFieldImage[l], g.fontDefault);
        const SIZE size = ImageSize(m_pSizeFieldImage[l], g.sizeDefault);
        m_fontField[l] = RECT{g.x, g.y, g.x + font.cx, g.y + font.cy};
        const int sx = m_fontField[l].right + g.gapSize;
        m_sizeField[l] = RECT{sx, g.y, sx + size.cx, g.y + size.cy};
        int x = m_sizeField[l].right + g.gapButtons;
        int right = x, bottom = 0;
        for (size_t i = 0; i < infos.size(); ++i) {
            const ButtonDesc& d = kButtons[i];
            // The small pictures fill the layout 0 slot and the normal ones the layout 1 slot of
            // the same entry.
            LoadSubPanelButton(*this, infos[i], l, l ? d.normal : d.small);
            BUTTON_LAYOUT& layout = infos[i].m_layout[l];
            layout.pPressedIcon = LoadPanelPicture(*this, l ? d.normalPressed : d.smallPressed);
            // A button whose picture gave no size still takes a 32 px (small) or 40 px (large)
            // square in the row.
            if (layout.size.cx <= 0)
                layout.size = SIZE{l ? 40 : 32, l ? 40 : 32};
            layout.ptPos = POINT{x, g.y};
            x += layout.size.cx;
            right = x;
            bottom = std::max<int>(bottom, g.y + layout.size.cy);
        }
        // The panel is never smaller than its background picture; otherwise it fits the row plus
        // the right margin, and the tallest item plus the top gap repeated below it.
        m_panelSize[l] = SIZE{std::max<LONG>(m_backSize[l].cx, right + g.margin),
                              std::max<LONG>(m_backSize[l].cy, bottom + g.y)};
    }
    // The entries are copied in only after both loops, so each stored entry carries both layouts'
    // pictures and positions.
    for (const CButtonInfo& info : infos)
        m_arrButtonInfo.Add(info);
}

void CDlgTextForm::ApplyLayout(int layout)
{
    // Any nonzero value selects the large layout; the choice is stored even before the window
    // exists, so OnInitDialog applies it later.
    m_nLayout = layout ? 1 : 0;
    if (!m_bInitialised || !m_hWnd)
        return;
    // The layer takes its new size before the buttons are recreated at this layout's positions.
    ResizeLayer(m_panelSize[m_nLayout].cx, m_panelSize[m_nLayout].cy);
    CreateButtons(&m_arrButtonInfo, m_nLayout);
    m_backPicker.SetLayout(m_nLayout);
    m_fontPicker.SetLayout(m_nLayout);
    PlaceFieldTips();
}

void CDlgTextForm::PlaceFieldTips()
{
    if (!m_toolTip.m_hWnd)
        return;
    // Only the tool rectangles move; the tools themselves were added once in OnInitDialog under
    // kTipFont and kTipSize.
    const std::pair<UINT_PTR, RECT> tools[] = {{kTipFont, m_fontField[m_nLayout]}, {kTipSize, m_sizeField[m_nLayout]}};
    for (const auto& [id, rect] : tools) {
        TOOLINFOW ti;
        ti.hwnd = m_hWnd;
        ti.uId = id;
        ti.rect = rect;
        m_toolTip.SendMessage(TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

void CDlgTextForm::FillLists()
{
    // Both lists are created once and reused; later calls only refill their items.
    if (!m_fontList.m_hWnd)
        m_fontList.Create(IDD_DROPDOWN_LIST, this);
    if (!m_sizeList.m_hWnd)
        m_sizeList.Create(IDD_DROPDOWN_LIST, this);
    CFontFaceMap faces;
    if (HDC dc = ::GetDC(m_hWnd)) {
        // DEFAULT_CHARSET with an empty face name enumerates every installed family into faces.
        LOGFONTW filter{};
        filter.lfCharSet = DEFAULT_CHARSET;
        ::EnumFontFamiliesExW(dc, &filter, reinterpret_cast<FONTENUMPROCW>(&EnumFontFamExProc),
                              reinterpret_cast<LPARAM>(&faces), 0);
        ::ReleaseDC(m_hWnd, dc);
    }
    // The message font stands in for the system's when the preferred face is missing.
    CString fallback;
    LOGFONTW message{};
    if (HGDIOBJ gui = ::GetStockObject(DEFAULT_GUI_FONT); gui && ::GetObjectW(gui, sizeof(message), &message))
        fallback = message.lfFaceName;
    // The preferred face is translated text 347, or Calibri when there is no translation; the
    // stock GUI font's face is the second choice.
    FillFontList(faces, LangText(347, L"Calibri"), fallback);

    m_sizeItems.RemoveAll();
    // Sixteen entries, one per kSizes value, with nItemData equal to the position; GetListText
    // relies on this to turn a picked index back into text.
    for (int i = 0; i < 16; ++i) {
        CToolBoxComboData item;
        item.nItemData = i;
        item.strText.Format(L"%d", kSizes[i]);
        m_sizeItems.Add(item);
    }
    m_nCurrentSize = m_nDefaultSize = kDefaultSize;
    // The default of 20 sits at position 8.
    m_nCurrentSizeIndex = FindSizeItem(kDefaultSize);
    if (m_sizeList.m_hWnd)
        m_sizeList.SetItems(&m_sizeItems, m_nCurrentSizeIndex);
}

void CDlgTextForm::FillFontList(const CFontFaceMap& faces, const CString& preferred, const CString& fallback)
{
    // A copy is kept so later lookups by name return the enumerated LOGFONT.
    m_faces = faces;
    m_fontItems.RemoveAll();
    int chosen = -1, index = 0;
    for (const auto& [name, font] : m_faces) {
        CToolBoxComboData item;
        item.nItemData = index;
        item.strText = name;
        m_fontItems.Add(item);
        // A later match replaces an earlier one, so when both the preferred and the fallback face
        // exist, whichever comes later in the map wins.
        if (name == preferred || (!fallback.IsEmpty() && name == fallback))
            chosen = index;
        ++index;
    }
    // With no match the first face is chosen; an empty set leaves chosen at -1 and the current and
    // default fonts untouched.
    if (chosen < 0 && !m_fontItems.IsEmpty())
        chosen = 0;
    m_nCurrentFont = chosen;
    if (chosen >= 0) {
        // The current and default fonts both start as the chosen face, and ResetFormat later
        // restores this default.
        auto it = m_faces.find(m_fontItems[chosen].strText);
        if (it != m_faces.end())
            m_currentFont = m_defaultFont = it->second;
    }
    if (m_fontList.m_hWnd)
        m_fontList.SetItems(&m_fontItems, chosen);
}

void CDlgTextForm::CreateColorPickers()
{
    Gdiplus::Bitmap* back0 = LoadPanelPicture(*this, 923);
    Gdiplus::Bitmap* back1 = LoadPanelPicture(*this, 924);
    Gdiplus::Bitmap* font0 = LoadPanelPicture(*this, 954);
    Gdiplus::Bitmap* font1 = LoadPanelPicture(*this, 955);
    CColorPickerDataArray palette;
    for (const Swatch& s : kPalette) {
        CColorPickerData d;
        d.m_nID = s.id;
        d.m_crColor = s.colour;
        d.m_strName = LangText(s.name, s.english);
        d.m_nKind = s.id == 70 ? 1 : 0;
        palette.Add(d);
    }
    // Both pickers get the same palette and swatch geometry: 36 px swatches with 5 px gaps in the
    // small layout, 48 px with 1 px gaps in the large one, three columns. They differ only in
    // their pictures and in m_bShowSpecial, which only the background picker sets.
    for (CDlgColorPicker* picker : {&m_backPicker, &m_fontPicker}) {
        picker->SetColors(&palette);
        picker->SetBackgroundImages(picker == &m_backPicker ? back0 : font0, picker == &m_backPicker ? back1 : font1);
        picker->m_sizeSwatch[0] = SIZE{36, 36};
        picker->m_sizeSwatch[1] = SIZE{48, 48};
        picker->m_nGapX[0] = picker->m_nGapY[0] = 5;
        picker->m_nGapX[1] = picker->m_nGapY[1] = 1;
        picker->m_nMargin[0] = 10;
        picker->m_nMargin[1] = 8;
        picker->m_nBorder[0] = 2;
        picker->m_nBorder[1] = 4;
        picker->m_nColumns = 3;
        picker->m_bShowSpecial = picker == &m_backPicker ? 1 : 0;
        if (!picker->m_hWnd)
            picker->Create(IDD_LAYERED_PANEL, this);
    }
}

int CDlgTextForm::FindFontItem(LOGFONTW& font, int* matched) const
{
    // matched reports a match by family name only; it starts at 0, so an exact hit leaves it at 0.
    if (matched)
        *matched = 0;
    const CString face(font.lfFaceName);
    for (INT_PTR i = 0; i < m_fontItems.GetSize(); ++i) {
        if (m_fontItems[i].strText == face)
            return static_cast<int>(i);
    }
    // Without matched the search stays exact; OnSelChange uses it this way.
    if (!matched)
        return -1;
    Gdiplus::FontFamily family(face.GetString());
    CString wanted;
    // An installed family gives its own family name; otherwise the face is compared with blanks,
    // dashes and underscores removed.
    if (family.IsAvailable()) {
        WCHAR name[LF_FACESIZE] = {};
        family.GetFamilyName(name, 0);
        wanted = name;
    } else {
        wanted = Squeezed(face);
    }
    // Each item also matches by its squeezed US English (1033) family name. A face saved as
    // "Times-New-Roman" and not installed squeezes to "TimesNewRoman" and finds the item whose
    // English name squeezes the same.
    for (INT_PTR i = 0; i < m_fontItems.GetSize(); ++i) {
        const CString& text = m_fontItems[i].strText;
        CString english = text;
        Gdiplus::FontFamily itemFamily(text.GetString());
        if (itemFamily.IsAvailable()) {
            WCHAR name[LF_FACESIZE] = {};
            itemFamily.GetFamilyName(name, 1033);
            english = name;
        }
        if (text == wanted || Squeezed(english) == wanted) {
            // The name is cut to 31 characters so it and its terminator fit lfFaceName; the caller
            // then holds the installed name.
            const int n = std::min(31, text.GetLength());
            std::wmemcpy(font.lfFaceName, text.GetString(), static_cast<size_t>(n));
            font.lfFaceName[n] = 0;
            *matched = 1;
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CDlgTextForm::FindSizeItem(int size) const
{
    for (INT_PTR i = 0; i < m_sizeItems.GetSize(); ++i) {
        // The number parsed from each item's text is compared, so a size not in kSizes gives -1.
        if (static_cast<int>(std::wcstol(m_sizeItems[i].strText.GetString(), nullptr, 10)) == size)
            return static_cast<int>(i);
    }
    return -1;
}

CString CDlgTextForm::GetListText(const CToolBoxComboDataArray& items, int index) const
{
    // Items are found by nItemData, not by position; an unknown index gives an empty string, which
    // callers treat as no pick.
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        if (items[i].nItemData == index)
            return items[i].strText;
    }
    return CString();
}

void CDlgTextForm::OnButtonCommand(COMMAND_DATA* command)
{
    if (!command)
        return;
    // The colour buttons only open their picker; the chosen colour is announced later from
    // WindowProc.
    if (command->nID == 305 || command->nID == 306) {
        ShowColorPicker(command->nID == 305 ? 0 : 1);
        return;
    }
    ForwardCommand(command);
}

static RECT ScreenArea()
{
    // The primary screen's size, replaced by the main dialog's screen rectangle when one exists;
    // windows are clamped to it.
    RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (IMainDialogServices* main = GetMainDialog())
        main->GetScreenRect(&area);
    return area;
}

void CDlgTextForm::ShowList(BOOL sizeList)
{
    CToolBoxComboBox& list = sizeList ? m_sizeList : m_fontList;
    if (!list.m_hWnd)
        return;
    RECT field = sizeList ? m_sizeField[m_nLayout] : m_fontField[m_nLayout];
    ClientToScreen(&field);
    const RECT area = ScreenArea();
    const int w = field.right - field.left, fh = field.bottom - field.top;
    // Five rows of field height plus 4 px, so a 32 px field gives a 164 px list.
    const int h = 5 * fh + 4;
    int y = std::max<int>(0, field.bottom);
    // The list opens below the field and moves above it when its bottom would reach the area's
    // height.
    if (y + h >= area.bottom - area.top)
        y = field.top - h;
    int x = std::max<int>(field.left, area.left);
    if (x + w > area.right)
        x = area.right - w;
    list.MoveWindow(x, y, w, h);
    // Rows match the field height, and the current item is selected before the list is shown.
    list.m_listBox.SetItemHeight(0, static_cast<UINT>(fh));
    list.SelectItem(sizeList ? m_nCurrentSizeIndex : m_nCurrentFont);
    list.ShowWindow(SW_SHOW);
}

void CDlgTextForm::ShowColorPicker(int which)
{
    // Both pickers hide first so at most one is open; 0 picks the background picker, 1 the font
    // picker.
    m_backPicker.ShowWindow(SW_HIDE);
    m_fontPicker.ShowWindow(SW_HIDE);
    CDlgColorPicker& picker = which == 0 ? m_backPicker : m_fontPicker;
    CToolBoxButton* button = FindButton(which == 0 ? 305 : 306);
    if (!picker.m_hWnd || !button)
        return;
    // Laying out first makes the window rectangle read below match the current layout.
    picker.SetLayout(m_nLayout);
    RECT rc;
    button->GetWindowRect(&rc);
    RECT own;
    picker.GetWindowRect(&own);
    const int w = own.right - own.left, h = own.bottom - own.top;
    const RECT area = ScreenArea();
    int y = rc.bottom;
    if (y + h >= area.bottom - area.top)
        y = rc.top - h;
    int x = std::max<int>(rc.left, area.left);
    if (x + w > area.right)
        x = area.right - w;
    picker.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    picker.ShowWindow(SW_SHOW);
    InvalidateButtons();
}

void CDlgTextForm::OnLButtonDown(UINT flags, POINT point)
{
    // A press on a field is only remembered; its list opens on release in OnLButtonUp.
    if (::PtInRect(&m_fontField[m_nLayout], point) || ::PtInRect(&m_sizeField[m_nLayout], point)) {
        m_bFieldPressed = 1;
        m_ptFieldPress = point;
        return;
    }
    ::GetCursorPos(&m_ptDragCursor);
    // Anywhere else starts a drag. The pressed client point is kept so the same spot stays under
    // the cursor, and capture keeps mouse messages coming when the pointer leaves the panel.
    m_ptDragPress = point;
    m_bDragging = 1;
    SetForegroundWindow();
    SetCapture();
    (void)flags;
}

void CDlgTextForm::OnLButtonUp(UINT flags, POINT point)
{
    (void)flags;
    if (m_bFieldPressed) {
        // A list opens only when press and release fall in the same field, so sliding off a field
        // cancels it.
        if (::PtInRect(&m_fontField[m_nLayout], m_ptFieldPress) && ::PtInRect(&m_fontField[m_nLayout], point))
            ShowList(FALSE);
        else if (::PtInRect(&m_sizeField[m_nLayout], m_ptFieldPress) && ::PtInRect(&m_sizeField[m_nLayout], point))
            ShowList(TRUE);
    } else {
        ::ReleaseCapture();
    }
    m_bFieldPressed = 0;
    m_bDragging = 0;
}

void CDlgTextForm::OnMouseMove(UINT flags, POINT point)
{
    (void)flags;
    // Each move to a new point over a field restarts the 100 ms tip timer, because SetTimer with
    // the same id replaces the running one.
    if ((::PtInRect(&m_fontField[m_nLayout], point) || ::PtInRect(&m_sizeField[m_nLayout], point)) &&
        (point.x != m_ptHover.x || point.y != m_ptHover.y)) {
        m_ptHover = point;
        SetTimer(kTimerTooltip, 100, nullptr);
    }
    if (!m_bDragging)
        return;
    POINT cursor;
    ::GetCursorPos(&cursor);
    const RECT area = ScreenArea();
    const SIZE size = m_panelSize[m_nLayout];
    // A press at (50,10) with the cursor at (300,200) puts the panel at (250,190); it is then
    // clamped to the area horizontally and between 0 and the area's bottom vertically.
    int x = cursor.x - m_ptDragPress.x, y = cursor.y - m_ptDragPress.y;
    x = std::max<int>(area.left, std::min<int>(x, area.right - size.cx));
    y = std::max<int>(0, std::min<int>(y, area.bottom - size.cy));
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CDlgTextForm::PreTranslateMessage(MSG* msg)
{
    if (m_toolTip.m_hWnd && msg->hwnd == m_hWnd &&
        (msg->message == WM_MOUSEMOVE || msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONUP ||
         msg->message == WM_RBUTTONDOWN || msg->message == WM_RBUTTONUP || msg->message == WM_MBUTTONDOWN ||
         msg->message == WM_MBUTTONUP))
        m_toolTip.RelayEvent(msg);
    // Escape is swallowed before dispatch, so it cannot end the panel.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return TRUE;
    // Closing from the system menu closes the main window; the panel never handles the close
    // itself.
    if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_CLOSE) {
        if (IMainDialogServices* main = GetMainDialog())
            ::PostMessageW(main->GetMainWindow(), WM_CLOSE, 0, 0);
        return TRUE;
    }
    return CDlgToolBoxBase::PreTranslateMessage(msg);
}

LRESULT CDlgTextForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DROPDOWN_INACTIVE:
        m_fontList.ShowWindow(SW_HIDE);
        m_sizeList.ShowWindow(SW_HIDE);
        return 0;
    case WM_DROPDOWN_CHOSEN: {
        // wParam names the sending list and lParam carries the picked item's nItemData.
        const bool sizeList = reinterpret_cast<HWND>(wParam) == m_sizeList.m_hWnd;
        m_fontList.ShowWindow(SW_HIDE);
        m_sizeList.ShowWindow(SW_HIDE);
        const int index = static_cast<int>(lParam);
        const CString text = GetListText(sizeList ? m_sizeItems : m_fontItems, index);
        if (text.IsEmpty())
            return 0;
        // Command 300 announces a new face and 301 a new size; the entry reads the value back from
        // m_currentFont or m_nCurrentSize.
        int command = 300;
        if (sizeList) {
            m_nCurrentSizeIndex = index;
            m_nCurrentSize = static_cast<int>(std::wcstol(text.GetString(), nullptr, 10));
            command = 301;
        } else {
            auto it = m_faces.find(text);
            if (it == m_faces.end())
                return 0;
            m_currentFont = it->second;
            m_nCurrentFont = index;
        }
        // The fields redraw before the command goes out, so the panel already shows the new value.
        RedrawLayer();
        COMMAND_DATA record{command, 2, 0};
        if (m_pfnCommand)
            m_pfnCommand(m_pCommandContext, &record);
        return 0;
    }
    case WM_COLORPICKER_INACTIVE:
        m_backPicker.ShowWindow(SW_HIDE);
        m_fontPicker.ShowWindow(SW_HIDE);
        return 0;
    case WM_COLORPICKER_CHOSEN: {
        const auto* swatch = reinterpret_cast<const COMMAND_DATA*>(lParam);
        if (!swatch)
            return 0;
        const bool background = reinterpret_cast<HWND>(wParam) == m_backPicker.m_hWnd;
        int kind = 0;
        DWORD colour = 0;
        CDlgColorPicker& picker = background ? m_backPicker : m_fontPicker;
        // Only a swatch the picker recognises is applied.
        if (!picker.GetColor(swatch->nID, &kind, &colour))
            return 0;
        COMMAND_DATA record{background ? 305 : 306, 2, swatch->nDevice};
        if (background) {
            // The no-colour swatch turns the background off but keeps the last real colour in
            // m_crBack.
            m_bBackNone = swatch->nID == 70 ? 1 : 0;
            m_crBack = m_bBackNone ? m_crBack : colour;
        } else {
            m_crFont = colour;
        }
        if (m_pfnCommand)
            m_pfnCommand(m_pCommandContext, &record);
        return 0;
    }
    case WM_TIMER:
        // The timer fires once: it is killed before the tip is considered.
        if (wParam == kTimerTooltip) {
            KillTimer(kTimerTooltip);
            // The pointer rested on a field: its tip shows unless it already does.
            POINT cursor;
            ::GetCursorPos(&cursor);
            POINT client = cursor;
            ::ScreenToClient(m_hWnd, &client);
            if (m_toolTip.m_hWnd && ::WindowFromPoint(cursor) == m_hWnd && !m_toolTip.IsWindowVisible() &&
                (::PtInRect(&m_fontField[m_nLayout], client) || ::PtInRect(&m_sizeField[m_nLayout], client)))
                m_toolTip.Update();
        }
        break;
    default:
        break;
    }
    return CDlgToolBoxBase::WindowProc(message, wParam, lParam);
}

void CDlgTextForm::DrawFieldText(Gdiplus::Graphics& g, const RECT& field, const CString& text, int arrowWidth)
{
    // The canvas stops short of the arrow so long names are clipped before it; both sides are at
    // least 1 px.
    const int w = std::max<int>(1, field.right - field.left - arrowWidth);
    const int h = std::max<int>(1, field.bottom - field.top);
    Gdiplus::Bitmap canvas(w, h, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics tg(&canvas);
        tg.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
        CString face;
        if (const CMgrLanguage* language = GetUiLanguage())
            face = language->FaceName;
        Gdiplus::FontFamily family(face.GetString());
        const Gdiplus::FontFamily* use = family.IsAvailable() ? &family : Gdiplus::FontFamily::GenericSansSerif();
        // The point size is half the field height: a 32 px field at 96 DPI gives 32 * 72 / 96 / 2
        // = 12 pt, and a 40 px field gives 15 pt.
        const float em = static_cast<float>(h) * 72.0f / static_cast<float>(m_nDpiY > 0 ? m_nDpiY : 96) / 2.0f;
        Gdiplus::Font font(use, em, Gdiplus::FontStyleBold, Gdiplus::UnitPoint);
        Gdiplus::SolidBrush brush(Gdiplus::Color(0xFE000000));
        Gdiplus::StringFormat format;
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
        // At most 32 characters are drawn, on one line, 5 px in and centred vertically.
        const CString shown = text.Left(32);
        tg.DrawString(shown.GetString(), shown.GetLength(), &font,
                      Gdiplus::RectF(5, 0, static_cast<float>(w - 5), static_cast<float>(h)), &format, &brush);
    }
    g.DrawImage(&canvas, field.left, field.top, w, h);
}

void CDlgTextForm::DrawLayer(CDIB* layer)
{
    if (!layer || !layer->m_hDC)
        return;
    {
        Gdiplus::Graphics g(layer->m_hDC);
        // Source copy makes the background replace the layer's pixels, alpha included; the fields
        // are then blended on top.
        g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        if (Gdiplus::Bitmap* back = m_pBack[m_nLayout]) {
            g.DrawImage(back, 0, 0, layer->m_nWidth, layer->m_nHeight);
        } else {
            Gdiplus::SolidBrush plate(Gdiplus::Color(0xFEF1F1F1));
            g.FillRectangle(&plate, 0, 0, layer->m_nWidth, layer->m_nHeight);
        }
        g.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
        Gdiplus::Bitmap* arrow = m_pArrow[m_nLayout];
        const int arrowWidth = arrow ? static_cast<int>(arrow->GetWidth()) : 0;
        CString size;
        size.Format(L"%d", m_nCurrentSize);
        const CString face(m_currentFont.lfFaceName);
        struct Field {
            RECT rect;
            Gdiplus::Bitmap* image;
            const CString* text;
        };
        const Field fields[2] = {{m_fontField[m_nLayout], m_pFontFieldImage[m_nLayout], &face},
                                 {m_sizeField[m_nLayout], m_pSizeFieldImage[m_nLayout], &size}};
        for (const Field& f : fields) {
            if (f.image) {
                g.DrawImage(f.image, f.rect.left, f.rect.top);
            } else {
                Gdiplus::SolidBrush white(Gdiplus::Color(0xFEFFFFFF));
                g.FillRectangle(&white, f.rect.left, f.rect.top, f.rect.right - f.rect.left,
                                f.rect.bottom - f.rect.top);
            }
            if (arrow) {
                const int ah = static_cast<int>(arrow->GetHeight());
                // The arrow sits 2 px from the field's right edge, centred vertically.
                g.DrawImage(arrow, f.rect.right - arrowWidth - 2, f.rect.top + (f.rect.bottom - f.rect.top - ah) / 2);
            }
            DrawFieldText(g, f.rect, *f.text, arrowWidth);
        }
    }
    CDlgToolBoxBase::DrawLayer(layer);
}
