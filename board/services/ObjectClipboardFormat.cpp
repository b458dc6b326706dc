#include "board/services/ObjectClipboardFormat.h"

#include "platform/system/Clipboard.h"

UINT g_ObjectClipboardFormat = 0;

void RegisterObjectClipboardFormat()
{
    g_ObjectClipboardFormat = RegisterClipboardFormatW(L"SLW300_OBJECT_DATA");
}

namespace {
// Runs during static initialisation; it sits beside the global so that every program reading the global links it.
const bool s_objectFormatRegistered = (RegisterObjectClipboardFormat(), true);
} // namespace
