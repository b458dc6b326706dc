// What the panels and controls need of the main dialog: its state and a few calls. The main dialog registers
// itself when it exists; until then GetMainDialog() is null and the panels act on plain mouse input.
#pragma once

#include "platform/window/WinUser.h"

class IMainDialogServices {
public:
    virtual ~IMainDialogServices() = default;
    // 0 desktop annotation, 1 mouse, 2 whiteboard.
    virtual int GetMode() const = 0;
    // 0 desktop overlay, 1 full-screen whiteboard, 2 whiteboard in the framed window.
    virtual int GetScreenKind() const = 0;
    // 1: the system cursor is shown and controls act on the mouse messages they get; 0: they act only on input
    // the main dialog routes to them.
    virtual int GetMouseState() const = 0;
    // The main dialog's window (target of the WM_CLOSE a panel passes on).
    virtual HWND GetMainWindow() const = 0;
    // The screen area in use by the display selection.
    virtual void GetScreenRect(RECT* rect) const = 0;
};

IMainDialogServices* GetMainDialog();
// The main dialog registers itself once it exists and unregisters (null) before it goes.
void SetMainDialog(IMainDialogServices* dialog);
