/*
 * Computes closest points and crossings from segment parameters, where 0 is the start of a segment
 * and 1 its end. The two closest-point methods share one projection and differ only in the height
 * they return. The world-space crossing test drops y and hands x and z to the planar one.
 */
#include "game/traffic/Geometry2D.h"

#include <algorithm>

namespace longhaul {

namespace {

// The segment parameter of p's horizontal projection; false for a segment without horizontal
// length.
bool SegmentParameter(const Vector3& a, const Vector3& b, const Vector3& p, float& t) {
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    // Keeps the division below from dividing by zero, as for a vertical segment.
    if (dx == 0.0f && dz == 0.0f) return false;
    // For a = (0,0,0), b = (10,4,0) and p = (5,9,3) this is 50 / 100 = 0.5: the closest point is
    // (5,2,0), or (5,9,0) with p's height kept.
    t = (dx * (p.x - a.x) + dz * (p.z - a.z)) / (dx * dx + dz * dz);
    return true;
}

}  // namespace

Vector3 Geometry2D::ClosestPointOnSegmentXZ(const Vector3& a, const Vector3& b, const Vector3& p) {
    float t = 0.0f;
    if (!SegmentParameter(a, b, p, t) || t < 0.0f) return a;
    if (t > 1.0f) return b;
    return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

Vector3 Geometry2D::ClosestPointOnSegmentXZKeepY(const Vector3& a, const Vector3& b, const Vector3& p) {
    float t = 0.0f;
    if (!SegmentParameter(a, b, p, t) || t < 0.0f) return Vector3(a.x, p.y, a.z);
    if (t > 1.0f) return Vector3(b.x, p.y, b.z);
    return Vector3(a.x + (b.x - a.x) * t, p.y, a.z + (b.z - a.z) * t);
}

bool Geometry2D::IntersectSegmentsXZ(const Vector3& a1, const Vector3& a2, const Vector3& b1, const Vector3& b2,
                                     Vector2& hit) {
    return SegmentIntersection(Vector2(a1.x, a1.z), Vector2(a2.x, a2.z), Vector2(b1.x, b1.z), Vector2(b2.x, b2.z), hit);
}

bool Geometry2D::SegmentIntersection(const Vector2& p1, const Vector2& p2, const Vector2& p3, const Vector2& p4,
                                     Vector2& hit) {
    const float ax = p2.x - p1.x, ay = p2.y - p1.y;
    const float bx = p3.x - p4.x, by = p3.y - p4.y;
    const float cx = p1.x - p3.x, cy = p1.y - p3.y;

    // Bounding-box rejection on each axis before any division.
    const float xLow = std::min(p1.x, p2.x), xHigh = std::max(p1.x, p2.x);
    // bx is p3.x - p4.x, so its sign tells which end is the low one.
    if (bx > 0.0f) {
        if (xHigh < p4.x || p3.x < xLow) return false;
    } else if (xHigh < p3.x || p4.x < xLow) {
        return false;
    }
    const float yLow = std::min(p1.y, p2.y), yHigh = std::max(p1.y, p2.y);
    if (by > 0.0f) {
        if (yHigh < p4.y || p3.y < yLow) return false;
    } else if (yHigh < p3.y || p4.y < yLow) {
        return false;
    }

    // d / f is the parameter along p1-p2 and e / f the one along p3-p4. Both are range-checked
    // against f undivided, so the comparisons flip when f is negative.
    const float d = cx * by - cy * bx;
    const float f = ay * bx - ax * by;
    if (f == 0.0f) return false;
    if (f > 0.0f) {
        if (d < 0.0f || d > f) return false;
    } else if (d > 0.0f || d < f) {
        return false;
    }
    const float e = ax * cy - ay * cx;
    if (f > 0.0f) {
        if (e < 0.0f || e > f) return false;
    } else if (e > 0.0f || e < f) {
        return false;
    }
    // For (0,0)-(4,4) and (0,4)-(4,0), d = -16 and f = -32, so the hit lies halfway at (2,2).
    hit = Vector2(p1.x + ax * d / f, p1.y + ay * d / f);
    return true;
}

}  // namespace longhaul
