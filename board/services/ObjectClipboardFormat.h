// The private clipboard format of copied page objects, "SLW300_OBJECT_DATA".
#pragma once

#include "platform/base/WinTypes.h"

// Its registered id: set once before the program's entry point, 0 when the registration failed.
extern UINT g_ObjectClipboardFormat;

// Registers the format's name and stores the id in g_ObjectClipboardFormat.
void RegisterObjectClipboardFormat();
