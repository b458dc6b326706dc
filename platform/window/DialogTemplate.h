// Dialog templates described in code (the program's dialog resources), and the dialog manager around them.
// Sizes and positions are in dialog units; the base units are those of "MS Shell Dlg" 8 at 96 dpi, 6 x 13 pixels,
// scaled with the screen dpi.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/window/WinUser.h"


namespace platform::window {

struct DialogItemDesc {
    std::wstring className;  // "Button", "Static", "Edit", "ListBox", "ComboBox", "msctls_trackbar32", ...
    std::wstring text;
    int id = 0;
    DWORD style = WS_VISIBLE;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogTemplateDesc {
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::wstring caption;
    // A class of its own lets other code find the dialog by class; it must be registered with DefDlgProcW as its
    // procedure.
    std::wstring className = L"#32770";
    std::wstring fontName = L"MS Shell Dlg";
    WORD fontSize = 8;
    // A registered menu resource (LoadMenuW) shown as the dialog's menu bar above its client area; 0 for none.
    UINT menu = 0;
    std::vector<DialogItemDesc> items;
};

// A visible child control of a template: its class, id, style (WS_CHILD | WS_VISIBLE added), position and size in
// dialog units, and text.
inline DialogItemDesc ChildItem(const wchar_t* className, int id, DWORD style, short x, short y, short cx, short cy,
                                const wchar_t* text = L"")
{
    DialogItemDesc item;
    item.className = className;
    item.id = id;
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.text = text;
    return item;
}

// The program's dialog resources, by id. Registering an id again replaces it.
void RegisterDialogTemplate(UINT id, const DialogTemplateDesc& desc);
bool FindDialogTemplate(UINT id, DialogTemplateDesc& out);

// Called after the dialog window and its controls exist, before WM_INITDIALOG (the class library attaches here).
using DialogCreatedHook = std::function<void(HWND dialog)>;

// Creates a dialog (hidden unless the template has WS_VISIBLE) and sends it WM_INITDIALOG with `init`.
HWND CreateDialogFromTemplate(const DialogTemplateDesc& desc, HWND parent, DLGPROC proc, LPARAM init,
                              const DialogCreatedHook& created = {});
// Runs the modal loop of an existing dialog until EndDialog: the owner is disabled meanwhile, every message is
// offered to `preTranslate` (true = handled) and then to the dialog manager. Returns the EndDialog result.
// Moves a top-level dialog, keeping its size, wholly into the work area of the monitor it is on (off every
// monitor: its owner's). Dialogs are kept there as they are shown.
void KeepInsideWorkArea(HWND dialog);
INT_PTR RunModalDialog(HWND dialog, const std::function<bool(MSG&)>& preTranslate = {});
// Whether EndDialog was called for the dialog, and with which result.
bool IsDialogEnded(HWND dialog, INT_PTR* result = nullptr);

}  // namespace platform::window

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM init);
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM init);
LRESULT DefDlgProcW(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL MapDialogRect(HWND dialog, LPRECT rect);
LONG GetDialogBaseUnits();
