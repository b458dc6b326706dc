// A capture source for tests: numbered frames of a fixed size in RGB24 (bottom-up) or YUY2 (top-down), with a
// marker block in the picture's top-left corner. Camera tests derive from it to add what a device offers.
#pragma once

#include "platform/media/BaseFilter.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform::media::testing {

extern const CLSID CLSID_FakeCapture;

// What the frames are made of, so tests can compute any pixel they expect.
struct FakeFrame {
    // RGB24: blue, green, red of the picture pixel (x, y), y counted from the picture's top.
    static void Rgb(int frame, int x, int y, int width, int height, uint8_t bgr[3]);
    // YUY2: the luma of (x, y) and the chroma pair of its macropixel.
    static uint8_t Luma(int frame, int x, int y, int width, int height);
    static void Chroma(int frame, int x, int y, uint8_t* u, uint8_t* v);
    // The top-left marker covers a third of each side.
    static bool InMarker(int x, int y, int width, int height) { return x < width / 3 && y < height / 3; }
};

class CFakeCaptureStream;

class CFakeCapture : public CSource {
  public:
    // `subtype` MEDIASUBTYPE_RGB24 or MEDIASUBTYPE_YUY2.
    CFakeCapture(int width, int height, const GUID& subtype);
    // Frames per run; the stream ends after that many (0: no end).
    void SetFrameLimit(int frames) { m_limit = frames; }
    int FrameLimit() const { return m_limit; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const GUID& Subtype() const { return m_subtype; }
    // Fills one frame as the stream does.
    void MakeFrame(int frame, uint8_t* target, long size) const;
    long FrameBytes() const;

  protected:
    int m_width;
    int m_height;
    GUID m_subtype;
    std::atomic<int> m_limit{0};
};

class CFakeCaptureStream : public CSourceStream {
  public:
    CFakeCaptureStream(HRESULT* phr, CFakeCapture* filter);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties) override;
    HRESULT FillBuffer(IMediaSample* pSample) override;
    HRESULT OnThreadCreate() override;

  private:
    CFakeCapture* m_capture;
    int m_next = 0;
};

} // namespace platform::media::testing
