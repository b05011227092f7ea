#pragma once
// A cubic Bezier spline through its control points, used while lanes are authored. Each control
// point has an in and an out handle (offsets from the point, in the spline's local space); a point
// with automatic handles takes Catmull-Rom handles from its neighbours instead. The spline
// parameter t runs from 0 at the first control point to 1 at the last, each segment taking an
// equal share; distances come from a sampled length table that is rebuilt after every change.
#include <string>
#include <vector>

#include "platform/core/MonoBehaviour.h"
#include "platform/math/Vector3.h"
#include "platform/reflect/Reflect.h"

namespace engine {

struct BezierControlPoint {
    Vector3 localPosition{};
    Vector3 handleIn{};
    Vector3 handleOut{};
    bool autoHandles = true;
};

class BezierSpline : public MonoBehaviour {
public:
    // Samples per segment for the length table.
    static constexpr int kSamplesPerSegment = 32;

    // Whether the handles of the two end points are derived from their one neighbour when they
    // have automatic handles; when off, automatic end points keep their own handles.
    bool autoEndTangents = true;

    // Makes a new object at `position` with a spline on it.
    static Ref<BezierSpline> Create(const std::string& name, const Vector3& position);

    int ControlPointCount() const { return int(points_.size()); }
    const BezierControlPoint& GetControlPoint(int i) const { return points_.at(size_t(i)); }
    // The world position of control point i.
    Vector3 GetControlPointPosition(int i) const;
    void SetControlPoint(int i, const BezierControlPoint& point);
    void AddControlPoint(const BezierControlPoint& point);
    void RemoveControlPoint(int i);
    void Clear();

    // The world length along the curve.
    float GetLength() const;
    // The parameter at which control point i's segment starts (1 for the last point).
    float GetSegmentStart(int i) const;
    // The distance along the curve at parameter t, t clamped to 0..1.
    float ParameterToDistance(float t) const;
    // The parameter at distance d along the curve, d clamped to 0..length.
    float DistanceToParameter(float d) const;
    Vector3 GetPosition(float t) const;
    // The unit world tangent at t (zero on a spline of fewer than two distinct points).
    Vector3 GetTangent(float t) const;
    // The world up axis made perpendicular to the tangent at t (world up where there is no tangent;
    // world forward where the tangent is vertical).
    Vector3 GetUp(float t) const;

private:
    // The four Bezier points of segment s, local space.
    void Segment(int s, Vector3 (&b)[4]) const;
    Vector3 HandleIn(int i) const;
    Vector3 HandleOut(int i) const;
    // Segment index and local parameter of t.
    int Locate(float t, float& u) const;
    void EnsureTable() const;

    std::vector<BezierControlPoint> points_;
    mutable std::vector<float> table_;  // distance at each sample, kSamplesPerSegment per segment
    mutable bool dirty_ = true;
};

ENGINE_REFLECT_DECLARE(BezierSpline);

}  // namespace engine
