#pragma once
// Time stamps from the device's local wall clock (local time read as it is, with no time-zone
// conversion), as the career data stores them.
#include <cstdint>
#include <functional>

namespace longhaul {

namespace TimeUtil {
// Whole minutes from 1970-01-01 00:00 to the local clock time, truncated toward zero.
int GetMinutesSinceEpoch();
// Whole minutes from 1970-01-01 00:00 UTC to now; unlike the local minutes it never jumps when
// the clock changes to or from daylight saving time.
int GetUtcMinutesSinceEpoch();
// Seconds from 2017-01-01 00:00 to the local clock time, rounded to a whole number (halves
// to even).
double GetSecondsSince2017();

// The local wall-clock time as microseconds since 1970-01-01 00:00 of that same clock.
std::int64_t LocalMicrosecondsSinceEpoch();
// Replaces the device clock (tests); an empty function restores it. Reset with the platform.
void SetLocalClock(std::function<std::int64_t()> localMicrosecondsSinceEpoch);
// The local clock's offset from UTC in seconds while the test clock is set (0 until given); UTC
// then reads as the test clock less the offset. Reset with the platform.
void SetTestUtcOffset(std::int64_t seconds);
}  // namespace TimeUtil

}  // namespace longhaul
