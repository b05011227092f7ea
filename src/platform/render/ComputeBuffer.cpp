/*
 * Keeps a fixed-size block of bytes that typed writes fill from the start until it is released.
 */
#include "platform/render/ComputeBuffer.h"

#include <algorithm>
#include <string>

#include "platform/io/Debug.h"

namespace engine {

// Sizes the bytes from the clamped members, which are declared first; negative arguments give an
// empty buffer.
ComputeBuffer::ComputeBuffer(int count, int stride)
    : count_(std::max(count, 0)), stride_(std::max(stride, 0)), bytes_(size_t(count_) * size_t(stride_)) {}

bool ComputeBuffer::SetBytes(std::span<const std::byte> data, size_t elementSize) {
    if (released_) {
        Debug::LogError("ComputeBuffer.SetData: the buffer was released");
        return false;
    }
    if (elementSize != size_t(stride_)) {
        Debug::LogError("ComputeBuffer.SetData: elements of " + std::to_string(elementSize) + " bytes for a stride of " +
                        std::to_string(stride_));
        return false;
    }
    // Excess input is dropped; shorter input leaves the remaining bytes unchanged.
    const size_t n = std::min(data.size(), bytes_.size());
    std::copy_n(data.begin(), n, bytes_.begin());
    return true;
}

void ComputeBuffer::Release() {
    released_ = true;
    bytes_.clear();
    // clear() alone would keep the capacity allocated.
    bytes_.shrink_to_fit();
}

}  // namespace engine
