/*
 * Collects the monitors' records into a list and finds one by point, and collects the windows of
 * one class name, through callbacks that the system enumeration calls with an LPARAM pointing at
 * the caller's list or request.
 */
#include "board/services/MonitorList.h"

#include <cwchar>

BOOL MonitorEnumProc(HMONITOR monitor, HDC, LPRECT, LPARAM lParam)
{
    auto* list = reinterpret_cast<CMonitorInfoArray*>(lParam);
    if (!monitor || !list)
        return TRUE;
    MONITORINFOEXW info{};
    info.cbSize = SLW_MONITORINFOEXW_CB;
    // A monitor whose record cannot be read is left out, and the enumeration goes on.
    if (!GetMonitorInfoW(monitor, &info))
        return TRUE;
    list->Add(info);
    return TRUE;
}

int FindMonitorFromPoint(const CMonitorInfoArray& list, POINT pt, MONITORINFOEXW& out)
{
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        if (PtInRect(&list[i].rcMonitor, pt)) {
            out = list[i];
            return static_cast<int>(i);
        }
    }
    return -1;
}

BOOL CopyMonitorList(const CMonitorInfoArray* src, CMonitorInfoArray* dst)
{
    if (!dst)
        return FALSE;
    // When src and dst are the same list, it is emptied before the copy, so the result is empty.
    dst->RemoveAll();
    if (src)
        for (const auto& info : *src)
            dst->Add(info);
    return TRUE;
}

BOOL EnumWindowsByClassProc(HWND hwnd, LPARAM lParam)
{
    auto* request = reinterpret_cast<WINDOW_CLASS_SEARCH*>(lParam);
    if (!request || !request->result)
        return FALSE;
    WCHAR name[2048] = {};
    // A window whose class name cannot be read is skipped; the search continues.
    if (!GetClassNameW(hwnd, name, 2048))
        return TRUE;
    // The request's name is read only up to its buffer's end, even without a terminating NUL.
    if (std::wcsncmp(name, request->className, 2048) == 0)
        request->result->Add(hwnd);
    return TRUE;
}
