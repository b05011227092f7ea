#pragma once
// Time stamps from the device's local wall clock (local time read as it is, with no time-zone
// conversion), as the career data stores them.
#include <cstdint>
#include <functional>

namespace longhaul {

namespace TimeUtil {
// Whole minutes from 1970-01-01 00:00 to the local clock time, truncated toward zero.
int GetMinutesSinceEpoch();
// Seconds from 2017-01-01 00:00 to the local clock time, rounded to a whole number (halves
// to even).
double GetSecondsSince2017();

// The local wall-clock time as microseconds since 1970-01-01 00:00 of that same clock.
std::int64_t LocalMicrosecondsSinceEpoch();
// Replaces the device clock (tests); an empty function restores it. Reset with the platform.
void SetLocalClock(std::function<std::int64_t()> localMicrosecondsSinceEpoch);
}  // namespace TimeUtil

}  // namespace longhaul
