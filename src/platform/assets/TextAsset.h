#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"

namespace engine {

// A text or binary file from the content pack, kept as its raw bytes.
class TextAsset : public Object {
public:
    TextAsset() = default;
    explicit TextAsset(std::string_view text) : data_(text) {}
    explicit TextAsset(std::span<const uint8_t> bytes) : data_(bytes.begin(), bytes.end()) {}

    // The bytes as UTF-8 text, without a leading byte-order mark.
    std::string text() const;
    std::span<const uint8_t> bytes() const {
        return {reinterpret_cast<const uint8_t*>(data_.data()), data_.size()};
    }

private:
    std::string data_;
};

}  // namespace engine
