/*
 * Runs a floating quick tool bar tied to one input device, with four modes: 0 pen, 1 highlighter,
 * 2 shapes and 3 eraser. BuildTable fixes each button's size and position from a static table, and
 * SetUpButtons creates the buttons and enters mode 0. Each SetMode rechecks the mode buttons and
 * refills the colour and width rows, whose buttons show pictures from slots the bar owns and
 * reloads per mode. LoadDeviceTools and OnButtonCommand copy a device's tools from the main
 * dialog, check the matching buttons, and forward commands tagged with the device. Dragging works
 * by mouse or by pen input routed through PenDown and PenUp, which share the dragging state with
 * the mouse handlers.
 */
#include "board/panels/DlgQuickToolBar.h"

#include <algorithm>

#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/services/ImageFiles.h"
#include "platform/gdi/Gdiplus.h"

using namespace Gdiplus;

namespace {

// A button's position in a row maps to these widths and colours; the ToIndex functions search
// these tables and return -1 when nothing matches.
constexpr int kWidths[6] = {1, 2, 10, 15, 20, 30};
constexpr DWORD kPenColors[6] = {0xFF3C3C3C, 0xFFFF643C, 0xFF0078FF, 0xFF12B489, 0xFFFFFF00, 0xFFF5F5F5};
// Highlighter colours carry alpha 0x80; LoadDeviceTools treats an alpha below 0xFF as the
// highlighter.
constexpr DWORD kHighlighterColors[6] = {0x80FFFF00, 0x8012B489, 0x8098BBE3, 0x80FF99C8, 0x80FF643C, 0x800078FF};
// Eraser widths are compared with the tool's width directly, not through an index.
constexpr int kEraserWidths[3] = {35, 60, 106};

// Colour row per mode (pen, highlighter, shapes): icons and tooltips.
constexpr int kColorIcons[3][6] = {
    {266, 316, 268, 282, 342, 340}, {342, 282, 263, 312, 316, 268}, {266, 316, 268, 282, 342, 340}};
constexpr int kColorTips[3][6] = {
    {283, 285, 286, 287, 288, 284}, {288, 287, 296, 294, 285, 286}, {283, 285, 286, 287, 288, 284}};
// Width row per mode; 0 ends a row.
constexpr int kWidthIcons[4][7] = {{300, 302, 304, 306, 308, 310, 0},
                                   {286, 288, 290, 292, 294, 296, 0},
                                   {322, 324, 326, 328, 330, 332, 334},
                                   {280, 276, 274, 0, 0, 0, 0}};
// Tooltips exist for the shape row only; the other width rows pass 0, which gives an empty
// tooltip.
constexpr int kShapeTips[7] = {104, 107, 482, 105, 110, 483, 108};
// The number of used entries in each kWidthIcons row; the eraser row has three.
constexpr int kWidthCounts[4] = {6, 6, 7, 3};

struct TableButton {
    int id;
    int type;
    int tip;
    int icon, pressed, disabled;
};

// Entries are in ascending id order, and BuildTable places most buttons to the right of the
// previous entry, so reordering the table moves buttons.
constexpr TableButton kTable[] = {
    {434, kButtonPush, 132, 272, 273, 0},   {435, kButtonToggle, 97, 298, 299, 0},
    {436, kButtonToggle, 98, 284, 285, 0},  {437, kButtonToggle, 102, 320, 321, 0},
    {438, kButtonToggle, 99, 278, 279, 0},  {439, kButtonToggle, 282, 336, 337, 0},
    {440, kButtonToggle, 112, 318, 319, 0}, {441, kButtonPush, 113, 338, 339, 912},
    {442, kButtonPush, 114, 314, 315, 911}, {443, kButtonPush, 100, 270, 271, 0},
    {444, kButtonToggle, 0, 266, 267, 0},   {445, kButtonToggle, 0, 316, 317, 0},
    {446, kButtonToggle, 0, 268, 269, 0},   {447, kButtonToggle, 0, 282, 283, 0},
    {448, kButtonToggle, 0, 342, 343, 0},   {449, kButtonToggle, 0, 340, 341, 0},
    {450, kButtonToggle, 0, 300, 301, 0},   {451, kButtonToggle, 0, 302, 303, 0},
    {452, kButtonToggle, 0, 304, 305, 0},   {453, kButtonToggle, 0, 306, 307, 0},
    {454, kButtonToggle, 0, 308, 309, 0},   {455, kButtonToggle, 0, 310, 311, 0},
    {456, kButtonToggle, 0, 334, 335, 0},   {457, kButtonToggle, 0, 280, 281, 0},
    {458, kButtonToggle, 0, 276, 277, 0},   {459, kButtonToggle, 0, 274, 275, 0},
};

// The colour, width and eraser buttons, from kFirstColor to 459, take their pictures from the
// slots rather than from this table.
bool IsSlotButton(int id) { return id >= CDlgQuickToolBar::kFirstColor && id <= 459; }

// Returns a bitmap the caller owns, or null; any bitmap left from a failed load is deleted.
Bitmap* LoadPicture(int id)
{
    Bitmap* bitmap = nullptr;
    if (LoadPngResource(id, &bitmap) && bitmap)
        return bitmap;
    delete bitmap;
    return nullptr;
}

}  // namespace

CDlgQuickToolBar::CDlgQuickToolBar() : CDlgToolBoxBase(IDD_LAYERED_PANEL, nullptr) {}

CDlgQuickToolBar::~CDlgQuickToolBar()
{
    // The buttons go first: they show the slots' pictures, which the bar owns.
    DeleteButtons();
    // The slot pictures are deleted here rather than through AddResource, because the slots reload
    // them on every mode change.
    for (SLOT& slot : m_colorSlots)
        ForgetSlotImages(slot);
    for (SLOT& slot : m_widthSlots)
        ForgetSlotImages(slot);
    m_pBackground = nullptr;
}

BOOL CDlgQuickToolBar::OnInitDialog()
{
    CDlgToolBoxBase::OnInitDialog();
    if (Bitmap* back = LoadPicture(265)) {
        m_pBackground = back;
        AddResource(265, back);
        m_sizePanel = SIZE{static_cast<LONG>(back->GetWidth()), static_cast<LONG>(back->GetHeight())};
    } else {
        // Fallback panel size used when the background picture is missing.
        m_sizePanel = SIZE{228, 188};
    }
    BuildTable();
    m_bInitialized = 1;
    return TRUE;
}

void CDlgQuickToolBar::BuildTable()
{
    m_arrButtonInfo.RemoveAll();
    // right holds the right edge of the previous button, so buttons in a row are laid left to
    // right in table order.
    int right = 0;
    for (const TableButton& t : kTable) {
        CButtonInfo info(t.id, t.type, t.tip ? static_cast<LPCWSTR>(PanelText(t.tip)) : L"");
        BUTTON_LAYOUT& l = info.m_layout[1];
        SIZE size{30, 30};
        if (IsSlotButton(t.id)) {
            // Slot buttons get their pictures from the slots; the table only needs their size.
            if (Bitmap* probe = LoadPicture(t.icon)) {
                // The probe picture is only measured and then freed; FillSlot loads the pictures
                // that are actually shown.
                size = SIZE{static_cast<LONG>(probe->GetWidth()), static_cast<LONG>(probe->GetHeight())};
                delete probe;
            }
        } else {
            auto load = [this](int id) -> Bitmap* {
                Bitmap* b = id ? LoadPicture(id) : nullptr;
                if (b)
                    AddResource(static_cast<UINT>(id), b);
                return b;
            };
            l.pIcon = load(t.icon);
            l.pPressedIcon = load(t.pressed);
            l.pDisabledIcon = load(t.disabled);
            if (l.pIcon)
                size = SIZE{static_cast<LONG>(l.pIcon->GetWidth()), static_cast<LONG>(l.pIcon->GetHeight())};
        }
        l.size = size;
        // Close is pinned to the top-right corner of a 228-wide panel. Mode buttons start at (11,
        // 33) with 2-pixel gaps, and the bottom row starts at (21, 155) with 9-pixel gaps. Colours
        // (y 76) and widths (y 110) sit edge to edge.
        if (t.id == kClose) {
            l.ptPos = POINT{228 - size.cx, 0};
        } else if (t.id == kPenMode) {
            l.ptPos = POINT{11, 33};
        } else if (t.id > kPenMode && t.id <= kEraserMode) {
            l.ptPos = POINT{right + 2, 33};
        } else if (t.id == kAddText) {
            l.ptPos = POINT{21, 155};
        } else if (t.id > kAddText && t.id <= kClearScreen) {
            l.ptPos = POINT{right + 9, 155};
        } else if (t.id == kFirstColor) {
            l.ptPos = POINT{24, 76};
        } else if (t.id > kFirstColor && t.id < kFirstWidth) {
            l.ptPos = POINT{right, 76};
        } else if (t.id == kFirstWidth) {
            l.ptPos = POINT{24, 110};
        } else {
            // Eraser buttons also land here; SetupWidthButtons moves them to y 82 when it shows
            // them.
            l.ptPos = POINT{right, 110};
        }
        // Example: a 30-wide colour button at x 24 sets right to 54, so the next colour button
        // goes at x 54.
        right = l.ptPos.x + size.cx;
        m_arrButtonInfo.Add(info);
    }
}

void CDlgQuickToolBar::SetUpButtons()
{
    // Needs OnInitDialog to have run, for the panel size and the table; SetMode(0) then fills the
    // pen rows.
    ResizeLayer(m_sizePanel.cx, m_sizePanel.cy);
    CreateButtons(&m_arrButtonInfo, 1);
    SetMode(0);
}

void CDlgQuickToolBar::DrawLayer(CDIB* layer)
{
    Graphics g(layer->m_hDC);
    g.Clear(Color(0, 0, 0, 0));
    if (m_pBackground)
        g.DrawImage(m_pBackground, 0, 0, layer->m_nWidth, layer->m_nHeight);
    CDlgToolBoxBase::DrawLayer(layer);
}

// ---- index tables ----

int CDlgQuickToolBar::WidthToIndex(int width)
{
    for (int i = 0; i < 6; ++i)
        if (kWidths[i] == width)
            return i;
    return -1;
}

int CDlgQuickToolBar::PenColorToIndex(DWORD color)
{
    // Alpha is forced to 0xFF on both sides, so only RGB is compared. For example, 0x80FFFF00
    // matches pen index 4.
    for (int i = 0; i < 6; ++i)
        if ((kPenColors[i] | 0xFF000000) == (color | 0xFF000000))
            return i;
    return -1;
}

int CDlgQuickToolBar::HighlighterColorToIndex(DWORD color)
{
    for (int i = 0; i < 6; ++i)
        if ((kHighlighterColors[i] | 0xFF000000) == (color | 0xFF000000))
            return i;
    return -1;
}

// Maps a shape kind and its fill to a position in the shapes row. Kinds 3–4 give 3, or 6 when
// filled; kinds 5–6 give 2 or 5; kind 7 gives 1 or 4; any other kind gives 0.
int CDlgQuickToolBar::ShapeKindToIndex(int kind, BOOL fill)
{
    if (kind == 3 || kind == 4)
        return fill ? 6 : 3;
    if (kind == 5 || kind == 6)
        return fill ? 5 : 2;
    if (kind == 7)
        return fill ? 4 : 1;
    return 0;
}

// ---- display ----

void CDlgQuickToolBar::SetChecked(int id, int checked)
{
    CToolBoxButton* button = FindButton(id);
    // Only toggle and multi-state buttons keep a check; other buttons and missing ids are left
    // alone.
    if (!button || (button->m_info.m_nType != kButtonToggle && button->m_info.m_nType != kButtonMultiState))
        return;
    // Skips the repaint when the state is unchanged.
    if (button->m_bChecked == checked)
        return;
    button->m_bChecked = checked;
    button->Invalidate();
    button->UpdateWindow();
}

void CDlgQuickToolBar::CheckModeButtons()
{
    // Mode buttons have consecutive ids from kPenMode, so id - kPenMode is the mode.
    for (int id = kPenMode; id <= kEraserMode; ++id)
        SetChecked(id, id - kPenMode == m_nMode ? 1 : 0);
}

void CDlgQuickToolBar::CheckColorButton(int index)
{
    // An index of -1, or any other out-of-range index, unchecks all six.
    for (int i = 0; i < 6; ++i)
        SetChecked(kFirstColor + i, i == index ? 1 : 0);
}

void CDlgQuickToolBar::CheckWidthButton(int index)
{
    for (int i = 0; i < 7; ++i)
        SetChecked(kFirstWidth + i, i == index ? 1 : 0);
}

void CDlgQuickToolBar::CheckEraserButton(int width)
{
    // A width matching none of the three, such as the 0 passed by UncheckEraserButtons, unchecks
    // all of them.
    for (int i = 0; i < 3; ++i)
        SetChecked(kFirstEraser + i, kEraserWidths[i] == width ? 1 : 0);
}

void CDlgQuickToolBar::CheckTextSelectButton(int id)
{
    SetChecked(kAddText, id == kAddText ? 1 : 0);
    SetChecked(kSelect, id == kSelect ? 1 : 0);
}

void CDlgQuickToolBar::UncheckColorButtons() { CheckColorButton(-1); }
void CDlgQuickToolBar::UncheckWidthButtons() { CheckWidthButton(-1); }
void CDlgQuickToolBar::UncheckEraserButtons() { CheckEraserButton(0); }

void CDlgQuickToolBar::ForgetSlotImages(SLOT& slot)
{
    if (slot.nID)
        if (CToolBoxButton* button = FindButton(slot.nID)) {
            // The button may not keep pictures that are about to go.
            button->m_arrIcons.RemoveAll();
            button->m_arrPressedIcons.RemoveAll();
        }
    // The slot owns its pictures; the pointers are reset after deletion, so a repeated call
    // deletes nothing twice.
    delete slot.pIcon;
    delete slot.pPressedIcon;
    slot.pIcon = nullptr;
    slot.pPressedIcon = nullptr;
}

void CDlgQuickToolBar::FillSlot(SLOT& slot, int id, int icon, int tooltip)
{
    ForgetSlotImages(slot);
    slot.nID = id;
    slot.pIcon = LoadPicture(icon);
    // The pressed picture is taken from the id right after the normal one.
    slot.pPressedIcon = LoadPicture(icon + 1);
    if (CToolBoxButton* button = FindButton(id)) {
        // The button's picture lists get exactly the slot's two pictures, either of which may be
        // null if it failed to load.
        button->m_arrIcons.RemoveAll();
        button->m_arrPressedIcons.RemoveAll();
        button->m_arrIcons.Add(slot.pIcon);
        button->m_arrPressedIcons.Add(slot.pPressedIcon);
        button->SetTooltip(tooltip ? static_cast<LPCWSTR>(PanelText(tooltip)) : L"");
    }
}

void CDlgQuickToolBar::SetupColorButtons()
{
    for (int i = 0; i < 6; ++i)
        if (CToolBoxButton* button = FindButton(kFirstColor + i)) {
            // All colour buttons are hidden and disabled first; only the current mode's buttons
            // are then shown again.
            button->ShowWindow(SW_HIDE);
            button->EnableWindow(FALSE);
        }
    // Eraser mode and out-of-range modes have no colour row.
    if (m_nMode == 3 || m_nMode < 0 || m_nMode > 3) {
        m_nColorCount = 0;
        return;
    }
    // The shapes row starts at x 9 and the pen and highlighter rows at x 24. Buttons are laid edge
    // to edge by their actual window width.
    int x = m_nMode == 2 ? 9 : 24;
    for (int i = 0; i < 6; ++i) {
        FillSlot(m_colorSlots[i], kFirstColor + i, kColorIcons[m_nMode][i], kColorTips[m_nMode][i]);
        if (CToolBoxButton* button = FindButton(kFirstColor + i)) {
            MoveButton(kFirstColor + i, POINT{x, 76});
            RECT rc;
            button->GetWindowRect(&rc);
            x += rc.right - rc.left;
            button->EnableWindow(TRUE);
            button->ShowWindow(SW_SHOWNOACTIVATE);
        }
    }
    m_nColorCount = 6;
}

void CDlgQuickToolBar::SetupWidthButtons()
{
    for (int id = kFirstWidth; id <= 459; ++id)
        if (CToolBoxButton* button = FindButton(id)) {
            button->ShowWindow(SW_HIDE);
            button->EnableWindow(FALSE);
        }
    if (m_nMode < 0 || m_nMode > 3)
        return;
    // Example: mode 2 shows seven shape buttons from x 9 at y 110, while mode 3 shows three eraser
    // buttons from x 31 at y 82, with 5-pixel gaps.
    m_nWidthCount = kWidthCounts[m_nMode];
    const bool eraser = m_nMode == 3;
    int x = eraser ? 31 : (m_nMode == 2 ? 9 : 24);
    const int y = eraser ? 82 : 110;
    for (int i = 0; i < 7; ++i) {
        // Slots beyond the mode's count drop their pictures and their button id, so they no longer
        // refer to any button.
        if (i >= m_nWidthCount) {
            ForgetSlotImages(m_widthSlots[i]);
            m_widthSlots[i].nID = 0;
            continue;
        }
        // The slot's previous button lets go of the pictures before the slot changes buttons.
        ForgetSlotImages(m_widthSlots[i]);
        const int id = (eraser ? kFirstEraser : kFirstWidth) + i;
        FillSlot(m_widthSlots[i], id, kWidthIcons[m_nMode][i], m_nMode == 2 ? kShapeTips[i] : 0);
        if (CToolBoxButton* button = FindButton(id)) {
            MoveButton(id, POINT{x, y});
            RECT rc;
            button->GetWindowRect(&rc);
            x += rc.right - rc.left + (eraser ? 5 : 0);
            button->EnableWindow(TRUE);
            button->ShowWindow(SW_SHOWNOACTIVATE);
        }
    }
}

void CDlgQuickToolBar::SetMode(int mode)
{
    m_nMode = mode;
    CheckModeButtons();
    SetupColorButtons();
    SetupWidthButtons();
    // Without a window the buttons are still updated, but no layer is drawn.
    if (m_hWnd) {
        DrawLayer(&m_dibLayer);
        UpdateLayered();
    }
}

void CDlgQuickToolBar::EnableUndoRedo(BOOL undo, BOOL redo)
{
    const std::pair<int, BOOL> items[] = {{kUndo, undo}, {kRedo, redo}};
    for (const auto& [id, enable] : items)
        if (CToolBoxButton* button = FindButton(id)) {
            // m_bDisabled is kept in step with the window's enabled state, and the button is
            // repainted at once.
            button->m_bDisabled = enable ? 0 : 1;
            button->EnableWindow(enable);
            button->Invalidate();
            button->UpdateWindow();
        }
}

void CDlgQuickToolBar::CopyTools(const DEVICE_TOOLS& tools)
{
    m_toolCurrent = tools.current;
    m_toolPen = tools.pen;
    m_toolHighlighter = tools.highlighter;
    m_toolShape = tools.shape;
    m_toolEraser = tools.eraser;
}

void CDlgQuickToolBar::LoadDeviceTools(const DEVICE_TOOLS& tools, int device)
{
    m_nDevice = device;
    CopyTools(tools);
    int kind = m_toolCurrent.nKind;
    if (kind == 15 || kind == 16)
        kind = m_toolPen.nKind;  // magnifier or camera drawing shows the pen's tool
    if (kind == 1) {
        // A pen-kind tool whose colour alpha is below 0xFF is taken to be the highlighter.
        const bool highlighter = (m_toolCurrent.crColor >> 24) < 0xFF;
        SetMode(highlighter ? 1 : 0);
        const int color = highlighter ? HighlighterColorToIndex(m_toolCurrent.crColor)
                                      : PenColorToIndex(m_toolCurrent.crColor);
        CheckColorButton(color);
        CheckWidthButton(WidthToIndex(m_toolCurrent.nWidth));
    } else if (kind >= 2 && kind <= 7) {
        SetMode(2);
        CheckColorButton(PenColorToIndex(m_toolCurrent.crColor));
        // Any nonzero crFill counts as filled.
        CheckWidthButton(ShapeKindToIndex(kind, m_toolCurrent.crFill != 0));
    } else if (kind == 9) {
        SetMode(3);
        CheckEraserButton(m_toolCurrent.nWidth);
    } else if (kind == 11 || kind == 14) {
        UncheckColorButtons();
        UncheckWidthButtons();
        UncheckEraserButtons();
    } else {
        // Any other kind falls back to pen mode without checking a colour or width.
        SetMode(0);
    }
    // Kind 11 checks Select and kind 14 checks Add Text; any other kind passes 0, which unchecks
    // both.
    CheckTextSelectButton(kind == 11 ? kSelect : (kind == 14 ? kAddText : 0));
}

// ---- commands ----

int CDlgQuickToolBar::ResolveDevice(int device) const
{
    // When the main dialog reports screen kind 2, every command is tagged with device 0. Otherwise
    // -1 means the last input device, clamped to 0 or above.
    if (IMainDialogServices* main = GetMainDialog(); main && main->GetScreenKind() == 2)
        return 0;
    if (device < 0) {
        IMainDialogServices* main = GetMainDialog();
        return main ? std::max(main->GetLastInputDevice(), 0) : 0;
    }
    return device;
}

BOOL CDlgQuickToolBar::DeviceToolsOf(int device, DEVICE_TOOLS* tools)
{
    IMainDialogServices* main = GetMainDialog();
    // Returns FALSE when there is no main dialog or no device info, and callers then drop the
    // action.
    const CMouseInfo* info = main ? main->GetDeviceInfo(device) : nullptr;
    if (!info)
        return FALSE;
    *tools = DEVICE_TOOLS{info->m_penCurrent, info->m_penPen, info->m_penHighlighter, info->m_penShape,
                          info->m_penEraser};
    return TRUE;
}

void CDlgQuickToolBar::CloseBarsOfOtherDevice(int device)
{
    // This bar is handling the press: it is never among those closed (the device is a real one, never -1 for
    // every device, and not this bar's), and the main dialog destroys bars only from its own posted message.
    if (device >= 0 && device != m_nDevice)
        if (IMainDialogServices* main = GetMainDialog())
            main->CloseQuickToolBars(device);
}

void CDlgQuickToolBar::OnButtonCommand(COMMAND_DATA* command)
{
    if (command->nValue != kCommandValueClick) {
        ForwardCommand(command);
        return;
    }
    const int device = ResolveDevice(command->nDevice);
    CloseBarsOfOtherDevice(device);
    const int id = command->nID;
    // A mode button gives its own mode; any other button uses the bar's current mode.
    const int mode = (id >= kPenMode && id <= kEraserMode) ? id - kPenMode : m_nMode;
    // By default the click is forwarded as it is, tagged with the resolved device. Colour and
    // width clicks replace it with a per-mode command that carries the row index.
    COMMAND_DATA out{id, command->nValue, device};
    if (id == kClose) {
        // Close only hides the bar and posts its window handle to the main window; the command
        // itself is not forwarded.
        ShowWindow(SW_HIDE);
        if (IMainDialogServices* main = GetMainDialog(); main && main->GetMainWindow())
            ::PostMessageW(main->GetMainWindow(), WM_QUICKTOOLBAR_CLOSED, reinterpret_cast<WPARAM>(m_hWnd), 0);
        return;
    }
    DEVICE_TOOLS tools{};
    if (!DeviceToolsOf(device, &tools))
        return;
    // The bar now belongs to the device that clicked and mirrors that device's tools before any
    // checks are set.
    m_nDevice = device;
    CopyTools(tools);

    if (id >= kPenMode && id <= kEraserMode) {
        SetMode(mode);
        // Each mode checks the colour and width of its own tool as kept for the device; the eraser
        // checks by width.
        if (mode == 0) {
            CheckColorButton(PenColorToIndex(m_toolPen.crColor));
            CheckWidthButton(WidthToIndex(m_toolPen.nWidth));
        } else if (mode == 1) {
            CheckColorButton(HighlighterColorToIndex(m_toolHighlighter.crColor));
            CheckWidthButton(WidthToIndex(m_toolHighlighter.nWidth));
        } else if (mode == 2) {
            CheckColorButton(PenColorToIndex(m_toolShape.crColor));
            CheckWidthButton(ShapeKindToIndex(m_toolShape.nKind, m_toolShape.crFill != 0));
        } else {
            CheckEraserButton(m_toolEraser.nWidth);
        }
        CheckTextSelectButton(id);
    } else if (id == kAddText || id == kSelect) {
        UncheckColorButtons();
        UncheckWidthButtons();
        UncheckEraserButtons();
        CheckTextSelectButton(id);
    } else if (id >= kFirstColor && id < kFirstWidth && mode >= 0 && mode <= 2) {
        CheckColorButton(id - kFirstColor);
        const int width = mode == 0   ? WidthToIndex(m_toolPen.nWidth)
                          : mode == 1 ? WidthToIndex(m_toolHighlighter.nWidth)
                                      : ShapeKindToIndex(m_toolShape.nKind, m_toolShape.crFill != 0);
        CheckWidthButton(width);
        CheckTextSelectButton(0);
        // Example: in highlighter mode, the third colour button sends kColorCommands[1] with value
        // 2.
        out = COMMAND_DATA{kColorCommands[mode], id - kFirstColor, device};
    } else if (id >= kFirstWidth && id < kFirstEraser && mode >= 0 && mode <= 2) {
        CheckWidthButton(id - kFirstWidth);
        const int color = mode == 0   ? PenColorToIndex(m_toolPen.crColor)
                          : mode == 1 ? HighlighterColorToIndex(m_toolHighlighter.crColor)
                                      : PenColorToIndex(m_toolShape.crColor);
        CheckColorButton(color);
        CheckTextSelectButton(0);
        out = COMMAND_DATA{kWidthCommands[mode], id - kFirstWidth, device};
    } else if (id >= kFirstEraser && id <= 459) {
        // Eraser clicks check by width and are forwarded as they are.
        CheckEraserButton(kEraserWidths[id - kFirstEraser]);
        CheckTextSelectButton(0);
    }
    ForwardCommand(&out);
}

// ---- dragging ----

void CDlgQuickToolBar::OnLButtonDown(UINT flags, POINT point)
{
    IMainDialogServices* main = GetMainDialog();
    if (main)
        main->HideSubPanels();
    // A direct mouse press while the mouse state is 0 goes to the base handler as an ordinary
    // button press; any other press starts a drag.
    if (main && main->GetMouseState() == 0 && !m_bRouted) {
        CDlgToolBoxBase::OnLButtonDown(flags, point);
        return;
    }
    ::GetCursorPos(&m_ptPressScreen);
    // The press point in client coordinates is kept, so the bar moves with the cursor at that same
    // offset.
    m_ptPressClient = point;
    m_bDragging = 1;
    // m_nRoutedDevice is -1 unless PenDown set it, and ResolveDevice turns -1 into the last input
    // device.
    const int device = ResolveDevice(m_nRoutedDevice);
    CloseBarsOfOtherDevice(device);
    DEVICE_TOOLS tools{};
    if (DeviceToolsOf(device, &tools))
        LoadDeviceTools(tools, device);
    // The bar is raised to the top without activation, and capture keeps mouse moves arriving
    // during the drag.
    SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetCapture();
}

void CDlgQuickToolBar::OnMouseMove(UINT flags, POINT point)
{
    IMainDialogServices* main = GetMainDialog();
    const bool direct = !main || main->GetMouseState() == 1;
    // Moves drag the bar only while a drag is under way and the input is either direct (mouse
    // state 1, or no main dialog) or routed from a pen.
    if (!m_bDragging || !(direct || m_bRouted)) {
        CDlgToolBoxBase::OnMouseMove(flags, point);
        return;
    }
    POINT screen = point;
    ClientToScreen(&screen);
    RECT bar;
    GetWindowRect(&bar);
    const int width = bar.right - bar.left;
    const int height = bar.bottom - bar.top;
    int x = screen.x - m_ptPressClient.x;
    int y = screen.y - m_ptPressClient.y;
    // Except on screen kind 2, the position is clamped to the screen rectangle. Example: with an
    // area from 0 to 1920 and a 228-wide bar, x stays between 0 and 1692.
    if (main && main->GetScreenKind() != 2) {
        RECT area;
        main->GetScreenRect(&area);
        x = std::max(static_cast<int>(area.left), std::min(x, static_cast<int>(area.right) - width));
        y = std::max(static_cast<int>(area.top), std::min(y, static_cast<int>(area.bottom) - height));
    }
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateLayered();
}

void CDlgQuickToolBar::OnLButtonUp(UINT flags, POINT point)
{
    IMainDialogServices* main = GetMainDialog();
    const bool direct = !main || main->GetMouseState() == 1;
    // Ending a drag also clears the routed device and releases capture if this bar holds it.
    if (direct || m_bRouted) {
        m_bDragging = 0;
        m_nRoutedDevice = -1;
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
    }
    CDlgToolBoxBase::OnLButtonUp(flags, point);
}

void CDlgQuickToolBar::PenDown(int device, UINT flags, POINT point)
{
    // A hidden bar ignores pen input.
    if (!IsWindowVisible())
        return;
    m_nRoutedDevice = device;
    // m_bRouted is set only for the duration of OnLButtonDown, so the routed press takes the drag
    // path even when the mouse state is 0.
    m_bRouted = 1;
    OnLButtonDown(flags, point);
    m_bRouted = 0;
}

void CDlgQuickToolBar::PenUp(int device)
{
    // Only the device that started the routed press can end it; pen-ups from any other device are
    // ignored.
    if (!IsWindowVisible() || device != m_nRoutedDevice)
        return;
    m_bDragging = 0;
    m_nRoutedDevice = -1;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}
