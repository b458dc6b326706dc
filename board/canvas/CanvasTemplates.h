// The dialog templates of the canvas (150) and the pointer mark (160), and the window class of the overlay's
// half windows.
#pragma once

#include "platform/base/WinTypes.h"

void RegisterCanvasTemplates();
LPCWSTR CanvasSubClassName();
