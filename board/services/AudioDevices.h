// The audio capture devices offered for camera recordings, the maker's own devices first.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Collections.h"
#include "platform/base/WinTypes.h"

class CDeviceAudioData {
  public:
    CDeviceAudioData() = default;
    CDeviceAudioData(const CDeviceAudioData&) = default;
    CDeviceAudioData& operator=(const CDeviceAudioData&) = default;

    CString FriendlyName;
    CString Description;
    CString DevicePath;
    int WaveInId = -1; // -1 when the device has none
};

// Empties `devices` and fills it with the capture devices of the machine: the microphones built into the maker's
// cameras and projectors are left out unless their name starts with the model, and devices whose name holds
// "VARNO" are moved to the front. TRUE when `devices` was given (an empty list included).
BOOL EnumAudioInputDevices(CArray<CDeviceAudioData>* devices);
