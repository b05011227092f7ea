#pragma once
// A GPU buffer as the shaders read it: `count` elements of `stride` bytes. Headless it keeps the
// bytes it was given; a back end uploads them.
#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

#include "platform/core/Object.h"

namespace engine {

class ComputeBuffer : public Object {
public:
    ComputeBuffer(int count, int stride);
    static Ref<ComputeBuffer> Create(int count, int stride) { return Object::Create<ComputeBuffer>(count, stride); }

    int count() const { return count_; }
    int stride() const { return stride_; }
    bool IsValid() const { return !released_; }

    // Copies the elements in (at most count x stride bytes); T must be stride bytes long. False,
    // with an error line, for a released buffer or a mismatched element size.
    template <class T>
    bool SetData(std::span<const T> data) {
        return SetBytes(std::as_bytes(data), sizeof(T));
    }
    template <class T>
    bool SetData(const std::vector<T>& data) {
        return SetData(std::span<const T>(data));
    }
    // The bytes held (count x stride; zero until set).
    std::span<const std::byte> bytes() const { return bytes_; }
    template <class T>
    T GetElement(int index) const {
        T value{};
        if (index >= 0 && index < count_ && sizeof(T) == size_t(stride_))
            std::memcpy(&value, bytes_.data() + size_t(index) * size_t(stride_), sizeof(T));
        return value;
    }
    // Frees the data; the buffer is no longer valid.
    void Release();

private:
    bool SetBytes(std::span<const std::byte> data, size_t elementSize);

    int count_;
    int stride_;
    bool released_ = false;
    std::vector<std::byte> bytes_;
};

}  // namespace engine
