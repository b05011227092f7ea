#pragma once
#include <cstddef>

namespace engine::detail {
// Pooled blocks for small records that need no more than pointer alignment (the shared states of
// objects with their counts): sizes in steps of 8 bytes up to kSmallPoolLargest, so a 24-byte
// record takes 24 bytes and not 32. Larger sizes go to PoolAllocate. Thread-safe; counted in
// PoolUsed.
constexpr std::size_t kSmallPoolLargest = 64;
void* SmallPoolAllocate(std::size_t size);
void SmallPoolRelease(void* memory, std::size_t size) noexcept;
}  // namespace engine::detail
