// The audio capture devices of the machine, as the recording and the settings list them.
#pragma once

#include <string>
#include <vector>

namespace platform::audio {

struct CaptureDevice {
    std::wstring name;        // shown to the user: the capture stream's name and its card, "USB Audio (Camlo-A)"
    std::wstring description; // the card's long name
    std::wstring path;        // the ALSA device that opens it, "hw:CARD=<id>,DEV=<n>"
    int waveInId = -1;        // its place among the capture devices, in enumeration order
};

// One entry per capture stream of every sound card ALSA knows, in card and device order. Empty when there is
// no card, no capture stream, or no access to the sound devices.
std::vector<CaptureDevice> ListCaptureDevices();

// Tests: while one is alive, ListCaptureDevices returns these devices instead of asking ALSA.
class ScopedFakeCaptureDevices {
  public:
    explicit ScopedFakeCaptureDevices(std::vector<CaptureDevice> devices);
    ~ScopedFakeCaptureDevices();
    ScopedFakeCaptureDevices(const ScopedFakeCaptureDevices&) = delete;
    ScopedFakeCaptureDevices& operator=(const ScopedFakeCaptureDevices&) = delete;

  private:
    std::vector<CaptureDevice> m_previous;
    bool m_hadPrevious = false;
};

} // namespace platform::audio
