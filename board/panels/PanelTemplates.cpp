// The dialog templates of the panels.
#include "board/panels/PanelTypes.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/DialogTemplate.h"

void RegisterPanelTemplates()
{
    static const bool registered = [] {
        using platform::window::DialogItemDesc;
        using platform::window::DialogTemplateDesc;
        // Every layered panel: empty; the real size comes from the panel's layer.
        DialogTemplateDesc layered;
        layered.style = WS_POPUP | DS_SETFONT | DS_FIXEDSYS;
        layered.exStyle = WS_EX_LAYERED;
        layered.cx = 221;
        layered.cy = 30;
        platform::window::RegisterDialogTemplate(IDD_LAYERED_PANEL, layered);

        // The drop-down list: one owner-drawn list box filling the dialog.
        DialogTemplateDesc dropDown;
        dropDown.style = WS_POPUP | DS_SETFONT | DS_FIXEDSYS;
        dropDown.cx = 158;
        dropDown.cy = 174;
        DialogItemDesc list;
        list.className = L"ListBox";
        list.id = IDC_DROPDOWN_LIST;
        list.style = WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT;
        list.cx = 157;
        list.cy = 174;
        dropDown.items.push_back(list);
        platform::window::RegisterDialogTemplate(IDD_DROPDOWN_LIST, dropDown);
        return true;
    }();
    (void)registered;
}
