/*
 * A three-float value type whose componentwise operators and static Dot supply what the shared
 * templates in engine::detail need. Normalising, comparing, stepping, angles, projection,
 * reflection and damping are forwarded to those templates, while the cross product, signed angle
 * and componentwise helpers are written out here. Vectors are passed by copy, so the static
 * functions leave the caller's arguments alone, except for the velocity that SmoothDamp takes by
 * reference.
 */
#pragma once
// Left-handed coordinates: +X right, +Y up, +Z forward.
#include "platform/math/Vector2.h"

namespace engine {

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x, float y, float z) : x(x), y(y), z(z) {}
    constexpr Vector3(float x, float y) : x(x), y(y) {}
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y) {}  // z = 0
    // Implicit, like the constructor from Vector2, so handing a Vector3 to something that takes a
    // Vector2 drops z without a cast: (1, 2, 3) becomes (1, 2).
    constexpr operator Vector2() const { return {x, y}; }

    // Declared const here and defined constexpr after the struct, because the type is still
    // incomplete at this point.
    static const Vector3 zero;
    static const Vector3 one;
    static const Vector3 up;
    static const Vector3 down;
    static const Vector3 left;
    static const Vector3 right;
    static const Vector3 forward;
    static const Vector3 back;

    constexpr float& operator[](int index) {
        switch (index) {
            case 0: return x;
            case 1: return y;
            case 2: return z;
            default: throw std::out_of_range("Vector3 index out of range");
        }
    }
    // Reuses the switch and range check of the mutable overload; the cast writes nothing, as the
    // element is only read and copied out.
    constexpr float operator[](int index) const { return const_cast<Vector3&>(*this)[index]; }

    constexpr void Set(float newX, float newY, float newZ) { x = newX; y = newY; z = newZ; }

    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    // A length of 1e-5 or less gives the zero vector, so the result is not always of unit length.
    Vector3 normalized() const { return detail::Normalized(*this); }
    void Normalize() { *this = normalized(); }
    constexpr void Scale(Vector3 scale) { x *= scale.x; y *= scale.y; z *= scale.z; }

    constexpr Vector3& operator+=(Vector3 v) { x += v.x; y += v.y; z += v.z; return *this; }
    constexpr Vector3& operator-=(Vector3 v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    constexpr Vector3& operator*=(float d) { x *= d; y *= d; z *= d; return *this; }
    constexpr Vector3& operator/=(float d) { x /= d; y /= d; z /= d; return *this; }

    friend constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vector3 operator-(Vector3 v) { return {-v.x, -v.y, -v.z}; }
    friend constexpr Vector3 operator*(Vector3 v, float d) { return {v.x * d, v.y * d, v.z * d}; }
    friend constexpr Vector3 operator*(float d, Vector3 v) { return {v.x * d, v.y * d, v.z * d}; }
    friend constexpr Vector3 operator/(Vector3 v, float d) { return {v.x / d, v.y / d, v.z / d}; }
    // Approximate: (0, 0, 0) equals (0.000008, 0, 0), whose squared distance is 6.4e-11, but not
    // (0.000016, 0, 0) at 2.56e-10. Equality is therefore not transitive, and a vector holding NaN
    // is unequal even to itself.
    friend constexpr bool operator==(Vector3 a, Vector3 b) { return detail::VectorEqual(a, b); }

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Cross(right, up) == forward.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    // Lands exactly on the target once it is within reach. A negative step moves away: from zero
    // towards (10, 0, 0), 3 gives (3, 0, 0) and -3 gives (-3, 0, 0).
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
        return detail::MoveTowards(current, target, maxDistanceDelta);
    }
    static float Angle(Vector3 from, Vector3 to) { return detail::Angle(from, to); }
    // Angle signed by the side of `axis` that Cross(from, to) points to.
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
        // With axis up, forward to right gives +90, since their cross product is up; right to
        // forward gives -90.
        return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
    }
    static Vector3 Project(Vector3 vector, Vector3 onNormal) { return detail::Project(vector, onNormal); }
    static Vector3 ProjectOnPlane(Vector3 vector, Vector3 planeNormal) {
        // A near-zero normal projects to zero, so the vector then comes back unchanged.
        return vector - Project(vector, planeNormal);
    }
    // The normal must have unit length: (1, -1, 0) reflects off (0, 1, 0) to (1, 1, 0), but off
    // (0, 2, 0) to (1, 7, 0).
    static Vector3 Reflect(Vector3 inDirection, Vector3 inNormal) { return detail::Reflect(inDirection, inNormal); }
    static constexpr Vector3 Min(Vector3 a, Vector3 b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static constexpr Vector3 Max(Vector3 a, Vector3 b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 ClampMagnitude(Vector3 v, float maxLength) { return detail::ClampMagnitude(v, maxLength); }
    // The caller keeps currentVelocity between calls and passes the same variable back each time;
    // it is read and rewritten here.
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                              float maxSpeed, float deltaTime) {
        return detail::SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
    }
};

inline constexpr Vector3 Vector3::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 Vector3::up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 Vector3::left{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 Vector3::back{0.0f, 0.0f, -1.0f};

}  // namespace engine
