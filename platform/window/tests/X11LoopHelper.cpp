// A program with a window and a message loop on the display named by DISPLAY: says "ready" once the window is
// on the display, then runs its loop until it is told to quit.
#include <cstdio>

#include "platform/window/Testing.h"
#include "platform/window/WinUser.h"

int main()
{
    WNDCLASSEXW wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"SlwLoopHelper";
    RegisterClassExW(&wc);
    HWND h = CreateWindowExW(0, L"SlwLoopHelper", L"loop", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr, nullptr,
                             nullptr, nullptr);
    platform::window::testing::PumpMessages();
    if (!h || !platform::window::testing::DisplayWindowOf(h))
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return 0;
}
