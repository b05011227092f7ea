/*
 * Supplies time stamps from one of two sources: the device clock, or a replacement function held
 * in localClock. The local minute and second counts pass through LocalMicrosecondsSinceEpoch,
 * which chooses between them on every call. The UTC minutes make the same choice themselves,
 * because they need no offset from the device but must remove the test offset from a replacement
 * clock. Arithmetic stays in whole microseconds until the final division.
 */
#include "game/core/TimeUtil.h"

#include <chrono>
#include <ctime>

#include "game/Platform.h"

namespace longhaul {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerMinute = 60 * kMicrosPerSecond;
// 2017-01-01 00:00 counted from 1970-01-01 00:00 (17167 days).
constexpr std::int64_t kMicrosAt2017 = 17167LL * 86400 * kMicrosPerSecond;

std::function<std::int64_t()> localClock;
std::int64_t testUtcOffsetSeconds = 0;
// Declared after the two values it clears, so they are constructed before the hook and outlive it.
ResetHook resetClock([] {
    localClock = nullptr;
    testUtcOffsetSeconds = 0;
});

std::int64_t DeviceLocalMicroseconds() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const std::int64_t sinceEpoch = duration_cast<microseconds>(now.time_since_epoch()).count();
    // tm_gmtoff is the number of seconds east of UTC, daylight saving included: at UTC+1 it is
    // 3600, which adds 3,600,000,000 microseconds. Offset and time come from the same clock
    // reading, so they agree even around a change of the clock.
    return sinceEpoch + static_cast<std::int64_t>(local.tm_gmtoff) * kMicrosPerSecond;
}

// a / b rounded to the nearest whole number, halves to even (b > 0).
std::int64_t DivideRoundHalfEven(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    std::int64_t r = a % b;
    // C++ division truncates toward zero, so a negative remainder is turned into floor form first.
    // For -5 / 2, q = -2 and r = -1 become q = -3 and r = 1; the tie with an odd q then gives -2.
    if (r < 0) {
        r += b;
        --q;
    }
    if (2 * r > b || (2 * r == b && (q % 2 != 0))) ++q;
    return q;
}

}  // namespace

std::int64_t TimeUtil::LocalMicrosecondsSinceEpoch() { return localClock ? localClock() : DeviceLocalMicroseconds(); }

void TimeUtil::SetLocalClock(std::function<std::int64_t()> localMicrosecondsSinceEpoch) {
    localClock = std::move(localMicrosecondsSinceEpoch);
}

void TimeUtil::SetTestUtcOffset(std::int64_t seconds) { testUtcOffsetSeconds = seconds; }

int TimeUtil::GetUtcMinutesSinceEpoch() {
    std::int64_t micros = 0;
    if (localClock) {
        // A test clock at 7,200,000,000 with an offset of 3600 gives 60 UTC minutes, while
        // GetMinutesSinceEpoch gives 120.
        micros = localClock() - testUtcOffsetSeconds * kMicrosPerSecond;
    } else {
        using namespace std::chrono;
        micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    }
    return static_cast<int>(micros / kMicrosPerMinute);
}

int TimeUtil::GetMinutesSinceEpoch() { return static_cast<int>(LocalMicrosecondsSinceEpoch() / kMicrosPerMinute); }

double TimeUtil::GetSecondsSince2017() {
    // The shift to 2017 and the rounding are done in integers, so the double receives a whole
    // number; times before 2017 come out negative.
    return static_cast<double>(DivideRoundHalfEven(LocalMicrosecondsSinceEpoch() - kMicrosAt2017, kMicrosPerSecond));
}

}  // namespace longhaul
