#pragma once
// Rotations. Angles are in degrees; rotations follow the left-handed frame (Euler(0, 90, 0)
// turns forward into right).
#include "platform/math/Vector3.h"

namespace engine {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    static const Quaternion identity;

    constexpr float& operator[](int index) {
        switch (index) {
            case 0: return x;
            case 1: return y;
            case 2: return z;
            case 3: return w;
            default: throw std::out_of_range("Quaternion index out of range");
        }
    }
    constexpr float operator[](int index) const { return const_cast<Quaternion&>(*this)[index]; }

    constexpr void Set(float newX, float newY, float newZ, float newW) { x = newX; y = newY; z = newZ; w = newW; }

    // Euler angles in degrees, each in [0, 360), with X read in -90..90 before wrapping.
    Vector3 eulerAngles() const;
    void SetEulerAngles(Vector3 angles) { *this = Euler(angles); }

    // The same rotation with unit length; identity for a zero quaternion.
    Quaternion normalized() const;
    void Normalize() { *this = normalized(); }

    // Angle in degrees (0..360) and unit axis; the axis is right for no rotation.
    void ToAngleAxis(float& angle, Vector3& axis) const;

    friend constexpr Quaternion operator*(Quaternion a, Quaternion b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    friend constexpr Vector3 operator*(Quaternion q, Vector3 v) {
        Vector3 u{q.x, q.y, q.z};
        Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * q.w + Vector3::Cross(u, t);
    }
    constexpr Quaternion& operator*=(Quaternion q) { return *this = *this * q; }
    // The same rotation: a dot product within 1e-6 of 1 (q and -q do not compare equal).
    friend constexpr bool operator==(Quaternion a, Quaternion b) { return Dot(a, b) > 0.999999f; }

    static constexpr float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

    // Rotation by Z, then X, then Y (degrees): Euler(x, y, z) = Y * X * Z.
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 angles) { return Euler(angles.x, angles.y, angles.z); }
    // Identity for a zero axis.
    static Quaternion AngleAxis(float angle, Vector3 axis);
    // Rotation whose forward is `forward` and whose up is as close to `upwards` as possible.
    // Identity for a zero forward; when forward and upwards are parallel, the shortest rotation
    // from Vector3::forward.
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards = Vector3::up);
    // The shortest rotation turning `from` into `to`.
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    // The rotation whose local axes are the given orthonormal x, y and z axes.
    static Quaternion FromAxes(Vector3 xAxis, Vector3 yAxis, Vector3 zAxis);
    // The inverse of a unit quaternion (its conjugate).
    static constexpr Quaternion Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
    static Quaternion Normalize(Quaternion q) { return q.normalized(); }

    static Quaternion Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    // Normalised linear blend, the short way round; t clamped.
    static Quaternion Lerp(Quaternion a, Quaternion b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t);
    // Turns from towards to by at most maxDegreesDelta (a negative step turns away).
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);
    // Angle in degrees between two rotations.
    static float Angle(Quaternion a, Quaternion b);
};

inline constexpr Quaternion Quaternion::identity{0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace engine
