#pragma once
// Queries on a lane polyline (absolute points, index 0 at the lane start). NavLane answers them
// for its own points; the route worker asks them of the points in its graph view.
#include <vector>

#include "platform/math/Vector3.h"

namespace longhaul::polyline {

using engine::Vector3;

// The nearest point by horizontal distance: point by point within 10 m, by stride farther away.
// -1 without points.
int NearestPoint(const std::vector<Vector3>& points, int stride, const Vector3& position);
// The same by 3D distance with the height difference counted five times.
int NearestPoint3D(const std::vector<Vector3>& points, int stride, const Vector3& position);
// The index >= startIndex with the smallest squared horizontal distance plus its distance in
// points from startIndex; -1 when startIndex is past the end.
int NearestPointFrom(const std::vector<Vector3>& points, int startIndex, const Vector3& position);
// The point at the index, zero outside the points.
Vector3 PointAt(const std::vector<Vector3>& points, int index);
// The unit direction at the index; the forward axis outside the points.
Vector3 DirectionAt(const std::vector<Vector3>& points, int index);
// clamp(int(distance / spacing) + 1, 0, count - 1); the upper bound is the largest int without
// points.
int IndexAtDistance(const std::vector<Vector3>& points, float spacing, float distance);

}  // namespace longhaul::polyline
