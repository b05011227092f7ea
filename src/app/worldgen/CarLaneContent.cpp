/*
 * Builds the car lanes of the generated roads and the JSON objects that put cars on them. Each
 * road piece with car traffic gives one group of lanes per direction, offset from the piece's
 * centre line, and every lane end is filed under the place it touches. Only when all pieces are
 * done are the places walked, because joining lanes across a junction needs every arriving and
 * leaving end. That pass makes the connectors, conflict zones and signals. The finished objects
 * are then written out as JSON, the signal lamps are linked by path, and a spawner is added for
 * each tile that holds the middle of a lane.
 */
#include "app/worldgen/CarLaneContent.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "app/worldgen/SceneWriter.h"
#include "game/traffic/RoadArea.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficLaneGroup.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/traffic/cars/LaneSplineTool.h"
#include "game/traffic/cars/TrafficCarLane.h"
#include "game/traffic/cars/TrafficCarSignalHead.h"
#include "game/traffic/cars/TrafficLightGroup.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/kits/BezierSpline.h"
#include "platform/math/Quaternion.h"

namespace longhaul::worldgen {

namespace {

using cars::LaneSplineTool;
using cars::SplinePointList;
using cars::TrafficCarLane;
using cars::TrafficCarLaneGroup;
using engine::BezierControlPoint;
using engine::BezierSpline;

constexpr float kKmhToMs = TrafficCarLane::kKmhToMs;
// Upper bound for connectors that turn or lead back. A slower road keeps its own speed, since the
// lower of the two is taken.
constexpr float kTurnSpeedKmh = 30.0f;
// Distance of the stop line before the lane's end, measured along the lane (m).
constexpr float kStopLineBack = 2.0f;
// A conflict zone is widened by this much before its first and after its last meeting point (m).
constexpr float kZoneMargin = 4.0f;
constexpr float kConnectorStep = 3.0f;
// Cosine of 45 degrees. Directions closer than that count as straight on at a junction, and as the
// same axis for the signal phases.
constexpr float kStraightCos = 0.70710678f;
constexpr float kPhaseSeconds = 20.0f;
// The red-light box reaches this far beyond the lane ends around a junction.
constexpr float kBoxMargin = 2.0f;

// A spline through `points` with automatic handles, on a new object at the first point.
Ref<BezierSpline> SplineThrough(const std::string& name, const std::vector<Vector3>& points) {
    // The object stands at the first point and the control points are stored relative to it, so
    // the first is zero. The list must not be empty.
    Ref<BezierSpline> spline = BezierSpline::Create(name, points.front());
    for (const Vector3& p : points) spline->AddControlPoint({p - points.front(), {}, {}, true});
    return spline;
}

// The offset copy of `source`, `right` metres to the right of travel.
Ref<BezierSpline> OffsetToRight(const BezierSpline& source, const std::string& name, float right) {
    const Vector3 tangent = source.GetTangent(0.0f);
    // Turning the up vector about the tangent gives one side of the road, but which one depends on
    // the spline's own up. Comparing it with up x tangent, which is +x for travel along +z, gives
    // the sign that makes a positive offset mean right.
    const Vector3 side = engine::Quaternion::AngleAxis(90.0f, tangent) * source.GetUp(0.0f);
    const float sign = Vector3::Dot(side, Vector3::Cross(Vector3::up, tangent)) >= 0.0f ? 1.0f : -1.0f;
    return LaneSplineTool::BuildOffsetSpline(source, name, nullptr, sign * right);
}

// Drops the height, so that directions normalized afterwards are level and a slope does not change
// the angles compared at junctions.
Vector3 Flat(Vector3 v) {
    v.y = 0.0f;
    return v;
}

// One end of a road car lane at a place.
struct LaneEnd {
    // For an arriving lane the point is its last one, for a leaving lane its first. Indices count
    // outwards from the centre line, so 0 is the lane nearest the oncoming traffic and count - 1
    // the outermost.
    Ref<TrafficCarLane> lane;
    // Index into the world's pieces. Equal values on an arriving and a leaving end mean that the
    // way leads back along the same road.
    size_t piece = 0;
    int index = 0;
    int count = 0;
    float speedKmh = 0.0f;
    Vector3 point;
    Vector3 direction;  // of travel, level
};

struct Place {
    std::vector<LaneEnd> arriving;
    std::vector<LaneEnd> leaving;
};

class Builder {
public:
    Builder(const WorldDescription& d, const GeneratorSettings& s, GeneratedWorld& w, CarLaneNetwork& n)
        : d_(d), s_(s), w_(w), n_(n) {}

    // The order matters: BuildPiece fills places_ and approaches_, which Connect, Signals and
    // TurnRound read, and Points needs the junctions that Connect has recorded. Only Points can
    // fail.
    bool Run(std::string& error) {
        for (size_t p = 0; p < w_.pieces.size(); ++p) {
            const RoadDesc* road = FindRoad(w_.pieces[p].road);
            if (!road || !road->carTraffic) continue;
            if (!n_.root) n_.root = GameObject::Create("Car lanes");
            BuildPiece(p, *road);
        }
        // Without any car road there is no root object, and that is a success. AddCarLanes tests
        // the root for the same reason.
        if (!n_.root) return true;
        for (auto& [name, place] : places_) {
            const JunctionDesc* junction = d_.FindJunction(name);
            if (junction) {
                Connect(name, place, *junction);
            } else {
                // A place that is not a junction is a road's end for cars, so they are led back
                // along the piece they came on.
                TurnRound(name, place);
            }
        }
        // The splines were needed only to derive the lanes' paths. They are temporary objects
        // outside the root, so they are removed here in one go.
        for (const Ref<GameObject>& spline : scratch_) engine::Object::DestroyImmediate(spline);
        return Points(error);
    }

private:
    const RoadDesc* FindRoad(const std::string& name) const {
        for (const RoadDesc& road : d_.roads)
            if (road.name == name) return &road;
        return nullptr;
    }

    // Makes a lane under `parent` with its path taken from `spline`, whose object goes to the
    // scratch list and is destroyed at the end of Run. Callers must not keep that spline.
    Ref<TrafficCarLane> MakeLane(const Ref<Transform>& parent, const std::string& name, const BezierSpline& spline,
                                 float speedKmh) {
        Ref<GameObject> object = GameObject::Create(name);
        object->transform()->SetParent(parent, false);
        Ref<TrafficCarLane> lane = object->AddComponent<TrafficCarLane>();
        lane->path = SplinePointList(&spline);
        if (!lane->path.points.empty()) object->transform()->SetPosition(lane->path.points.front().position);
        lane->defaultSpeed = speedKmh;
        // An empty conflict zone. Connect widens it only for connectors that meet another one.
        lane->zoneStart = 0.0f;
        lane->zoneEnd = 0.0f;
        scratch_.push_back(spline.gameObject());
        return lane;
    }

    // The road-network areas of a piece, and their waypoints made unusable for the path followers.
    std::vector<Ref<RoadArea>> PieceAreas(size_t p) {
        const RoadPiece& piece = w_.pieces[p];
        const std::string name = "Road " + piece.road + "/" + piece.from + "-" + piece.to;
        std::vector<Ref<RoadArea>> areas;
        for (const Ref<RoadArea>& area : w_.roads) {
            // Takes the area with the piece's exact name and those whose name goes on with "/s".
            // For "Road A/P-Q" that includes "Road A/P-Q/s1" but not "Road A/P-Q2", which a plain
            // prefix test would let in.
            const std::string& n = area->gameObject()->name();
            if (n == name || n.rfind(name + "/s", 0) == 0) areas.push_back(area);
        }
        return areas;
    }

    // Carries reduced speeds from the road network's waypoints over to a car lane. Waypoints of
    // the same direction and lane index are projected onto the lane's path, sorted along it, and
    // each run of equal reduced speed becomes one zone.
    void SpeedZones(TrafficCarLane& lane, const std::vector<Ref<RoadArea>>& areas, int direction, int index) {
        struct Mark {
            float fraction;
            float maxSpeed;
            float limit;
        };
        std::vector<Mark> marks;
        for (const Ref<RoadArea>& area : areas) {
            for (const Ref<TrafficLaneGroup>& group : area->GetComponentsInChildren<TrafficLaneGroup>(true)) {
                if (group->gameObject()->name() != (direction == 0 ? "Forward" : "Reverse")) continue;
                for (const Ref<TrafficLane>& roadLane : group->lanes) {
                    if (roadLane->laneIndex != index) continue;
                    for (const Ref<TrafficWaypoint>& w : roadLane->waypoints) {
                        const float d = lane.path.FindNearestDistance(w->position(), 0.25f);
                        marks.push_back({lane.path.GetFractionAtDistance(d), w->maxSpeed, w->speedLimit});
                    }
                }
            }
        }
        // The waypoints come from several areas in no promised order along the lane, and the runs
        // below rely on neighbours in the list being neighbours on the road.
        std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.fraction < b.fraction; });
        const auto reduced = [&](size_t i) { return marks[i].maxSpeed < marks[i].limit - 0.01f; };
        for (size_t i = 0; i < marks.size();) {
            if (!reduced(i)) {
                ++i;
                continue;
            }
            size_t last = i;
            // Speeds are compared with the first mark of the run, not the previous one, so a
            // gradual change cannot drift into a single zone.
            while (last + 1 < marks.size() && reduced(last + 1) &&
                   std::fabs(marks[last + 1].maxSpeed - marks[i].maxSpeed) < 0.01f)
                ++last;
            // A zone's borders lie halfway to the neighbouring marks, or at the lane's end if
            // there is none. With full speed at 0.2, reduced at 0.4 and 0.5 and full again at 0.7,
            // the zone runs from 0.3 to 0.6. Two adjoining runs of different speeds share their
            // border.
            const float start = i == 0 ? 0.0f : (marks[i - 1].fraction + marks[i].fraction) * 0.5f;
            const float end = last + 1 == marks.size() ? 1.0f : (marks[last].fraction + marks[last + 1].fraction) * 0.5f;
            // Converted from the waypoints' unit to km/h, as in defaultSpeed, and rounded to a
            // tenth.
            lane.speedZones.push_back({start, end, std::round(marks[i].maxSpeed / kKmhToMs * 10.0f) / 10.0f});
            i = last + 1;
        }
    }

    // Makes both directions of one piece and files the lane ends under the places at its two ends.
    // Direction 0 runs from `from` to `to`, direction 1 the other way.
    void BuildPiece(size_t p, const RoadDesc& road) {
        const RoadPiece& piece = w_.pieces[p];
        const std::string name = piece.road + "/" + piece.from + "-" + piece.to;
        const std::vector<Ref<RoadArea>> areas = PieceAreas(p);
        // Car lanes take over this road, so its waypoints are switched off. SpeedZones still reads
        // their positions and speeds below.
        for (const Ref<RoadArea>& area : areas)
            for (const Ref<TrafficWaypoint>& w : area->GetComponentsInChildren<TrafficWaypoint>(true)) w->isEnabled = false;
        for (int direction = 0; direction < 2; ++direction) {
            std::vector<Vector3> axis = w_.centres[p];
            // With the axis reversed, an offset to the right of travel puts the return lanes on
            // the other side of the centre line, so one formula serves both directions.
            if (direction == 1) std::reverse(axis.begin(), axis.end());
            Ref<BezierSpline> source = SplineThrough("Centre " + name, axis);
            scratch_.push_back(source->gameObject());
            Ref<GameObject> groupObject = GameObject::Create("Cars " + name + (direction == 0 ? " f" : " r"));
            groupObject->transform()->SetParent(n_.root->transform(), false);
            groupObject->transform()->SetPosition(axis.front());
            Ref<TrafficCarLaneGroup> group = groupObject->AddComponent<TrafficCarLaneGroup>();
            group->laneCount = road.lanes;
            group->laneWidth = s_.laneWidth;
            group->noOvertaking = road.lanes < 2;
            n_.groups.push_back(group);
            const std::string& arrive = direction == 0 ? piece.to : piece.from;
            const std::string& leave = direction == 0 ? piece.from : piece.to;
            const JunctionDesc* arrivalJunction = d_.FindJunction(arrive);
            for (int k = 0; k < road.lanes; ++k) {
                Ref<BezierSpline> spline =
                    OffsetToRight(*source, "Lane", (float(k) + 0.5f) * s_.laneWidth);
                Ref<TrafficCarLane> lane = MakeLane(groupObject->transform(), "Lane " + std::to_string(k), *spline,
                                                    road.speedKmh);
                lane->group = group;
                lane->groupIndex = k;
                group->lanes.push_back(lane);
                n_.lanes.push_back(lane);
                SpeedZones(*lane, areas, direction, k);
                const SplinePointList& path = lane->path;
                const float length = path.GetLength();
                const size_t n = path.points.size();
                // A lane no longer than the stop-line distance gets no stop line and is not put
                // under a signal head, as the line would fall before its start.
                if (arrivalJunction && arrivalJunction->signals && length > kStopLineBack) {
                    lane->stopLineFraction = path.GetFractionAtDistance(length - kStopLineBack);
                    std::vector<Approach>& approaches = approaches_[arrive];
                    // All lanes of a group are made one after another, so comparing with the last
                    // approach is enough to tell a new one. Its lane list is never empty here,
                    // because a lane is added right after the approach is made. The first lane to
                    // qualify sets the head's position.
                    if (approaches.empty() || approaches.back().lanes.front()->group != group)
                        approaches.push_back({{}, path.GetPositionAtDistance(length - kStopLineBack),
                                              Flat(path.points[n - 1].position - path.points[n - 2].position).normalized()});
                    approaches.back().lanes.push_back(lane);
                }
                // The direction at an end comes from the two outermost path points, so a path
                // needs at least two.
                places_[arrive].arriving.push_back({lane, p, k, road.lanes, road.speedKmh, path.points.back().position,
                                                    Flat(path.points[n - 1].position - path.points[n - 2].position).normalized()});
                places_[leave].leaving.push_back({lane, p, k, road.lanes, road.speedKmh, path.points.front().position,
                                                  Flat(path.points[1].position - path.points[0].position).normalized()});
            }
        }
    }

    // Joins two lane ends with a curve that leaves along the first lane's direction and enters
    // along the second's, and links the three lanes in driving order. Both lanes are changed
    // through their references although the ends are const.
    Ref<TrafficCarLane> Connector(const Ref<Transform>& parent, const LaneEnd& from, const LaneEnd& to, float speedKmh) {
        const float gap = Vector3::Distance(from.point, to.point);
        // A third of the gap gives an even curve, and the minimum keeps short links from kinking.
        // A gap of 24 m gives handles of 8 m, one of 9 m gives 5 m.
        const float handle = std::max(gap / 3.0f, 5.0f);
        Ref<BezierSpline> curve = BezierSpline::Create("Curve", from.point);
        curve->AddControlPoint({Vector3::zero, {}, from.direction * handle, false});
        curve->AddControlPoint({to.point - from.point, to.direction * -handle, {}, false});
        scratch_.push_back(curve->gameObject());
        // The curve is resampled at about the step length, with both ends included so that the
        // connector meets its lanes exactly. A 20 m curve gives 7 steps and so 8 samples.
        const int steps = std::max(2, int(std::ceil(curve->GetLength() / kConnectorStep)));
        std::vector<Vector3> samples;
        for (int i = 0; i <= steps; ++i) samples.push_back(curve->GetPosition(float(i) / float(steps)));
        Ref<BezierSpline> spline = SplineThrough("Connector", samples);
        Ref<TrafficCarLane> lane =
            MakeLane(parent, "Lane " + std::to_string(parent->childCount()), *spline, speedKmh);
        from.lane->nextLanes.push_back(lane);
        lane->nextLanes.push_back(to.lane);
        n_.connectors.push_back(lane);
        return lane;
    }

    // Links each arriving lane to the leaving lane of the same piece and index, so the outer lanes
    // loop round the inner ones.
    void TurnRound(const std::string& name, Place& place) {
        Ref<GameObject> object = GameObject::Create("Cars turn " + name);
        object->transform()->SetParent(n_.root->transform(), false);
        for (const LaneEnd& in : place.arriving)
            for (const LaneEnd& out : place.leaving)
                if (out.piece == in.piece && out.index == in.index)
                    Connector(object->transform(), in, out, std::min(kTurnSpeedKmh, in.speedKmh));
    }

    void Connect(const std::string& name, Place& place, const JunctionDesc& junction) {
        Ref<GameObject> object = GameObject::Create("Cars junction " + name);
        object->transform()->SetParent(n_.root->transform(), false);
        // Signals later reads the junction's centre from this object, so the position must be set
        // before it is called.
        object->transform()->SetPosition(Vector3(junction.position.x, junction.height, junction.position.z));
        struct Made {
            Ref<TrafficCarLane> lane;
            const TrafficCarLane* from;
            const TrafficCarLane* to;
        };
        std::vector<Made> made;
        for (const LaneEnd& in : place.arriving) {
            // A lane that the turn rules leave without a way on (a corner of two roads) takes every
            // exit to the lane of its own index.
            for (int pass = 0; pass < 2; ++pass) {
                // The second pass runs only if the first one made no connector for this lane.
                const size_t before = made.size();
                for (const LaneEnd& out : place.leaving) {
                    if (out.piece == in.piece) continue;  // no U-turns at junctions
                    const float along = Vector3::Dot(in.direction, out.direction);
                    // Positive when the exit lies to the right: for travel along +z and an exit
                    // along +x it is 1 * 1 - 0 * 0 = 1.
                    const float right = in.direction.z * out.direction.x - in.direction.x * out.direction.z;
                    int target = -1;
                    float speed = std::min(in.speedKmh, out.speedKmh);
                    if (along <= kStraightCos) speed = std::min(speed, kTurnSpeedKmh);
                    // Straight on keeps the lane index, capped to the lanes there: index 2 goes to
                    // lane 1 of a two-lane road. Otherwise only the outermost lane may turn right,
                    // into the outermost, and only lane 0 may turn left, into lane 0. The second
                    // pass applies the first rule to every exit.
                    if (along > kStraightCos || pass == 1) {
                        target = std::min(in.index, out.count - 1);
                    } else if (right > 0.0f) {
                        if (in.index == in.count - 1) target = out.count - 1;
                    } else if (in.index == 0) {
                        target = 0;
                    }
                    if (target != out.index) continue;
                    made.push_back({Connector(object->transform(), in, out, speed), in.lane.get(), out.lane.get()});
                }
                if (made.size() > before) break;
            }
            // No other car road goes on from here: the lane turns round, as at a road's end.
            const bool connected = std::any_of(made.begin(), made.end(), [&](const Made& m) { return m.from == in.lane.get(); });
            // This happens only where no other piece leaves the junction, since the second pass
            // finds a target on any other road.
            if (!connected) {
                for (const LaneEnd& out : place.leaving)
                    if (out.piece == in.piece && out.index == in.index)
                        Connector(object->transform(), in, out, std::min(kTurnSpeedKmh, in.speedKmh));
            }
        }
        // Crossings and merges.
        std::vector<std::vector<float>> at(made.size());
        for (size_t i = 0; i < made.size(); ++i) {
            for (size_t j = i + 1; j < made.size(); ++j) {
                // Connectors from the same lane start at one point, so a crossing there would mark
                // every fork as a conflict.
                if (made[i].from == made[j].from) continue;
                float di = 0.0f, dj = 0.0f;
                // Connectors into the same lane meet at their ends, so the meeting distance is
                // each one's full length. The others are tested for a crossing on the way.
                bool meet = made[i].to == made[j].to;
                if (meet) {
                    di = made[i].lane->path.GetLength();
                    dj = made[j].lane->path.GetLength();
                } else {
                    meet = Crossing(made[i].lane->path, made[j].lane->path, di, dj);
                }
                if (!meet) continue;
                made[i].lane->conflictingLanes.push_back(made[j].lane);
                made[j].lane->conflictingLanes.push_back(made[i].lane);
                at[i].push_back(di);
                at[j].push_back(dj);
            }
        }
        for (size_t i = 0; i < made.size(); ++i) {
            if (at[i].empty()) continue;
            const SplinePointList& path = made[i].lane->path;
            const auto [lo, hi] = std::minmax_element(at[i].begin(), at[i].end());
            // One zone spans all meeting points of the connector. Meetings at 9 m and 15 m on a 20
            // m path give a zone from 5 m to 19 m, and one at the very end is held to the path's
            // end.
            made[i].lane->zoneStart = path.GetFractionAtDistance(std::max(0.0f, *lo - kZoneMargin));
            made[i].lane->zoneEnd = std::min(1.0f, path.GetFractionAtDistance(*hi + kZoneMargin));
        }
        points_.push_back({name, Vector3(junction.position.x, junction.height, junction.position.z), object});
        if (junction.signals) Signals(name, *object, place);
    }

    // The light group of a signalled junction: one head per arriving road, at its stop line and
    // facing the oncoming cars. Roads along one axis share a phase; with only one axis a second
    // phase without heads gives the crossing roads their turn.
    void Signals(const std::string& name, GameObject& junction, const Place& place) {
        const auto found = approaches_.find(name);
        // No approach was recorded if every arriving lane was too short for a stop line. The
        // junction then gets no light group.
        if (found == approaches_.end() || found->second.empty()) return;
        Ref<GameObject> object = GameObject::Create("Signals");
        object->transform()->SetParent(junction.transform(), false);
        Ref<cars::TrafficLightGroup> group = object->AddComponent<cars::TrafficLightGroup>();
        group->signalsEnabled = true;
        Ref<GameObject> heads = GameObject::Create("Heads");
        heads->transform()->SetParent(object->transform(), false);
        const Vector3 centre = junction.transform()->position();
        // The first approach sets the reference axis. The absolute dot product below puts oncoming
        // roads together: headings of north, south and east give 1, -1 and 0, so the first two
        // share a phase and the third gets the other.
        const Vector3 axis = found->second.front().direction;
        cars::TrafficLightPhase along{{}, kPhaseSeconds}, across{{}, kPhaseSeconds};
        // The box is aligned to x and z and centred on the junction, so the farthest lane end on
        // either side sets the half size. An end 12 m away gives 14 m, and so a side of 28 m.
        float halfX = kBoxMargin, halfZ = kBoxMargin;
        for (const LaneEnd& end : place.arriving) {
            halfX = std::max(halfX, std::fabs(end.point.x - centre.x) + kBoxMargin);
            halfZ = std::max(halfZ, std::fabs(end.point.z - centre.z) + kBoxMargin);
        }
        for (const LaneEnd& end : place.leaving) {
            halfX = std::max(halfX, std::fabs(end.point.x - centre.x) + kBoxMargin);
            halfZ = std::max(halfZ, std::fabs(end.point.z - centre.z) + kBoxMargin);
        }
        group->junctionSize = Vector2(2.0f * halfX, 2.0f * halfZ);
        for (const Approach& approach : found->second) {
            Ref<GameObject> head = GameObject::Create("Head " + std::to_string(heads->transform()->childCount()));
            head->transform()->SetParent(heads->transform(), false);
            head->transform()->SetPosition(approach.stop);
            head->transform()->SetRotation(engine::Quaternion::LookRotation(-approach.direction, Vector3::up));
            // LinkLamps refers to these children by name, so the names must agree with the paths
            // it writes.
            for (const char* lamp : {"Green", "Amber", "Red"}) {
                Ref<GameObject> l = GameObject::Create(lamp);
                l->transform()->SetParent(head->transform(), false);
            }
            Ref<cars::TrafficCarSignalHead> signal = head->AddComponent<cars::TrafficCarSignalHead>();
            signal->controlledLanes = approach.lanes;
            (std::fabs(Vector3::Dot(approach.direction, axis)) > kStraightCos ? along : across).heads.push_back(signal);
        }
        group->phases.push_back(along);
        group->phases.push_back(across);
        n_.lightGroups.push_back(group);
    }

    // The first crossing of two point lists in x and z, as distances along each.
    static bool Crossing(const SplinePointList& a, const SplinePointList& b, float& da, float& db) {
        for (size_t i = 1; i < a.points.size(); ++i) {
            const Vector3 p = a.points[i - 1].position, r = a.points[i].position - p;
            for (size_t j = 1; j < b.points.size(); ++j) {
                const Vector3 q = b.points[j - 1].position, s = b.points[j].position - q;
                // Solves p + t * r = q + u * s in x and z. With p (0, 0), r (4, 0), q (1, -1) and
                // s (0, 4) the denominator is 16 and both t and u are 0.25, which is the point (1,
                // 0).
                const float denom = r.x * s.z - r.z * s.x;
                // Parallel segments have no single crossing, and dividing by a value near zero
                // would give meaningless fractions.
                if (std::fabs(denom) < 1e-9f) continue;
                const Vector3 qp = q - p;
                const float t = (qp.x * s.z - qp.z * s.x) / denom;
                const float u = (qp.x * r.z - qp.z * r.x) / denom;
                if (t < 0.0f || t > 1.0f || u < 0.0f || u > 1.0f) continue;
                da = a.points[i - 1].distance + t * (a.points[i].distance - a.points[i - 1].distance);
                db = b.points[j - 1].distance + u * (b.points[j].distance - b.points[j - 1].distance);
                return true;
            }
        }
        return false;
    }

    // Gives each junction a graph node named by its position key. Two junctions with the same key
    // could not be told apart, so that fails the build with both names in the error. Ids count
    // from 0 in the order of the junction names, because Run walks a sorted map.
    bool Points(std::string& error) {
        std::map<std::string, std::string> keys;
        int id = 0;
        for (const GraphPoint& point : points_) {
            const std::string key = cars::PointKey(point.position);
            const auto [found, fresh] = keys.emplace(key, point.name);
            if (!fresh) {
                error = "junctions " + found->second + " and " + point.name + " share the point key \"" + key + "\"";
                return false;
            }
            Ref<GameObject> object = GameObject::Create("Point " + key);
            object->transform()->SetParent(point.parent->transform(), false);
            object->transform()->SetPosition(point.position);
            object->AddComponent<cars::SinglePointGraphNode>()->id = id++;
        }
        return true;
    }

    struct GraphPoint {
        std::string name;
        Vector3 position;
        Ref<GameObject> parent;
    };

    // The road lanes arriving at a signalled junction from one road piece and direction.
    struct Approach {
        std::vector<Ref<TrafficCarLane>> lanes;
        Vector3 stop;
        Vector3 direction;  // of travel, level
    };

    // The arguments are held by reference, so a Builder must not outlive them.
    const WorldDescription& d_;
    const GeneratorSettings& s_;
    GeneratedWorld& w_;
    CarLaneNetwork& n_;
    std::map<std::string, Place> places_;
    std::map<std::string, std::vector<Approach>> approaches_;
    std::vector<GraphPoint> points_;
    std::vector<Ref<GameObject>> scratch_;
};

}  // namespace

// Returns true with an empty root if no road carries cars. The key check comes last, so the
// network may already be filled when this returns false.
bool BuildCarLanes(const WorldDescription& description, const GeneratorSettings& settings, GeneratedWorld& world,
                   CarLaneNetwork& network, std::string& error) {
    Builder builder(description, settings, world, network);
    return builder.Run(error);
}

namespace {

using json = nlohmann::json;

constexpr int kRoadLayer = 8;
constexpr int kTerrainLayer = 9;
constexpr int kVehicleLayer = 10;
constexpr int kTrafficLayer = 11;
constexpr int kPoolCars = 16;
constexpr const char* kCarPrefab = "prefabs/traffic/SensorCar";
constexpr const char* kEnforcementCarPrefab = "prefabs/traffic/EnforcementCar";

// Sets one bit per layer: layers 8 and 9 give 256 + 512 = 768. Layers must lie between 0 and 30 to
// fit the int.
json Mask(std::initializer_list<int> layers) {
    int value = 0;
    for (int layer : layers) value |= 1 << layer;
    return json{{"value", value}};
}

// Each signal head's lamp sets are its children of those names.
void LinkLamps(json& object, const std::string& path) {
    // References are full paths from the root, such as "Car lanes/Cars junction
    // X/Signals/Heads/Head 0/Green", so the path grows by one name at each level of the recursion.
    const std::string here = path.empty() ? object["name"].get<std::string>() : path + "/" + object["name"].get<std::string>();
    if (object.contains("components")) {
        for (json& component : object["components"]) {
            if (component["type"] != "TrafficCarSignalHead") continue;
            component["fields"]["greenLamps"] = json::array({json{{"ref", here + "/Green"}}});
            component["fields"]["amberLamps"] = json::array({json{{"ref", here + "/Amber"}}});
            component["fields"]["redLamps"] = json::array({json{{"ref", here + "/Red"}}});
        }
    }
    if (object.contains("children"))
        for (json& child : object["children"]) LinkLamps(child, here);
}

json Vec(float x, float y, float z) { return json::array({x, y, z}); }

// The capture rectangle overlaps its neighbours by this much, so that a lane whose middle lies on
// a cell's edge is still a spawn lane (the rectangles hold points strictly inside).
constexpr float kCaptureOverlap = 0.01f;

json Spawner(const std::string& name, float x, float z, float tileSize) {
    // Cars are activated over twice the tile's side but lanes captured over just one tile: 400 m
    // and 200.02 m for a 200 m tile.
    const float activation = tileSize * 2.0f;
    const float capture = tileSize + 2.0f * kCaptureOverlap;
    return json{{"name", name},
                {"position", Vec(x, 0.0f, z)},
                {"components", json::array({json{{"type", "TrafficCarSpawner"},
                                                  {"fields", json{{"activationSize", json{{"x", activation}, {"y", activation}}},
                                                                  {"captureSize", json{{"x", capture}, {"y", capture}}},
                                                                  {"freeSpaceMask", Mask({kVehicleLayer, kTrafficLayer})},
                                                                  {"visibilityMask", Mask({0, kRoadLayer, kTerrainLayer})},
                                                                  {"groundMask", Mask({kRoadLayer, kTerrainLayer})}}}}})}};
}

// The manager, the ticker, the pool and the spawners.
json CarTraffic(const CarLaneNetwork& network, float tileSize) {
    json pool = json::array();
    // Pooled cars are written inactive, so none stands in the world until it is taken into use.
    for (int i = 0; i < kPoolCars; ++i)
        pool.push_back(json{{"prefab", kCarPrefab}, {"name", "Car " + std::to_string(i)}, {"active", false}});
    pool.push_back(json{{"prefab", kEnforcementCarPrefab}, {"name", "Enforcement car"}, {"active", false}});
    json children = json::array();
    children.push_back(json{{"name", "Car pool"},
                            {"components", json::array({json{{"type", "TrafficCarPool"}}})},
                            {"children", std::move(pool)}});
    // Used as an ordered set: the flag is never read, many lanes in a tile yield one spawner, and
    // the output order is stable.
    std::map<std::pair<long, long>, bool> cells;
    for (const auto* list : {&network.lanes, &network.connectors}) {
        for (const Ref<cars::TrafficCarLane>& lane : *list) {
            const Vector3 middle = lane->GetMidpoint();
            // Floor is needed for negative coordinates, where a bare cast would round towards
            // zero. With 200 m tiles, x = -30 falls in cell -1, whose centre is at -100. The tile
            // size must be positive.
            cells[{long(std::floor(middle.x / tileSize)), long(std::floor(middle.z / tileSize))}] = true;
        }
    }
    for (const auto& [cell, _] : cells) {
        const float x = (float(cell.first) + 0.5f) * tileSize, z = (float(cell.second) + 0.5f) * tileSize;
        children.push_back(Spawner("Spawner " + std::to_string(cell.first) + " " + std::to_string(cell.second), x, z, tileSize));
    }
    return json{{"name", "Car traffic"},
                {"components", json::array({json{{"type", "TrafficCarManager"}}, json{{"type", "TrafficCarSpawnTicker"}}})},
                {"children", std::move(children)}};
}

}  // namespace

// Appends the lane objects and the car traffic to the world scene. Both failures return before
// anything is appended, so `worldObjects` is then unchanged, though the roads' waypoints may
// already be switched off.
bool AddCarLanes(const WorldDescription& description, const GeneratorSettings& settings, GeneratedWorld& world,
                 std::vector<nlohmann::json>& worldObjects, std::string& error) {
    CarLaneNetwork network;
    if (!BuildCarLanes(description, settings, world, network, error)) return false;
    if (!network.root) return true;
    nlohmann::json scene;
    if (!SceneWriter::Write({network.root}, scene, error, "car")) return false;
    for (nlohmann::json& object : scene["objects"]) {
        // The lamps must be linked before the object is moved into the list, which leaves this one
        // empty.
        LinkLamps(object, "");
        worldObjects.push_back(std::move(object));
    }
    worldObjects.push_back(CarTraffic(network, description.tileSize));
    return true;
}

}  // namespace longhaul::worldgen
