/*
 * Turns a Bezier spline's control points into a list of samples and answers position, direction,
 * distance and nearest-point queries on it. The constructor fills the list in spline order; the
 * queries find the segment around a distance or fraction with a linear scan and interpolate
 * between its two ends. They rely on distance and fraction not falling from one point to the next.
 * Fractions count points, not metres, so the two measures are converted segment by segment.
 */
#include "game/traffic/cars/SplinePointList.h"

#include <cmath>
#include <limits>

#include "platform/kits/BezierSpline.h"

namespace longhaul::cars {

using engine::Vector3;

namespace {

// Index of the first point whose key is at least x, or -1 when there is none.
template <class Key>
int Bracket(const std::vector<SplinePoint>& points, float x, Key key) {
    for (size_t i = 0; i < points.size(); ++i)
        if (key(points[i]) >= x) return int(i);
    return -1;
}

float ByDistance(const SplinePoint& p) { return p.distance; }
float ByFraction(const SplinePoint& p) { return p.fraction; }

template <class Key>
Vector3 PositionAt(const std::vector<SplinePoint>& points, float x, Key key) {
    if (points.empty()) return Vector3::zero;
    const int k = Bracket(points, x, key);
    // Past the last key the position is held at the end of the path, and before the first at its
    // start; nothing is extrapolated.
    if (k < 0) return points.back().position;
    if (k == 0) return points[0].position;
    const SplinePoint& a = points[size_t(k - 1)];
    const SplinePoint& b = points[size_t(k)];
    const float span = key(b) - key(a);
    // Two points with the same key would divide by zero, so t = 1 takes the later one. With keys
    // 10 and 30, x = 15 gives t = 0.25.
    const float t = span > 0.0f ? (x - key(a)) / span : 1.0f;
    return a.position + (b.position - a.position) * t;
}

template <class Key>
Vector3 DirectionAt(const std::vector<SplinePoint>& points, float x, Key key) {
    if (points.empty()) return Vector3::zero;
    const int k = Bracket(points, x, key);
    // Unlike PositionAt, which holds the last point, a key past the end has no segment and gives
    // the zero vector.
    if (k < 0) return Vector3::zero;
    if (k > 0) return (points[size_t(k)].position - points[size_t(k - 1)].position).normalized();
    // At or before the first key the first segment's direction is used, which needs two points.
    if (points.size() < 2) return Vector3::zero;
    return (points[1].position - points[0].position).normalized();
}

}  // namespace

SplinePointList::SplinePointList(const engine::BezierSpline* spline) {
    if (!spline || spline->GetLength() == 0.0f) return;
    const int n = spline->ControlPointCount();
    points.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const Vector3 p = spline->GetControlPointPosition(i);
        // Five points get 0, 0.25, 0.5, 0.75 and 1 whatever their spacing. A lone point gets 0
        // instead of a division by zero.
        const float fraction = n > 1 ? float(i) / float(n - 1) : 0.0f;
        points.emplace_back(p.x, p.y, p.z, spline->ParameterToDistance(spline->GetSegmentStart(i)), fraction);
    }
}

float SplinePointList::GetLength() const { return points.empty() ? 0.0f : points.back().distance; }

Vector3 SplinePointList::GetPositionAtDistance(float d) const { return PositionAt(points, d, ByDistance); }

Vector3 SplinePointList::GetPositionAtFraction(float f) const {
    if (!points.empty() && f >= 1.0f) return points.back().position;
    return PositionAt(points, f, ByFraction);
}

Vector3 SplinePointList::GetDirectionAtDistance(float d) const { return DirectionAt(points, d, ByDistance); }

Vector3 SplinePointList::GetDirectionAtFraction(float f) const { return DirectionAt(points, f, ByFraction); }

float SplinePointList::GetFractionAtDistance(float d) const {
    const int k = Bracket(points, d, ByDistance);
    // An empty list also ends here and gives 1, while GetDistanceAtFraction gives 0 for it.
    if (k < 0) return 1.0f;
    if (k == 0) return 0.0f;
    const SplinePoint& a = points[size_t(k - 1)];
    const SplinePoint& b = points[size_t(k)];
    const float span = b.distance - a.distance;
    return span > 0.0f ? a.fraction + (b.fraction - a.fraction) * (d - a.distance) / span : b.fraction;
}

float SplinePointList::GetDistanceAtFraction(float f) const {
    const int k = Bracket(points, f, ByFraction);
    if (k < 0) return GetLength();
    if (k == 0) return 0.0f;
    const SplinePoint& a = points[size_t(k - 1)];
    const SplinePoint& b = points[size_t(k)];
    const float span = b.fraction - a.fraction;
    return span > 0.0f ? a.distance + (b.distance - a.distance) * (f - a.fraction) / span : b.distance;
}

// The strict comparison keeps the earlier of two equally near points. An empty list leaves -1.
int SplinePointList::NearestIndex(const Vector3& position) const {
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < points.size(); ++i) {
        const float d = Vector3::Distance(points[i].position, position);
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

Vector3 SplinePointList::GetNearestPointPosition(const Vector3& position) const {
    const int m = NearestIndex(position);
    if (m < 0) {
        const float big = std::numeric_limits<float>::max();
        return Vector3(big, big, big);
    }
    return points[size_t(m)].position;
}

float SplinePointList::DistanceToMidpoint(const Vector3& position, float a, float b) const {
    return Vector3::Distance(position, GetPositionAtDistance((a + b) * 0.5f));
}

float SplinePointList::FindNearestDistance(const Vector3& position, float tolerance, int* iterations) const {
    if (iterations) *iterations = 0;
    const int m = NearestIndex(position);
    if (m < 0) return 0.0f;
    const size_t last = points.size() - 1;
    // The search is confined to the segments on either side of the nearest control point, or to
    // the single one there is at an end of the list.
    float lo = points[m == 0 ? 0 : size_t(m - 1)].distance;
    float hi = points[size_t(m) == last ? last : size_t(m + 1)].distance;
    float answer = lo;
    // So wide a tolerance skips the search and gives the start of the bracket, with an iteration
    // count of 0.
    if (tolerance >= 1000.0f) return lo;
    float mid = (lo + hi) * 0.5f;
    // Compares the midpoints of the two halves and keeps the nearer half, so the answer's move
    // halves each time. From 0 to 40 with tolerance 0.5, if the lower half wins first, it moves by
    // 10, 5, 2.5, 1.25, 0.625 and 0.3125: six steps. The cap of 40 ends the loop for a tolerance
    // the moves cannot reach.
    for (int i = 0; i < 40; ++i) {
        const float previous = answer;
        if (DistanceToMidpoint(position, lo, mid) < DistanceToMidpoint(position, mid, hi)) {
            answer = (lo + mid) * 0.5f;
            hi = mid;
        } else {
            answer = (mid + hi) * 0.5f;
            lo = mid;
        }
        mid = answer;
        if (iterations) *iterations = i + 1;
        if (std::fabs(answer - previous) <= tolerance) break;
    }
    return answer;
}

ENGINE_REFLECT_DEFINE(SplinePoint, "SplinePoint", Field("position", &SplinePoint::position),
                      Field("distance", &SplinePoint::distance), Field("fraction", &SplinePoint::fraction));
ENGINE_REFLECT_DEFINE(SplinePointList, "SplinePointList", Field("points", &SplinePointList::points));

}  // namespace longhaul::cars
