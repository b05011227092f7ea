#pragma once
// An axis-aligned box given by its centre and extents (half its size).
#include "platform/math/Vector3.h"

namespace engine {

struct Bounds {
    constexpr Bounds() = default;
    constexpr Bounds(Vector3 center, Vector3 size) : center_(center), extents_(size * 0.5f) {}

    constexpr Vector3 center() const { return center_; }
    constexpr void SetCenter(Vector3 value) { center_ = value; }
    constexpr Vector3 extents() const { return extents_; }
    constexpr void SetExtents(Vector3 value) { extents_ = value; }
    constexpr Vector3 size() const { return extents_ * 2.0f; }
    constexpr void SetSize(Vector3 value) { extents_ = value * 0.5f; }
    constexpr Vector3 min() const { return center_ - extents_; }
    constexpr void SetMin(Vector3 value) { SetMinMax(value, max()); }
    constexpr Vector3 max() const { return center_ + extents_; }
    constexpr void SetMax(Vector3 value) { SetMinMax(min(), value); }
    constexpr void SetMinMax(Vector3 min, Vector3 max) {
        extents_ = (max - min) * 0.5f;
        center_ = min + extents_;
    }

    // Inside or on the surface.
    constexpr bool Contains(Vector3 point) const {
        Vector3 lo = min();
        Vector3 hi = max();
        return point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y && point.z >= lo.z &&
               point.z <= hi.z;
    }
    // Grows to include the point or box.
    constexpr void Encapsulate(Vector3 point) { SetMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point)); }
    constexpr void Encapsulate(const Bounds& bounds) {
        SetMinMax(Vector3::Min(min(), bounds.min()), Vector3::Max(max(), bounds.max()));
    }
    // Adds `amount` to the size on every axis (half of it on each side).
    constexpr void Expand(float amount) { Expand(Vector3(amount, amount, amount)); }
    constexpr void Expand(Vector3 amount) { extents_ += amount * 0.5f; }
    // True when the boxes overlap or touch.
    constexpr bool Intersects(const Bounds& other) const {
        Vector3 lo = min(), hi = max(), otherLo = other.min(), otherHi = other.max();
        return lo.x <= otherHi.x && hi.x >= otherLo.x && lo.y <= otherHi.y && hi.y >= otherLo.y &&
               lo.z <= otherHi.z && hi.z >= otherLo.z;
    }
    // The point of the box nearest to `point` (the point itself when inside).
    constexpr Vector3 ClosestPoint(Vector3 point) const { return Vector3::Min(Vector3::Max(point, min()), max()); }
    constexpr float SqrDistance(Vector3 point) const { return (ClosestPoint(point) - point).sqrMagnitude(); }

    friend constexpr bool operator==(const Bounds& a, const Bounds& b) {
        return a.center_ == b.center_ && a.extents_ == b.extents_;
    }

private:
    Vector3 center_;
    Vector3 extents_;
};

}  // namespace engine
