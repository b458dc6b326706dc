#include "board/services/AudioDevices.h"

#include "platform/audio/CaptureDevices.h"

#include <utility>

namespace {

// Microphones of the maker's document cameras and projectors; recording takes them through the camera itself.
const wchar_t* const kHiddenDevices[] = {L"Camlo-A", L"VARNO Camlo-C", L"VARNO Camlo-D", L"VARNO Camlo-F",
                                         L"VARNO Projector"};

bool IsHidden(const CString& friendlyName)
{
    for (const wchar_t* model : kHiddenDevices)
        if (friendlyName.Find(model) > 0)
            return true;
    return false;
}

bool IsMakers(const CDeviceAudioData& d)
{
    return d.FriendlyName.Find(L"VARNO") >= 0;
}

} // namespace

BOOL EnumAudioInputDevices(CArray<CDeviceAudioData>* devices)
{
    if (!devices)
        return FALSE;
    devices->RemoveAll();
    for (const auto& found : platform::audio::ListCaptureDevices()) {
        CDeviceAudioData d;
        d.FriendlyName = found.name;
        d.Description = found.description;
        d.DevicePath = found.path;
        d.WaveInId = found.waveInId;
        if (!IsHidden(d.FriendlyName))
            devices->Add(d);
    }
    // The maker's devices first: each position without one takes, in turn, every later device that is one.
    const INT_PTR count = devices->GetSize();
    for (INT_PTR i = 0; i < count; ++i) {
        if (IsMakers(devices->GetAt(i)))
            continue;
        for (INT_PTR k = i + 1; k < count; ++k)
            if (IsMakers(devices->GetAt(k)))
                std::swap(devices->ElementAt(i), devices->ElementAt(k));
    }
    return TRUE;
}
