// The application's one message-box routine and its small system helpers. Every box gets the product name
// (text 517) as caption, reads right to left in a right-to-left language, shows the language's own button words
// (texts 207, 208, 205, 206) and is centred where the user works. The application object derives from
// CAppMessageBox, so MessageBoxShowing and MessageBoxWindow are its fields.
#pragma once

#include <functional>

#include "platform/base/CString.h"
#include "platform/window/WinUser.h"

class CMgrLanguage;
class CWnd;

// Looks up the four button captions once (start-up, after the language table is filled); a missing text leaves
// its caption empty. They are not refreshed during the run.
void LoadMessageBoxButtonCaptions(const CMgrLanguage& language);

class CAppMessageBox {
public:
    // 1 while ShowMessageBox is inside the system message box, else 0.
    int MessageBoxShowing = 0;
    // The open box once it has been activated; null otherwise.
    HWND MessageBoxWindow = nullptr;
    // The main dialog's placement on the tool box's monitor, used once the application's main window exists.
    std::function<BOOL(HWND)> CenterWindowOnToolBoxMonitor;
    // FALSE leaves the box where the system puts it (KWFConverter's boxes are not moved).
    BOOL PlaceBox = TRUE;

    // Shows the system message box with the caption, direction and button words of the user-interface language;
    // returns the button chosen. `force` nonzero relabels the buttons even for style 0.
    int ShowMessageBox(HWND owner, LPCWSTR text, UINT style, int force);
    // On the tool box's monitor when the main window exists; otherwise at the centre of the primary screen
    // (returning FALSE, as the original routine does).
    BOOL CenterWindow(HWND window);
};

// The thread hook ShowMessageBox installs: relabels and centres the box on its activation, then removes itself.
LRESULT MessageBoxCbtHook(int code, WPARAM wParam, LPARAM lParam);

// Brings a window (or its last active popup) to the foreground while another application has the focus.
void ForceForeground(CWnd* window);
// A coarse version code: -1 when the version cannot be read, 400, 500, 501, 600, 601, 602 or 10000.
int GetOSVersionCode();
// The program's folder with a trailing separator; `out` is left as it was when the program's path has no local
// folder (a network path) or cannot be read. Always TRUE.
BOOL GetModuleFolder(CString& out);
// The same rule applied to a given program path (Windows drive paths, network paths and Linux paths).
BOOL GetModuleFolderFromPath(const CString& programPath, CString& out);
