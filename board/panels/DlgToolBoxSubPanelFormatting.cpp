/*
 * Builds the formatting sub-panel: five buttons laid out once per orientation, each at small and
 * normal size, with a background picture for every size and orientation pair. Tooltip texts come
 * from the UI language when one is set. Add Text and Select behave as a radio pair, the three push
 * buttons pass straight through, and clicks on any other id are dropped.
 */
#include "board/panels/DlgToolBoxSubPanelFormatting.h"

#include <algorithm>

#include "board/panels/SubPanelButtons.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Gdiplus.h"

namespace {

// Small landscape, small portrait, normal landscape, normal portrait.
constexpr int kBackgrounds[4] = {446, 453, 556, 563};

struct FormattingButton {
    int id;
    int type;
    int tip;
    int icon[2];
    int disabled[2];
};
constexpr FormattingButton kButtons[] = {
    {203, kButtonToggle, 282, {414, 524}, {0, 0}},   {206, kButtonToggle, 112, {412, 522}, {0, 0}},
    {200, kButtonPush, 113, {421, 531}, {420, 530}}, {201, kButtonPush, 114, {408, 518}, {407, 517}},
    {227, kButtonPush, 100, {351, 461}, {0, 0}},
};

}  // namespace

CDlgToolBoxSubPanelFormatting::CDlgToolBoxSubPanelFormatting() : CDlgToolBoxBase(IDD_LAYERED_PANEL, nullptr) {}

CDlgToolBoxSubPanelFormatting::~CDlgToolBoxSubPanelFormatting()
{
    for (CButtonInfoArray& table : m_arrButtonInfo)
        table.RemoveAll();
}

BOOL CDlgToolBoxSubPanelFormatting::OnInitDialog()
{
    CDlgToolBoxBase::OnInitDialog();
    for (int i = 0; i < 4; ++i)
        if ((m_pBackground[i] = LoadPanelPicture(*this, kBackgrounds[i])))
            m_sizePanel[i] = SIZE{static_cast<LONG>(m_pBackground[i]->GetWidth()),
                                  static_cast<LONG>(m_pBackground[i]->GetHeight())};
    const CMgrLanguage* language = GetUiLanguage();
    // One set of records is laid out for each orientation in turn, and is added to that
    // orientation's table only after both sizes are placed.
    CButtonInfo records[5];
    for (int i = 0; i < 5; ++i) {
        const FormattingButton& def = kButtons[i];
        // Without a UI language, every tooltip is empty.
        records[i] = CButtonInfo(def.id, def.type, language ? GetLangText(*language, def.tip).GetString() : L"");
        LoadSubPanelButton(*this, records[i], 0, def.icon[0], def.disabled[0]);
        LoadSubPanelButton(*this, records[i], 1, def.icon[1], def.disabled[1]);
    }
    for (int orientation = 0; orientation < 2; ++orientation) {
        m_arrButtonInfo[orientation].RemoveAll();
        for (int size = 0; size < 2; ++size) {
            auto layout = [&records, size](int i) -> BUTTON_LAYOUT& { return records[i].m_layout[size]; };
            if (orientation == 0) {
                // Landscape uses one row without gaps. For example, at normal size buttons 30 wide
                // sit at x 18, 48, 78, 108 and 138.
                int x = size ? 18 : 14;
                const int y = size ? 5 : 4;
                for (int i = 0; i < 5; ++i) {
                    layout(i).ptPos = POINT{x, y};
                    x += layout(i).size.cx;
                }
            } else {
                const int x0 = size ? 9 : 7;
                const int gap = size ? 9 : 7;
                int y = size ? 15 : 12;
                // Rows of Add Text and Select, Undo and Redo, then Clear screen.
                for (int row = 0; row < 3; ++row) {
                    const int first = row * 2;
                    layout(first).ptPos = POINT{x0, y};
                    // The last row holds only the fifth record and does not advance y. Each
                    // two-button row advances y by its second button's height.
                    if (first + 1 < 5) {
                        layout(first + 1).ptPos = POINT{x0 + layout(first).size.cx + gap, y};
                        y += layout(first + 1).size.cy;
                    }
                }
            }
            int right = 0;
            int bottom = 0;
            for (const CButtonInfo& record : records) {
                const BUTTON_LAYOUT& l = record.m_layout[size];
                right = std::max<int>(right, l.ptPos.x + l.size.cx);
                bottom = std::max<int>(bottom, l.ptPos.y + l.size.cy);
            }
            // No margin is added past the rightmost and lowest button; the panel is the larger of
            // its picture and that extent.
            SIZE& panel = m_sizePanel[size * 2 + orientation];
            panel.cx = std::max<LONG>(panel.cx, right);
            panel.cy = std::max<LONG>(panel.cy, bottom);
        }
        for (const CButtonInfo& record : records)
            m_arrButtonInfo[orientation].Add(record);
    }
    m_bInitialized = TRUE;
    return TRUE;
}

void CDlgToolBoxSubPanelFormatting::DrawLayer(CDIB* layer)
{
    if (!layer || !layer->m_hDC)
        return;
    {
        Gdiplus::Graphics g(layer->m_hDC);
        g.Clear(Gdiplus::Color(0, 0, 0, 0));
        // This uses the same index as m_sizePanel: size times 2 plus orientation. Any non-zero
        // m_nSize counts as normal size here.
        const int index = (m_nSize == 0 ? 0 : 2) + (m_nOrientation == 0 ? 0 : 1);
        if (m_pBackground[index])
            g.DrawImage(m_pBackground[index], 0, 0, layer->m_nWidth, layer->m_nHeight);
    }
    CDlgToolBoxBase::DrawLayer(layer);
}

void CDlgToolBoxSubPanelFormatting::OnButtonCommand(COMMAND_DATA* command)
{
    if (command->nValue == kCommandValueClick) {
        switch (command->nID) {
        case 203:
        case 206:
            // Add Text and Select uncheck each other; 200, 201 and 227 are forwarded without any
            // check changes.
            CheckToolButton(command->nID);
            break;
        case 200:
        case 201:
        case 227:
            break;
        default:
            return;
        }
    }
    ForwardCommand(command);
}

void CDlgToolBoxSubPanelFormatting::CheckToolButton(int id)
{
    SetButtonCheck(203, id == 203 ? 1 : 0);
    SetButtonCheck(206, id == 206 ? 1 : 0);
}

void CDlgToolBoxSubPanelFormatting::OnShowWindow(BOOL show, UINT status)
{
    CDlgToolBoxBase::OnShowWindow(show, status);
    ResetPanelButtonsWhenHidden(show);
}
