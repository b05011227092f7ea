#pragma once
// Algorithms shared by Vector2, Vector3 and Vector4. V needs the arithmetic operators, a static
// Dot and a default constructor giving the zero vector.
#include <cmath>

#include "platform/math/Mathf.h"

namespace engine::detail {

// Vectors compare equal when the squared magnitude of their difference is below this.
inline constexpr float kVectorEqualSqrTolerance = 1e-10f;
// Vectors this short or shorter normalise to zero.
inline constexpr float kNormalizeMinMagnitude = 1e-5f;

template <class V>
constexpr bool VectorEqual(V a, V b) {
    V diff = a - b;
    return V::Dot(diff, diff) < kVectorEqualSqrTolerance;
}

template <class V>
V Normalized(V v) {
    float magnitude = std::sqrt(V::Dot(v, v));
    return magnitude > kNormalizeMinMagnitude ? v / magnitude : V{};
}

template <class V>
V MoveTowards(V current, V target, float maxDistanceDelta) {
    V diff = target - current;
    float sqrDistance = V::Dot(diff, diff);
    if (sqrDistance == 0.0f ||
        (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta)) {
        return target;
    }
    return current + diff / std::sqrt(sqrDistance) * maxDistanceDelta;
}

template <class V>
V ClampMagnitude(V v, float maxLength) {
    float sqrMagnitude = V::Dot(v, v);
    if (sqrMagnitude > maxLength * maxLength) return v / std::sqrt(sqrMagnitude) * maxLength;
    return v;
}

// Unsigned angle in degrees; 0 when either vector is (nearly) zero.
template <class V>
float Angle(V from, V to) {
    float denominator = std::sqrt(V::Dot(from, from) * V::Dot(to, to));
    if (denominator < 1e-15f) return 0.0f;
    float cos = Mathf::Clamp(V::Dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(cos) * Mathf::Rad2Deg;
}

template <class V>
V Project(V vector, V onNormal) {
    float sqrMagnitude = V::Dot(onNormal, onNormal);
    if (sqrMagnitude < Mathf::Epsilon) return V{};
    return onNormal * (V::Dot(vector, onNormal) / sqrMagnitude);
}

template <class V>
V Reflect(V inDirection, V inNormal) {
    return inDirection - inNormal * (2.0f * V::Dot(inNormal, inDirection));
}

// The decay factor of the critically damped spring, a cheap approximation of exp(-x).
inline float SmoothDampDecay(float x) { return 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x); }

template <class V>
V SmoothDamp(V current, V target, V& currentVelocity, float smoothTime, float maxSpeed,
             float deltaTime) {
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float decay = SmoothDampDecay(omega * deltaTime);

    V originalTarget = target;
    V change = ClampMagnitude(current - target, maxSpeed * smoothTime);
    target = current - change;

    V temp = (currentVelocity + change * omega) * deltaTime;
    currentVelocity = (currentVelocity - temp * omega) * decay;
    V output = target + (change + temp) * decay;

    // Never pass the target: stop on it instead.
    if (V::Dot(originalTarget - current, output - originalTarget) > 0.0f) {
        output = originalTarget;
        currentVelocity = V{};
    }
    return output;
}

}  // namespace engine::detail
