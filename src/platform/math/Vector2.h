/*
 * Provides a 2D float vector with arithmetic, comparison, interpolation and geometric helpers.
 * Componentwise work is written out here and is constexpr, while normalising, angles, reflection,
 * length clamping and damping are forwarded to functions in detail. The static helpers and binary
 * operators return new values; the compound operators and members such as Set and Normalize change
 * the vector in place.
 */
#pragma once
#include <stdexcept>

#include "platform/math/VectorMath.h"

namespace engine {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x, float y) : x(x), y(y) {}

    // The constants can only be declared here, because the struct is still incomplete inside its
    // own body. They are defined after it as inline constexpr, so including this header in several
    // sources is no link error.
    static const Vector2 zero;
    static const Vector2 one;
    static const Vector2 up;
    static const Vector2 down;
    static const Vector2 left;
    static const Vector2 right;

    constexpr float& operator[](int index) {
        switch (index) {
            case 0: return x;
            case 1: return y;
            // In a constant expression, reaching this throw is a compile error instead of an
            // exception.
            default: throw std::out_of_range("Vector2 index out of range");
        }
    }
    // Casting const away reuses the switch above. Nothing is written through the reference and the
    // element is returned as a copy.
    constexpr float operator[](int index) const { return const_cast<Vector2&>(*this)[index]; }

    constexpr void Set(float newX, float newY) { x = newX; y = newY; }

    // Comparing squared lengths avoids the root: (3, 4) has sqrMagnitude 25 and magnitude 5.
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    constexpr float sqrMagnitude() const { return x * x + y * y; }
    Vector2 normalized() const { return detail::Normalized(*this); }
    void Normalize() { *this = normalized(); }
    constexpr void Scale(Vector2 scale) { x *= scale.x; y *= scale.y; }

    constexpr Vector2& operator+=(Vector2 v) { x += v.x; y += v.y; return *this; }
    constexpr Vector2& operator-=(Vector2 v) { x -= v.x; y -= v.y; return *this; }
    constexpr Vector2& operator*=(float d) { x *= d; y *= d; return *this; }
    constexpr Vector2& operator/=(float d) { x /= d; y /= d; return *this; }

    friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vector2 operator-(Vector2 v) { return {-v.x, -v.y}; }
    friend constexpr Vector2 operator*(Vector2 v, float d) { return {v.x * d, v.y * d}; }
    friend constexpr Vector2 operator*(float d, Vector2 v) { return {v.x * d, v.y * d}; }
    friend constexpr Vector2 operator/(Vector2 v, float d) { return {v.x / d, v.y / d}; }
    // C++20 derives != from this operator, so both follow VectorEqual.
    friend constexpr bool operator==(Vector2 a, Vector2 b) { return detail::VectorEqual(a, b); }

    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
    // A t outside 0..1 extrapolates: from x = 0 to x = 10, t = 1.5 gives 15, where Lerp stops at
    // 10.
    static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
        return detail::MoveTowards(current, target, maxDistanceDelta);
    }
    static float Angle(Vector2 from, Vector2 to) { return detail::Angle(from, to); }
    // Positive when `to` lies counter-clockwise of `from`.
    static float SignedAngle(Vector2 from, Vector2 to) {
        // The cross product supplies the sign: right to up gives 1 and so +90 degrees, up to right
        // gives -1 and so -90.
        return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
    }
    static Vector2 Reflect(Vector2 inDirection, Vector2 inNormal) { return detail::Reflect(inDirection, inNormal); }
    // The vector rotated 90 degrees counter-clockwise.
    static constexpr Vector2 Perpendicular(Vector2 v) { return {-v.y, v.x}; }
    static constexpr Vector2 Min(Vector2 a, Vector2 b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)}; }
    static constexpr Vector2 Max(Vector2 a, Vector2 b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)}; }
    // Returns the product, unlike the member overload, which changes its own vector.
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static Vector2 ClampMagnitude(Vector2 v, float maxLength) { return detail::ClampMagnitude(v, maxLength); }
    // currentVelocity is a reference to the caller's variable, which carries the motion between
    // calls. Keep one for each damped value and pass it back in the next time.
    static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity, float smoothTime,
                              float maxSpeed, float deltaTime) {
        return detail::SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
    }
};

// The y axis points up here, which is what makes positive signed angles counter-clockwise.
inline constexpr Vector2 Vector2::zero{0.0f, 0.0f};
inline constexpr Vector2 Vector2::one{1.0f, 1.0f};
inline constexpr Vector2 Vector2::up{0.0f, 1.0f};
inline constexpr Vector2 Vector2::down{0.0f, -1.0f};
inline constexpr Vector2 Vector2::left{-1.0f, 0.0f};
inline constexpr Vector2 Vector2::right{1.0f, 0.0f};

}  // namespace engine
