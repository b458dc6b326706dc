// Global memory blocks, the currency of the clipboard: allocated, locked to reach their bytes, unlocked and freed
// by handle. A moveable block's handle is not its address; a fixed block's handle is.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>

typedef HANDLE HGLOBAL;

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// NULL when the memory cannot be had. A moveable block of size 0 is valid but cannot be locked.
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// The block's first byte, counting one more lock; NULL for an unknown handle or an empty block.
LPVOID GlobalLock(HGLOBAL block);
// TRUE while the block stays locked; FALSE once its lock count reaches 0 or for an unknown handle.
BOOL GlobalUnlock(HGLOBAL block);
// The size asked for at allocation; 0 for an unknown handle.
size_t GlobalSize(HGLOBAL block);
// NULL on success; the handle itself when it names no live block (nothing is freed then).
HGLOBAL GlobalFree(HGLOBAL block);

namespace platform {
// True when the handle names a live global block: the clipboard tells blocks from other handles by it.
bool IsGlobalBlock(HGLOBAL block);
} // namespace platform
