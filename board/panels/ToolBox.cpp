/*
 * Builds and runs the floating tool box, a layered window whose face is a background picture
 * chosen by layout, size (0 small, 1 normal) and orientation (0 landscape, 1 portrait), with
 * buttons placed on it. OnInitDialog loads every background, stamps grips on it and records its
 * size. BuildButtonTables then makes the button records, positions them with Place and fills one
 * table per layout and orientation. SetLayout resizes the window and creates the chosen table's
 * buttons. OnButtonCommand rewrites colour and pen-settings clicks, updates the checked and
 * pictured buttons through UpdateToolButtons and forwards each command, while the mouse handlers
 * drag the window inside a bounding area and every move stores the position in the settings.
 */
#include "board/panels/ToolBox.h"

#include <algorithm>
#include <vector>

#include "board/panels/DeviceInfo.h"
#include "board/panels/MainDialogServices.h"
#include "board/services/ImageFiles.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrSettingData.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/window/Display.h"

namespace {

// Pictures of one button at one size: icon, pressed icon, disabled icon, or the state lists of a multi-state one.
struct Pictures {
    // Resource ids; 0 means no picture, which LoadPicture turns into null.
    int icon;
    int pressed;
    int disabled;
    // Multi-state buttons give one picture per state in state order; at most kButtonStateIcons of
    // them are loaded.
    std::vector<int> states;
    std::vector<int> pressedStates;
};

struct ButtonDef {
    int id;
    int type;
    // Language text id of the tooltip, read through GetLangText in BuildButtonTables.
    int tip;
    SIZE nominal[2];  // the size of a button whose picture is missing
    // Index 0 is the small size and 1 the normal size, as everywhere in this file.
    Pictures pictures[2];
};

// Every id that LayoutButtons or Place uses must appear here, because BuildButtonTables
// dereferences its lookup unchecked. Multi-state entries leave icon, pressed and disabled at 0 and
// give their pictures only as states. Button 138 carries 19 states, matching the 6 pen, 6
// highlighter and 7 shape indices that SetPenSettingsImage combines.
const std::vector<ButtonDef>& Buttons()
{
    static const std::vector<ButtonDef> buttons = {
        {105, kButtonMultiState, 477, {{64, 40}, {80, 50}},
         {{0, 0, 0, {423, 345, 383}, {424, 346, 384}}, {0, 0, 0, {533, 455, 493}, {534, 456, 494}}}},
        {106, kButtonMultiState, 477, {{85, 40}, {107, 50}},
         {{0, 0, 0, {425, 347, 385}, {426, 348, 386}}, {0, 0, 0, {535, 457, 495}, {536, 458, 496}}}},
        {109, kButtonPush, 119, {{32, 32}, {40, 40}}, {{410, 411, 0, {}, {}}, {521, 520, 0, {}, {}}}},
        {131, kButtonPush, 260, {{32, 32}, {40, 40}}, {{349, 350, 913, {}, {}}, {459, 460, 920, {}, {}}}},
        {117, kButtonMultiState, 101, {{32, 32}, {40, 40}},
         {{0, 0, 0, {416, 418}, {417, 419}}, {0, 0, 0, {526, 528}, {527, 529}}}},
        {115, kButtonPush, 122, {{32, 32}, {40, 40}}, {{391, 392, 392, {}, {}}, {501, 502, 502, {}, {}}}},
        {116, kButtonPush, 123, {{32, 32}, {40, 40}}, {{389, 390, 390, {}, {}}, {499, 500, 500, {}, {}}}},
        {138, kButtonMultiState, 478, {{32, 32}, {40, 40}},
         {{0, 0, 0, {393, 399, 395, 397, 403, 401, 381, 375, 371, 377, 379, 373, 439, 433, 429, 437, 431, 427, 435},
           {394, 400, 396, 398, 404, 402, 382, 376, 372, 378, 380, 374, 440, 434, 430, 438, 432, 428, 436}},
          {0, 0, 0, {503, 509, 505, 507, 513, 511, 491, 485, 481, 487, 489, 483, 549, 543, 539, 547, 541, 537, 545},
           {504, 510, 506, 508, 514, 512, 492, 486, 482, 488, 490, 484, 550, 544, 540, 548, 542, 538, 546}}}},
        {209, kButtonToggle, 283, {{32, 32}, {40, 40}}, {{355, 356, 0, {}, {}}, {465, 466, 0, {}, {}}}},
        {210, kButtonToggle, 285, {{32, 32}, {40, 40}}, {{363, 364, 0, {}, {}}, {473, 474, 0, {}, {}}}},
        {211, kButtonToggle, 286, {{32, 32}, {40, 40}}, {{357, 358, 0, {}, {}}, {467, 468, 0, {}, {}}}},
        {212, kButtonToggle, 287, {{32, 32}, {40, 40}}, {{359, 360, 0, {}, {}}, {469, 470, 0, {}, {}}}},
        {213, kButtonToggle, 288, {{32, 32}, {40, 40}}, {{367, 368, 0, {}, {}}, {477, 478, 0, {}, {}}}},
        {214, kButtonToggle, 284, {{32, 32}, {40, 40}}, {{365, 366, 0, {}, {}}, {475, 476, 0, {}, {}}}},
        {215, kButtonToggle, 296, {{32, 32}, {40, 40}}, {{353, 354, 0, {}, {}}, {463, 464, 0, {}, {}}}},
        {216, kButtonToggle, 294, {{32, 32}, {40, 40}}, {{361, 362, 0, {}, {}}, {471, 472, 0, {}, {}}}},
        {223, kButtonToggle, 99, {{32, 32}, {40, 40}}, {{369, 370, 0, {}, {}}, {479, 480, 0, {}, {}}}},
        {203, kButtonToggle, 282, {{32, 32}, {40, 40}}, {{414, 415, 0, {}, {}}, {524, 525, 0, {}, {}}}},
        {206, kButtonToggle, 112, {{32, 32}, {40, 40}}, {{412, 413, 0, {}, {}}, {522, 523, 0, {}, {}}}},
        {200, kButtonPush, 113, {{32, 32}, {40, 40}}, {{421, 422, 420, {}, {}}, {531, 532, 530, {}, {}}}},
        {201, kButtonPush, 114, {{32, 32}, {40, 40}}, {{408, 409, 407, {}, {}}, {518, 519, 517, {}, {}}}},
        {227, kButtonPush, 100, {{32, 32}, {40, 40}}, {{351, 352, 0, {}, {}}, {461, 462, 0, {}, {}}}},
        {141, kButtonToggle, 298, {{32, 32}, {40, 40}}, {{387, 388, 0, {}, {}}, {497, 498, 0, {}, {}}}},
        {120, kButtonPush, 133, {{32, 20}, {40, 26}}, {{405, 406, 0, {}, {}}, {515, 516, 0, {}, {}}}},
    };
    return buttons;
}

// Buttons of each layout in table order; the Mode button stands for 105 (landscape) or 106 (portrait).
constexpr int kMode = -1;
// Each list holds the buttons created for that layout. kMode is resolved per orientation in
// BuildButtonTables, so one list serves both orientations. Layout 4 is the reduced face with only
// Mode, 131, 117 and 120.
const std::vector<int>& LayoutButtons(int layout)
{
    static const std::vector<int> layouts[CToolBox::kLayouts] = {
        {kMode, 109, 131, 117, 138, 209, 210, 211, 212, 213, 214, 215, 216, 223, 203, 206, 200, 201, 227, 120},
        {kMode, 117, 138, 209, 210, 211, 212, 213, 214, 215, 216, 223, 203, 206, 200, 201, 227, 120},
        {kMode, 117, 138, 209, 210, 211, 212, 213, 214, 215, 216, 223, 141, 120},
        {kMode, 109, 131, 117, 115, 116, 138, 209, 210, 211, 212, 213, 214, 215, 216, 223, 203, 206, 200, 201, 227, 120},
        {kMode, 131, 117, 120},
    };
    return layouts[layout];
}

// Backgrounds by layout: small landscape, small portrait, normal landscape, normal portrait.
constexpr int kBackgrounds[CToolBox::kLayouts][4] = {
    {444, 451, 554, 561}, {442, 449, 552, 559}, {443, 450, 553, 560}, {445, 452, 555, 562}, {447, 454, 557, 564}};
// Grips by size and orientation.
constexpr int kGrips[2][2] = {{441, 448}, {551, 558}};

// Flattens layout, size and orientation into m_pBackground's index in the same column order as
// kBackgrounds (size * 2 + orientation). For example, layout 2, normal, landscape gives 2*4 + 2 +
// 0 = 10.
int BackgroundIndex(int layout, int size, int orientation) { return layout * 4 + size * 2 + orientation; }

// The buttons that fill the colour slots, including 215 and 216, which share slots 2 and 3.
bool IsColourButton(int id) { return id >= 209 && id <= 216; }

// Placement of one layout, orientation and size: every button's position and the top-left of colour slot 0.
struct Placement {
    // Pairs of button id and client position, in placing order.
    std::vector<std::pair<int, POINT>> positions;
    POINT slot0{0, 0};
};

// Lays out one face by walking a cursor along the row (landscape) or down two columns (portrait),
// leaving gap g between groups and the wider gap s after some. Example: small landscape layout 0
// with a 64-wide Mode button gives g 7, s 14, w 32. Mode sits at x 25, then 109 at 96, 131 at 135,
// 117 at 174 and 138 at 220. The slots follow at 252 + 32n, 223 at 444, the five tool buttons from
// 490, and 120 at 657.
Placement Place(int layout, int orientation, int size, SIZE modeSize, SIZE exitSize)
{
    // Gap, wider gap and button width for the small (size 0) and normal (size 1) faces.
    const int g = size ? 9 : 7;
    const int s = size ? 18 : 14;
    const int w = size ? 40 : 32;
    Placement p;
    auto at = [&p](int id, int x, int y) { p.positions.push_back({id, POINT{x, y}}); };
    // Slot n holds these buttons; the highlighter's Aqua and Pink share slots 2 and 3 with Blue and Green.
    auto slots = [&](auto slotPos) {
        const int contents[6][2] = {{209, 0}, {210, 0}, {211, 215}, {212, 216}, {213, 0}, {214, 0}};
        for (int n = 0; n < 6; ++n) {
            const POINT pt = slotPos(n);
            for (int id : contents[n])
                if (id)
                    at(id, pt.x, pt.y);
        }
        // SlotPosition later offsets from slot0, so it must be the same point that slotPos(0)
        // placed slot 0 at.
        p.slot0 = slotPos(0);
    };
    if (orientation == 0) {
        const int y = size ? 5 : 4;
        int x = size ? 31 : 25;
        // The Mode button sits on the top edge (y 0), while the other buttons are inset by y.
        at(105, x, 0);
        x += modeSize.cx + g;
        if (layout == 0 || layout == 3) {
            at(109, x, y);
            x += w + g;
        }
        if (layout == 0 || layout == 3 || layout == 4) {
            at(131, x, y);
            x += w + g;
        }
        at(117, x, y);
        x += w + s;
        if (layout == 3) {
            at(115, x, y);
            at(116, x + w, y);
            x += 2 * w + s;
        }
        if (layout <= 3) {
            at(138, x, y);
            const int base = x;
            // Slots follow 138 one button width apart, and 223 takes the place after slot 5.
            slots([&](int n) { return POINT{base + w + n * w, y}; });
            at(223, x + 7 * w, y);
            x += 8 * w + s;
        }
        if (layout == 0 || layout == 1 || layout == 3) {
            const int ids[] = {203, 206, 200, 201, 227};
            for (int i = 0; i < 5; ++i)
                at(ids[i], x + i * w, y);
            x += 5 * w + g;
        } else if (layout == 2) {
            at(141, x, y);
            x += w + g;
        }
        at(120, x, y);
        return p;
    }
    // Portrait uses two columns, left at g and right at 2g + w, so the column step is g + w, which
    // SlotPosition repeats.
    const int left = g;
    const int right = 2 * g + w;
    const int exitTop = size ? 31 : 25;
    // In portrait, 120 comes first at the top right, and the Mode button goes under it at x 0.
    at(120, right, exitTop);
    const int modeTop = exitTop + exitSize.cy;
    at(106, 0, modeTop);
    int row = modeTop + modeSize.cy + g;
    if (layout == 0 || layout == 3) {
        at(109, left, row);
        at(131, right, row);
        row += w + g;
        at(117, left, row);
        row += w + s;
    } else if (layout == 1 || layout == 2) {
        at(117, g + (size ? 25 : 20), row);
        row += w + s;
    } else {
        at(131, left, row);
        at(117, right, row);
        row += w + s;
    }
    if (layout == 3) {
        at(115, left, row);
        at(116, right, row);
        row += w + s;
    }
    if (layout <= 3) {
        at(138, left, row);
        at(223, right, row);
        const int top = row + w;
        // Slots fill two per row under 138 and 223: slot n goes to the left column for even n and
        // the right column for odd n, on row n / 2.
        slots([&](int n) { return POINT{n % 2 ? right : left, top + (n / 2) * w}; });
        // Four rows: the 138/223 row plus three slot rows.
        row += 4 * w + s;
    }
    if (layout == 0 || layout == 1 || layout == 3) {
        at(203, left, row);
        at(206, right, row);
        at(200, left, row + w);
        at(201, right, row + w);
        at(227, left, row + 2 * w);
    } else if (layout == 2) {
        at(141, size ? 33 : 26, row);
    }
    return p;
}

// Null when there is no main dialog. Position saving is then skipped, and FitLayout falls back to
// layout 0.
CMgrSettingData* Settings()
{
    IMainDialogServices* main = GetMainDialog();
    return main ? main->GetSettings() : nullptr;
}

}  // namespace

CToolBox::CToolBox(CWnd* parent) : CDlgToolBoxBase(IDD_LAYERED_PANEL, parent) {}

CToolBox::~CToolBox()
{
    // The pictures belong to the panel's image list.
    std::fill(std::begin(m_pBackground), std::end(m_pBackground), nullptr);
    for (CButtonInfoArray& table : m_arrButtonTables)
        table.RemoveAll();
}

// Matches LoadPanelPicture: an id of 0 or below, or a failed load, yields null, and a loaded
// bitmap is registered with AddResource, which is why the destructor only forgets the pointers.
Gdiplus::Bitmap* CToolBox::LoadPicture(int id)
{
    if (id <= 0)
        return nullptr;
    Gdiplus::Bitmap* bitmap = nullptr;
    if (!LoadPngResource(id, &bitmap) || !bitmap)
        return nullptr;
    AddResource(static_cast<UINT>(id), bitmap);
    return bitmap;
}

BOOL CToolBox::OnInitDialog()
{
    CDlgToolBoxBase::OnInitDialog();
    // Loads every background combination up front. A missing background leaves its m_pBackground
    // entry null and its m_sizeLayout entry untouched, and DrawLayer then paints only the cleared
    // layer.
    for (int orientation = 0; orientation < 2; ++orientation)
        for (int layout = 0; layout < kLayouts; ++layout)
            for (int size = 0; size < 2; ++size) {
                Gdiplus::Bitmap* back = LoadPicture(kBackgrounds[layout][size * 2 + orientation]);
                m_pBackground[BackgroundIndex(layout, size, orientation)] = back;
                if (!back)
                    continue;
                m_sizeLayout[size][layout][orientation] =
                    SIZE{static_cast<LONG>(back->GetWidth()), static_cast<LONG>(back->GetHeight())};
                // Grips are painted into the registered background once, so DrawLayer needs no
                // extra step for them.
                DrawGrips(back, size, orientation);
            }
    BuildButtonTables();
    // Set before SetLayout so that it resizes the layer and the window to the loaded background.
    m_bInitialized = 1;
    SetLayout(m_nLayout, m_nSize, m_nOrientation);
    return TRUE;
}

// Paints the grip near both ends, at margin g from the edge and centred across the other axis:
// left and right in landscape, top and bottom in portrait.
void CToolBox::DrawGrips(Gdiplus::Bitmap* background, int size, int orientation)
{
    Gdiplus::Bitmap* grip = nullptr;
    if (!LoadPngResource(kGrips[size][orientation], &grip) || !grip)
        return;
    const int bw = static_cast<int>(background->GetWidth());
    const int bh = static_cast<int>(background->GetHeight());
    const int gw = static_cast<int>(grip->GetWidth());
    const int gh = static_cast<int>(grip->GetHeight());
    const int margin = size ? 9 : 7;
    {
        Gdiplus::Graphics g(background);
        if (orientation == 0) {
            g.DrawImage(grip, margin, (bh - gh) / 2, gw, gh);
            g.DrawImage(grip, bw - gw - margin, (bh - gh) / 2, gw, gh);
        } else {
            g.DrawImage(grip, (bw - gw) / 2, margin, gw, gh);
            g.DrawImage(grip, (bw - gw) / 2, bh - gh - margin, gw, gh);
        }
    }
    // The grip was never registered with AddResource, so it is deleted here, after the Graphics
    // object above has gone out of scope.
    delete grip;
}

// Records whose id is not in the button table are left as they are.
void CToolBox::LoadButtonImages(CButtonInfo& info, int size)
{
    const auto& defs = Buttons();
    const auto def = std::find_if(defs.begin(), defs.end(), [&](const ButtonDef& d) { return d.id == info.m_nID; });
    if (def == defs.end())
        return;
    const Pictures& pics = def->pictures[size];
    BUTTON_LAYOUT& layout = info.m_layout[size];
    // last tracks the last picture that loaded among the icon and the state pictures. Multi-state
    // buttons have icon 0, so their size comes from their last state picture.
    Gdiplus::Bitmap* last = nullptr;
    if ((layout.pIcon = LoadPicture(pics.icon)))
        last = layout.pIcon;
    layout.pPressedIcon = LoadPicture(pics.pressed);
    layout.pDisabledIcon = LoadPicture(pics.disabled);
    for (size_t i = 0; i < pics.states.size() && i < kButtonStateIcons; ++i)
        if ((layout.pStateIcons[i] = LoadPicture(pics.states[i])))
            last = layout.pStateIcons[i];
    for (size_t i = 0; i < pics.pressedStates.size() && i < kButtonStateIcons; ++i)
        layout.pPressedStateIcons[i] = LoadPicture(pics.pressedStates[i]);
    // A missing picture leaves the nominal size, so the rest of the face still lines up.
    layout.size = last ? SIZE{static_cast<LONG>(last->GetWidth()), static_cast<LONG>(last->GetHeight())}
                       : def->nominal[size];
}

void CToolBox::BuildButtonTables()
{
    // The records are local, and each table receives them through Add right after this layout's
    // positions for both sizes have been written into them.
    std::vector<CButtonInfo> records;
    const CMgrLanguage* language = GetUiLanguage();
    for (const ButtonDef& def : Buttons()) {
        // Without a UI language the tooltip is empty.
        CButtonInfo info(def.id, def.type, language ? GetLangText(*language, def.tip).GetString() : L"");
        LoadButtonImages(info, 0);
        LoadButtonImages(info, 1);
        records.push_back(info);
    }
    // Precondition: id appears in Buttons(); every id used below does.
    auto record = [&records](int id) -> CButtonInfo& {
        return *std::find_if(records.begin(), records.end(), [id](const CButtonInfo& r) { return r.m_nID == id; });
    };
    for (CButtonInfoArray& table : m_arrButtonTables)
        table.RemoveAll();
    for (int orientation = 0; orientation < 2; ++orientation) {
        // 105 is the landscape Mode button and 106 the portrait one.
        const int modeId = orientation ? 106 : 105;
        for (int layout = 0; layout < kLayouts; ++layout) {
            for (int size = 0; size < 2; ++size) {
                // Place gets this size's Mode and 120 sizes, which LoadButtonImages set from their
                // pictures or from the nominal sizes.
                const Placement p =
                    Place(layout, orientation, size, record(modeId).m_layout[size].size, record(120).m_layout[size].size);
                for (const auto& [id, pt] : p.positions)
                    record(id).m_layout[size].ptPos = pt;
                // Stored per size, layout and orientation for SlotPosition.
                m_ptSlot0[size][layout][orientation] = p.slot0;
            }
            // The table index layout * 2 + orientation is the same one SetLayout reads.
            for (int id : LayoutButtons(layout))
                m_arrButtonTables[layout * 2 + orientation].Add(record(id == kMode ? modeId : id));
        }
    }
}

// Clears the layer to transparent, stretches the current background over it, then lets the base
// class draw.
void CToolBox::DrawLayer(CDIB* layer)
{
    if (!layer || !layer->m_hDC)
        return;
    {
        Gdiplus::Graphics g(layer->m_hDC);
        g.Clear(Gdiplus::Color(0, 0, 0, 0));
        // Checked here because m_pBackground is indexed directly by BackgroundIndex.
        if (m_nLayout >= 0 && m_nLayout < kLayouts && (m_nSize == 0 || m_nSize == 1) &&
            (m_nOrientation == 0 || m_nOrientation == 1))
            if (Gdiplus::Bitmap* back = m_pBackground[BackgroundIndex(m_nLayout, m_nSize, m_nOrientation)])
                g.DrawImage(back, 0, 0, layer->m_nWidth, layer->m_nHeight);
    }
    CDlgToolBoxBase::DrawLayer(layer);
}

// Ignored for a missing button, a button that is not multi-state, or a state outside its loaded
// icons; the button then keeps its state.
void CToolBox::SetMultiState(int id, int state)
{
    CToolBoxButton* button = FindButton(id);
    if (!button || button->m_info.m_nType != kButtonMultiState || state < 0 || state >= button->m_arrIcons.GetSize())
        return;
    button->m_nState = state;
    button->Invalidate();
}

// Out-of-range arguments change nothing. The window is resized to the background before
// CreateButtons, and the state pictures, colour arrangement and checks are then applied to the
// newly created buttons.
void CToolBox::SetLayout(int layout, int size, int orientation)
{
    if (layout < 0 || layout >= kLayouts || (size != 0 && size != 1) || (orientation != 0 && orientation != 1))
        return;
    m_nLayout = layout;
    m_nSize = size;
    m_nOrientation = orientation;
    if (m_bInitialized) {
        const SIZE box = m_sizeLayout[size][layout][orientation];
        ResizeLayer(box.cx, box.cy);
        SetWindowPos(nullptr, 0, 0, box.cx, box.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    CreateButtons(&m_arrButtonTables[layout * 2 + orientation], size);
    // The Mode picture shows state 1 in layout 3, 2 in layout 4 and 0 otherwise; 117 shows state 1
    // in layouts 1 and 2.
    SetMultiState(orientation ? 106 : 105, layout == 3 ? 1 : layout == 4 ? 2 : 0);
    SetMultiState(117, layout == 1 || layout == 2 ? 1 : 0);
    // Layout 4 has no colour or tool buttons, so this block is skipped.
    if (layout != 4) {
        SetPenSettingsImage(m_nPenKind, m_nPenKind == 2 ? m_nShapeButton : m_nColorButton);
        ArrangeColorButtons(m_nPenKind);
        // The checked button is the current tool when that is 203, 206 or 223, and the current
        // colour otherwise.
        CheckToolButton(m_nToolButton == 203 || m_nToolButton == 206 || m_nToolButton == 223 ? m_nToolButton
                                                                                              : m_nColorButton);
    }
    // Page keys, Undo and Redo act on the canvas behind; pressing them never brings the box forward.
    for (int id : {115, 116, 200, 201})
        if (CToolBoxButton* button = FindButton(id))
            button->m_bActivateParent = 0;
    IMainDialogServices* main = GetMainDialog();
    // For screen kind 2 the saved position is clamped into the whiteboard window; otherwise
    // ClampToWorkArea is called.
    if (main && main->GetScreenKind() == 2) {
        RECT area{};
        main->GetWhiteboardWindowRect(&area);
        RestorePosition(area);
    } else {
        ClampToWorkArea();
    }
    Invalidate(TRUE);
}

// A size or orientation of 999 keeps the current value. Modes other than 2 pick a fixed layout: 4
// for mode 1, 3 otherwise. Mode 2 chooses among 0, 1 and 2 by the room in area, unless settings,
// Registry or WhiteBoardDisplayVariant is missing, which forces layout 0.
void CToolBox::FitLayout(int mode, int size, int orientation, RECT area)
{
    if (size == 999)
        size = m_nSize;
    if (orientation == 999)
        orientation = m_nOrientation;
    if (mode != 2) {
        SetLayout(mode == 1 ? 4 : 3, size, orientation);
        return;
    }
    const CMgrSettingData* settings = Settings();
    if (!settings || !settings->Registry || !settings->WhiteBoardDisplayVariant) {
        SetLayout(0, size, orientation);
        return;
    }
    // The room is always measured against the normal-size faces.
    int layout = 0;
    // Example, landscape: if layout 0 is 700 wide and layout 1 is 600 at normal size, a 650-wide
    // area gives 1 and a 605-wide one gives 2, since 605 < 600 + 10. Portrait compares heights
    // without the 10 margin.
    if (orientation == 0) {
        const LONG width = area.right - area.left;
        if (width < m_sizeLayout[1][0][0].cx) {
            layout = 1;
            if (width < m_sizeLayout[1][1][0].cx + 10)
                layout = 2;
        }
    } else {
        const LONG height = area.bottom - area.top;
        if (height < m_sizeLayout[1][0][1].cy) {
            layout = 1;
            if (height < m_sizeLayout[1][1][1].cy)
                layout = 2;
        }
    }
    // An unchanged choice does not re-create the buttons.
    if (layout == m_nLayout && size == m_nSize && orientation == m_nOrientation)
        return;
    SetLayout(layout, size, orientation);
}

// Reports the box a screen kind would use without switching to it: kind 0 uses 4 if the current
// layout is 4 and 3 otherwise, kind 1 uses 0, kind 2 uses the current layout with 4 mapped to 3,
// and any other kind uses 3. Returns an empty rect before initialization or for a bad size or
// orientation.
RECT CToolBox::GetLayoutRect(int screenKind, int size, int orientation) const
{
    if (!m_bInitialized || (size != 0 && size != 1) || (orientation != 0 && orientation != 1))
        return RECT{0, 0, 0, 0};
    int layout = 3;
    if (screenKind == 0)
        layout = m_nLayout == 4 ? 4 : 3;
    else if (screenKind == 1)
        layout = 0;
    else if (screenKind == 2)
        layout = m_nLayout == 4 ? 3 : m_nLayout;
    const SIZE box = m_sizeLayout[size][layout][orientation];
    return RECT{0, 0, box.cx, box.cy};
}

// Maps a button to its index in the pen kind's set. Pen (0) uses 209 to 214 in order, highlighter
// (1) uses 213, 212, 215, 216, 210, 211, and shapes (2) search the shape ids first and then the
// pen colours. Example: kind 1 with 215 gives 2; any other kind always gives -1.
int CToolBox::GetColorIndex(int penKind, int buttonId)
{
    static constexpr int kPenSet[6] = {209, 210, 211, 212, 213, 214};
    static constexpr int kHighlighterSet[6] = {213, 212, 215, 216, 210, 211};
    static constexpr int kShapes[7] = {229, 232, 231, 230, 235, 234, 233};
    if (penKind == 2)
        for (int i = 0; i < 7; ++i)
            if (kShapes[i] == buttonId)
                return i;
    const int* set = penKind == 1 ? kHighlighterSet : penKind == 0 || penKind == 2 ? kPenSet : nullptr;
    if (set)
        for (int i = 0; i < 6; ++i)
            if (set[i] == buttonId)
                return i;
    return -1;
}

void CToolBox::SetPenSettingsImage(int penKind, int buttonId)
{
    const int index = GetColorIndex(penKind, buttonId);
    // A button without an index for the pen kind keeps the picture; adding 6 x kind to -1 would show another
    // kind's colour.
    if (index < 0)
        return;
    CToolBoxButton* button = FindButton(138);
    if (!button)
        return;
    // The 19 states of 138 are grouped by kind as index + 6 x kind: highlighter 212 is index 1, so
    // state 7, and shape 230 is index 3, so state 15.
    SetMultiState(138, index + 6 * penKind);
}

void CToolBox::CheckToolButton(int buttonId)
{
    // Any other id leaves the checks alone.
    if (!(IsColourButton(buttonId) || buttonId == 203 || buttonId == 206 || buttonId == 223))
        return;
    // Exactly the matching button is checked; 223 is handled afterwards, depending on the eraser
    // panel.
    for (int id : {209, 210, 211, 212, 213, 214, 215, 216, 203, 206})
        SetButtonCheck(id, id == buttonId ? 1 : 0);
    // While the eraser panel is open the Eraser button keeps the look it has.
    IMainDialogServices* main = GetMainDialog();
    CWnd* eraser = main ? main->GetEraserPanel() : nullptr;
    if (eraser && eraser->m_hWnd && !eraser->IsWindowVisible())
        SetButtonCheck(223, buttonId == 223 ? 1 : 0);
}

// Mirrors Place. Landscape slots step by w along the row. Portrait adds w + origin.x for odd
// slots, which equals the column step g + w because slot 0 sits at x g. Example, small portrait:
// slot 3 is at x 7 + 39 = 46 and y origin.y + 32.
POINT CToolBox::SlotPosition(int slot) const
{
    const POINT origin = m_ptSlot0[m_nSize][m_nLayout][m_nOrientation];
    const int w = m_nSize ? 40 : 32;
    if (m_nOrientation == 0)
        return POINT{origin.x + slot * w, origin.y};
    return POINT{origin.x + (slot % 2) * (w + origin.x), origin.y + (slot / 2) * w};
}

// Each button's slot equals its index in GetColorIndex's set, so the slot matches the state 138
// shows. Pen and shape put 210 to 213 in slots 1 to 4, leaving 209 and 214 at their placed slots 0
// and 5. The highlighter moves 213, 212, 210 and 211 to slots 0, 1, 4 and 5 and shows 215 and 216
// at their placed slots 2 and 3. The layer is redrawn and pushed even in layout 4.
void CToolBox::ArrangeColorButtons(int penKind)
{
    auto show = [this](int id, bool visible) {
        if (CToolBoxButton* button = FindButton(id))
            button->ShowWindow(visible ? SW_SHOW : SW_HIDE);
    };
    if (m_nLayout != 4) {
        if (penKind == 0 || penKind == 2) {
            const int order[] = {210, 211, 212, 213};
            for (int i = 0; i < 4; ++i)
                MoveButton(order[i], SlotPosition(i + 1));
            show(209, true);
            show(214, true);
            show(215, false);
            show(216, false);
        } else if (penKind == 1) {
            MoveButton(213, SlotPosition(0));
            MoveButton(212, SlotPosition(1));
            MoveButton(210, SlotPosition(4));
            MoveButton(211, SlotPosition(5));
            show(209, false);
            show(214, false);
            show(215, true);
            show(216, true);
        }
    }
    DrawLayer(&m_dibLayer);
    UpdateLayered();
}

void CToolBox::OnButtonCommand(COMMAND_DATA* command)
{
    // arrived keeps the button's own id, because the record may be rewritten below before it is
    // forwarded.
    const int arrived = command->nID;
    if (command->nValue == kCommandValueClick) {
        // Mode and 131 open the tool box menu (menu 2 for 131, 1 otherwise) and are not forwarded.
        if (arrived == 105 || arrived == 106 || arrived == 131) {
            if (IMainDialogServices* main = GetMainDialog()) {
                main->HideSubPanels();
                main->CloseQuickToolBars(command->nDevice);
                main->ShowToolBoxMenu(arrived == 131 ? 2 : 1, SW_SHOWNOACTIVATE);
                main->SetCommandDeviceToLastInput();
            }
            UpdateToolButtons(command->nDevice, 0, arrived);
            return;
        }
        if (arrived == 138) {
            // A click on 138 is sent with a value picked from the pen kind: 208 for the
            // highlighter, 202 for shapes, 207 for the pen.
            command->nValue = m_nPenKind == 1 ? 208 : m_nPenKind == 2 ? 202 : 207;
        } else if (IsColourButton(arrived)) {
            // A colour click becomes command 220 + pen kind with the colour's index as its value;
            // for example, highlighter 215 becomes id 221 with value 2.
            command->nValue = GetColorIndex(m_nPenKind, arrived);
            command->nID = 220 + m_nPenKind;
        }
        // Choosing a tool, a colour or the pen-settings button hides an open eraser panel.
        if (arrived == 138 || arrived == 203 || arrived == 206 || IsColourButton(arrived)) {
            IMainDialogServices* main = GetMainDialog();
            CWnd* eraser = main ? main->GetEraserPanel() : nullptr;
            if (eraser && eraser->m_hWnd && eraser->IsWindowVisible())
                eraser->ShowWindow(SW_HIDE);
        }
    }
    // Buttons 120 and 138 leave the tool buttons as they are; every other command updates them
    // with its original id.
    if (arrived != 120 && arrived != 138)
        UpdateToolButtons(command->nDevice, 0, arrived);
    ForwardCommand(command);
}

// A nonzero refresh re-applies the stored pen kind, colour and tool to the buttons. Otherwise id
// is the pressed button: a colour becomes the current colour, and 203, 206 and 223 change nothing
// here. Any other id asks the main dialog for the device's tool group and button, falling back to
// group 0 and id.
void CToolBox::UpdateToolButtons(int device, int refresh, int id)
{
    if (m_nLayout == 4)
        return;
    if (refresh) {
        SetPenSettingsImage(m_nPenKind, m_nPenKind == 2 ? m_nShapeButton : m_nColorButton);
        ArrangeColorButtons(m_nPenKind);
        CheckToolButton(m_nToolButton == 203 || m_nToolButton == 206 || m_nToolButton == 223 ? m_nToolButton
                                                                                              : m_nColorButton);
        return;
    }
    if (IsColourButton(id)) {
        SetPenSettingsImage(m_nPenKind, m_nPenKind == 2 ? m_nShapeButton : id);
        m_nColorButton = id;
        CheckToolButton(id);
        return;
    }
    if (id == 203 || id == 206 || id == 223)
        return;
    IMainDialogServices* main = GetMainDialog();
    // Screen kind 2 always reads device 0's tools.
    if (main && main->GetScreenKind() == 2)
        device = 0;
    int group = 0;
    int button = id;
    if (!main || !main->GetDeviceToolButtons(device, &group, &button)) {
        group = 0;
        button = id;
    }
    // Groups 0 to 2 are pen kinds whose button is also the current colour; higher groups only
    // change which button is checked.
    if (group <= 2)
        m_nColorButton = button;
    m_nToolButton = button;
    if (group == 2) {
        if (const CMouseInfo* info = main ? main->GetDeviceInfo(device) : nullptr) {
            const int kind = info->m_penCurrent.nKind;
            // While a magnifier or camera drawing tool is current, the shape comes from the saved
            // pen.
            const bool temporary = kind == kToolMagnifier || kind == kToolCameraDrawing;
            m_nShapeButton = ShapeKindToButtonId(temporary ? info->m_penSaved.nKind : kind, info->m_penCurrent.crFill);
        }
    }
    if (group > 2) {
        CheckToolButton(button);
        return;
    }
    if (group != m_nPenKind) {
        // Pen and shapes share one colour set.
        if (!((group == 0 && m_nPenKind == 2) || (group == 2 && m_nPenKind == 0)))
            ArrangeColorButtons(group);
        m_nPenKind = group;
    }
    SetPenSettingsImage(group, group == 2 ? m_nShapeButton : button);
    CheckToolButton(button);
}

// Takes the saved tool box position, or the current one when there are no settings, and pulls it
// back inside area using the layout's box; layout 4 is measured with the layout 3 box.
void CToolBox::RestorePosition(RECT area)
{
    const int layout = m_nLayout == 4 ? 3 : m_nLayout;
    const SIZE box = m_bInitialized ? m_sizeLayout[m_nSize][layout][m_nOrientation] : SIZE{0, 0};
    RECT window;
    GetWindowRect(&window);
    POINT pos{window.left, window.top};
    if (const CMgrSettingData* settings = Settings())
        pos = POINT{settings->ToolBoxX, settings->ToolBoxY};
    if (pos.x < area.left)
        pos.x = area.left;
    else if (pos.x + box.cx > area.right)
        pos.x = area.right - box.cx;
    if (pos.y < area.top)
        pos.y = area.top;
    else if (pos.y + box.cy > area.bottom)
        pos.y = area.bottom - box.cy;
    // The window keeps its own size: in layout 4 the wider layout-3 box only sets the distance from the edges.
    MoveWindow(pos.x, pos.y, window.right - window.left, window.bottom - window.top, TRUE);
}

// Ends a drag only when it is routed and belongs to device; returns whether the window is enabled
// in every case.
BOOL CToolBox::EndDrag(int device)
{
    const BOOL enabled = IsWindowEnabled();
    if (enabled && device == m_nDragDevice && m_bDragRouted) {
        m_bDragging = 0;
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
    }
    return enabled;
}

// Every press hides the sub-panels and quick tool bars. With mouse state 0 and no routed drag, the
// press starts no drag; otherwise the client point is kept as the grab offset.
void CToolBox::OnLButtonDown(UINT flags, POINT point)
{
    if (IMainDialogServices* main = GetMainDialog()) {
        main->HideSubPanels();
        // Screen kind 2 passes -1 to CloseQuickToolBars, and the other kinds pass the drag device.
        main->CloseQuickToolBars(main->GetScreenKind() == 2 ? -1 : m_nDragDevice);
        main->SetCommandDeviceToLastInput();
        if (main->GetMouseState() == 0 && !m_bDragRouted)
            return;
    }
    (void)flags;
    ::GetCursorPos(&m_ptDragCursor);
    m_ptDragOffset = point;
    m_bDragging = 1;
    SetForegroundWindow();
    SetCapture();
}

void CToolBox::OnMouseMove(UINT flags, POINT point)
{
    (void)flags;
    if (!m_bDragging)
        return;
    IMainDialogServices* main = GetMainDialog();
    if (main && main->GetMouseState() == 0 && !m_bDragRouted)
        return;
    // The default bound is the primary screen. With a main dialog it is the whiteboard window for
    // screen kind 2 and the screen rect otherwise.
    RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (main) {
        if (main->GetScreenKind() == 2)
            main->GetWhiteboardWindowRect(&area);
        else
            main->GetScreenRect(&area);
    }
    RECT window;
    GetWindowRect(&window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    POINT pos = point;
    ClientToScreen(&pos);
    pos.x -= m_ptDragOffset.x;
    pos.y -= m_ptDragOffset.y;
    // Below the left or top edge the window snaps to that edge; otherwise it is limited so that
    // its far edge stays within area.right or area.bottom.
    pos.x = pos.x < area.left ? area.left : std::min<LONG>(pos.x, area.right - width);
    pos.y = pos.y < area.top ? area.top : std::min<LONG>(pos.y, area.bottom - height);
    MoveWindow(pos.x, pos.y, width, height, TRUE);
}

void CToolBox::OnLButtonUp(UINT flags, POINT point)
{
    (void)flags;
    (void)point;
    IMainDialogServices* main = GetMainDialog();
    // A direct release while the cursor is hidden belongs to a routed drag, which ends through EndDrag.
    if (main && main->GetMouseState() == 0 && !m_bDragRouted)
        return;
    m_bDragging = 0;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

void CToolBox::StoreToolBoxPosition(int x, int y)
{
    // Nothing is stored when there are no settings.
    if (CMgrSettingData* settings = Settings()) {
        settings->ToolBoxX = x;
        settings->ToolBoxY = y;
    }
}

void CToolBox::OnShowWindow(BOOL show, UINT status)
{
    CDlgToolBoxBase::OnShowWindow(show, status);
    // Hiding saves the current position, after the base class has handled the message.
    if (!show) {
        RECT window;
        GetWindowRect(&window);
        StoreToolBoxPosition(window.left, window.top);
    }
}

void CToolBox::OnMove(int x, int y)
{
    // Saves on every move, so the settings follow drags and moves made in code alike.
    StoreToolBoxPosition(x, y);
    CDlgToolBoxBase::OnMove(x, y);
}

LRESULT CToolBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // When a popup menu closes, the main dialog re-renders the canvas; the message still goes on
    // to the base class.
    if (message == WM_UNINITMENUPOPUP)
        if (IMainDialogServices* main = GetMainDialog())
            main->RerenderCanvas();
    return CDlgToolBoxBase::WindowProc(message, wParam, lParam);
}
