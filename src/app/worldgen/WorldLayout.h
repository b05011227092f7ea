#pragma once
// Road geometry in the horizontal plane: arc-smoothed bends, lane offsets and waypoint spacing.
#include <vector>

#include "platform/math/Vector3.h"

namespace longhaul::worldgen {

using engine::Vector3;

// The corners with every inner corner replaced by a circular arc of the radius (shrunk where
// the legs are short), sampled every arcStep metres.
std::vector<Vector3> SmoothCorners(const std::vector<Vector3>& corners, float radius, float arcStep);
// The polyline moved sideways by offset metres, positive to the right of the travel direction.
std::vector<Vector3> OffsetPolyline(const std::vector<Vector3>& points, float offset);
// The polyline with the first `fromStart` and the last `fromEnd` metres cut off.
std::vector<Vector3> TrimPolyline(const std::vector<Vector3>& points, float fromStart, float fromEnd);
// Every vertex kept (bends stay dense), each segment split into parts of at most `spacing`, and
// the spacing shrunk so that the result has at least minCount points.
std::vector<Vector3> PlaceBySpacing(const std::vector<Vector3>& points, float spacing, int minCount);
float PolylineLength(const std::vector<Vector3>& points);
// The turn radius at the inner point i from its neighbours; a large number on a straight.
float TurnRadiusAt(const std::vector<Vector3>& points, size_t i);
// The right of a horizontal direction in the left-handed frame.
Vector3 RightOf(const Vector3& direction);

}  // namespace longhaul::worldgen
