/*
 * Implements the longer scalar helpers: spring damping, rounding, int conversion and powers of
 * two. The rounding helpers that return int go through ToInt, which saturates for them.
 */
#include "platform/math/Mathf.h"

#include "platform/math/VectorMath.h"

namespace engine {

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                        float maxSpeed, float deltaTime) {
    // Keeps omega finite when smoothTime is zero or negative.
    smoothTime = Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float decay = detail::SmoothDampDecay(omega * deltaTime);

    float originalTarget = target;
    float maxChange = maxSpeed * smoothTime;
    // Limiting the distance to maxSpeed * smoothTime is what limits the speed; the spring then
    // pulls towards this nearer target.
    float change = Clamp(current - target, -maxChange, maxChange);
    target = current - change;

    float temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;

    // Never pass the target: stop on it instead.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        currentVelocity = 0.0f;
    }
    return output;
}

float Mathf::Round(float f) {
    float floor = std::floor(f);
    float fraction = f - floor;  // exact for floats
    if (fraction < 0.5f) return floor;
    if (fraction > 0.5f) return floor + 1.0f;
    // For -2.5 the floor is -3 and fmod gives -1, so the result is -2, the even neighbour.
    return std::fmod(floor, 2.0f) == 0.0f ? floor : floor + 1.0f;
}

int Mathf::ToInt(float f) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(f)) return 0;
    if (f <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    // 2^31 as a float; every float below it fits an int.
    if (f >= 2147483648.0f) return std::numeric_limits<int>::max();
    return static_cast<int>(f);
}

int Mathf::NextPowerOfTwo(int value) {
    if (value <= 0) return 0;
    // Growth stops at 2^30 because the next doubling doesn't fit an int.
    int power = 1;
    while (power < value && power < (1 << 30)) power <<= 1;
    return power;
}

int Mathf::ClosestPowerOfTwo(int value) {
    if (value <= 0) return 0;
    int next = NextPowerOfTwo(value);
    int previous = next / 2;
    // 6 is 2 away from both 4 and 8, and the strict comparison picks 8.
    return value - previous < next - value ? previous : next;
}

}  // namespace engine
