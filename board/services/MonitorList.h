// Lists of monitors as the main dialog keeps them, and the search for windows of one class.
#pragma once

#include "platform/base/Collections.h"
#include "platform/window/Display.h"
#include "platform/window/WinUser.h"

typedef CArray<tagMONITORINFOEXW, const tagMONITORINFOEXW&> CMonitorInfoArray;

// EnumDisplayMonitors callback; lParam is a CMonitorInfoArray* that receives each monitor's record. Never stops
// the enumeration.
BOOL MonitorEnumProc(HMONITOR monitor, HDC hdc, LPRECT rect, LPARAM lParam);
// Index of the first monitor whose rectangle holds the point (right and bottom edges outside), its record in
// `out`; -1 with `out` untouched when none does.
int FindMonitorFromPoint(const CMonitorInfoArray& list, POINT pt, MONITORINFOEXW& out);
// Empties `dst` and appends every entry of `src` in order; FALSE when `dst` is null (a null `src` copies nothing).
BOOL CopyMonitorList(const CMonitorInfoArray* src, CMonitorInfoArray* dst);

// A search for the windows of one class name (exact, case-sensitive).
struct WINDOW_CLASS_SEARCH {
    WCHAR className[2048] = {};
    CArray<HWND, const HWND&>* result = nullptr;
};
// EnumWindows callback; lParam is a WINDOW_CLASS_SEARCH*. Stops (FALSE) without a request or a result list.
BOOL EnumWindowsByClassProc(HWND hwnd, LPARAM lParam);
