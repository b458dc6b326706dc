// The filters of a camera recording: the video encoder (MPEG-4 Part 2 through libavcodec, FourCC FMP4), the AVI
// mux over libavformat, the file writer it writes through, the null renderer and the audio capture source over
// ALSA. The encoder keeps the property names the recording sets; they choose constant quality and the key-frame
// distance.
#pragma once

#include "platform/media/BaseFilter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

extern const CLSID CLSID_NullRenderer;
extern const CLSID CLSID_VideoEncoder;
extern const CLSID CLSID_AviMux;
extern const CLSID CLSID_FileWriter;
extern const CLSID CLSID_AudioCapture;
extern const CLSID CLSID_AudioInputDeviceCategory;
extern const GUID MEDIATYPE_Audio;
extern const GUID MEDIATYPE_Stream;
extern const GUID MEDIASUBTYPE_PCM;
extern const GUID MEDIASUBTYPE_FMP4;
extern const GUID MEDIASUBTYPE_Avi;
extern const GUID FORMAT_WaveFormatEx;
extern const IID IID_IVideoEncoder;
extern const IID IID_IFileSinkFilter;

#pragma pack(push, 1)
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "the wave format block is 18 bytes");

namespace platform::camera {

using EncoderProperty = std::variant<bool, int32_t, std::wstring>;

// What the recording asks of its encoder.
struct IVideoEncoder {
    virtual ~IVideoEncoder() = default;
    // Kept in the order written; unknown names are kept and ignored.
    virtual HRESULT WriteProperty(const WCHAR* name, const EncoderProperty& value) = 0;
    // Opens the codec for that size and rate, so that its private data (the decoder configuration) is known.
    virtual HRESULT SetPartialOutputType(int width, int height, int fps) = 0;
    virtual HRESULT GetPrivateData(std::vector<uint8_t>* data) = 0;
    // The type the output pin offers from now on.
    virtual HRESULT SetOutputType(const AM_MEDIA_TYPE* type) = 0;
    virtual std::vector<std::pair<std::wstring, EncoderProperty>> Properties() const = 0;
    // The fixed quantiser and key-frame distance (frames) that the properties chose; 0 before SetPartialOutputType.
    virtual int Quantiser() const = 0;
    virtual int KeyFrameDistance() const = 0;
    virtual long FramesEncoded() const = 0;
};

// The encoder's quantiser for a quality of 0 (worst) to 100 (best).
int QuantiserForQuality(int quality);

// Builds the encoder output type: 88-byte video header followed by the private data.
void MakeMpeg4OutputType(int width, int height, int fps, const std::vector<uint8_t>& privateData, CMediaType* type);

// The file writer's side as the mux sees it.
struct IFileSinkFilter {
    virtual ~IFileSinkFilter() = default;
    virtual HRESULT SetFileName(const std::wstring& path, const AM_MEDIA_TYPE* type) = 0;
    virtual HRESULT GetCurFile(std::wstring* path) = 0;
    // A failed start: whatever was written is removed instead of kept.
    virtual void Discard() = 0;
};

// The encoder (filter name "WMV Encodre" in the recording graph).
std::shared_ptr<IBaseFilter> MakeVideoEncoder();
std::shared_ptr<IBaseFilter> MakeAviMux();
std::shared_ptr<IBaseFilter> MakeFileWriter();
std::shared_ptr<IBaseFilter> MakeNullRenderer();

// The byte sink of the file writer: the file is written beside its final name and takes it only when it is
// finished (never over an existing file). `FailedWrites` counts writes the disk refused.
class CFileWriterSink {
  public:
    virtual ~CFileWriterSink() = default;
    virtual bool Open() = 0;
    virtual int Write(const uint8_t* data, int size) = 0;
    virtual int64_t Seek(int64_t offset, int whence) = 0;
    // keep: the file takes its name; otherwise it is removed.
    virtual bool Close(bool keep) = 0;
};

// ---- audio ------------------------------------------------------------------------------------------------------

// An ALSA capture stream: opened for capture at 16-bit little-endian, the rate nearest 44.1 kHz.
class CAlsaCapture {
  public:
    ~CAlsaCapture();
    // Null when the device cannot be opened or set up.
    static std::unique_ptr<CAlsaCapture> Open(const std::string& device);
    int Rate() const { return m_rate; }
    int Channels() const { return m_channels; }
    // Waits at most `timeoutMs` for data, then reads up to `frames` frames; the frames read, 0 when none
    // came, -1 when the device failed (unplugged).
    long Read(int16_t* target, long frames, int timeoutMs);

  private:
    CAlsaCapture() = default;
    void* m_pcm = nullptr;
    int m_rate = 0;
    int m_channels = 0;
};

// Makes the capture filter of an audio device (its ALSA path); tests install one that makes fake sources.
using AudioCaptureFactory = std::function<std::shared_ptr<IBaseFilter>(const std::wstring& path)>;
void SetAudioCaptureFactory(AudioCaptureFactory factory);
std::shared_ptr<IBaseFilter> MakeAudioCaptureFilter(const std::wstring& path);
// A source of a steady tone paced by the steady clock (tests): `rate` Hz, mono.
std::shared_ptr<IBaseFilter> MakeFakeAudioCapture(int rate = 44100);
// The audio input category of the device enumerator: the ALSA capture devices ("FriendlyName",
// "Description", "DevicePath", "WaveInID").
void RegisterAudioDeviceProvider();

// The free bytes of the file system that holds `folder`; false when it cannot be read. The fault points
// "recording-space-probe" (fails) and "recording-disk-full" (0 bytes) stand in for real disks.
bool ProbeFreeSpace(const std::wstring& folder, uint64_t* freeBytes);

} // namespace platform::camera
