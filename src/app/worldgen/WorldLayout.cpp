/*
 * Turns a road's corner points into rounded bends, side-shifted lines and spaced points. The
 * functions share no state and leave their input alone, so a caller chains them by feeding one
 * result into the next. Bend shape, sideways direction and turn radius are worked out from x and z
 * only, with heights carried along, while lengths, cuts and spacing use the full distance between
 * points. A list too short to work on comes back unchanged.
 */
#include "app/worldgen/WorldLayout.h"

#include <algorithm>
#include <cmath>

namespace longhaul::worldgen {

namespace {

Vector3 Flat(const Vector3& v) { return Vector3(v.x, 0.0f, v.z); }

}  // namespace

// Travel along +z, (0, 0, 1), gives +x, (1, 0, 0). The slope is dropped before normalising, so a
// climbing road still gets the full sideways offset and keeps its height.
Vector3 RightOf(const Vector3& direction) {
    const Vector3 d = Flat(direction).normalized();
    return Vector3(d.z, 0.0f, -d.x);
}

float PolylineLength(const std::vector<Vector3>& points) {
    float length = 0.0f;
    for (size_t i = 1; i < points.size(); ++i) length += Vector3::Distance(points[i - 1], points[i]);
    return length;
}

std::vector<Vector3> SmoothCorners(const std::vector<Vector3>& corners, float radius, float arcStep) {
    if (corners.size() < 3) return corners;
    std::vector<Vector3> out{corners.front()};
    for (size_t i = 1; i + 1 < corners.size(); ++i) {
        const Vector3 p = corners[i];
        const Vector3 a = Flat(corners[i - 1] - p);
        const Vector3 b = Flat(corners[i + 1] - p);
        const float la = a.magnitude();
        const float lb = b.magnitude();
        // A repeated corner has a leg without direction, and the divisions below would be by
        // nearly zero.
        if (la < 1e-3f || lb < 1e-3f) continue;
        const Vector3 ua = a / la;
        const Vector3 ub = b / lb;
        // Rounding can push the dot product just past 1, where acos gives NaN.
        const float cosInner = std::clamp(Vector3::Dot(ua, ub), -1.0f, 1.0f);
        const float inner = std::acos(cosInner);
        const float turn = 3.14159265f - inner;
        // On a near straight the two leg directions almost cancel, so their sum gives no usable
        // bisector.
        if (turn < 0.01f) {
            out.push_back(p);
            continue;
        }
        // Tangent length r * tan(turn / 2), at most 45 % of each leg.
        float r = radius;
        float tangent = r * std::tan(turn * 0.5f);
        // Two bends sharing a leg take at most 90 % of it, so their arcs cannot overlap. A
        // right-angle bend of radius 60 needs 60 m of each leg; with legs of 100 m the limit is 45
        // m and the radius shrinks to 45.
        const float limit = 0.45f * std::min(la, lb);
        if (tangent > limit) {
            tangent = limit;
            r = tangent / std::tan(turn * 0.5f);
        }
        const Vector3 start = p + ua * tangent;
        const Vector3 end = p + ub * tangent;
        const Vector3 bisector = (ua + ub).normalized();
        const Vector3 centre = p + bisector * (r / std::sin(inner * 0.5f));
        const Vector3 s = start - centre;
        const Vector3 e = end - centre;
        const float sweep = turn;
        const int steps = std::max(2, static_cast<int>(std::ceil(sweep * r / arcStep)));
        const float thetaStart = std::atan2(s.z, s.x);
        // The raw difference can be a full turn off: from 3.0 to -2.0 it is -5.0, which wraps to
        // 1.28, the short way round the bend.
        float delta = std::atan2(e.z, e.x) - thetaStart;
        while (delta > 3.14159265f) delta -= 6.2831853f;
        while (delta < -3.14159265f) delta += 6.2831853f;
        // Heights where the arc leaves and rejoins the legs; the arc climbs evenly between them,
        // so it need not pass through the corner's own height.
        const float height0 = corners[i - 1].y + (p.y - corners[i - 1].y) * (1.0f - tangent / la);
        const float height1 = p.y + (corners[i + 1].y - p.y) * (tangent / lb);
        const float arcRadius = s.magnitude();
        for (int k = 0; k <= steps; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(steps);
            const float angle = thetaStart + delta * t;
            Vector3 q = centre + Vector3(std::cos(angle), 0.0f, std::sin(angle)) * arcRadius;
            q.y = height0 + (height1 - height0) * t;
            out.push_back(q);
        }
    }
    out.push_back(corners.back());
    return out;
}

std::vector<Vector3> OffsetPolyline(const std::vector<Vector3>& points, float offset) {
    std::vector<Vector3> out;
    const size_t n = points.size();
    if (n < 2) return points;
    for (size_t i = 0; i < n; ++i) {
        const Vector3 before = i > 0 ? RightOf(points[i] - points[i - 1]) : Vector3();
        const Vector3 after = i + 1 < n ? RightOf(points[i + 1] - points[i]) : Vector3();
        Vector3 normal = (before + after).normalized();
        // Mitre: keep the offset from both segments.
        const float along = Vector3::Dot(normal, i > 0 ? before : after);
        // At a right-angle corner `along` is 0.707 and the point moves 1.41 times the offset. For
        // turns beyond about 145 degrees the factor would shoot up, so it stays 1.
        const float scale = along > 0.3f ? 1.0f / along : 1.0f;
        out.push_back(points[i] + normal * (offset * scale));
    }
    return out;
}

std::vector<Vector3> TrimPolyline(const std::vector<Vector3>& points, float fromStart, float fromEnd) {
    if (points.size() < 2) return points;
    // Cutting 15 m from points at 0, 10 and 30 m drops the first point, leaves 5 m to cut and
    // moves the second to 15 m.
    auto cutFront = [](std::vector<Vector3> p, float cut) {
        while (cut > 0.0f && p.size() >= 2) {
            const float l = Vector3::Distance(p[0], p[1]);
            if (l > cut) {
                p[0] = p[0] + (p[1] - p[0]) * (cut / l);
                break;
            }
            cut -= l;
            // A cut longer than the line leaves two equal points at its far end, so the result
            // still has two points.
            if (p.size() == 2) {
                p[0] = p[1];
                break;
            }
            p.erase(p.begin());
        }
        return p;
    };
    std::vector<Vector3> out = cutFront(points, fromStart);
    std::reverse(out.begin(), out.end());
    out = cutFront(out, fromEnd);
    std::reverse(out.begin(), out.end());
    return out;
}

std::vector<Vector3> PlaceBySpacing(const std::vector<Vector3>& points, float spacing, int minCount) {
    if (points.size() < 2) return points;
    const float length = PolylineLength(points);
    // With 100 m, spacing 40 and minCount 6 the spacing becomes 20, which gives 5 parts and 6
    // points.
    if (minCount > 1) spacing = std::min(spacing, length / static_cast<float>(minCount - 1));
    std::vector<Vector3> out{points.front()};
    for (size_t i = 1; i < points.size(); ++i) {
        const float l = Vector3::Distance(points[i - 1], points[i]);
        if (l < 1e-3f) continue;
        // The small subtraction keeps a rounding error such as 5.00001 from adding a sixth part.
        const int parts = std::max(1, static_cast<int>(std::ceil(l / spacing - 1e-4f)));
        for (int k = 1; k <= parts; ++k) {
            out.push_back(points[i - 1] + (points[i] - points[i - 1]) * (static_cast<float>(k) / parts));
        }
    }
    return out;
}

float TurnRadiusAt(const std::vector<Vector3>& points, size_t i) {
    if (i == 0 || i + 1 >= points.size()) return 1e9f;
    const Vector3 a = Flat(points[i] - points[i - 1]);
    const Vector3 b = Flat(points[i + 1] - points[i]);
    const float angle = std::acos(std::clamp(Vector3::Dot(a.normalized(), b.normalized()), -1.0f, 1.0f));
    if (angle < 1e-4f) return 1e9f;
    // Mean leg length over turn angle, as arc length over angle: two 5 m legs turning by 1/12 rad
    // give 60 m.
    return 0.5f * (a.magnitude() + b.magnitude()) / angle;
}

}  // namespace longhaul::worldgen
