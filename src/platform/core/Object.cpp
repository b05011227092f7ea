#include "platform/core/Object.h"
#include "platform/core/SmallPool.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/reflect/Reflect.h"

namespace engine {

// ---- pooled memory ------------------------------------------------------------------------

// Under a sanitizer every block goes to the global heap, so that a use after free or a race on
// reused memory is seen; a pool would hand the block to its next object unnoticed.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ENGINE_POOLS_USE_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ENGINE_POOLS_USE_HEAP 1
#endif
#endif
#ifndef ENGINE_POOLS_USE_HEAP
#define ENGINE_POOLS_USE_HEAP 0
#endif

namespace {
constexpr bool kUseHeap = ENGINE_POOLS_USE_HEAP;
constexpr std::size_t kGrain = 16;              // the alignment operator new promises
constexpr std::size_t kLargest = 2048;          // larger objects use the global heap
constexpr std::size_t kChunkBytes = 16 * 1024;  // pool memory is taken in chunks and kept
constexpr std::size_t kClasses = kLargest / kGrain + 1;

// Each size class fills chunks of its own, which start on a cache line: objects of one class lie
// side by side, and those of a size that is a multiple of 64 take whole lines. Free blocks are
// linked through themselves; taking one asks for the next, so that the following allocation of
// the class does not wait on memory freed long ago.
// The pools' lock is held for a few instructions, nearly always by one thread: taking it is one
// atomic exchange and giving it back a plain store (a system mutex costs two locked operations and
// two calls, and each locked operation stalls the cache misses of a long walk behind it).
class PoolLock {
public:
    void lock() noexcept {
        while (locked_.exchange(true, std::memory_order_acquire)) {
            while (locked_.load(std::memory_order_relaxed)) std::this_thread::yield();
        }
    }
    void unlock() noexcept { locked_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> locked_{false};
};

struct Pools {
    PoolLock mutex;
    void* free[kClasses] = {};
    char* chunk[kClasses] = {};
    std::size_t left[kClasses] = {};
    detail::PoolUsage used;
};

Pools* AllPools() {
    static Pools* pools = new Pools[3];  // outlive every object, including those freed at exit
    return pools;
}
Pools& P(detail::PoolKind kind) { return AllPools()[kind == detail::PoolKind::Objects ? 0 : 1]; }
// The small pool: classes in steps of kWord bytes.
constexpr std::size_t kWord = 8;
Pools& Small() { return AllPools()[2]; }

// Takes a block of class `cls` (`bytes` bytes) from p.
void* Take(Pools& p, std::size_t cls, std::size_t bytes) {
    std::lock_guard lock(p.mutex);
    if (void* block = p.free[cls]) {
        void* next = *static_cast<void**>(block);
        p.free[cls] = next;
        if (next) __builtin_prefetch(next, 1);
        p.used.inUse += bytes;
        return block;
    }
    if (p.left[cls] < bytes) {
        p.chunk[cls] = static_cast<char*>(::operator new(kChunkBytes, std::align_val_t{64}));
        p.left[cls] = kChunkBytes;
        p.used.reserved += kChunkBytes;
    }
    void* block = p.chunk[cls];
    p.chunk[cls] += bytes;
    p.left[cls] -= bytes;
    p.used.inUse += bytes;
    return block;
}

void Give(Pools& p, void* memory, std::size_t cls, std::size_t bytes) noexcept {
    std::lock_guard lock(p.mutex);
    p.used.inUse -= bytes;
    *static_cast<void**>(memory) = p.free[cls];
    p.free[cls] = memory;
}
}  // namespace

void* detail::PoolAllocate(std::size_t size, PoolKind kind) {
    if (kUseHeap || size > kLargest) return ::operator new(size);
    const std::size_t cls = (size + kGrain - 1) / kGrain;
    return Take(P(kind), cls, cls * kGrain);
}

void detail::PoolRelease(void* memory, std::size_t size, PoolKind kind) noexcept {
    if (!memory) return;
    if (kUseHeap || size > kLargest) {
        ::operator delete(memory);  // unsized: clang builds without sized deallocation by default
        return;
    }
    const std::size_t cls = (size + kGrain - 1) / kGrain;
    Give(P(kind), memory, cls, cls * kGrain);
}

void* detail::SmallPoolAllocate(std::size_t size) {
    if (kUseHeap || size > kSmallPoolLargest) return PoolAllocate(size);
    const std::size_t cls = (std::max(size, sizeof(void*)) + kWord - 1) / kWord;
    return Take(Small(), cls, cls * kWord);
}

void detail::SmallPoolRelease(void* memory, std::size_t size) noexcept {
    if (!memory) return;
    if (kUseHeap || size > kSmallPoolLargest) {
        PoolRelease(memory, size);
        return;
    }
    const std::size_t cls = (std::max(size, sizeof(void*)) + kWord - 1) / kWord;
    Give(Small(), memory, cls, cls * kWord);
}

detail::PoolUsage detail::PoolUsed() {
    PoolUsage total;
    for (int i = 0; i < 3; ++i) {
        Pools& p = AllPools()[i];
        std::lock_guard lock(p.mutex);
        total.reserved += p.used.reserved;
        total.inUse += p.used.inUse;
    }
    return total;
}

// ---- names ------------------------------------------------------------------------------

const std::string& Object::EmptyName() {
    static const std::string empty;
    return empty;
}

void Object::SetName(std::string name) {
    if (!side_ && name.empty()) return;
    if (std::string* n = Side().Name()) *n = std::move(name);
}

ENGINE_REFLECT_DEFINE(Object, EngineType("Object"));

}  // namespace engine
