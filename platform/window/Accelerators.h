// Accelerator tables: key combinations that raise commands. Tables are made at run time or loaded from the
// program's accelerator resources described in code; TranslateAcceleratorW turns a matching key message into
// WM_COMMAND (high word 1) sent to the window.
#pragma once

#include <vector>

#include "platform/window/WinUser.h"

#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

struct ACCEL {
    BYTE fVirt = 0;
    WORD key = 0;
    WORD cmd = 0;
};

namespace platform::window {
// The program's accelerator resources, by id. Registering an id again replaces it.
void RegisterAcceleratorResource(UINT id, const std::vector<ACCEL>& entries);
}  // namespace platform::window

HACCEL CreateAcceleratorTableW(const ACCEL* entries, int count);
// A new table from a registered resource (MAKEINTRESOURCEW(id)); null for an unknown id.
HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name);
BOOL DestroyAcceleratorTable(HACCEL table);
int CopyAcceleratorTableW(HACCEL table, ACCEL* entries, int count);
// A key-down (or a character, for entries without FVIRTKEY) matching an entry with the modifier keys as they
// are now: when the command is an item of the window's menu, the window gets WM_INITMENU and WM_INITMENUPOPUP
// first and a disabled or greyed item raises nothing; otherwise WM_COMMAND (MAKEWPARAM(cmd, 1)) is sent. Nonzero
// when the message matched an entry (the caller then does not dispatch it).
int TranslateAcceleratorW(HWND window, HACCEL table, MSG* msg);
