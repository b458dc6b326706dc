// A capture source for tests: numbered frames of a fixed size in RGB24 (bottom-up) or YUY2 (top-down), with a
// marker block in the picture's top-left corner. A camera test scripts what a device offers on top: capabilities
// (IAMStreamConfig, with MJPG frames), camera and picture controls, vendor-unit answers, a busy device, the frame
// number drawn as blocks, and frames released one by one.
#pragma once

#include "platform/media/BaseFilter.h"
#include "platform/media/CameraControls.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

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
    // The number band: the bottom eighth of the picture holds eight blocks, the frame number's bits from the
    // highest, white for 1 and black for 0; big enough to survive MJPG. False outside the band.
    static bool NumberBlock(int frame, int x, int y, int width, int height, bool* white);
    // The number read back from 32-bit pixels (rows bottom-up when `bottomUp`); -1 when a block is neither.
    static int ReadNumber(const uint8_t* bgra, int width, int height, bool bottomUp);
};

// One capability a scripted device offers.
struct FakeCaps {
    GUID subtype;
    int width;
    int height;
    bool formatBlock = true; // false: the type (and GetFormat after choosing it) has no format block
};

// One scripted control: its range, current value and flags. An unreadable control fails GetRange and Get.
struct FakeControl {
    long min = 0, max = 0, step = 1, def = 0, caps = CameraControl_Flags_Manual;
    long value = 0, flags = CameraControl_Flags_Manual;
    bool readable = true;
    bool writable = true;
};

struct FakeControlWrite {
    bool procAmp;
    long property;
    long value;
    long flags;
};

// One topology node: which property set it answers (probe) and what a GET reads.
struct FakeUnit {
    GUID set;
    bool answers = true;
    std::vector<uint8_t> reply;
};

struct FakeUnitRequest {
    DWORD node;
    GUID set;
    ULONG id;
    ULONG flags;
    std::vector<uint8_t> data;
};

class CFakeCaptureStream;

class CFakeCapture : public CSource,
                     public IAMStreamConfig,
                     public IAMCameraControl,
                     public IKsTopologyInfo {
  public:
    // `subtype` MEDIASUBTYPE_RGB24, MEDIASUBTYPE_YUY2 or MEDIASUBTYPE_MJPG.
    CFakeCapture(int width, int height, const GUID& subtype);
    ~CFakeCapture() override;
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT Run(REFERENCE_TIME tStart) override;

    // ---- scripting (before the graph runs) ----
    // Offers IAMStreamConfig with these capabilities.
    void SetCaps(std::vector<FakeCaps> caps);
    // Offers IAMCameraControl / IAMVideoProcAmp with this property.
    void SetControl(bool procAmp, long property, FakeControl control);
    FakeControl Control(bool procAmp, long property);
    std::vector<FakeControlWrite> ControlWrites();
    // Offers IKsTopologyInfo with these nodes.
    void SetUnits(std::vector<FakeUnit> units);
    std::vector<FakeUnitRequest> UnitRequests();
    // A busy device: Run fails as a camera held by another program does.
    void SetBusy(bool busy) { m_busy = busy; }
    void SetNumberBlocks(bool on) { m_numberBlocks = on; }
    // Frames then wait for ReleaseFrames instead of streaming freely.
    void SetManualFrames(bool on) { m_manual = on; }
    void ReleaseFrames(int count);
    // Frames come at this rate in real time (the steady clock), as a camera delivers them; 0: freely.
    void SetRealTimeRate(int fps) { m_realTimeFps = fps; }
    // The type of the last SetFormat (invalid when none).
    CMediaType LastSetFormat();
    // The stream waits here for a released frame; false when it should stop instead.
    bool WaitForFrame(CSourceStream* stream);

    // IAMStreamConfig
    HRESULT SetFormat(AM_MEDIA_TYPE* pmt) override;
    HRESULT GetFormat(AM_MEDIA_TYPE** ppmt) override;
    HRESULT GetNumberOfCapabilities(int* piCount, int* piSize) override;
    HRESULT GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) override;
    // IAMCameraControl and IAMVideoProcAmp share one table, told apart by the interface.
    HRESULT GetRange(long property, long* min, long* max, long* step, long* def, long* capsFlags) override
    {
        return RangeOf(false, property, min, max, step, def, capsFlags);
    }
    HRESULT Set(long property, long value, long flags) override { return SetOf(false, property, value, flags); }
    HRESULT Get(long property, long* value, long* flags) override { return GetOf(false, property, value, flags); }
    HRESULT RangeOf(bool procAmp, long property, long* min, long* max, long* step, long* def, long* capsFlags);
    HRESULT SetOf(bool procAmp, long property, long value, long flags);
    HRESULT GetOf(bool procAmp, long property, long* value, long* flags);
    // IKsTopologyInfo
    HRESULT get_NumNodes(DWORD* count) override;
    HRESULT CreateNodeInstance(DWORD node, std::shared_ptr<IKsControl>* control) override;
    HRESULT UnitRequest(DWORD node, const KSP_NODE* request, void* data, ULONG length, ULONG* returned);
    // Frames per run; the stream ends after that many (0: no end).
    void SetFrameLimit(int frames) { m_limit = frames; }
    int FrameLimit() const { return m_limit; }
    int Width() const { return m_width.load(); }
    int Height() const { return m_height.load(); }
    const GUID& Subtype() const { return m_subtype; }
    // Fills one frame as the stream does.
    void MakeFrame(int frame, uint8_t* target, long size) const;
    // The same, giving the bytes made (an MJPG frame is shorter than the buffer); 0 when it does not fit.
    long MakeFrameSized(int frame, uint8_t* target, long size) const;
    // The type the stream offers now (MJPG frames: the type chosen by SetFormat).
    CMediaType CurrentType();
    long FrameBytes() const;

  protected:
    CMediaType TypeOf(const FakeCaps& caps) const;

    std::atomic<int> m_width;
    std::atomic<int> m_height;
    GUID m_subtype;
    std::atomic<int> m_limit{0};
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_numberBlocks{false};
    std::atomic<bool> m_manual{false};
    std::atomic<int> m_realTimeFps{0};
    std::chrono::steady_clock::time_point m_paceStart{};
    long m_paced = 0;

    std::mutex m_scriptLock;
    std::condition_variable m_frameReleased;
    int m_released = 0;
    std::vector<FakeCaps> m_caps;
    int m_currentCaps = -1;
    CMediaType m_lastSet;
    std::map<std::pair<bool, long>, FakeControl> m_controls;
    std::vector<FakeControlWrite> m_writes;
    std::vector<FakeUnit> m_units;
    std::vector<FakeUnitRequest> m_requests;
    class ProcAmp;
    std::unique_ptr<ProcAmp> m_procAmp;
};

class CFakeCaptureStream : public CSourceStream {
  public:
    CFakeCaptureStream(HRESULT* phr, CFakeCapture* filter);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties) override;
    HRESULT FillBuffer(IMediaSample* pSample) override;
    HRESULT OnThreadCreate() override;
    // The next frame's number.
    int Next() const { return m_next; }

  private:
    CFakeCapture* m_capture;
    int m_next = 0;
};

} // namespace platform::media::testing
