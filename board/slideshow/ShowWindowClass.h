// The presentation program's show window ("screenClass") on Linux: LibreOffice Impress's full-screen slide-show
// window, another program's window on the display.
#pragma once

#include <vector>

#include "platform/window/DisplayWindows.h"

// A shown window of a LibreOffice program that covers a whole monitor and is full-screen or kept away from the
// window manager. LibreOffice's X11 show window sets no WM_CLASS of its own; the program's other windows carry
// "libreoffice" (or "soffice") in theirs.
bool IsImpressShowWindow(const platform::window::DisplayWindow& window,
                         const std::vector<platform::window::DisplayWindow>& all);

// Lets FindWindowW(L"screenClass") find that window; idempotent.
void RegisterShowWindowClass();
