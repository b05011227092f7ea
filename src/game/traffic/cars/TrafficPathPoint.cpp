/*
 * Builds a point's text key from its rounded x and z, and gathers the world positions of the
 * source object's children.
 */
#include "game/traffic/cars/TrafficPathPoint.h"

#include <cmath>
#include <cstdio>

namespace longhaul::cars {

namespace {

// Nearest integer, halves to the even one; never negative zero.
double RoundHalfEven(double value) {
    // std::round takes halves away from zero, so exact halves are redone on half the value: 2.5
    // gives 2 * round(1.25) = 2, and 3.5 gives 2 * round(1.75) = 4. Adding 0.0 turns the -0.0 that
    // -0.3 rounds to into 0.0, which would otherwise print as "-0".
    double rounded = std::round(value);
    if (std::fabs(value - std::trunc(value)) == 0.5) rounded = 2.0 * std::round(value * 0.5);
    return rounded + 0.0;
}

void AppendRounded(std::string& text, float value) {
    // The largest float has 39 digits before the point, so 64 characters hold it with sign and
    // terminator.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", RoundHalfEven(value));
    text += buffer;
}

}  // namespace

std::string TrafficPathPoint::MakeKey(const Vector3& point) {
    std::string text;
    AppendRounded(text, point.x);
    AppendRounded(text, point.z);
    return text;
}

std::string TrafficPathPoint::GetKey() const {
    // A key that is already there wins, even when `position` has changed since. MakeKey never
    // returns an empty text, so empty can mean not made yet.
    if (key.empty()) key = MakeKey(position);
    return key;
}

void TrafficPathPoint::CollectPointPositions() {
    // Cleared before the source test, so a point without a source ends with no positions rather
    // than old ones.
    pointPositions.clear();
    if (!source) return;
    for (int i = 0; i < source->childCount(); ++i)
        if (Ref<Transform> part = source->GetChild(i)) pointPositions.push_back(part->position());
}

ENGINE_REFLECT_DEFINE(TrafficPathPoint, "TrafficPathPoint", Base<WorldObject>(),
                      Field("flag1", &TrafficPathPoint::flag1), Field("flag2", &TrafficPathPoint::flag2),
                      Field("flag3", &TrafficPathPoint::flag3), Field("flag4", &TrafficPathPoint::flag4),
                      Field("flag5", &TrafficPathPoint::flag5), Field("flag6", &TrafficPathPoint::flag6),
                      Field("flag7", &TrafficPathPoint::flag7), Field("flag8", &TrafficPathPoint::flag8),
                      Field("range", &TrafficPathPoint::range), Field("weight", &TrafficPathPoint::weight),
                      Field("position", &TrafficPathPoint::position), Field("source", &TrafficPathPoint::source),
                      Field("key", &TrafficPathPoint::key), Field("included", &TrafficPathPoint::included),
                      Field("firstIndex", &TrafficPathPoint::firstIndex),
                      Field("secondIndex", &TrafficPathPoint::secondIndex), Field("label", &TrafficPathPoint::label),
                      Field("color", &TrafficPathPoint::color), Field("showPoint", &TrafficPathPoint::showPoint),
                      Field("showLabel", &TrafficPathPoint::showLabel));

}  // namespace longhaul::cars
