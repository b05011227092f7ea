/*
 * Provides geometry helpers for laying out lanes: a spline copied at a sideways offset, the spline
 * points gathered around a junction, and text keys made from rounded positions. The gatherer sorts
 * points by their place in their spline, and its gizmo lines join incoming to outgoing points
 * through stored indices. The graph node uses its own position both for its key and as its only
 * point. The closing definitions register the fields of these types for reflection.
 */
#include "game/traffic/cars/LaneSplineTool.h"

#include <cmath>
#include <cstdio>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/math/Quaternion.h"

namespace longhaul::cars {

using engine::BezierControlPoint;
using engine::BezierSpline;

// Reuses the given target or creates one at the source's position, then makes its points match the
// source one for one. A source of 4 points cuts a target of 6 down to 4 and overwrites them; a
// target of 2 has 2 overwritten and 2 added.
Ref<BezierSpline> LaneSplineTool::BuildOffsetSpline(const BezierSpline& source, const std::string& name,
                                                     Ref<BezierSpline> target, float offset) {
    if (!target) target = BezierSpline::Create(name, source.transform()->position());
    target->gameObject()->SetName(name);
    // Surplus points have to go first, because the loop below only overwrites and appends.
    while (target->ControlPointCount() > source.ControlPointCount())
        target->RemoveControlPoint(target->ControlPointCount() - 1);
    for (int i = 0; i < source.ControlPointCount(); ++i) {
        const float t = source.GetSegmentStart(i);
        const Vector3 tangent = source.GetTangent(t);
        // Turning the up vector a quarter circle about the tangent gives the sideways direction.
        // With the tangent along z and up along y it lies on the x axis, so offsets of 3 and -3
        // land on opposite sides.
        const Vector3 side = engine::Quaternion::AngleAxis(90.0f, tangent) * source.GetUp(t);
        const BezierControlPoint& from = source.GetControlPoint(i);
        // Starting from a copy keeps everything else the source point holds; only the position is
        // moved.
        BezierControlPoint point = from;
        point.localPosition = from.localPosition + side * offset;
        if (i < target->ControlPointCount())
            target->SetControlPoint(i, point);
        else
            target->AddControlPoint(point);
    }
    target->autoEndTangents = false;
    return target;
}

// Looks through the splines below the parent, inactive ones included, and replaces both lists. A
// spline's first point is where traffic leaves the junction, so it goes to outgoing; every later
// point in range goes to incoming. New points start without connections, and without a parent both
// lists end up empty.
void JunctionPointGatherer::Gather() {
    std::vector<JunctionPoint> in;
    std::vector<JunctionPoint> out;
    const Ref<Transform> parent = transform()->parent();
    if (parent) {
        const Vector3 centre = transform()->position();
        for (const Ref<BezierSpline>& spline : parent->gameObject()->GetComponentsInChildren<BezierSpline>(true)) {
            for (int i = 0; i < spline->ControlPointCount(); ++i) {
                const Vector3 p = spline->GetControlPointPosition(i);
                // The distance includes height, and a point exactly on the radius is kept.
                if (Vector3::Distance(p, centre) > gatherRadius) continue;
                if (i != 0) {
                    in.push_back({p, centre, {}});
                    continue;
                }
                // Splines that fork from one spot give a single outgoing point, the first one
                // found. Starts at (10, 0, 5) and (10.6, 3, 5.4) merge, as x and z each differ by
                // less than 1 and height is not compared. Incoming points are not merged.
                bool near = false;
                for (const JunctionPoint& o : out)
                    near = near || (std::fabs(o.position.x - p.x) < 1.0f && std::fabs(o.position.z - p.z) < 1.0f);
                if (!near) out.push_back({p, centre, {}});
            }
        }
    }
    incoming = std::move(in);
    outgoing = std::move(out);
}

// The numbers in connected are positions in outgoing, and being stored data they may not fit the
// present list, so those out of range are skipped. With two outgoing points, connections 0 and 3
// give one line.
std::vector<std::pair<Vector3, Vector3>> JunctionPointGatherer::GizmoLines() const {
    const Vector3 lift{0.0f, 5.0f, 0.0f};
    std::vector<std::pair<Vector3, Vector3>> lines;
    for (const JunctionPoint& point : incoming)
        for (int k : point.connected)
            if (k >= 0 && k < int(outgoing.size()))
                lines.emplace_back(point.position + lift, outgoing[size_t(k)].position + lift);
    return lines;
}

const std::string& SinglePointGraphNode::Tag() {
    static const std::string tag = "SinglePointGraphNode";
    return tag;
}

// Height plays no part in the key, so nodes stacked above each other share it.
std::string SinglePointGraphNode::GetKey() const { return PointKey(GetPosition()); }

// Cleared first, so repeated calls still leave exactly one point.
void SinglePointGraphNode::CollectPointPositions() {
    pointPositions.clear();
    pointPositions.push_back(GetPosition());
}

// For x = 12.5 and z = -0.3 the rounded values are 12 and 0, and the key is "120". Without the
// added zero the second part would print as "-0", and points on either side of the axis would get
// different keys.
std::string PointKey(const Vector3& position) {
    // rint rounds halves to even in the default rounding mode; + 0.0 turns -0 into 0.
    char text[96];
    // A finite float has at most 39 digits before the point, plus a sign, so two of them need 80
    // characters and fit the buffer.
    std::snprintf(text, sizeof text, "%.0f%.0f", std::rint(double(position.x)) + 0.0,
                  std::rint(double(position.z)) + 0.0);
    return text;
}

ENGINE_REFLECT_DEFINE(LaneSplineArc, "LaneSplineArc", Field("firstIndex", &LaneSplineArc::firstIndex),
                      Field("lastIndex", &LaneSplineArc::lastIndex),
                      Field("startPosition", &LaneSplineArc::startPosition),
                      Field("endPosition", &LaneSplineArc::endPosition));
ENGINE_REFLECT_DEFINE(LaneSplineRange, "LaneSplineRange", Field("first", &LaneSplineRange::first),
                      Field("last", &LaneSplineRange::last));
ENGINE_REFLECT_DEFINE(LaneSplineLimit, "LaneSplineLimit", Field("first", &LaneSplineLimit::first),
                      Field("last", &LaneSplineLimit::last), Field("speed", &LaneSplineLimit::speed));
ENGINE_REFLECT_DEFINE(LaneSplineTool, "LaneSplineTool", Base<MonoBehaviour>(),
                      Field("arcPointDistance", &LaneSplineTool::arcPointDistance),
                      Field("arcJoinDistance", &LaneSplineTool::arcJoinDistance),
                      Field("arcAngle", &LaneSplineTool::arcAngle),
                      Field("minArcPoints", &LaneSplineTool::minArcPoints),
                      Field("smoothingPasses", &LaneSplineTool::smoothingPasses),
                      Field("limitRounding", &LaneSplineTool::limitRounding),
                      Field("maxArcLength", &LaneSplineTool::maxArcLength), Field("arcs", &LaneSplineTool::arcs),
                      Field("limits", &LaneSplineTool::limits), Field("joinArcs", &LaneSplineTool::joinArcs),
                      Field("writeZones", &LaneSplineTool::writeZones), Field("drawArcs", &LaneSplineTool::drawArcs));
ENGINE_REFLECT_DEFINE(JunctionPoint, "JunctionPoint", Field("position", &JunctionPoint::position),
                      Field("gathererPosition", &JunctionPoint::gathererPosition),
                      Field("connected", &JunctionPoint::connected));
ENGINE_REFLECT_DEFINE(JunctionPointGatherer, "JunctionPointGatherer", Base<MonoBehaviour>(),
                      Field("gatherOnLoad", &JunctionPointGatherer::gatherOnLoad),
                      Field("label", &JunctionPointGatherer::label),
                      Field("selectedIndex", &JunctionPointGatherer::selectedIndex),
                      Field("gatherRadius", &JunctionPointGatherer::gatherRadius),
                      Field("connectDistance", &JunctionPointGatherer::connectDistance),
                      Field("incoming", &JunctionPointGatherer::incoming),
                      Field("outgoing", &JunctionPointGatherer::outgoing));
// Registers no field of its own, since its key and its point list are both derived from the
// position.
ENGINE_REFLECT_DEFINE(SinglePointGraphNode, "SinglePointGraphNode", Base<WorldObject>());

}  // namespace longhaul::cars
