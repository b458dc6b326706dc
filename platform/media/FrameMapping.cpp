/*
 * Opens or creates the per-user shared-memory object, maps all of it read-write, and moves frames
 * through it under the state-word handshake. OpenExisting refuses an object that is owned by
 * another user or is not a regular file. Map turns an open descriptor into a CFrameMapping that
 * owns the descriptor and the mapping, and, when this side created the object, its name.
 * PublishFrame and ReadFrame each claim the word at offset 16 by compare-and-swap, copy, and then
 * store a byte count back; both do nothing when the mapping is smaller than the 20-byte header.
 */
#include "platform/media/FrameMapping.h"

#include "platform/base/FaultInjection.h"
#include "platform/window/Clock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::media {
namespace {

// Guards g_nameOverride against a concurrent SetFrameMappingName.
std::mutex g_nameMutex;
std::string g_nameOverride;

constexpr int kHandshakeWaits = 10;

int OpenExisting(const std::string& name)
{
    int fd = shm_open(name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    struct stat st {};
    // Another user's object under our name is not trusted with our frames.
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || !S_ISREG(st.st_mode)) {
        close(fd);
        // errno is set after close so that close cannot overwrite it. EACCES rather than ENOENT
        // makes OpenOrCreate give up instead of trying to create the object.
        errno = EACCES;
        return -1;
    }
    return fd;
}

} // namespace

std::string FrameMappingName()
{
    std::lock_guard<std::mutex> lock(g_nameMutex);
    if (!g_nameOverride.empty())
        return g_nameOverride;
    return "/__SLW_SOURCE__-" + std::to_string(static_cast<unsigned long>(geteuid()));
}

void SetFrameMappingName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_nameMutex);
    g_nameOverride = name;
}

CFrameMapping::CFrameMapping(int fd, uint8_t* data, size_t size, bool created, std::string name)
    : m_fd(fd), m_data(data), m_size(size), m_created(created), m_name(std::move(name))
{
}

CFrameMapping::~CFrameMapping()
{
    // A zero-size object was never mapped, so m_data is null and there is nothing to unmap.
    if (m_data)
        munmap(m_data, m_size);
    if (m_fd >= 0)
        close(m_fd);
    // The creator removes the name, so no stale object of an old size outlives the run.
    if (m_created)
        shm_unlink(m_name.c_str());
}

std::unique_ptr<CFrameMapping> CFrameMapping::Map(int fd, bool created, const std::string& name)
{
    struct stat st {};
    // On either failure the descriptor is closed and a just-created name is removed, so a caller
    // that gets null owns nothing.
    if (fstat(fd, &st) != 0) {
        close(fd);
        if (created)
            shm_unlink(name.c_str());
        return nullptr;
    }
    // The size comes from the object itself, not from what OpenOrCreate asked for, so an object
    // that already existed keeps its own size.
    const size_t size = static_cast<size_t>(st.st_size);
    uint8_t* data = nullptr;
    // A zero-size object gets no mapping. HasHeader is then false and every state and frame call
    // does nothing.
    if (size > 0) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            close(fd);
            if (created)
                shm_unlink(name.c_str());
            return nullptr;
        }
        data = static_cast<uint8_t*>(p);
    }
    return std::unique_ptr<CFrameMapping>(new CFrameMapping(fd, data, size, created, name));
}

std::unique_ptr<CFrameMapping> CFrameMapping::Open(const std::string& name)
{
    if (platform::fault::ShouldFail("media.frame-mapping"))
        return nullptr;
    int fd = OpenExisting(name);
    return fd < 0 ? nullptr : Map(fd, false, name);
}

std::unique_ptr<CFrameMapping> CFrameMapping::OpenOrCreate(const std::string& name, size_t size)
{
    if (platform::fault::ShouldFail("media.frame-mapping"))
        return nullptr;
    // Two rounds cover one race. In round one no object is found (ENOENT) and the exclusive create
    // fails with EEXIST because another process has just made it; round two then opens that
    // object.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = OpenExisting(name);
        if (fd >= 0)
            return Map(fd, false, name);
        if (errno != ENOENT)
            return nullptr;
        fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
                close(fd);
                shm_unlink(name.c_str());
                return nullptr;
            }
            return Map(fd, true, name);
        }
        // Someone else created it between our two calls: open theirs.
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

int32_t CFrameMapping::LoadState() const
{
    // Without a header the answer is 0, the same as a word saying that no pixel bytes are valid.
    if (!HasHeader())
        return 0;
    return std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(m_data + kStateWordOffset)).load();
}

void CFrameMapping::StoreState(int32_t value)
{
    if (HasHeader())
        std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(m_data + kStateWordOffset)).store(value);
}

bool CFrameMapping::PublishFrame(const FrameHeader& header, const void* pixels, size_t bytes)
{
    // The count must fit the int32 state word it is finally stored in. For example, 640x480 RGB24
    // is 921600 bytes and needs a mapping of at least 921620 bytes.
    if (!HasHeader() || bytes > Capacity() || bytes > static_cast<size_t>(INT32_MAX))
        return false;
    std::atomic_ref<int32_t> state(*reinterpret_cast<int32_t*>(m_data + kStateWordOffset));
    for (int waits = 0;;) {
        int32_t seen = state.load();
        // A failed compare-and-swap only means the word changed, so the loop retries at once. Only
        // a reader's 2 costs a 1 ms sleep, and after ten such sleeps the writer takes the word
        // anyway.
        if (seen != kStateReading && state.compare_exchange_strong(seen, kStateWriting))
            break;
        if (seen == kStateReading) {
            if (waits == kHandshakeWaits) {
                state.store(kStateWriting);
                break;
            }
            Sleep(1);
            ++waits;
        }
    }
    const int32_t fields[4] = {header.frameNumber, header.width, header.height, header.frameInterval};
    // The four header integers fill bytes 0 to 15, just before the state word at 16.
    std::memcpy(m_data, fields, sizeof(fields));
    if (bytes)
        std::memcpy(m_data + kFrameHeaderSize, pixels, bytes);
    // Storing the byte count last both releases the word and tells readers how many bytes are
    // valid.
    state.store(static_cast<int32_t>(bytes));
    return true;
}

size_t CFrameMapping::ReadFrame(void* target, size_t targetSize)
{
    if (!HasHeader())
        return 0;
    std::atomic_ref<int32_t> state(*reinterpret_cast<int32_t*>(m_data + kStateWordOffset));
    int32_t value = 0;
    for (int waits = 0;;) {
        value = state.load();
        if (value != kStateWriting && state.compare_exchange_strong(value, kStateReading))
            break;
        if (value == kStateWriting) {
            if (waits == kHandshakeWaits) {
                state.store(kStateReading);
                break;
            }
            Sleep(1);
            ++waits;
        }
    }
    // The word is outside input: never more than the mapping holds or the target takes.
    const size_t claimed = value > 0 ? static_cast<size_t>(value) : 0;
    // For example, a word of 921600 with a capacity of 921600 and a 614400-byte target copies
    // 614400 bytes; a negative word copies nothing.
    const size_t n = std::min({claimed, Capacity(), targetSize});
    if (n)
        std::memcpy(target, m_data + kFrameHeaderSize, n);
    // The value that was read goes back, so the next reader sees the same byte count.
    state.store(value);
    return n;
}

} // namespace platform::media
