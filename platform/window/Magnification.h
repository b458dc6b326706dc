// The magnification control: window class "Magnifier" showing a source rectangle of the screen scaled by its
// transform, with listed windows left out, and the five calls that drive it. The calls are reached through the
// library lookup below (LoadLibraryW / GetProcAddress of "magnification.dll"), which tests can make fail.
#pragma once

#include <vector>

#include "platform/window/WinUser.h"

#define WC_MAGNIFIERW L"Magnifier"
#define MS_SHOWMAGNIFIEDCURSOR 0x0001L
#define MS_CLIPAROUNDCURSOR 0x0002L
#define MS_INVERTCOLORS 0x0004L
#define MW_FILTERMODE_EXCLUDE 0
#define MW_FILTERMODE_INCLUDE 1

struct MAGTRANSFORM {
    float v[3][3];
};

BOOL MagInitialize();
BOOL MagUninitialize();
BOOL MagSetWindowSource(HWND hwnd, RECT source);
BOOL MagSetWindowTransform(HWND hwnd, MAGTRANSFORM* transform);
BOOL MagSetWindowFilterList(HWND hwnd, DWORD filterMode, int count, HWND* list);

#ifndef SLW_HMODULE_DECLARED
#define SLW_HMODULE_DECLARED
struct HINSTANCE__;
typedef HINSTANCE__* HMODULE;
typedef void (*FARPROC)();
#endif

// Only "magnification.dll" is known; any other name, or that one while the lookup is switched off, gives null.
HMODULE LoadLibraryW(LPCWSTR name);
FARPROC GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);

namespace platform::window {
// Tests: whether the library is found, and an entry point that is missing from it (null: none).
void SetMagnificationLookup(bool libraryPresent, const char* missingEntry = nullptr);
// What a magnifier control shows now: its source, transform and the windows it leaves out.
struct MagnifierState {
    RECT source{};
    MAGTRANSFORM transform{};
    std::vector<HWND> excluded;
};
bool GetMagnifierState(HWND hwnd, MagnifierState* state);
}  // namespace platform::window
