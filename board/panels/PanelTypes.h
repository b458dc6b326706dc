// Command records and messages between tool buttons, panels and the main dialog.
#pragma once

#include "platform/window/WinUser.h"

// One command of a panel: {id, value, device}. In a WM_APP+100 message the id is the button's control id
// (command id + 1000); panels and the main dialog see the command id itself. Device -1 stands for the device
// that gave the last input.
struct COMMAND_DATA {
    int nID;
    int nValue;
    int nDevice;
};
static_assert(sizeof(COMMAND_DATA) == 12);

// The callback the main dialog installs in every panel; the record is valid only during the call.
using PanelCommandCallback = void (*)(void* context, COMMAND_DATA* command);

// wParam 1: a button's picture changed (lParam = its control id); wParam 2: lParam is a COMMAND_DATA made with
// new, which the receiver deletes.
inline constexpr UINT WM_PANEL_COMMAND = WM_APP + 100;
inline constexpr WPARAM kPanelRepaint = 1;
inline constexpr WPARAM kPanelCommand = 2;
// Value of a record that asks for a repaint instead of running a command, and of a click.
inline constexpr int kCommandValueRepaint = 1;
inline constexpr int kCommandValueClick = 2;
// Control ids of panel buttons are their command ids raised by this.
inline constexpr int kButtonIdOffset = 1000;

// Drop-down list: the list lost activation (0, 0); an entry was chosen (list dialog, entry value).
inline constexpr UINT WM_DROPDOWN_INACTIVE = WM_APP + 301;
inline constexpr UINT WM_DROPDOWN_CHOSEN = WM_APP + 302;
// An image button was released after a press seen on it (control id, button window).
inline constexpr UINT WM_CUSTOM_BUTTON_UP = WM_APP + 500;
// A click on an image button in command mode (command value, input device; -1 the mouse).
inline constexpr UINT WM_CUSTOM_BUTTON_COMMAND = WM_APP + 501;

// Dialog templates of the panels.
inline constexpr UINT IDD_LAYERED_PANEL = 129;
inline constexpr UINT IDD_DROPDOWN_LIST = 134;
inline constexpr int IDC_DROPDOWN_LIST = 1028;

// Registers the dialog templates above (once; later calls do nothing).
void RegisterPanelTemplates();
