/*
 * Builds the eraser sub-panel: three toggle buttons in one column at small (0) and normal (1)
 * size, with a background picture for each size. Clicking a size checks it radio-style before the
 * command goes to the owner.
 */
#include "board/panels/DlgToolBoxSubPanelEraser.h"

#include <algorithm>

#include "board/panels/SubPanelButtons.h"
#include "platform/gdi/Gdiplus.h"

namespace {

constexpr int kBackgrounds[2] = {840, 847};
struct EraserButton {
    int id;
    int icon[2];
};
constexpr EraserButton kButtons[] = {{224, {841, 848}}, {225, {843, 850}}, {226, {845, 852}}};

}  // namespace

CDlgToolBoxSubPanelEraser::CDlgToolBoxSubPanelEraser() : CDlgToolBoxBase(IDD_LAYERED_PANEL, nullptr) {}

CDlgToolBoxSubPanelEraser::~CDlgToolBoxSubPanelEraser() { m_arrButtonInfo.RemoveAll(); }

BOOL CDlgToolBoxSubPanelEraser::OnInitDialog()
{
    CDlgToolBoxBase::OnInitDialog();
    // A missing picture leaves that size's panel size at zero, so the button column alone decides
    // it below.
    for (int size = 0; size < 2; ++size)
        if ((m_pBackground[size] = LoadPanelPicture(*this, kBackgrounds[size])))
            m_sizePanel[size] = SIZE{static_cast<LONG>(m_pBackground[size]->GetWidth()),
                                     static_cast<LONG>(m_pBackground[size]->GetHeight())};
    m_arrButtonInfo.RemoveAll();
    for (const EraserButton& def : kButtons) {
        CButtonInfo info(def.id, kButtonToggle, L"");
        LoadSubPanelButton(*this, info, 0, def.icon[0]);
        LoadSubPanelButton(*this, info, 1, def.icon[1]);
        m_arrButtonInfo.Add(info);
    }
    // One column without gaps; the panel is at least as large as the column with its margins.
    for (int size = 0; size < 2; ++size) {
        // For example, at normal size three 40-pixel buttons sit at y 18, 58 and 98, and the panel
        // is at least 138 + 18 = 156 high.
        const int x0 = size ? 9 : 8;
        const int y0 = size ? 18 : 14;
        int y = y0;
        int right = 0;
        for (INT_PTR i = 0; i < m_arrButtonInfo.GetSize(); ++i) {
            BUTTON_LAYOUT& layout = m_arrButtonInfo[i].m_layout[size];
            layout.ptPos = POINT{x0, y};
            y += layout.size.cy;
            right = std::max<int>(right, x0 + layout.size.cx);
        }
        m_sizePanel[size].cx = std::max<LONG>(m_sizePanel[size].cx, right + x0);
        m_sizePanel[size].cy = std::max<LONG>(m_sizePanel[size].cy, y + y0);
    }
    m_bInitialized = TRUE;
    return TRUE;
}

void CDlgToolBoxSubPanelEraser::DrawLayer(CDIB* layer)
{
    if (!layer || !layer->m_hDC)
        return;
    {
        Gdiplus::Graphics g(layer->m_hDC);
        g.Clear(Gdiplus::Color(0, 0, 0, 0));
        // A size other than 0 or 1 draws no background, leaving the cleared transparent layer.
        if ((m_nSize == 0 || m_nSize == 1) && m_pBackground[m_nSize])
            g.DrawImage(m_pBackground[m_nSize], 0, 0, layer->m_nWidth, layer->m_nHeight);
    }
    CDlgToolBoxBase::DrawLayer(layer);
}

void CDlgToolBoxSubPanelEraser::OnButtonCommand(COMMAND_DATA* command)
{
    if (command->nValue == kCommandValueClick) {
        // Clicks on any other id are dropped, not forwarded; non-click commands pass through
        // unchanged.
        if (command->nID < kLarge || command->nID > kSmall)
            return;
        // After the button's own toggle: a checked size clicked again stays checked.
        SelectEraser(command->nID);
    }
    ForwardCommand(command);
}

void CDlgToolBoxSubPanelEraser::SelectEraser(int id)
{
    for (int button : {kLarge, kMedium, kSmall})
        SetButtonCheck(button, button == id ? 1 : 0);
}
