#pragma once
// Helpers for authoring the lanes of the sensor-driven traffic: the offset copy of a road spline
// that becomes a lane spline, the settings of the road-mesh speed-zone tool, the gatherer of spline
// ends around a junction, and a road-graph point made of one position. Nothing here runs in play.
#include <string>
#include <vector>

#include "game/Platform.h"
#include "game/world/WorldObjectRoot.h"
#include "platform/kits/BezierSpline.h"
#include "platform/reflect/Reflect.h"

namespace longhaul::cars {

// Mesh points first..last that lie on one arc.
struct LaneSplineArc {
    int firstIndex = 0;
    int lastIndex = 0;
    Vector3 startPosition{};
    Vector3 endPosition{};

    // From this arc's end to the other's start.
    float DistanceTo(const LaneSplineArc& other) const { return Vector3::Distance(endPosition, other.startPosition); }
};

struct LaneSplineRange {
    int first = 0;
    int last = 0;

    // The middle index (integer halving) as the x of a vector.
    Vector3 Middle() const { return {float((first + last) / 2), 0.0f, 0.0f}; }
};

struct LaneSplineLimit {
    int first = 0;
    int last = 0;
    float speed = 0.0f;
};

class LaneSplineTool : public MonoBehaviour {
public:
    static constexpr const char* kArcPointDistanceTip =
        "Jeśli kolejne punkty mesha są bliżej siebie niż ten dystans, algorytm uzna, że punkty te należą do wspólnego łuku";
    static constexpr const char* kArcJoinDistanceTip =
        "Jeśli końce łuków są bliżej do siebie niż ten dystans, to powinny znaleźć się pod jednym limitem prędkości";

    float arcPointDistance = 5.2f;
    float arcJoinDistance = 10.0f;
    float arcAngle = 120.0f;  // 0..180
    int minArcPoints = 1;
    int smoothingPasses = 2;
    int limitRounding = 4;
    float maxArcLength = 800.0f;
    std::vector<LaneSplineArc> arcs;
    std::vector<LaneSplineLimit> limits;
    bool joinArcs = true;
    bool writeZones = true;
    bool drawArcs = true;

    // A lane spline `offset` metres to the side of `source` (to the source's up turned a quarter
    // about its tangent), made on a new object at the source's position when `target` is none.
    // The target keeps no more control points than the source; each copies the source point's
    // handles and automatic-handles option. Returns the target.
    static Ref<engine::BezierSpline> BuildOffsetSpline(const engine::BezierSpline& source, const std::string& name,
                                                       Ref<engine::BezierSpline> target, float offset);
};

struct JunctionPoint {
    Vector3 position{};
    Vector3 gathererPosition{};
    // Indices into the gatherer's `outgoing`, filled by the authoring step that connects them.
    std::vector<int> connected;
};

class JunctionPointGatherer : public MonoBehaviour {
public:
    bool gatherOnLoad = true;
    std::string label;
    int selectedIndex = -1;
    float gatherRadius = 25.0f;
    float connectDistance = 13.0f;
    std::vector<JunctionPoint> incoming;
    std::vector<JunctionPoint> outgoing;

    // Takes the control points of the splines under the parent within gatherRadius: a spline's
    // first point goes to `outgoing` (unless one within 1 m in x and z is there), any other to
    // `incoming`.
    void Gather();
    // The gizmo lines: each incoming point to each point connected to it, both raised by 5 m.
    std::vector<std::pair<Vector3, Vector3>> GizmoLines() const;
};

// A road-graph point made of its own position only.
class SinglePointGraphNode : public WorldObject {
public:
    // The class's tag, set when the class is first used.
    static const std::string& Tag();

    std::string GetKey() const override;
    void CollectPointPositions() override;
};

// The key of a position: rounded x then rounded z (nearest, halves to even), with nothing between.
std::string PointKey(const Vector3& position);

ENGINE_REFLECT_DECLARE(LaneSplineArc);
ENGINE_REFLECT_DECLARE(LaneSplineRange);
ENGINE_REFLECT_DECLARE(LaneSplineLimit);
ENGINE_REFLECT_DECLARE(LaneSplineTool);
ENGINE_REFLECT_DECLARE(JunctionPoint);
ENGINE_REFLECT_DECLARE(JunctionPointGatherer);
ENGINE_REFLECT_DECLARE(SinglePointGraphNode);

}  // namespace longhaul::cars
