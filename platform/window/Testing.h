// Seams of the window system for tests and for headless runs: injected mouse and keyboard input, message
// pumping, windows of "other applications", scripted answers for message boxes and popup menus.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/window/WinUser.h"

namespace platform::window::testing {

// ---- input: routed like the system's (capture first, else the window under the point) -------------------------
enum class Button { Left = 0, Right = 1, Middle = 2 };
void MouseMove(int x, int y);
void MouseDown(Button b, int x, int y);
void MouseUp(Button b, int x, int y);
void Click(int x, int y);  // left down and up at one point
// WM_MOUSEWHEEL (delta in multiples of WHEEL_DELTA, positive away from the user) to the window under the point.
void MouseWheel(int delta, int x, int y);
void KeyDown(UINT vk);
void KeyUp(UINT vk);
void TypeChar(wchar_t c);  // WM_CHAR to the focus window

// Handles every message the calling thread has now, due timers included, without waiting. Returns how many.
int PumpMessages();
// Moves the manual clock forward by `ms` in steps of `stepMs`, pumping after each step.
void AdvanceAndPump(uint64_t ms, uint64_t stepMs = 1);

// ---- other applications -----------------------------------------------------------------------------------
// A top-level window that belongs to another process: it answers messages with DefWindowProc. `processId` 0
// stands for some other process; a given one is what GetWindowThreadProcessId reports for the window.
HWND CreateForeignWindow(LPCWSTR className, LPCWSTR title, RECT rect, bool topmost = false, DWORD processId = 0);
// Another application takes the foreground (our active window is deactivated); null = a foreign desktop.
void ActivateForeignApplication(HWND foreignWindow = nullptr);

// ---- message boxes ----------------------------------------------------------------------------------------
struct MessageBoxRecord {
    HWND box = nullptr;
    HWND owner = nullptr;
    std::wstring caption;
    std::wstring text;
    UINT type = 0;
    DWORD exStyle = 0;
    RECT rect;  // where the box stands when the user answers
    std::vector<std::pair<int, std::wstring>> buttons;  // id and current text, in order
    int result = 0;
};
// The responder runs inside the box's modal loop once the box is active, and returns the id of the button to
// press. Without one, queued answers are used, then the box's default button.
using MessageBoxResponder = std::function<int(const MessageBoxRecord&)>;
void SetMessageBoxResponder(MessageBoxResponder responder);
void PushMessageBoxAnswer(int id);
std::vector<MessageBoxRecord> MessageBoxLog();
void ClearMessageBoxLog();

// ---- popup menus ------------------------------------------------------------------------------------------
struct MenuRecord {
    HWND owner = nullptr;
    POINT pt;
    UINT flags = 0;
    std::vector<std::pair<UINT, std::wstring>> items;  // command id (0 for separators and sub-menus) and text
};
// The next popup menu picks this command id (0 = dismissed). A disabled or missing item dismisses the menu.
void PushMenuChoice(UINT id);
std::vector<MenuRecord> MenuLog();
void ClearMenuLog();

// The display's id of the window that shows a top-level window (an X window id); 0 headless or before the
// window was first brought to the display.
unsigned long DisplayWindowOf(HWND h);

// Resets the seams above (answers, logs, responder) and the cursor, capture and foreground state.
void ResetInputState();

}  // namespace platform::window::testing
