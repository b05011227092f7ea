#pragma once
#include <cstdint>

namespace engine {

// A 128-bit decimal number in its stored form: a 96-bit unsigned integer (lo, mid, hi) and a
// flags word holding the scale (power of ten dividing the integer, bits 16-23) and the sign
// (bit 31). No arithmetic: values pass through saves and content unchanged.
struct Decimal {
    uint32_t lo = 0;
    uint32_t mid = 0;
    uint32_t hi = 0;
    uint32_t flags = 0;

    friend bool operator==(const Decimal&, const Decimal&) = default;
};

}  // namespace engine
