// A byte stream with the members the picture decoders and encoders call (read, write, seek, size), and the
// two ways the product opens one: on a file and on bytes in memory. Reference counted; Release frees it.
#pragma once

#include "platform/base/WinTypes.h"

#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L
#define STGM_CREATE 0x00001000L
#define STGM_SHARE_DENY_WRITE 0x00000020L

#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001L)
#define STG_E_FILENOTFOUND ((HRESULT)0x80030002L)
#define STG_E_ACCESSDENIED ((HRESULT)0x80030005L)
#define STG_E_MEDIUMFULL ((HRESULT)0x80030070L)
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009L)

struct IStream {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // Reads up to `cb` bytes; S_OK when all were read, S_FALSE at the end of the stream.
    virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
    virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) = 0;
    // Total size in bytes.
    virtual HRESULT GetSize(ULONGLONG* size) = 0;

  protected:
    virtual ~IStream() = default;
};

// Opens a stream on a file: STGM_READ reads an existing file; STGM_CREATE | STGM_WRITE creates or truncates.
HRESULT SHCreateStreamOnFileW(LPCWSTR path, DWORD mode, IStream** stream);
// A stream on a private copy of `size` bytes (may be 0); nullptr when out of memory.
IStream* SHCreateMemStream(const BYTE* data, UINT size);
