/*
 * Orders and numbers the enumerated camera list, builds each entry's shown text, maps a device
 * path and friendly name to a model code, and compares device paths. OrderCameraList first pulls
 * the maker's devices forward and then numbers repeated names; CameraListText turns that number
 * into the shown suffix.
 */
#include "board/camera/CameraModel.h"

#include <utility>

#include "platform/base/NoCase.h"

namespace camera {

bool IsMakerDevice(const std::wstring& path)
{
    // std::wstring::find is case-sensitive and matches anywhere, so the path must contain this
    // text in exactly this lowercase form.
    return path.find(L"\\\\?\\usb#vid_3a9c") != std::wstring::npos;
}

std::vector<CameraListEntry> OrderCameraList(std::vector<CameraListEntry> list)
{
    const size_t n = list.size();
    // For each non-maker slot, every later maker entry is swapped into it in turn, which is why
    // the maker entries come out reversed.
    for (size_t k = 0; k < n; ++k) {
        if (IsMakerDevice(list[k].path))
            continue;
        for (size_t e = k + 1; e < n; ++e)
            if (IsMakerDevice(list[e].path))
                std::swap(list[k], list[e]);
    }
    // Example names X, X, Y: entry 0 has a later X and gets 1, entry 1 has one earlier X and gets
    // 2, entry 2 has none and gets 0.
    for (size_t e = 0; e < n; ++e) {
        int earlier = 0;
        for (size_t i = 0; i < e; ++i)
            if (list[i].name == list[e].name)
                ++earlier;
        if (e >= 1) {
            list[e].number = earlier ? earlier + 1 : 0;
        } else {
            list[e].number = 0;
            for (size_t i = 1; i < n; ++i)
                if (list[i].name == list[0].name)
                    list[e].number = 1;
        }
    }
    return list;
}

std::wstring CameraListText(const CameraListEntry& entry)
{
    if (entry.number == 0)
        return entry.name;
    return entry.name + L" #" + std::to_wstring(entry.number);
}

int ClassifyCameraModel(const std::wstring& path, const std::wstring& name)
{
    struct Row {
        const wchar_t* path; // null: any path
        const wchar_t* name; // null: any name
        int code;
    };
    static const Row rows[] = {
        {L"\\\\?\\usb#vid_3a9c&pid_0f01", L"Camlo-A", 1},
        {L"\\\\?\\usb#vid_3a9c&pid_0f01", L"VARNO Camlo-B", 6},
        {L"\\\\?\\usb#vid_3a9c&pid_0c02", nullptr, 2},
        {L"\\\\?\\usb#vid_3a9c&pid_0c05", L"VARNO Camlo-D", 3},
        {L"\\\\?\\usb#vid_3a9c&pid_0c05", L"VARNO Camlo-F", 4},
        {L"\\\\?\\usb#vid_3a9c&pid_0c08", L"VARNO Camlo-E", 7},
        {L"\\\\?\\usb#vid_3a9c&pid_0c09", L"VARNO Camlo-G", 8},
        {L"\\\\?\\usb#vid_3a9c&pid_0c0a", L"VARNO Camlo-H", 9},
        {nullptr, L"VARNO Document Camera", 5},
    };
    // Stays -1 when no row matches; every matching row overwrites it, so the last matching row
    // decides.
    int code = -1;
    for (const Row& row : rows) {
        // The path column is a substring test, so one row covers any path that contains it.
        if (row.path && path.find(row.path) == std::wstring::npos)
            continue;
        if (row.name && !EqualNoCase(name, row.name))
            continue;
        code = row.code;
    }
    return code;
}

bool SameDevicePath(const std::wstring& a, const std::wstring& b)
{
    return !a.empty() && EqualNoCase(a, b);
}

} // namespace camera
