// GlobalMemory.cpp - the table of global memory blocks.
#include "platform/GlobalMemory.h"

#include <map>
#include <mutex>
#include <vector>

namespace win32 {
namespace {

struct BlockTable {
    std::mutex mutex;
    std::map<uintptr_t, std::vector<uint8_t>> blocks;
    uintptr_t nextHandle = 1;
};

BlockTable& Table() {
    static BlockTable table;
    return table;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) {
    // Blocks are always zeroed; a zero-byte block still has a handle.
    auto& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    // The post-increment happens under the lock, so concurrent callers get distinct numbers.
    // Numbers start at 1 and are never reused, so no block gets 0 and a freed handle stays
    // unknown.
    const uintptr_t handle = table.nextHandle++;
    table.blocks[handle].assign(bytes, 0);
    return HandleFromIndex<HGLOBAL>(handle);
}

// The pointer returned points into the block's vector and is valid only until GlobalFree erases
// that block.
LPVOID GlobalLock(HGLOBAL block) {
    auto& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.blocks.find(IndexFromHandle(block));
    if (found == table.blocks.end()) return nullptr;
    // An empty vector's data() may be null, so a zero-byte block instead gets this shared byte,
    // keeping nullptr to mean only "unknown handle".
    static uint8_t emptyBlock = 0;
    return found->second.empty() ? &emptyBlock : found->second.data();
}

// Nothing is pinned by GlobalLock, so this returns FALSE for every handle.
BOOL GlobalUnlock(HGLOBAL) { return FALSE; }

SIZE_T GlobalSize(HGLOBAL block) {
    auto& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.blocks.find(IndexFromHandle(block));
    return found == table.blocks.end() ? 0 : found->second.size();
}

HGLOBAL GlobalFree(HGLOBAL block) {
    auto& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    // erase returns how many entries it removed. 1 yields nullptr for success, and 0 hands the
    // block back to signal failure.
    return table.blocks.erase(IndexFromHandle(block)) ? nullptr : block;
}

}  // namespace win32
