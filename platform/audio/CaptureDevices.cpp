/*
 * Builds the capture-device list either from a test override or by walking ALSA's sound cards and
 * their PCM devices. ListCaptureDevices reads the shared override under the mutex and falls back
 * to AskAlsa when none is installed. ScopedFakeCaptureDevices installs an override and, when
 * destroyed, puts back whichever one it displaced, so overrides nest like a stack. AskAlsa
 * silences ALSA's error printing for the duration of the walk and restores the default handler
 * before returning.
 */
#include "platform/audio/CaptureDevices.h"

#include "platform/base/StrConv.h"

#include <alsa/asoundlib.h>
#include <mutex>
#include <optional>

namespace platform::audio {
namespace {

// Guards g_fake. It is held only while the override is read or swapped, never during the ALSA
// walk.
std::mutex g_mutex;
// Disengaged means no test override. An engaged but empty vector is a real override that yields an
// empty list.
std::optional<std::vector<CaptureDevice>> g_fake;

// ALSA prints its own complaints to stderr (missing configuration, absent cards); the caller only needs the list.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

std::vector<CaptureDevice> AskAlsa()
{
    std::vector<CaptureDevice> devices;
    // Installed only for this walk and reset at the end, so other ALSA users in the process get
    // default error reporting back.
    snd_lib_error_set_handler(QuietAlsaErrors);
    int card = -1;
    // snd_card_next starts from -1 and sets card to -1 after the last card. That ends the loop, as
    // does any error.
    while (snd_card_next(&card) == 0 && card >= 0) {
        const std::string ctlName = "hw:" + std::to_string(card);
        snd_ctl_t* ctl = nullptr;
        if (snd_ctl_open(&ctl, ctlName.c_str(), 0) < 0)
            continue;
        snd_ctl_card_info_t* cardInfo = nullptr;
        snd_pcm_info_t* pcmInfo = nullptr;
        // A card whose info cannot be read adds no devices, but the allocations below are still
        // freed and the control handle is still closed.
        if (snd_ctl_card_info_malloc(&cardInfo) == 0 && snd_pcm_info_malloc(&pcmInfo) == 0 &&
            snd_ctl_card_info(ctl, cardInfo) == 0) {
            const std::string cardId = snd_ctl_card_info_get_id(cardInfo);
            const std::string cardName = snd_ctl_card_info_get_name(cardInfo);
            const std::string longName = snd_ctl_card_info_get_longname(cardInfo);
            int device = -1;
            while (snd_ctl_pcm_next_device(ctl, &device) == 0 && device >= 0) {
                snd_pcm_info_set_device(pcmInfo, static_cast<unsigned>(device));
                snd_pcm_info_set_subdevice(pcmInfo, 0);
                snd_pcm_info_set_stream(pcmInfo, SND_PCM_STREAM_CAPTURE);
                if (snd_ctl_pcm_info(ctl, pcmInfo) < 0)
                    continue; // a playback-only device
                CaptureDevice d;
                const std::string pcmName = snd_pcm_info_get_name(pcmInfo);
                // A PCM without a name falls back to the bare card name.
                d.name = Utf8ToWide(pcmName.empty() ? cardName : pcmName + " (" + cardName + ")");
                d.description = Utf8ToWide(longName);
                // Built from the card's id and the device number. For example, card id "Camlo"
                // with device 0 gives "hw:CARD=Camlo,DEV=0".
                d.path = Utf8ToWide("hw:CARD=" + cardId + ",DEV=" + std::to_string(device));
                // Counts only the capture devices already added, so ids run 0, 1, 2... across all
                // cards without gaps, even where playback-only devices were skipped.
                d.waveInId = static_cast<int>(devices.size());
                devices.push_back(std::move(d));
            }
        }
        if (pcmInfo)
            snd_pcm_info_free(pcmInfo);
        if (cardInfo)
            snd_ctl_card_info_free(cardInfo);
        snd_ctl_close(ctl);
    }
    snd_lib_error_set_handler(nullptr);
    return devices;
}

} // namespace

std::vector<CaptureDevice> ListCaptureDevices()
{
    {
        // The lock is confined to this block, so it is released before AskAlsa and a slow device
        // walk does not block tests installing or removing overrides.
        std::lock_guard<std::mutex> lock(g_mutex);
        // Returns a copy, so callers keep their list when the override is later replaced.
        if (g_fake)
            return *g_fake;
    }
    return AskAlsa();
}

ScopedFakeCaptureDevices::ScopedFakeCaptureDevices(std::vector<CaptureDevice> devices)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Moves any active override aside so the destructor can restore it. The flag is needed because
    // an empty saved vector alone cannot tell "no override" from "an empty override".
    if (g_fake) {
        m_previous = std::move(*g_fake);
        m_hadPrevious = true;
    }
    g_fake = std::move(devices);
}

ScopedFakeCaptureDevices::~ScopedFakeCaptureDevices()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Restores in reverse order of construction. If nested instances were destroyed out of order,
    // the wrong override would be left active.
    if (m_hadPrevious)
        g_fake = std::move(m_previous);
    else
        g_fake.reset();
}

} // namespace platform::audio
