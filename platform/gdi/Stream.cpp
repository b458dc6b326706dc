// File and memory streams.
#include "platform/gdi/Stream.h"

#include "platform/base/FaultInjection.h"
#include "platform/base/StrConv.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

// A new stream starts with one reference, owned by its creator, and the Release that brings the
// count to zero deletes it.
class RefCounted : public IStream {
  public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }

  private:
    // Atomic, so AddRef and Release may be called from different threads.
    std::atomic<ULONG> m_refs{1};
};

// A stream over a growable byte vector with a single cursor, which may sit past the end.
class MemStream final : public RefCounted {
  public:
    explicit MemStream(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        // A cursor at or past the end reads nothing.
        const size_t left = m_pos < m_bytes.size() ? m_bytes.size() - m_pos : 0;
        const size_t n = std::min<size_t>(cb, left);
        if (n)
            std::memcpy(pv, m_bytes.data() + m_pos, n);
        m_pos += n;
        if (pcbRead)
            *pcbRead = static_cast<ULONG>(n);
        // A short read gives S_FALSE, not an error: with 10 bytes left and cb 16, 10 are copied
        // and S_FALSE returned.
        return n == cb ? S_OK : S_FALSE;
    }
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override
    {
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        // Writing past the end grows the vector, and any gap left by seeking beyond the end is
        // zero-filled by resize.
        if (m_pos + cb > m_bytes.size())
            m_bytes.resize(m_pos + cb);
        if (cb)
            std::memcpy(m_bytes.data() + m_pos, pv, cb);
        m_pos += cb;
        if (pcbWritten)
            *pcbWritten = cb;
        return S_OK;
    }
    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override
    {
        // -1 marks an unknown origin.
        long long base = origin == STREAM_SEEK_SET   ? 0
                         : origin == STREAM_SEEK_CUR ? static_cast<long long>(m_pos)
                         : origin == STREAM_SEEK_END ? static_cast<long long>(m_bytes.size())
                                                     : -1;
        // Seeking before the start fails and leaves the cursor unchanged; seeking past the end is
        // allowed.
        if (base < 0 || base + move < 0)
            return STG_E_INVALIDFUNCTION;
        m_pos = static_cast<size_t>(base + move);
        if (newPosition)
            *newPosition = m_pos;
        return S_OK;
    }
    HRESULT GetSize(ULONGLONG* size) override
    {
        if (!size)
            return STG_E_INVALIDPOINTER;
        *size = m_bytes.size();
        return S_OK;
    }

  private:
    std::vector<BYTE> m_bytes;
    size_t m_pos = 0;
};

// Owns the FILE and closes it when the last reference is released.
class FileStream final : public RefCounted {
  public:
    explicit FileStream(FILE* f) : m_file(f) {}
    ~FileStream() override { std::fclose(m_file); }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        const size_t n = std::fread(pv, 1, cb, m_file);
        if (pcbRead)
            *pcbRead = static_cast<ULONG>(n);
        // A short read is an error only when the file's error flag is set; otherwise it means end
        // of file.
        if (n < cb && std::ferror(m_file))
            return E_FAIL;
        return n == cb ? S_OK : S_FALSE;
    }
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override
    {
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        size_t n = 0;
        // A full disk is simulated here in tests; for real it shows up as ENOSPC from the write.
        if (!platform::fault::ShouldFail("stream-write")) {
            n = std::fwrite(pv, 1, cb, m_file);
            // Flushing after each write makes a full disk fail this call rather than a later
            // close, and a failed flush counts as nothing written.
            if (n == cb && std::fflush(m_file) != 0)
                n = 0;
        } else {
            errno = ENOSPC;
        }
        if (pcbWritten)
            *pcbWritten = static_cast<ULONG>(n);
        // ENOSPC maps to STG_E_MEDIUMFULL so callers can tell a full disk from other failures.
        if (n != cb)
            return errno == ENOSPC ? STG_E_MEDIUMFULL : E_FAIL;
        return S_OK;
    }
    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override
    {
        const int whence = origin == STREAM_SEEK_SET   ? SEEK_SET
                           : origin == STREAM_SEEK_CUR ? SEEK_CUR
                           : origin == STREAM_SEEK_END ? SEEK_END
                                                       : -1;
        if (whence < 0 || fseeko(m_file, static_cast<off_t>(move), whence) != 0)
            return STG_E_INVALIDFUNCTION;
        if (newPosition)
            *newPosition = static_cast<ULONGLONG>(ftello(m_file));
        return S_OK;
    }
    HRESULT GetSize(ULONGLONG* size) override
    {
        if (!size)
            return STG_E_INVALIDPOINTER;
        // The size is found by seeking to the end, and the saved position is restored afterwards.
        const off_t here = ftello(m_file);
        if (fseeko(m_file, 0, SEEK_END) != 0)
            return E_FAIL;
        *size = static_cast<ULONGLONG>(ftello(m_file));
        fseeko(m_file, here, SEEK_SET);
        return S_OK;
    }

  private:
    FILE* m_file;
};

} // namespace

HRESULT SHCreateStreamOnFileW(LPCWSTR path, DWORD mode, IStream** stream)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    if (!path)
        return E_INVALIDARG;
    // STGM_CREATE creates or truncates (w+b with STGM_READWRITE, otherwise wb). Without it, either
    // write flag opens an existing file for update (r+b), and otherwise the file is opened
    // read-only (rb).
    const bool create = (mode & STGM_CREATE) != 0;
    const bool write = (mode & (STGM_WRITE | STGM_READWRITE)) != 0;
    const char* how = create ? (mode & STGM_READWRITE ? "w+b" : "wb") : (write ? "r+b" : "rb");
    FILE* f = std::fopen(WideToPath(path).c_str(), how);
    if (!f)
        return errno == ENOENT ? STG_E_FILENOTFOUND : errno == EACCES ? STG_E_ACCESSDENIED : E_FAIL;
    *stream = new (std::nothrow) FileStream(f);
    // If the allocation fails, the file is closed so nothing stays open.
    if (!*stream) {
        std::fclose(f);
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// The bytes are copied, so the caller's buffer may be freed at once. Null data or a zero size
// gives an empty stream.
IStream* SHCreateMemStream(const BYTE* data, UINT size)
{
    try {
        std::vector<BYTE> bytes;
        if (data && size)
            bytes.assign(data, data + size);
        return new MemStream(std::move(bytes));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
