// What the other-tools panel, the quick tool bars and the small dialogs ask of the main dialog beyond its state
// (MainDialogServices.h). The main dialog registers itself here too; until then the panels do without.
#pragma once

#include "platform/base/CString.h"
#include "platform/window/WinUser.h"

class CWnd;
struct DEVICE_TOOLS;

class IMainDialogActions {
public:
    virtual ~IMainDialogActions() = default;
    // Shows (kind 1 tool-box menu, 2 capture menu) or hides (0) the tool box's menu; source 5 places the capture
    // menu beside the Other tools panel's Capture button when the tool box has none.
    virtual void ShowToolBoxMenu(int kind, int source) = 0;
    // Closes the quick tool bars of a device (every device for -1), except the bar `keep`.
    virtual void CloseQuickToolBars(int device, HWND keep) = 0;
    // Opens a document: kind 1 a board document, 2 a file handed to its own application.
    virtual void StartDocument(const CString& path, int kind) = 0;
    // The background chosen in the background dialog: {pattern kind, colour}.
    virtual void ApplyBackgroundChoice(CWnd* dialog, int kind, DWORD color) = 0;
    // Centres a window on the tool box's monitor; FALSE when there is none yet.
    virtual BOOL CenterWindowOnToolBoxMonitor(HWND window) = 0;
    // The input device that gave the last input (0 the mouse).
    virtual int GetLastInputDevice() const = 0;
    // The tool records of an input device; FALSE when the device is unknown.
    virtual BOOL GetDeviceInfo(int device, DEVICE_TOOLS* tools) const = 0;
    // Hides the tool box's sub-panels (pen settings, formatting, eraser, other tools).
    virtual void HideSubPanels() = 0;
    // The screen the board works on (0 the first).
    virtual int GetCurrentScreen() const = 0;
};

IMainDialogActions* GetMainDialogActions();
void SetMainDialogActions(IMainDialogActions* actions);
