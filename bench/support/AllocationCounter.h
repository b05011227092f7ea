// Heap allocations counted by the replaced global operator new that every benchmark links.
#pragma once

namespace bench {

// Allocations made by this process so far (all threads).
long long AllocationCount();

}  // namespace bench
