// Wakes the display from a running screen saver with a Ctrl press and release, which no window sees as a key.
#pragma once

void WakeScreenSaver();
