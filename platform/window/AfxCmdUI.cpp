/*
 * CCmdUI changes the item at position m_nIndex of m_pMenu. AfxUpdateMenuPopup reuses one CCmdUI
 * for every item of a popup, refilling its index, id and sub-menu, and offers it to the target as
 * a CN_UPDATE_COMMAND_UI request.
 */
#include "platform/window/AfxCmdUI.h"

#include "platform/window/AfxMenu.h"

void CCmdUI::Enable(BOOL on)
{
    if (m_pMenu) {
        const UINT state = MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED));
        m_pMenu->EnableMenuItem(m_nIndex, state);
    }
    // Set even without a menu; the update pass clears it before each item.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check)
{
    if (m_pMenu)
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
}

void CCmdUI::SetText(LPCWSTR text)
{
    if (m_pMenu && !m_pSubMenu) {
        // Grey, disabled and checked bits carry into ModifyMenu so renaming keeps them; items
        // opening a sub-menu keep their text.
        const UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, text);
    }
}

void AfxUpdateMenuPopup(CCmdUITarget* target, CMenu* popup)
{
    if (!target || !popup)
        return;
    CCmdUI state;
    state.m_pMenu = popup;
    state.m_nIndexMax = static_cast<UINT>(popup->GetMenuItemCount());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = popup->GetMenuItemID(static_cast<int>(state.m_nIndex));
        state.m_pSubMenu = nullptr;
        if (state.m_nID == 0)
            continue;  // a separator
        // An id of -1 marks an item that opens a sub-menu. It is offered under its first item's id
        // and skipped when the sub-menu is empty or starts with a separator or sub-menu.
        if (state.m_nID == static_cast<UINT>(-1)) {
            state.m_pSubMenu = popup->GetSubMenu(static_cast<int>(state.m_nIndex));
            if (!state.m_pSubMenu || state.m_pSubMenu->GetMenuItemCount() == 0)
                continue;
            state.m_nID = state.m_pSubMenu->GetMenuItemID(0);
            if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1))
                continue;
        }
        state.m_bEnableChanged = FALSE;
        target->OnCmdMsg(state.m_nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
    }
}
