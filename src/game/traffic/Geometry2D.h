#pragma once
// Plane geometry on segments in the horizontal plane (x and z of world vectors; y is up): the
// closest point of a segment to a point, and the crossing of two segments. Pure functions in
// single precision, no state.
#include "game/Platform.h"
#include "platform/math/Vector2.h"

namespace longhaul {

class Geometry2D {
public:
    // The point of segment a-b closest to p measured in x and z, its height interpolated along
    // the segment; a segment without horizontal length gives a.
    static Vector3 ClosestPointOnSegmentXZ(const Vector3& a, const Vector3& b, const Vector3& p);
    // The same point with p's height.
    static Vector3 ClosestPointOnSegmentXZKeepY(const Vector3& a, const Vector3& b, const Vector3& p);
    // Whether the x-z projections of a1-a2 and b1-b2 cross; hit is the crossing as (x, z).
    static bool IntersectSegmentsXZ(const Vector3& a1, const Vector3& a2, const Vector3& b1, const Vector3& b2,
                                    Vector2& hit);
    // Whether segments p1-p2 and p3-p4 cross, end points included; parallel and collinear
    // segments never do. hit is written only on a crossing.
    static bool SegmentIntersection(const Vector2& p1, const Vector2& p2, const Vector2& p3, const Vector2& p4,
                                    Vector2& hit);
};

}  // namespace longhaul
