/*
 * Builds and draws the panel for the non-drawing tools on a layered window. OnInitDialog loads six
 * background pictures indexed layout * 2 + size and draws the two group headings into each.
 * BuildTables then turns the static button and grid tables into one button-info array per layout,
 * with pictures and positions for both sizes. ApplyLayout resizes the layer to the current
 * layout's background and creates that layout's buttons, and DrawLayer paints the background and a
 * caption under each cell. OnButtonCommand handles Capture and the recent-files popup itself and
 * forwards other commands; the popup's items come back through OnCommand and WM_MENUSELECT.
 */
#include "board/panels/DlgOtherTools.h"

#include <algorithm>
#include <filesystem>
#include <span>

#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/services/AppMessageBox.h"
#include "board/services/FileTypeConstants.h"
#include "board/services/ImageFiles.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrRecentData.h"
#include "board/services/MgrSettingData.h"
#include "board/services/UiLanguage.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/window/AfxWindowDC.h"
#include "platform/window/Display.h"
#include "platform/window/Menu.h"

using namespace Gdiplus;

namespace {

struct ButtonDef {
    int id;
    TextId text;
    // A zero id means that state has no picture: the loader in BuildTables returns null for it.
    int icon[2], pressed[2], disabled[2];  // small, normal
};

constexpr ButtonDef kButtons[] = {
    {CDlgOtherTools::kNew, 304, {581, 605}, {582, 606}, {0, 0}},
    {CDlgOtherTools::kOpen, 245, {585, 609}, {586, 610}, {0, 0}},
    {CDlgOtherTools::kCamera, 120, {583, 607}, {584, 608}, {0, 0}},
    {CDlgOtherTools::kMagnifier, 103, {587, 611}, {588, 612}, {915, 922}},
    {CDlgOtherTools::kExport, 481, {565, 589}, {566, 590}, {0, 0}},
    {CDlgOtherTools::kPrint, 117, {571, 595}, {572, 596}, {0, 0}},
    {CDlgOtherTools::kShade, 116, {577, 601}, {578, 602}, {0, 0}},
    {CDlgOtherTools::kSpotlight, 115, {579, 603}, {580, 604}, {0, 0}},
    {CDlgOtherTools::kSettings, 111, {575, 599}, {576, 600}, {0, 0}},
    {CDlgOtherTools::kRecentFiles, 328, {573, 597}, {574, 598}, {0, 0}},
    {CDlgOtherTools::kKeyboard, 495, {567, 591}, {568, 592}, {567, 591}},
    {CDlgOtherTools::kPaste, 262, {569, 593}, {570, 594}, {914, 921}},
    {CDlgOtherTools::kSave, 119, {410, 521}, {411, 520}, {0, 0}},
    {CDlgOtherTools::kCapture, 260, {349, 459}, {350, 460}, {913, 920}},
    {CDlgOtherTools::kHelp, 301, {956, 959}, {957, 960}, {958, 961}},
};

struct Cell {
    int id;
    int column;
    int row;
};

// Table order and grid of each layout.
constexpr Cell kLayout01[] = {
    {CDlgOtherTools::kNew, 0, 0},        {CDlgOtherTools::kOpen, 1, 0},        {CDlgOtherTools::kCamera, 2, 0},
    {CDlgOtherTools::kMagnifier, 3, 0},  {CDlgOtherTools::kExport, 0, 1},      {CDlgOtherTools::kPrint, 1, 1},
    {CDlgOtherTools::kShade, 2, 1},      {CDlgOtherTools::kSpotlight, 3, 1},   {CDlgOtherTools::kSettings, 0, 2},
    {CDlgOtherTools::kRecentFiles, 1, 2}, {CDlgOtherTools::kKeyboard, 2, 2},   {CDlgOtherTools::kPaste, 3, 2},
    {CDlgOtherTools::kSave, 0, 3},       {CDlgOtherTools::kCapture, 2, 3},
};
// Layouts 0 and 1 share kLayout01. Layout 0 uses its first 12 cells, and layout 1 uses all 14,
// adding Save and Capture on row 3.
constexpr int kLayout0Count = 12;
constexpr int kLayout1Count = 14;
constexpr Cell kLayout2[] = {
    {CDlgOtherTools::kCamera, 2, 0},   {CDlgOtherTools::kMagnifier, 3, 0}, {CDlgOtherTools::kExport, 0, 0},
    {CDlgOtherTools::kPrint, 1, 0},    {CDlgOtherTools::kShade, 2, 1},     {CDlgOtherTools::kSpotlight, 3, 1},
    {CDlgOtherTools::kSettings, 0, 1}, {CDlgOtherTools::kKeyboard, 2, 2},  {CDlgOtherTools::kHelp, 3, 2},
};

// An unknown layout yields an empty span, so loops over it do nothing and GridCell returns FALSE.
std::span<const Cell> CellsOf(int layout)
{
    if (layout == 0)
        return {kLayout01, kLayout0Count};
    if (layout == 1)
        return {kLayout01, kLayout1Count};
    if (layout == 2)
        return kLayout2;
    return {};
}

const ButtonDef* DefOf(int id)
{
    for (const ButtonDef& d : kButtons)
        if (d.id == id)
            return &d;
    return nullptr;
}

// Background pictures per (layout, size).
constexpr int kBackgrounds[6] = {918, 916, 919, 917, 918, 916};

// Grid metrics per size: icon side, gap inside a group, row step parts and the first row.
constexpr int kIcon[2] = {32, 40};
constexpr int kGap[2] = {63, 57};
constexpr int kRowT[2] = {14, 18};
constexpr int kRowU[2] = {25, 26};
constexpr int kFirstRow[2] = {40, 51};

// x starts at 42, and each step to the next column adds the icon width plus the group gap. The
// step into column 2 uses 85 instead, which sets the two pairs of columns apart. Example at size 1
// with width 40: column 3 gives 42 + 97 + 125 + 97 = 361, and row 1 gives y = 51 + (40 + 26 + 18)
// = 135.
POINT IconPosition(int size, int column, int row, int w, int h)
{
    int x = 42;
    for (int c = 1; c <= column; ++c)
        x += w + (c == 2 ? 85 : kGap[size]);
    const int y = kFirstRow[size] + row * (h + kRowU[size] + kRowT[size]);
    return POINT{x, y};
}

// The returned pointer may point at holder, so the caller must keep holder alive until the font
// has been built.
const FontFamily* LanguageFamily(FontFamily& holder)
{
    CString face;
    if (const CMgrLanguage* language = GetUiLanguage())
        face = language->FaceName;
    holder = FontFamily(face);
    return holder.IsAvailable() ? &holder : FontFamily::GenericSansSerif();
}

CString FileNameOf(const CString& path)
{
    // Takes the last separator of either kind; with none, both ReverseFind calls give -1 and
    // Mid(0) returns the whole path.
    const int slash = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    return path.Mid(slash + 1);
}

CString ExtensionOf(const CString& path)
{
    const CString name = FileNameOf(path);
    const int dot = name.ReverseFind(L'.');
    // The dot is searched only in the file name, so a dot in a folder name is not taken. The
    // result keeps the dot, e.g. ".avi".
    return dot < 0 ? CString() : name.Mid(dot);
}

}  // namespace

CDlgOtherTools::CDlgOtherTools() : CDlgToolBoxBase(IDD_LAYERED_PANEL, nullptr) {}

CDlgOtherTools::~CDlgOtherTools()
{
    m_menuRecent.DestroyMenu();
    for (auto& table : m_arrButtonInfo)
        table.RemoveAll();
    for (auto*& back : m_pBackground)
        back = nullptr;  // freed with m_arrResources
}

BOOL CDlgOtherTools::OnInitDialog()
{
    CDlgToolBoxBase::OnInitDialog();
    // A background that fails to load leaves its slot null and its panel size at zero; DrawLayer
    // skips a null background.
    for (int i = 0; i < 6; ++i) {
        Bitmap* back = nullptr;
        if (LoadPngResource(kBackgrounds[i], &back) && back) {
            m_pBackground[i] = back;
            AddResource(static_cast<UINT>(kBackgrounds[i]), back);
            m_sizePanel[i] = SIZE{static_cast<LONG>(back->GetWidth()), static_cast<LONG>(back->GetHeight())};
        } else {
            delete back;
        }
    }
    {
        CClientDC dc(this);
        // The screen DPI scales the heading and caption fonts; a non-positive value falls back to
        // 96.
        const int dpi = ::GetDeviceCaps(dc.GetSafeHdc(), LOGPIXELSY);
        m_nDpi = dpi > 0 ? dpi : 96;
    }
    // Must come after the backgrounds and the DPI are set, because BuildTables draws the headings
    // into the backgrounds using m_nDpi.
    BuildTables();
    // Right-to-left reading comes with the tool's flags (TrackActivate).
    m_toolTip.Create(m_hWnd, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX);
    m_bInitialized = 1;
    return TRUE;
}

BOOL CDlgOtherTools::GridCell(int layout, int id, int* column, int* row)
{
    for (const Cell& c : CellsOf(layout)) {
        if (c.id != id)
            continue;
        if (column)
            *column = c.column;
        if (row)
            *row = c.row;
        return TRUE;
    }
    return FALSE;
}

// Returns an 88-pixel-wide box centred under the icon, starting at the icon's bottom edge and
// kRowU[size] tall. It uses the nominal icon side, not the loaded picture's size. Example at size
// 0, cell (0, 0): the icon is at (42, 40) with side 32, so the box is (14, 72)–(102, 97).
RECT CDlgOtherTools::CaptionBox(int size, int column, int row)
{
    const int w = kIcon[size];
    const POINT icon = IconPosition(size, column, row, w, w);
    const int left = icon.x + w / 2 - 44;
    const int top = icon.y + w;
    return RECT{left, top, left + 88, top + kRowU[size]};
}

void CDlgOtherTools::BuildTables()
{
    // Each background is drawn into once; layout 2 has its own copies of layout 0's pictures.
    for (int i = 0; i < 6; ++i)
        if (m_pBackground[i])
            DrawHeadings(m_pBackground[i], i % 2);

    // Each layout's table is rebuilt in that layout's cell order. Each entry carries one layout
    // per size (0 small, 1 normal).
    for (int layout = 0; layout < 3; ++layout) {
        CButtonInfoArray& table = m_arrButtonInfo[layout];
        table.RemoveAll();
        for (const Cell& cell : CellsOf(layout)) {
            const ButtonDef* def = DefOf(cell.id);
            CButtonInfo info(cell.id, kButtonPush, PanelText(def->text));
            for (int size = 0; size < 2; ++size) {
                BUTTON_LAYOUT& l = info.m_layout[size];
                // A picture that loads is registered with AddResource, so the panel's resource
                // list owns it. A zero id or a failed load gives null, and that state has no
                // picture.
                auto load = [this](int id) -> Bitmap* {
                    if (!id)
                        return nullptr;
                    Bitmap* bitmap = nullptr;
                    if (LoadPngResource(id, &bitmap) && bitmap) {
                        AddResource(static_cast<UINT>(id), bitmap);
                        return bitmap;
                    }
                    delete bitmap;
                    return nullptr;
                };
                l.pIcon = load(def->icon[size]);
                l.pPressedIcon = load(def->pressed[size]);
                l.pDisabledIcon = load(def->disabled[size]);
                // Without an icon, the nominal side for the size is used so the grid position can
                // still be computed.
                const int w = l.pIcon ? static_cast<int>(l.pIcon->GetWidth()) : kIcon[size];
                const int h = l.pIcon ? static_cast<int>(l.pIcon->GetHeight()) : kIcon[size];
                l.size = SIZE{w, h};
                l.ptPos = IconPosition(size, cell.column, cell.row, w, h);
            }
            table.Add(info);
        }
    }
}

void CDlgOtherTools::DrawHeadings(Bitmap* background, int size) const
{
    Graphics g(background);
    FontFamily holder;
    // 1152 / dpi points comes to 1152 / 72 = 16 pixels at any DPI, e.g. 12 pt at 96 dpi.
    Font font(LanguageFamily(holder), 1152.0f / static_cast<REAL>(m_nDpi), FontStyleRegular, UnitPoint);
    StringFormat format;
    format.SetAlignment(StringAlignmentNear);
    format.SetLineAlignment(StringAlignmentCenter);
    if (UiLanguageIsRightToLeft())
        format.SetFormatFlags(StringFormatFlagsDirectionRightToLeft);
    SolidBrush brush{Color(0xFF4B4B4B)};
    // The headings sit at the top edge; at size 0 they start at x 14 and x 226, at size 1 at x 18
    // and x 240.
    const REAL w = size == 0 ? 183.0f : 185.0f;
    const REAL h = size == 0 ? 25.0f : 32.0f;
    const CString file = PanelText(297);
    const CString tool = PanelText(300);
    g.DrawString(file, file.GetLength(), &font, RectF(size == 0 ? 14.0f : 18.0f, 0, w, h), &format, &brush);
    g.DrawString(tool, tool.GetLength(), &font, RectF(size == 0 ? 226.0f : 240.0f, 0, w, h), &format, &brush);
}

void CDlgOtherTools::DrawLayer(CDIB* layer)
{
    Graphics g(layer->m_hDC);
    g.Clear(Color(0, 0, 0, 0));
    // Uses the same indexing as the backgrounds: layout 2 at size 1 is index 5.
    const int index = m_nLayout * 2 + m_nSize;
    if (index >= 0 && index < 6 && m_pBackground[index])
        g.DrawImage(m_pBackground[index], 0, 0, layer->m_nWidth, layer->m_nHeight);
    if (m_nSize == 0 || m_nSize == 1) {
        FontFamily holder;
        // 792 / dpi points comes to 11 pixels at any DPI.
        Font font(LanguageFamily(holder), 792.0f / static_cast<REAL>(m_nDpi), FontStyleRegular, UnitPoint);
        StringFormat format;
        format.SetAlignment(StringAlignmentCenter);
        format.SetLineAlignment(StringAlignmentNear);
        if (UiLanguageIsRightToLeft())
            format.SetFormatFlags(StringFormatFlagsDirectionRightToLeft);
        SolidBrush normal{Color(0xFE121212)};
        SolidBrush grey{Color(0xFEA0A0A0)};
        for (const Cell& cell : CellsOf(m_nLayout)) {
            // In this panel only these four buttons have a disabled flag, and a disabled button's
            // caption is drawn in grey.
            const bool disabled = (cell.id == kMagnifier && m_bMagnifierDisabled) ||
                                  (cell.id == kPaste && m_bPasteDisabled) ||
                                  (cell.id == kCapture && m_bCaptureDisabled) || (cell.id == kHelp && m_bHelpDisabled);
            const RECT box = CaptionBox(m_nSize, cell.column, cell.row);
            const CString text = PanelText(DefOf(cell.id)->text);
            g.DrawString(text, text.GetLength(), &font,
                         RectF(static_cast<REAL>(box.left), static_cast<REAL>(box.top),
                               static_cast<REAL>(box.right - box.left), static_cast<REAL>(box.bottom - box.top)),
                         &format, disabled ? &grey : &normal);
        }
    }
    CDlgToolBoxBase::DrawLayer(layer);
}

void CDlgOtherTools::ApplyLayout()
{
    // The panel size comes from the background loaded for this layout and size; it stays zero if
    // that picture did not load.
    const SIZE size = m_sizePanel[m_nLayout * 2 + m_nSize];
    ResizeLayer(size.cx, size.cy);
    CreateButtons(&m_arrButtonInfo[m_nLayout], m_nSize);
}

void CDlgOtherTools::OnButtonCommand(COMMAND_DATA* command)
{
    // Only clicks are handled here; any other value is forwarded unchanged.
    if (command->nValue == kCommandValueClick) {
        IMainDialogServices* actions = GetMainDialog();
        // In layout 1, every click first asks the main dialog for ShowToolBoxMenu(0, 0), before
        // the button's own handling.
        if (m_nLayout == 1 && actions)
            actions->ShowToolBoxMenu(0, 0);
        // Capture is not forwarded; the main dialog is asked for ShowToolBoxMenu(2, 5) instead.
        if (command->nID == kCapture) {
            if (actions)
                actions->ShowToolBoxMenu(2, 5);
            return;
        }
        if (command->nID == kRecentFiles) {
            if (actions)
                actions->CloseQuickToolBars(-1);
            // The menu is rebuilt on each click, so it reflects the current recent list.
            BuildRecentMenu();
            RECT rc{0, 0, 0, 0};
            if (CToolBoxButton* button = FindButton(kRecentFiles))
                button->GetWindowRect(&rc);
            UINT flags = TPM_RIGHTBUTTON;
            if (UiLanguageIsRightToLeft())
                flags |= TPM_LAYOUTRTL;
            // The popup opens at the top-right corner of the Recent Files button's screen
            // rectangle, or at (0, 0) if the button is not found. Its choices arrive in OnCommand.
            m_menuRecent.TrackPopupMenu(flags, rc.right, rc.top, this);
            return;
        }
    }
    ForwardCommand(command);
}

void CDlgOtherTools::OnLButtonDown(UINT flags, POINT point)
{
    // A press on the panel itself in layout 1 makes the same ShowToolBoxMenu(0, 0) call as a
    // click.
    if (m_nLayout == 1)
        if (IMainDialogServices* actions = GetMainDialog())
            actions->ShowToolBoxMenu(0, 0);
    CDlgToolBoxBase::OnLButtonDown(flags, point);
}

CString CDlgOtherTools::MenuTextOf(const CString& path)
{
    CString name = FileNameOf(path);
    // Example: a 25-character name becomes its first 17 characters plus "...", 20 characters in
    // all; a name of exactly 20 characters is kept whole.
    if (name.GetLength() > 20)
        name = name.Left(17) + L"...";
    return name;
}

int CDlgOtherTools::DocumentKindOf(const CString& path)
{
    const CString ext = ExtensionOf(path);
    // The board's own documents: native, CFF, KWF and KWF2.
    for (int type = 4; type < FileTypeCount; ++type)
        if (ext.CompareNoCase(FileTypeConstants[type].extension) == 0)
            return 1;
    // Any other extension, or none, gives kind 2.
    return 2;
}

void CDlgOtherTools::BuildRecentMenu()
{
    m_menuRecent.DestroyMenu();
    m_menuRecent.CreatePopupMenu();
    const INT_PTR count = m_pRecent ? m_pRecent->Files.GetSize() : 0;
    // Item ids are kMenuFirstFile plus the list index, so OnCommand and OnMenuSelect can map an
    // item back to its entry. Empty entries are skipped but keep their index.
    for (INT_PTR i = 0; i < count; ++i) {
        const CString path = m_pRecent->GetAt(static_cast<int>(i));
        if (path.IsEmpty())
            continue;  // its id stays used
        m_menuRecent.AppendMenu(MF_STRING, kMenuFirstFile + static_cast<UINT>(i), MenuTextOf(path));
    }
    // With an empty list the grey placeholder is added and Clear History is greyed.
    if (count == 0)
        m_menuRecent.AppendMenu(MF_STRING | MF_GRAYED, kMenuNone, PanelText(332));
    m_menuRecent.AppendMenu(MF_SEPARATOR);
    m_menuRecent.AppendMenu(MF_STRING | (count == 0 ? MF_GRAYED : 0), kMenuClearHistory, PanelText(331));
}

void CDlgOtherTools::OnMenuSelect(UINT id, UINT flags)
{
    CString text;
    // The full path of a hovered file item becomes the tooltip text; for any other item the text
    // stays empty.
    if (id >= kMenuFirstFile && m_pRecent && static_cast<INT_PTR>(id - kMenuFirstFile) < m_pRecent->Files.GetSize())
        text = m_pRecent->GetAt(static_cast<int>(id - kMenuFirstFile));
    // Hovering a submenu turns the tracking tooltip off.
    if (flags & MF_POPUP) {
        m_toolTip.TrackActivate(FALSE);
        return;
    }
    if (!m_toolTip.m_hTip)
        return;
    // The screen area defaults to the primary screen's size and is replaced by the main dialog's
    // screen rectangle when one is available.
    RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (IMainDialogServices* main = GetMainDialog())
        main->GetScreenRect(&screen);
    // The tooltip may be as wide as the room from the cursor to the screen rectangle's right edge,
    // less 16. It tracks 16 pixels right of and below the cursor.
    POINT cursor{0, 0};
    ::GetCursorPos(&cursor);
    ::SendMessageW(m_toolTip.m_hTip, TTM_SETMAXTIPWIDTH, 0, (screen.right - screen.left) - cursor.x - 16);
    ::SendMessageW(m_toolTip.m_hTip, TTM_TRACKPOSITION, 0, MAKELPARAM(cursor.x + 16, cursor.y + 16));
    ::SetWindowPos(m_toolTip.m_hTip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The tool is identified by its owner window handle; only its text is updated before tracking
    // is turned on.
    TOOLINFOW ti;
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = m_toolTip.m_hOwner;
    ti.uId = reinterpret_cast<UINT_PTR>(m_toolTip.m_hOwner);
    ti.lpszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(text));
    ::SendMessageW(m_toolTip.m_hTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    m_toolTip.TrackActivate(TRUE);
}

LRESULT CDlgOtherTools::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_MENUSELECT is handled here and then still passed on to the base window procedure.
    if (message == WM_MENUSELECT) {
        OnMenuSelect(LOWORD(wParam), HIWORD(wParam));
    } else if (message == WM_OTHERTOOLS_CLICK) {
        // The tray menu's click becomes the same click a panel button would send: the command in
        // wParam is offset by kButtonIdOffset and routed through OnPanelCommand.
        COMMAND_DATA click{static_cast<int>(wParam) + kButtonIdOffset, kCommandValueClick, 0};
        OnPanelCommand(&click, kPanelCommand);
        return 0;
    }
    return CDlgToolBoxBase::WindowProc(message, wParam, lParam);
}

BOOL CDlgOtherTools::OnCommand(WPARAM wParam, LPARAM)
{
    const UINT id = LOWORD(wParam);
    // Clear History empties the in-memory list and writes an empty list to the registry.
    if (id == kMenuClearHistory) {
        if (m_pRecent)
            m_pRecent->Files.RemoveAll();
        if (m_pSettings && m_pSettings->Registry)
            m_pSettings->Registry->WriteRecentFiles(CStringArray());
        return TRUE;
    }
    // The range kMenuFirstFile..kMenuLastFile covers ten file items. Other ids return FALSE, so
    // the default handling runs.
    if (id >= kMenuFirstFile && id <= kMenuLastFile) {
        OpenRecentFile(static_cast<int>(id - kMenuFirstFile));
        return TRUE;
    }
    return FALSE;
}

void CDlgOtherTools::OpenRecentFile(int index)
{
    if (!m_pRecent)
        return;
    const CString path = m_pRecent->GetAt(index);
    if (path.IsEmpty())
        return;
    const int kind = DocumentKindOf(path);
    if (kind == 2 && ExtensionOf(path).CompareNoCase(L".avi") == 0)
        m_pRecent->Add(path);
    std::error_code ec;
    // The error_code overload makes a bad path give false instead of throwing. When the file
    // exists, the panel ends with IDOK before the main dialog starts the document.
    if (std::filesystem::exists(WideToPath(path.Str()), ec) && !ec) {
        EndDialog(IDOK);
        if (IMainDialogServices* actions = GetMainDialog())
            actions->StartDocument(kind, path);
        return;
    }
    CAppMessageBox fallback;
    // A local message box is used when no m_pMessageBox was set.
    CAppMessageBox* box = m_pMessageBox ? m_pMessageBox : &fallback;
    box->ShowMessageBox(m_hWnd, PanelText(387), MB_OK | MB_ICONWARNING, 0);
    // After the warning, the path that could not be found is removed from the recent list.
    m_pRecent->Remove(path);
}
