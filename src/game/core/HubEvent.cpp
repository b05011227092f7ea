#include "game/core/HubEvent.h"

namespace longhaul::detail {

std::uint64_t NextHandlerSerial() {
    // Never reset: a token stays unique for the whole process, across platform resets.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace longhaul::detail
