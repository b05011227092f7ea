// Heap allocations counted by the replaced global operator new that every benchmark links, and
// the bytes in use with their peak.
#pragma once
#include <cstddef>

namespace bench {

// Allocations made by this process so far (all threads).
long long AllocationCount();
// Bytes allocated through operator new and not yet freed, and the most there were since the
// last ResetPeakBytes (which starts the peak from what is in use now).
long long LiveBytes();
long long PeakBytes();
void ResetPeakBytes();

}  // namespace bench
