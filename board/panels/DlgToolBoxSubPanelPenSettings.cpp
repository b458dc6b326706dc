/*
 * Builds the pen settings sub-panel in three rows, each led by a push button (207, 208, 202) and
 * followed by its toggle options. The first two rows hold six width options each and the third
 * holds seven shape options. A click on a leading button marks its row and checks the option that
 * matches the clicking device's current setting. A click on an option is rewritten to command 217,
 * 218 or 219 carrying the option's index, then sent to the owner. The layer shows a dark mark
 * beside the active row and a separator after the leading buttons.
 */
#include "board/panels/DlgToolBoxSubPanelPenSettings.h"

#include <algorithm>
#include <vector>

#include "board/panels/DeviceInfo.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/SubPanelButtons.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Gdiplus.h"

namespace {

constexpr int kBackgrounds[2] = {635, 680};

struct PenButton {
    int id;
    int type;
    int tip;  // 0: no tooltip
    int icon[2];
};
// Table order; rows start with 207, 208 and 202.
constexpr PenButton kButtons[] = {
    {207, kButtonPush, 97, {650, 695}},    {422, kButtonToggle, 0, {652, 697}}, {423, kButtonToggle, 0, {654, 699}},
    {424, kButtonToggle, 0, {656, 701}},   {425, kButtonToggle, 0, {658, 703}}, {426, kButtonToggle, 0, {660, 705}},
    {427, kButtonToggle, 0, {662, 707}},   {428, kButtonToggle, 0, {638, 683}}, {429, kButtonToggle, 0, {640, 685}},
    {430, kButtonToggle, 0, {642, 687}},   {431, kButtonToggle, 0, {644, 689}}, {432, kButtonToggle, 0, {646, 691}},
    {433, kButtonToggle, 0, {648, 693}},   {208, kButtonPush, 98, {636, 681}},  {202, kButtonPush, 102, {678, 723}},
    {229, kButtonToggle, 104, {664, 709}}, {232, kButtonToggle, 107, {666, 711}},
    {231, kButtonToggle, 482, {668, 713}}, {230, kButtonToggle, 105, {670, 715}},
    {235, kButtonToggle, 110, {672, 717}}, {234, kButtonToggle, 483, {674, 719}},
    {233, kButtonToggle, 108, {676, 721}},
};
// This maps option index to width: button 422 + i or 428 + i stands for kWidths[i], so 424 means
// width 10.
constexpr int kWidths[6] = {1, 2, 10, 15, 20, 30};
// Shape codes sent with 219, by button.
constexpr int kShapeButtons[7] = {229, 232, 231, 230, 235, 234, 233};

// Width options are 422..433 and shape options are 229..235; the leading buttons fall outside both
// ranges.
bool IsWidthOrShape(int id) { return (id >= 422 && id <= 433) || (id >= 229 && id <= 235); }

int WidthButton(int first, int width)
{
    for (int i = 0; i < 6; ++i)
        if (kWidths[i] == width)
            return first + i;
    // A width not in the list yields 0, which CheckButton ignores.
    return 0;
}

}  // namespace

CDlgToolBoxSubPanelPenSettings::CDlgToolBoxSubPanelPenSettings() : CDlgToolBoxBase(IDD_LAYERED_PANEL, nullptr) {}

CDlgToolBoxSubPanelPenSettings::~CDlgToolBoxSubPanelPenSettings() { m_arrButtonInfo.RemoveAll(); }

BOOL CDlgToolBoxSubPanelPenSettings::OnInitDialog()
{
    CDlgToolBoxBase::OnInitDialog();
    for (int size = 0; size < 2; ++size)
        if ((m_pBackground[size] = LoadPanelPicture(*this, kBackgrounds[size])))
            m_sizePanel[size] = SIZE{static_cast<LONG>(m_pBackground[size]->GetWidth()),
                                     static_cast<LONG>(m_pBackground[size]->GetHeight())};
    const CMgrLanguage* language = GetUiLanguage();
    m_arrButtonInfo.RemoveAll();
    for (const PenButton& def : kButtons) {
        CButtonInfo info(def.id, def.type, def.tip && language ? GetLangText(*language, def.tip).GetString() : L"");
        LoadSubPanelButton(*this, info, 0, def.icon[0]);
        LoadSubPanelButton(*this, info, 1, def.icon[1]);
        m_arrButtonInfo.Add(info);
    }
    for (int size = 0; size < 2; ++size) {
        const int x0 = size ? 11 : 8;
        const int y0 = size ? 9 : 7;
        // The gap follows only the leading button of each row, separating it from its options.
        const int gap = size ? 20 : 15;
        int y = y0;
        int right = 0;
        int bottom = 0;
        // Three rows, each led by its kind; a row is as high as the last button of the row before.
        const std::vector<int> rows[3] = {{207, 422, 423, 424, 425, 426, 427},
                                          {208, 428, 429, 430, 431, 432, 433},
                                          {202, 229, 232, 231, 230, 235, 234, 233}};
        for (const std::vector<int>& row : rows) {
            int x = x0;
            int height = 0;
            for (size_t i = 0; i < row.size(); ++i) {
                BUTTON_LAYOUT* found = nullptr;
                for (INT_PTR j = 0; j < m_arrButtonInfo.GetSize(); ++j)
                    if (m_arrButtonInfo[j].m_nID == row[i])
                        found = &m_arrButtonInfo[j].m_layout[size];
                BUTTON_LAYOUT& layout = *found;
                layout.ptPos = POINT{x, y};
                x += layout.size.cx + (i == 0 ? gap : 0);
                height = layout.size.cy;
                right = std::max<int>(right, layout.ptPos.x + layout.size.cx);
                bottom = std::max<int>(bottom, y + layout.size.cy);
            }
            y += height;
        }
        // Margins x0 and y0 are added on the right and bottom as well. For example, at size 0
        // three rows 32 high give a panel at least 7 + 96 + 7 = 110 high.
        m_sizePanel[size].cx = std::max<LONG>(m_sizePanel[size].cx, right + x0);
        m_sizePanel[size].cy = std::max<LONG>(m_sizePanel[size].cy, bottom + y0);
    }
    m_bInitialized = TRUE;
    return TRUE;
}

void CDlgToolBoxSubPanelPenSettings::DrawLayer(CDIB* layer)
{
    if (!layer || !layer->m_hDC)
        return;
    {
        Gdiplus::Graphics g(layer->m_hDC);
        g.Clear(Gdiplus::Color(0, 0, 0, 0));
        // Any non-zero m_nSize draws the normal-size picture.
        const int size = m_nSize == 0 ? 0 : 1;
        if (m_pBackground[size])
            g.DrawImage(m_pBackground[size], 0, 0, layer->m_nWidth, layer->m_nHeight);
        static constexpr int kMarkY[2][3] = {{14, 46, 78}, {18, 58, 98}};
        // The mark's y position follows the active row; a row out of range puts it at y 1.
        const int markY = m_nActiveRow >= 0 && m_nActiveRow <= 2 ? kMarkY[size][m_nActiveRow] : 1;
        Gdiplus::SolidBrush mark(Gdiplus::Color(0xFF646464));
        g.FillRectangle(&mark, 1, markY, size ? 6 : 5, size ? 24 : 20);
        Gdiplus::Pen separator(Gdiplus::Color(0xFFC8C8C8), static_cast<Gdiplus::REAL>(size ? 2 : 1));
        // The separator runs between the leading buttons and their options, 1 pixel wide at small
        // size and 2 at normal size.
        const int x = size ? 61 : 47;
        g.DrawLine(&separator, x, size ? 9 : 7, x, size ? 129 : 103);
    }
    CDlgToolBoxBase::DrawLayer(layer);
}

void CDlgToolBoxSubPanelPenSettings::OnButtonCommand(COMMAND_DATA* command)
{
    if (command->nValue == kCommandValueClick) {
        const int id = command->nID;
        int check = id;
        if (id == 207 || id == 208 || id == 202) {
            IMainDialogServices* main = GetMainDialog();
            // A negative device index falls back to device 0. With no main dialog or device, check
            // stays the clicked id, which CheckButton ignores, so no option changes.
            const CMouseInfo* device = main ? main->GetDeviceInfo(command->nDevice < 0 ? 0 : command->nDevice) : nullptr;
            m_nActiveRow = id == 207 ? 0 : id == 208 ? 1 : 2;
            if (device) {
                if (id == 207)
                    check = WidthButton(422, device->m_penPen.nWidth);
                else if (id == 208)
                    check = WidthButton(428, device->m_penHighlighter.nWidth);
                else
                    check = ShapeKindToButtonId(device->m_penShape.nKind, device->m_penShape.crFill);
            }
        } else if (id >= 422 && id <= 427) {
            m_nActiveRow = 0;
            command->nID = 217;
            // The index replaces the button id: 424 is sent as 217 with value 2, the slot of width
            // 10 in kWidths.
            command->nValue = id - 422;
        } else if (id >= 428 && id <= 433) {
            m_nActiveRow = 1;
            command->nID = 218;
            command->nValue = id - 428;
        } else if (id >= 229 && id <= 235) {
            m_nActiveRow = 2;
            command->nID = 219;
            // The value is the index in kShapeButtons, not the offset from 229: 230 is sent as 219
            // with value 3, not 1.
            command->nValue = static_cast<int>(std::find(std::begin(kShapeButtons), std::end(kShapeButtons), id) -
                                               std::begin(kShapeButtons));
        } else {
            // Clicks on ids outside the three rows are dropped, not forwarded.
            return;
        }
        CheckButton(check);
        // The layer is redrawn so the row mark moves, then pushed to the screen. The command,
        // rewritten or not, is forwarded afterwards.
        DrawLayer(&m_dibLayer);
        UpdateLayered();
    }
    ForwardCommand(command);
}

void CDlgToolBoxSubPanelPenSettings::CheckButton(int id)
{
    if (!IsWidthOrShape(id))
        return;
    // Widths and shapes form one radio group across all three rows, so at most one option in the
    // panel is checked at a time.
    for (int button = 422; button <= 433; ++button)
        SetButtonCheck(button, button == id ? 1 : 0);
    for (int button = 229; button <= 235; ++button)
        SetButtonCheck(button, button == id ? 1 : 0);
}

void CDlgToolBoxSubPanelPenSettings::OnShowWindow(BOOL show, UINT status)
{
    CDlgToolBoxBase::OnShowWindow(show, status);
    ResetPanelButtonsWhenHidden(show);
}
