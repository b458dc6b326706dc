#include "platform/system/GlobalMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

struct Block {
    uintptr_t dataKey = 0; // the block's address, scrambled like the table's keys
    size_t size = 0;
    unsigned locks = 0;
    bool fixed = false;
};

// Handles are validated against this table, so that a stale or foreign handle (a bitmap handed to GlobalFree)
// is refused instead of being dereferenced. Keys are stored scrambled: the table must not keep a block the
// program forgot to free reachable, or the leak checker would never see the leak.
// Far above any clipboard record; a larger request fails as an exhausted heap would, instead of aborting.
constexpr size_t kMaxBlockBytes = size_t{1} << 31;

constexpr uintptr_t kKeyMask = static_cast<uintptr_t>(0x5A5AA5A5C3C33C3CULL);

class BlockTable {
  public:
    std::mutex mutex;
    std::unordered_map<uintptr_t, Block> blocks;

    static uintptr_t Key(const void* p) { return reinterpret_cast<uintptr_t>(p) ^ kKeyMask; }
    static void* Data(const Block& b) { return reinterpret_cast<void*>(b.dataKey ^ kKeyMask); }
    Block* Find(HGLOBAL h)
    {
        if (!h)
            return nullptr;
        const auto it = blocks.find(Key(h));
        return it == blocks.end() ? nullptr : &it->second;
    }
};

BlockTable& Table()
{
    // Never destroyed: blocks may be freed by static destructors of other files.
    static BlockTable* table = new BlockTable;
    return *table;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t bytes)
{
    const bool fixed = (flags & GMEM_MOVEABLE) == 0;
    if (bytes > kMaxBlockBytes)
        return nullptr;
    // A handle needs an address of its own: a one-byte allocation serves an empty block.
    void* data = std::malloc(bytes ? bytes : 1);
    if (!data)
        return nullptr;
    if (flags & GMEM_ZEROINIT)
        std::memset(data, 0, bytes);
    HGLOBAL handle = data;
    if (!fixed) {
        // The handle's own cell points at the bytes, so a block held by a live handle is reachable for the leak
        // checker and a block whose handle was dropped is reported with it.
        handle = std::malloc(sizeof(void*));
        if (!handle) {
            std::free(data);
            return nullptr;
        }
        *static_cast<void**>(handle) = data;
    }
    BlockTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    try {
        t.blocks[BlockTable::Key(handle)] = Block{BlockTable::Key(data), bytes, 0, fixed};
    } catch (const std::bad_alloc&) {
        if (!fixed)
            std::free(handle);
        std::free(data);
        return nullptr;
    }
    return handle;
}

LPVOID GlobalLock(HGLOBAL block)
{
    BlockTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    Block* b = t.Find(block);
    if (!b || (b->size == 0 && !b->fixed))
        return nullptr;
    if (!b->fixed)
        ++b->locks;
    return BlockTable::Data(*b);
}

BOOL GlobalUnlock(HGLOBAL block)
{
    BlockTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    Block* b = t.Find(block);
    if (!b || b->locks == 0)
        return FALSE;
    return --b->locks > 0 ? TRUE : FALSE;
}

size_t GlobalSize(HGLOBAL block)
{
    BlockTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const Block* b = t.Find(block);
    return b ? b->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    BlockTable& t = Table();
    std::unique_lock<std::mutex> lock(t.mutex);
    Block* b = t.Find(block);
    if (!b)
        return block;
    void* data = BlockTable::Data(*b);
    const bool fixed = b->fixed;
    t.blocks.erase(BlockTable::Key(block));
    lock.unlock();
    std::free(data);
    if (!fixed)
        std::free(block);
    return nullptr;
}

namespace platform {
bool IsGlobalBlock(HGLOBAL block)
{
    BlockTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.Find(block) != nullptr;
}
} // namespace platform
