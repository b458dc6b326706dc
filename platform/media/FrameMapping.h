// The shared frame mapping between the program and its source filter: a per-user POSIX shared-memory object
// with a 20-byte header (frame number, width, height, frame interval, state / size word) and the pixels from
// byte 20. The state word is the only exclusion between the sides: 1 while the writer writes, 2 while a reader
// reads, otherwise the number of valid pixel bytes. Each side claims it by compare-and-swap and waits at most
// ten 1 ms sleeps (on the layer's clock) for the other before going on regardless.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::media {

inline constexpr size_t kFrameHeaderSize = 20;
inline constexpr size_t kStateWordOffset = 16;
inline constexpr int32_t kStateWriting = 1;
inline constexpr int32_t kStateReading = 2;

// "/__SLW_SOURCE__-<uid>" unless a test set its own name.
std::string FrameMappingName();
// Tests run in parallel processes and give each its own name; an empty name restores the default.
void SetFrameMappingName(const std::string& name);

struct FrameHeader {
    int32_t frameNumber = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameInterval = 0;
};

class CFrameMapping {
  public:
    ~CFrameMapping();
    CFrameMapping(const CFrameMapping&) = delete;
    CFrameMapping& operator=(const CFrameMapping&) = delete;

    // Opens the object of that name (not following links, owned by this user) or else creates it with `size`
    // bytes (mode 0600). An existing object keeps its own size. Null when neither works; the fault point
    // "media.frame-mapping" makes it fail.
    static std::unique_ptr<CFrameMapping> OpenOrCreate(const std::string& name, size_t size);
    // Only an existing object; null when there is none or it is not this user's.
    static std::unique_ptr<CFrameMapping> Open(const std::string& name);

    // The mapped size (what the object really holds, which may be less than a header).
    size_t Size() const { return m_size; }
    uint8_t* Data() const { return m_data; }
    bool Created() const { return m_created; }
    bool HasHeader() const { return m_data && m_size >= kFrameHeaderSize; }
    // The frame bytes that fit after the header.
    size_t Capacity() const { return HasHeader() ? m_size - kFrameHeaderSize : 0; }

    int32_t LoadState() const;
    void StoreState(int32_t value);

    // Writer: waits out a reader (at most ten 1 ms sleeps), marks the mapping as being written, writes the header
    // and `bytes` pixels, then stores the byte count. A frame that does not fit is not written (false).
    bool PublishFrame(const FrameHeader& header, const void* pixels, size_t bytes);

    // Reader: waits out a writer (at most ten 1 ms sleeps, after which the value 1 is taken as it is), marks the
    // mapping as being read, copies min(value, capacity, targetSize) bytes and restores the value read. Returns
    // the bytes copied; the rest of the target is left alone.
    size_t ReadFrame(void* target, size_t targetSize);

  private:
    CFrameMapping(int fd, uint8_t* data, size_t size, bool created, std::string name);
    static std::unique_ptr<CFrameMapping> Map(int fd, bool created, const std::string& name);

    int m_fd;
    uint8_t* m_data;
    size_t m_size;
    bool m_created;
    std::string m_name;
};

} // namespace platform::media
