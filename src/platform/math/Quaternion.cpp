/*
 * Builds rotations from Euler angles, an axis and angle, direction pairs or axis triples, reads
 * angles back out, and blends between rotations. Euler, AngleAxis and the half-turn case share the
 * half-angle formula, while LookRotation normally goes through FromAxes, which reads a rotation
 * matrix. Degenerate directions fall back to identity or to another construction, so near-zero
 * lengths are not divided by. The blends flip the second operand when its dot product with the
 * first is negative, and renormalise what they return.
 */
#include "platform/math/Quaternion.h"
#include "platform/reflect/Reflect.h"

namespace engine {
namespace {

// Below this cos(X) the X rotation is taken as exactly +-90 degrees (gimbal lock): Y and Z then
// turn about the same axis, so Z is read as 0. Around sqrt(float epsilon), where the error of
// either reading is smallest.
constexpr float kGimbalCos = 3e-4f;

// Degrees into [0, 360).
float Wrap360(float degrees) {
    degrees = std::fmod(degrees, 360.0f);
    if (degrees < 0.0f) degrees += 360.0f;
    // A tiny negative remainder can round up to the full turn: -1e-6 + 360 is exactly 360 in
    // float, and this brings it back to 0.
    if (degrees >= 360.0f) degrees -= 360.0f;
    return degrees + 0.0f;  // no -0
}

// The sum is not unit length in general, so both callers normalise it.
constexpr Quaternion Weighted(Quaternion a, float wa, Quaternion b, float wb) {
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

}  // namespace

Vector3 Quaternion::eulerAngles() const {
    Quaternion q = normalized();
    // The rotation matrix entries that Y * X * Z leaves simple.
    float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    float m01 = 2.0f * (q.x * q.y - q.w * q.z);
    float m02 = 2.0f * (q.x * q.z + q.w * q.y);
    float m10 = 2.0f * (q.x * q.y + q.w * q.z);
    float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    float m12 = 2.0f * (q.y * q.z - q.w * q.x);
    float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);

    float sinX = -m12;
    // m10 and m11 are cos(X) * sin(Z) and cos(X) * cos(Z), so their length is cos(X) without a
    // sign. That keeps X within -90..90.
    float cosX = std::sqrt(m10 * m10 + m11 * m11);
    float x = std::atan2(sinX, cosX);
    float y;
    float z;
    // Each pair below shares the positive factor cos(X), which atan2 cancels. Close to zero that
    // factor leaves only rounding noise, hence the threshold.
    if (cosX > kGimbalCos) {
        y = std::atan2(m02, m22);
        z = std::atan2(m10, m11);
    } else {
        // At +90 only Y - Z can be recovered and at -90 only Y + Z, and Y takes all of it.
        // Euler(90, 50, 20) therefore reads back as about (90, 30, 0), which is the same rotation.
        y = sinX > 0.0f ? std::atan2(m01, m00) : std::atan2(-m01, m00);
        z = 0.0f;
    }
    return {Wrap360(x * Mathf::Rad2Deg), Wrap360(y * Mathf::Rad2Deg), Wrap360(z * Mathf::Rad2Deg)};
}

Quaternion Quaternion::normalized() const {
    float magnitude = std::sqrt(Dot(*this, *this));
    if (magnitude < Mathf::Epsilon) return identity;
    return {x / magnitude, y / magnitude, z / magnitude, w / magnitude};
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
    Quaternion q = normalized();
    float sinHalf = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    // sinHalf is never negative, so the half angle lies in 0..180 degrees. A negative w gives more
    // than 180: q and -q report opposite axes and angles that add up to 360.
    angle = 2.0f * std::atan2(sinHalf, q.w) * Mathf::Rad2Deg;
    axis = sinHalf > 1e-7f ? Vector3(q.x, q.y, q.z) / sinHalf : Vector3::right;
}

Quaternion Quaternion::Euler(float x, float y, float z) {
    return AngleAxis(y, Vector3::up) * AngleAxis(x, Vector3::right) * AngleAxis(z, Vector3::forward);
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis) {
    axis = axis.normalized();
    if (axis.sqrMagnitude() == 0.0f) return identity;
    // A quaternion holds the sine and cosine of half the angle: 90 degrees about up gives y and w
    // of about 0.7071 each.
    float half = angle * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(half);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards) {
    Vector3 zAxis = forward.normalized();
    if (zAxis.sqrMagnitude() == 0.0f) return identity;
    Vector3 xAxis = Vector3::Cross(upwards.normalized(), zAxis);
    float xLength = xAxis.magnitude();
    // Both inputs are unit length, so xLength is the sine of the angle between them. Near zero
    // they are parallel and leave the x axis undefined.
    if (xLength < 1e-6f) return FromToRotation(Vector3::forward, zAxis);
    xAxis /= xLength;
    // The y axis is rebuilt from the other two, so the three are perpendicular even when `upwards`
    // leans towards forward.
    return FromAxes(xAxis, Vector3::Cross(zAxis, xAxis), zAxis);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = from.normalized();
    Vector3 b = to.normalized();
    if (a.sqrMagnitude() == 0.0f || b.sqrMagnitude() == 0.0f) return identity;
    float dot = Vector3::Dot(a, b);
    if (dot < -0.999999f) {
        // Opposite directions: half a turn about any axis perpendicular to `from`.
        Vector3 axis = Vector3::Cross(Vector3::right, a);
        // The first cross product vanishes when `from` lies along x, and up is perpendicular to it
        // then. AngleAxis normalises the axis, so its length does not matter.
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up, a);
        return AngleAxis(180.0f, axis);
    }
    Vector3 c = Vector3::Cross(a, b);
    // (sin, 1 + cos) points the same way as (sin, cos) of half the angle, so normalising halves
    // the angle without trigonometry. At 90 degrees both parts are 1 and become 0.7071. For
    // opposite directions both approach zero, which is why that case is handled above.
    return Quaternion(c.x, c.y, c.z, 1.0f + dot).normalized();
}

Quaternion Quaternion::FromAxes(Vector3 xAxis, Vector3 yAxis, Vector3 zAxis) {
    // The axes are the columns of the rotation matrix m.
    float m00 = xAxis.x, m10 = xAxis.y, m20 = xAxis.z;
    float m01 = yAxis.x, m11 = yAxis.y, m21 = yAxis.z;
    float m02 = zAxis.x, m12 = zAxis.y, m22 = zAxis.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // Each branch solves first for a component that is known to be large, with s equal to four
    // times it, so the divisions stay well conditioned. Identity has trace 3, s = 4 and w = 1;
    // half a turn about x has trace -1 and takes the next branch with s = 4 and x = 1.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    float cos = Dot(a, b);
    float sign = cos < 0.0f ? -1.0f : 1.0f;  // blend with -b when that is the short way round
    cos *= sign;
    // sinTheta nears zero here and the weights would approach 0 / 0, while a linear blend is
    // almost identical. LerpUnclamped works out the sign itself, so b is passed unflipped.
    if (cos > 0.9995f) return LerpUnclamped(a, b, t);
    float theta = std::acos(cos);
    float sinTheta = std::sin(theta);
    float wa = std::sin((1.0f - t) * theta) / sinTheta;
    float wb = std::sin(t * theta) / sinTheta;
    return Weighted(a, wa, b, sign * wb).normalized();
}

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
    float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    return Weighted(a, 1.0f - t, b, sign * t).normalized();
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    // Avoids dividing by zero below, and lands exactly on `to` once Angle reads the remaining gap
    // as 0.
    if (angle == 0.0f) return to;
    // Only the upper end is capped, so a negative step gives a negative t. With 90 degrees to go
    // and a step of 30, t is 1/3.
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // The absolute value makes q and -q count as one rotation, and the cap keeps rounding from
    // pushing acos out of its domain.
    float dot = Mathf::Min(std::fabs(Dot(a, b)), 1.0f);
    // The cutoff makes rotations closer than about 0.16 degrees read as 0.
    return dot > 0.999999f ? 0.0f : std::acos(dot) * 2.0f * Mathf::Rad2Deg;
}

ENGINE_REFLECT_DEFINE(Quaternion, EngineType("Quaternion"), Field("x", &Quaternion::x), Field("y", &Quaternion::y), Field("z", &Quaternion::z),
               Field("w", &Quaternion::w));

}  // namespace engine
