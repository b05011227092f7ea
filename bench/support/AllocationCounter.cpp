/*
 * Routes global new and delete through malloc and free while keeping running totals in relaxed
 * atomics. The array and sized forms forward to the plain ones, which do the counting. Both sides
 * measure a block with malloc_usable_size, so a delete subtracts what its new added, rounding
 * included.
 */
#include "AllocationCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> g_allocations{0};
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void Grow(long long bytes) {
    const long long live = g_live.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    long long peak = g_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once a value at least as high stands: with
    // live 150 over peak 100, another thread's 180 ends it unstored.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}
}  // namespace

long long bench::AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }
long long bench::LiveBytes() { return g_live.load(std::memory_order_relaxed); }
long long bench::PeakBytes() { return g_peak.load(std::memory_order_relaxed); }
void bench::ResetPeakBytes() { g_peak.store(g_live.load(std::memory_order_relaxed), std::memory_order_relaxed); }

// The replaced forms pair malloc with free; GCC cannot see that through its built-in new and
// delete and warns about a mismatch that is not there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would pass for exhausted memory below.
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    Grow(static_cast<long long>(malloc_usable_size(p)));
    return p;
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept {
    if (!p) return;
    // The size must be read before free gives the block up.
    g_live.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }
