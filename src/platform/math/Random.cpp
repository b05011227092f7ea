/*
 * Draws random numbers, points, rotations and colours from one shared generator state. NextUInt is
 * the step that advances it; value() turns the result into a float, Range stretches that, and the
 * shape, rotation and colour methods build on those two. Changing how many draws a method makes
 * therefore shifts the results that follow it for a given seed.
 */
#include "platform/math/Random.h"

#include <stdexcept>

#include "platform/core/Reset.h"

namespace engine {
namespace {

// Unsigned arithmetic wraps by definition. The + 1 keeps seed 0 usable: s0 is 0 but s1 is 1.
constexpr Random::State SeededState(int seed) {
    Random::State s;
    s.s0 = static_cast<uint32_t>(seed);
    s.s1 = 1812433253u * s.s0 + 1u;
    s.s2 = 1812433253u * s.s1 + 1u;
    s.s3 = 1812433253u * s.s2 + 1u;
    return s;
}

Random::State generator = SeededState(Random::kDefaultSeed);

ResetHook resetHook([] { generator = SeededState(Random::kDefaultSeed); });

}  // namespace

void Random::InitState(int seed) { generator = SeededState(seed); }

Random::State Random::state() { return generator; }

void Random::SetState(State state) {
    // xorshift stays at zero forever from an all-zero state; seeding never produces one.
    if (state == State{}) throw std::invalid_argument("Random::SetState: the all-zero state is not a valid state");
    generator = state;
}

uint32_t Random::NextUInt() {
    State& s = generator;
    // t takes the old s0 before the words move down one place, and s3 must be copied into s2
    // before it is overwritten.
    uint32_t t = s.s0 ^ (s.s0 << 11);
    s.s0 = s.s1;
    s.s1 = s.s2;
    s.s2 = s.s3;
    s.s3 = s.s3 ^ (s.s3 >> 19) ^ t ^ (t >> 8);
    return s.s3;
}

int Random::RangeInt(int min, int max) {
    // Equal bounds would make the modulo below divide by zero. This path uses no draw.
    if (min == max) return min;
    // 64 bits are needed because the span of two ints can reach 4294967295. Reversed bounds count
    // down from min: (5, 2) has span 3 and gives 5, 4 or 3.
    int64_t span = max > min ? int64_t{max} - min : int64_t{min} - max;
    int64_t offset = NextUInt() % static_cast<uint64_t>(span);
    return static_cast<int>(max > min ? min + offset : min - offset);
}

float Random::Range(float min, float max) {
    float result = Mathf::LerpUnclamped(min, max, value());
    // Rounding must not carry the result past either end.
    return Mathf::Clamp(result, Mathf::Min(min, max), Mathf::Max(min, max));
}

// 23 bits convert to float exactly, and dividing by the mask itself lets the result reach 1.
float Random::value() { return static_cast<float>(NextUInt() & 0x7FFFFFu) / static_cast<float>(0x7FFFFF); }

Vector3 Random::insideUnitSphere() {
    // Points from the enclosing cube are redrawn until one falls in the ball, which about 52% do,
    // so the number of draws varies.
    while (true) {
        Vector3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector2 Random::insideUnitCircle() {
    while (true) {
        Vector2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 Random::onUnitSphere() {
    // Slices of equal height cut equal areas from a sphere, so an even z and an even angle cover
    // the surface evenly.
    float z = Range(-1.0f, 1.0f);
    float angle = Range(0.0f, 2.0f * Mathf::PI);
    float radius = std::sqrt(1.0f - z * z);
    return {radius * std::cos(angle), radius * std::sin(angle), z};
}

Quaternion Random::rotation() {
    return Quaternion::Euler(Range(0.0f, 360.0f), Range(0.0f, 360.0f), Range(0.0f, 360.0f));
}

Quaternion Random::rotationUniform() {
    float u1 = value();
    float u2 = value() * 2.0f * Mathf::PI;
    float u3 = value() * 2.0f * Mathf::PI;
    // The squares of a and b sum to 1, so the quaternion already has unit length apart from
    // rounding.
    float a = std::sqrt(1.0f - u1);
    float b = std::sqrt(u1);
    return Quaternion(a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)).normalized();
}

Color Random::ColorHSV(float hueMin, float hueMax, float saturationMin, float saturationMax, float valueMin,
                       float valueMax, float alphaMin, float alphaMax) {
    float h = Mathf::Lerp(hueMin, hueMax, value());
    float s = Mathf::Lerp(saturationMin, saturationMax, value());
    float v = Mathf::Lerp(valueMin, valueMax, value());
    Color color = Color::HSVToRGB(h, s, v, true);
    // Alpha uses a draw even when its range is a single value, so each call advances the generator
    // four times.
    color.a = Mathf::Lerp(alphaMin, alphaMax, value());
    return color;
}

}  // namespace engine
