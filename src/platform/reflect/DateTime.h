#pragma once
#include <cstdint>

namespace engine {

// A point in time as 100-nanosecond ticks since 0001-01-01 00:00, the form saves store.
struct DateTime {
    int64_t ticks = 0;

    friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

}  // namespace engine
