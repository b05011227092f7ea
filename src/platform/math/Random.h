#pragma once
// The global random number generator: xorshift128 (Marsaglia), whose four 32-bit words are
// filled from the seed by the linear recurrence s[i] = 1812433253 * s[i-1] + 1, so a seed
// always gives the same sequence. One generator for the whole game; not thread-safe.
#include <concepts>
#include <cstdint>

#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"

namespace engine {

class Random {
public:
    struct State {
        uint32_t s0 = 0;
        uint32_t s1 = 0;
        uint32_t s2 = 0;
        uint32_t s3 = 0;
        friend bool operator==(const State&, const State&) = default;
    };

    // The seed the generator starts from, and returns to on reset.
    static constexpr int kDefaultSeed = 0x1F2E3D4C;

    static void InitState(int seed);
    // Save and restore the generator. The all-zero state, which would only ever give zeros,
    // throws std::invalid_argument.
    static State state();
    static void SetState(State state);

    // In [min, max); min when max == min. With max < min, in (max, min]. Chosen only when both
    // arguments are integers, so Range(0.0f, 10) is the float form.
    template <std::integral A, std::integral B>
    static int Range(A min, B max) { return RangeInt(static_cast<int>(min), static_cast<int>(max)); }
    // In [min, max], both ends included (either order).
    static float Range(float min, float max);
    // In [0, 1], both ends included.
    static float value();

    static Vector3 insideUnitSphere();
    static Vector2 insideUnitCircle();
    static Vector3 onUnitSphere();
    // A random rotation (not evenly spread).
    static Quaternion rotation();
    // A random rotation, evenly spread over all orientations.
    static Quaternion rotationUniform();
    // A random opaque colour; each range is 0..1.
    static Color ColorHSV(float hueMin = 0.0f, float hueMax = 1.0f, float saturationMin = 0.0f,
                          float saturationMax = 1.0f, float valueMin = 0.0f, float valueMax = 1.0f,
                          float alphaMin = 1.0f, float alphaMax = 1.0f);

private:
    static int RangeInt(int min, int max);
    static uint32_t NextUInt();
};

}  // namespace engine
