// The camera list's order and numbering, the model codes of the maker's cameras, and the one comparison of
// device paths that selection, presence and re-selection share.
#pragma once

#include <string>
#include <vector>

namespace camera {

struct CameraListEntry {
    std::wstring name;
    std::wstring path;
    int number = 0; // 0: shown without a number
};

// Whether a device path belongs to the maker's cameras.
bool IsMakerDevice(const std::wstring& path);

// The list in its shown order: the maker's devices moved to the front by the exchange walk (an enumeration
// A, M1, M2, B becomes M2, M1, A, B), then equal names numbered (entry 0 gets #1 when a later entry shares its
// name; later entries get the count of earlier equal names + 1).
std::vector<CameraListEntry> OrderCameraList(std::vector<CameraListEntry> devices);

// "%s" or "%s #%d".
std::wstring CameraListText(const CameraListEntry& entry);

// The model code of a device: the rows of the maker's products in order, later rows winning, the friendly
// name compared ignoring case; -1 for any other camera.
int ClassifyCameraModel(const std::wstring& path, const std::wstring& friendlyName);

// Models whose cameras record sound.
inline bool ModelRecordsAudio(int model)
{
    return model >= 6 && model <= 9;
}

// Two device paths name the same device: whole paths equal ignoring case. An empty path names no device, so it
// matches nothing (not even another empty path).
bool SameDevicePath(const std::wstring& a, const std::wstring& b);

} // namespace camera
