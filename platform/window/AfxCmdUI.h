// Command-update handling of the class library: before a popup of a window's menu opens, each item is offered to
// the window as an update request (a CCmdUI), and the window enables, greys, checks or renames it.
#pragma once

#include "platform/window/WinUser.h"

class CMenu;
class CWnd;
struct AFX_CMDHANDLERINFO;

// The notification codes of OnCmdMsg: a command, or a request to update the command's user interface.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (-1)

// One item being updated. For an item that opens a sub-menu the id is the sub-menu's first item's, and the
// change applies to the item that opens it.
class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);
    virtual void SetText(LPCWSTR text);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    CMenu* m_pMenu = nullptr;     // the popup holding the item
    CMenu* m_pSubMenu = nullptr;  // the sub-menu the item opens, if any
    CWnd* m_pOther = nullptr;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
};

// A window that answers command and update requests itself (the class library's OnCmdMsg).
class CCmdUITarget {
public:
    virtual ~CCmdUITarget() = default;
    // code CN_UPDATE_COMMAND_UI: extra is the CCmdUI of the item; TRUE when the request was answered.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) = 0;
};

// The framework's update pass over a popup before it opens: every item (separators aside) is offered to the
// target; items nobody answers are left as they are.
void AfxUpdateMenuPopup(CCmdUITarget* target, CMenu* popup);
