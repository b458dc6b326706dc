// The filters of the camera preview that the media layer does not have: the converter the graph places between
// pins whose types do not meet (MJPG decoding, YUY2 and RGB24 to RGB32), the Smart Tee ("Capture" and
// "Preview" outputs) and the video renderer, which keeps the latest RGB32 frame and draws it, aspect-fitted,
// into its video window on the user-interface thread.
#pragma once

#include "platform/media/BaseFilter.h"
#include "platform/window/WinUser.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

extern const CLSID CLSID_SmartTee;
extern const CLSID CLSID_VideoRenderer;
extern const CLSID CLSID_VideoConverter;
extern const IID IID_IVideoDisplay;

// The message a renderer posts to its video window's parent when a new frame is there (never sent: the
// streaming thread must not wait for the user-interface thread).
inline constexpr UINT WM_VIDEO_REPAINT = WM_APP + 600;

namespace platform::camera {

// Pixel conversions, each row by row into a bottom-up target. Sizes are checked by the callers.
void Yuy2ToBgra(const uint8_t* yuy2, int width, int height, uint8_t* bgra);     // YUY2 rows top-down
void Bgr24ToBgra(const uint8_t* bgr, int width, int height, uint8_t* bgra);     // same row order
void Yuy2ToBgr24(const uint8_t* yuy2, int width, int height, uint8_t* bgr);     // YUY2 rows top-down
// Scales bottom-up BGRA rows into top-down rows of the target size (bilinear).
void ScaleBilinear(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh);
// Decodes a JPEG into bottom-up rows of 3 or 4 bytes per pixel; false on a broken or differently sized picture.
bool DecodeJpeg(const uint8_t* data, size_t length, int width, int height, int bytesPerPixel, uint8_t* target);

// Installs the converter as the graph's converter (once per process).
void RegisterPreviewConverters();

class CVideoConverter : public CTransformFilter {
  public:
    CVideoConverter();
    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;
};

class CSmartTee : public CBaseFilter {
  public:
    CSmartTee();
    ~CSmartTee() override;
    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int n) override;
    HRESULT Deliver(IMediaSample* sample);
    const CMediaType& InputType() const;

  private:
    class InputPin;
    class OutputPin;
    CCritSec m_lock;
    std::unique_ptr<InputPin> m_in;
    std::unique_ptr<OutputPin> m_capture;
    std::unique_ptr<OutputPin> m_preview;
};

// What the camera window asks of its renderer.
struct IVideoDisplay {
    virtual ~IVideoDisplay() = default;
    virtual HRESULT SetVideoWindow(HWND window) = 0;
    virtual HRESULT SetVideoPosition(const RECT* destination) = 0;
    // 1: keep the picture's aspect with black bars.
    virtual HRESULT SetAspectRatioMode(DWORD mode) = 0;
    // Draws the latest frame now (user-interface thread).
    virtual HRESULT RepaintVideo() = 0;
    // Copies the latest frame (bottom-up BGRA); false when none came yet.
    virtual bool LatestFrame(std::vector<uint8_t>* pixels, int* width, int* height) = 0;
    virtual long FramesReceived() const = 0;
};

class CVideoRenderer : public CBaseFilter, public IVideoDisplay {
  public:
    CVideoRenderer();
    ~CVideoRenderer() override;
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    HRESULT Receive(IMediaSample* sample);
    // Keeps one bottom-up BGRA frame as the latest (the sample path; also what a measurement feeds).
    void TakeFrame(const uint8_t* bgra, int width, int height);

    HRESULT SetVideoWindow(HWND window) override;
    HRESULT SetVideoPosition(const RECT* destination) override;
    HRESULT SetAspectRatioMode(DWORD mode) override;
    HRESULT RepaintVideo() override;
    bool LatestFrame(std::vector<uint8_t>* pixels, int* width, int* height) override;
    long FramesReceived() const override { return m_received.load(); }
    // Draws the latest frame into `dc`, fitted into `destination` with black around it.
    void Draw(HDC dc, const RECT& destination);

  private:
    void ReleaseScaled();
    class InputPin;
    CCritSec m_lock;
    std::unique_ptr<InputPin> m_in;
    std::mutex m_frameLock;
    // The picture at its shown size (user-interface thread only).
    HDC m_scaledDc = nullptr;
    HBITMAP m_scaledBitmap = nullptr;
    HGDIOBJ m_scaledOld = nullptr;
    uint8_t* m_scaledBits = nullptr;
    int m_scaledWidth = 0;
    int m_scaledHeight = 0;
    std::vector<uint8_t> m_frame;
    int m_width = 0;
    int m_height = 0;
    std::atomic<long> m_received{0};
    std::atomic<bool> m_repaintPosted{false};
    std::atomic<HWND> m_window{nullptr};
    RECT m_position{0, 0, 0, 0};
    DWORD m_aspectMode = 1;
};

} // namespace platform::camera
