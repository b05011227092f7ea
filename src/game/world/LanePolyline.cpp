/*
 * Answers nearest-point, direction and distance questions on a list of points without keeping any
 * state. The searches return -1 when they find nothing, and PointAt and DirectionAt accept that
 * index and give a default.
 */
#include "game/world/LanePolyline.h"

#include <algorithm>
#include <climits>
#include <limits>

#include "game/core/HorizontalMath.h"

namespace longhaul::polyline {

int NearestPoint(const std::vector<Vector3>& points, int stride, const Vector3& position) {
    const int count = int(points.size());
    float best = std::numeric_limits<float>::max();
    int result = -1;
    for (int i = 0; i < count;) {
        const float d = HorizontalMath::SqrDistanceXZ(position, points[size_t(i)]);
        if (d < best) {
            best = d;
            result = i;
        }
        // d is squared, so 100 stands for 10 m. The max keeps a stride of 0 or less from looping
        // forever.
        i += d < 100.0f ? 1 : std::max(stride, 1);
    }
    return result;
}

int NearestPoint3D(const std::vector<Vector3>& points, int stride, const Vector3& position) {
    const int count = int(points.size());
    float best = std::numeric_limits<float>::max();
    int result = -1;
    for (int i = 0; i < count;) {
        Vector3 delta = position - points[size_t(i)];
        // A point 3 m straight above counts as 15 m away and loses to one 10 m off on the level,
        // which helps keep stacked roads apart.
        delta.y *= 5.0f;
        const float d = delta.magnitude();
        if (d < best) {
            best = d;
            result = i;
        }
        i += d < 100.0f ? 1 : std::max(stride, 1);
    }
    return result;
}

int NearestPointFrom(const std::vector<Vector3>& points, int startIndex, const Vector3& position) {
    if (startIndex < 0) startIndex = 0;
    float best = std::numeric_limits<float>::max();
    int result = -1;
    for (int k = 0; startIndex + k < int(points.size()); ++k) {
        // The added k favours points soon after the start: 2 points on at squared distance 9
        // scores 11 and beats 30 points on at squared distance 1, which scores 31.
        const float score = HorizontalMath::SqrDistanceXZ(position, points[size_t(startIndex + k)]) + float(k);
        if (score < best) {
            best = score;
            result = startIndex + k;
        }
    }
    return result;
}

Vector3 PointAt(const std::vector<Vector3>& points, int index) {
    if (index < 0 || index >= int(points.size())) return Vector3();
    return points[size_t(index)];
}

Vector3 DirectionAt(const std::vector<Vector3>& points, int index) {
    const int count = int(points.size());
    if (index < 0 || index >= count) return Vector3(0.0f, 0.0f, 1.0f);
    if (index > 0) return (points[size_t(index)] - points[size_t(index - 1)]).normalized();
    // For a single point the min picks point 0 itself, so nothing is read past the end.
    return (points[size_t(std::min(count - 1, 1))] - points[0]).normalized();
}

int IndexAtDistance(const std::vector<Vector3>& points, float spacing, float distance) {
    // An upper bound of -1 would lie below the lower one, which std::clamp does not allow. With
    // spacing 5 and four points, distance 12 gives index 3 and distance 100 is cut from 21 to 3.
    const int upper = points.empty() ? INT_MAX : int(points.size()) - 1;
    return std::clamp(int(distance / spacing) + 1, 0, upper);
}

}  // namespace longhaul::polyline
