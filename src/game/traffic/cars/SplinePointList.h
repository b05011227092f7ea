#pragma once
// A lane spline flattened into its control points, each with its distance along the spline and its
// fraction of the point sequence. Positions and directions interpolate linearly between points.
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class BezierSpline;
}

namespace longhaul::cars {

struct SplinePoint {
    engine::Vector3 position{};
    float distance = 0.0f;
    float fraction = 0.0f;

    SplinePoint() = default;
    SplinePoint(float x, float y, float z, float distance_, float fraction_)
        : position(x, y, z), distance(distance_), fraction(fraction_) {}
};

struct SplinePointList {
    std::vector<SplinePoint> points;

    SplinePointList() = default;
    // The spline's control points, each at the distance where its segment starts; empty for no
    // spline or one of length 0.
    explicit SplinePointList(const engine::BezierSpline* spline);

    float GetLength() const;
    engine::Vector3 GetPositionAtDistance(float d) const;
    engine::Vector3 GetPositionAtFraction(float f) const;
    engine::Vector3 GetDirectionAtDistance(float d) const;
    engine::Vector3 GetDirectionAtFraction(float f) const;
    float GetFractionAtDistance(float d) const;
    float GetDistanceAtFraction(float f) const;
    // The vector of largest floats for an empty list.
    engine::Vector3 GetNearestPointPosition(const engine::Vector3& position) const;
    float DistanceToMidpoint(const engine::Vector3& position, float a, float b) const;
    // The distance along the path nearest to `position`, bisected to `tolerance`; 0 for an empty list.
    // `iterations`, when given, receives the number of bisection steps taken.
    float FindNearestDistance(const engine::Vector3& position, float tolerance, int* iterations = nullptr) const;

private:
    int NearestIndex(const engine::Vector3& position) const;
};

ENGINE_REFLECT_DECLARE(SplinePoint);
ENGINE_REFLECT_DECLARE(SplinePointList);

}  // namespace longhaul::cars
