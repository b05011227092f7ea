/*
 * Builds the drivable network of a world: road areas with lanes of waypoints, junction areas with
 * connecting curves and lights, and the navigation lanes and graph nodes on top. Run drives the
 * steps in a fixed order: roads come first, because they collect the approaches that the junctions
 * are built from. Links that cross from one area to another are first stored as waypoint ids, with
 * the waypoint listed in borderWaypoints, and become pointers in ResolveBorders. The previous
 * links and junction movements are built before that, so they stop at an area's edge. The first
 * failing step ends the run with one line in error.
 */
#include "app/worldgen/WorldGenerator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "app/worldgen/WorldLayout.h"
#include "game/traffic/JunctionArea.h"
#include "game/traffic/RoadArea.h"
#include "game/traffic/TrafficJunction.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficLaneGroup.h"
#include "game/traffic/TrafficLight.h"
#include "game/traffic/TrafficLightController.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/world/NavLane.h"
#include "game/world/RoadGraph.h"

namespace longhaul::worldgen {

namespace {

// One end of a road piece at a junction: the lanes arriving there and those leaving it.
struct Approach {
    std::string road;
    std::string piece;
    Ref<RoadArea> area;
    // From the junction centre along the piece.
    Vector3 outward;
    std::vector<Ref<TrafficWaypoint>> arriving;  // last waypoints, lane order
    std::vector<Ref<TrafficWaypoint>> leaving;   // first waypoints, lane order
};

// Filled by BuildRoads and consumed by BuildJunction. The desc pointer refers into the
// description, which has to stay unchanged while the generator runs.
struct JunctionBuild {
    const JunctionDesc* desc = nullptr;
    float radius = 0.0f;
    // In the order in which the roads and their ends are met. The order matters: the first
    // approach sets the axis for light list A, and the indices are shared with the entries and
    // lights of the junction.
    std::vector<Approach> approaches;
};

// Holds references to the description, the settings and the world, so all three must outlive it.
// The maps below collect state over one Run.
class Generator {
public:
    Generator(const WorldDescription& description, const GeneratorSettings& settings, GeneratedWorld& world)
        : d_(description), s_(settings), w_(world) {}

    bool Run(std::string& error);

private:
    Vector3 At(const PlaceXZ& p, float height = 0.0f) const { return Vector3(p.x, height, p.z); }
    static float HorizontalDistance(const Vector3& a, const Vector3& b) {
        return Vector3::Distance(Vector3(a.x, 0.0f, a.z), Vector3(b.x, 0.0f, b.z));
    }
    // Callers pass absolute positions, not offsets from the parent: AddGroup, for example, hands
    // over the area's own position to put the group at the same spot.
    Ref<GameObject> Child(const Ref<GameObject>& parent, const std::string& name, const Vector3& position) {
        Ref<GameObject> object = GameObject::Create(name);
        object->transform()->SetParent(parent->transform());
        object->transform()->SetPosition(position);
        return object;
    }
    bool AddId(const Ref<TrafficWaypoint>& waypoint, std::string id, std::string& error);
    void FillLane(TrafficLane& lane, const std::vector<Vector3>& points, float speed, bool bendSpeeds);
    Ref<TrafficLaneGroup> AddGroup(TrafficArea& area, const std::string& name, bool junction, bool dense);
    bool BuildRoads(std::string& error);
    bool BuildJunction(JunctionBuild& junction, std::string& error);
    bool ResolveBorders(std::string& error);
    bool BuildNavigation(std::string& error);

    const WorldDescription& d_;
    const GeneratorSettings& s_;
    GeneratedWorld& w_;
    // Keyed by name, so Run builds the junctions in name order and the graph node ids follow that
    // order, not the description's. A place that is missing here counts as a dead end in
    // BuildRoads, where the lanes turn round.
    std::map<std::string, JunctionBuild> junctions_;
    // Per junction: the entries of each approach and the approach's light.
    struct Signals {
        // Indexed like the junction's approaches, then by lane; lights uses the same approach
        // index and holds empty references at a junction without signals.
        std::vector<std::vector<Ref<TrafficWaypoint>>> entries;
        std::vector<Ref<TrafficLight>> lights;
    };
    // BuildJunction fills this, and Run reads it back once the movements exist, to give each one
    // the light of its entry.
    std::map<const TrafficJunction*, Signals> junctionLights_;
};

// The insertion doubles as the uniqueness test. The waypoint receives its id only when that
// succeeds, so a rejected waypoint doesn't carry an id that belongs to another.
bool Generator::AddId(const Ref<TrafficWaypoint>& waypoint, std::string id, std::string& error) {
    if (!w_.waypointsById.emplace(id, waypoint).second) {
        error = "two waypoints with the id \"" + id + "\"";
        return false;
    }
    waypoint->id = std::move(id);
    return true;
}

// Distances restart at zero in every lane, so in a road cut into sections they count from the
// start of the section. The speed limit stays the road's own, while maxSpeed may be lowered for
// bends.
void Generator::FillLane(TrafficLane& lane, const std::vector<Vector3>& points, float speed, bool bendSpeeds) {
    float distance = 0.0f;
    for (size_t i = 0; i < points.size(); ++i) {
        Ref<TrafficWaypoint> waypoint = lane.AddWaypoint(points[i]);
        if (i > 0) distance += Vector3::Distance(points[i - 1], points[i]);
        waypoint->distance = distance;
        waypoint->speedLimit = speed;
        waypoint->maxSpeed = speed;
        if (bendSpeeds) {
            // The speed at which the sideways acceleration v²/r reaches the allowed value. With 2
            // m/s² and a radius of 50 m this gives 10 m/s, so a road of 80 km/h (22.2 m/s) is
            // slowed to 10 there; on a wide curve the minimum leaves the road's speed in force.
            const float bend = std::sqrt(s_.bendAcceleration * TurnRadiusAt(points, i));
            waypoint->maxSpeed = std::min(speed, bend);
        }
        waypoint->signalValue = 0.0f;
    }
    lane.LinkSequential();
}

// Each lane group gets a navigation lane on the same object. The order of calls is significant:
// BuildNavigation uses the position in navLanes as the record id.
Ref<TrafficLaneGroup> Generator::AddGroup(TrafficArea& area, const std::string& name, bool junction, bool dense) {
    Ref<GameObject> object = Child(area.gameObject(), name, area.transform()->position());
    Ref<TrafficLaneGroup> group = object->AddComponent<TrafficLaneGroup>();
    group->junction = junction;
    area.groups.push_back(group);
    Ref<NavLane> nav = object->AddComponent<NavLane>();
    nav->densePoints = dense;
    nav->groupKey = 0;
    w_.navLanes.push_back(nav);
    return group;
}

bool Generator::BuildRoads(std::string& error) {
    for (const JunctionDesc& junction : d_.junctions) junctions_[junction.name].desc = &junction;
    // Junction radius from the widest road through it.
    std::map<std::string, int> widest;
    // A road counts at each place its chain names, so one that passes through a junction widens it
    // as much as one that ends there.
    for (const RoadDesc& road : d_.roads) {
        for (const ChainEntry& entry : road.chain) {
            if (!entry.place.empty()) widest[entry.place] = std::max(widest[entry.place], road.lanes);
        }
    }
    // With lanes 3.5 m wide and two per direction the radius is 12 + 2 * 3.5 * 2 = 26 m. All radii
    // must be known before the next loop, since a piece is shortened by the radius at both of its
    // ends. A junction no road names gets 12 m here and is rejected in BuildJunction.
    for (auto& [name, junction] : junctions_) junction.radius = 12.0f + 2.0f * s_.laneWidth * widest[name];

    for (const RoadDesc& road : d_.roads) {
        const float speed = road.speedKmh / 3.6f;
        // Index of the last named place. A chain A, bend, B, C gives the piece A-B with one bend
        // and then B-C without any. The chain has to start with a place, and bends after the last
        // place produce nothing.
        size_t from = 0;
        for (size_t to = 1; to < road.chain.size(); ++to) {
            if (road.chain[to].place.empty()) continue;
            const std::string& a = road.chain[from].place;
            const std::string& b = road.chain[to].place;
            // This name is the stem of the waypoint ids, so it must be unique in the world. A road
            // that runs from the same place to the same next place twice would repeat its ids, and
            // AddId would stop the generation.
            const std::string piece = road.name + "/" + a + "-" + b;
            std::vector<Vector3> corners;
            PlaceXZ p;
            d_.FindPlace(a, p);
            corners.push_back(At(p, d_.PlaceHeight(a)));
            for (size_t k = from + 1; k < to; ++k) corners.push_back(At(road.chain[k].bend));
            d_.FindPlace(b, p);
            corners.push_back(At(p, d_.PlaceHeight(b)));
            // Bend heights run evenly between the two places.
            {
                float total = 0.0f;
                // Measured on the ground plane, as the bends have no height yet. For places at
                // heights 0 and 10 with legs of 30 m and 70 m, the bend gets 10 * 30 / 100 = 3.
                for (size_t k = 1; k < corners.size(); ++k) total += HorizontalDistance(corners[k - 1], corners[k]);
                float run = 0.0f;
                for (size_t k = 1; k + 1 < corners.size(); ++k) {
                    run += HorizontalDistance(corners[k - 1], corners[k]);
                    corners[k].y = corners.front().y + (corners.back().y - corners.front().y) * (run / total);
                }
            }
            // The record keeps the corners before smoothing and trimming; the finished line goes
            // to centres. Both lists grow by one per piece, so in a completed world the same index
            // refers to the same piece.
            RoadPiece record{road.name, a, b, road.lanes, speed, {}};
            for (const Vector3& corner : corners) record.corners.push_back(PlaceXZ{corner.x, corner.z});
            w_.pieces.push_back(std::move(record));
            std::vector<Vector3> centre = SmoothCorners(corners, s_.bendRadius, s_.arcStep);
            const auto ja = junctions_.find(a);
            const auto jb = junctions_.find(b);
            const float trimA = ja != junctions_.end() ? ja->second.radius : 0.0f;
            const float trimB = jb != junctions_.end() ? jb->second.radius : 0.0f;
            // After both junctions have taken their radius, 20 m must remain. Between two
            // junctions of radius 26 m the smoothed line therefore has to be at least 72 m long. A
            // city end takes nothing.
            if (PolylineLength(centre) < trimA + trimB + 20.0f) {
                error = "roads (" + road.name + "): the piece " + a + "-" + b + " is too short";
                return false;
            }
            centre = TrimPolyline(centre, trimA, trimB);
            // The height runs evenly between the two places' heights from trim to trim, so that
            // the road meets each junction at the junction's height.
            {
                const float total = PolylineLength(centre);
                float run = 0.0f;
                for (size_t k = 0; k < centre.size(); ++k) {
                    if (k > 0) run += Vector3::Distance(centre[k - 1], centre[k]);
                    centre[k].y = corners.front().y + (corners.back().y - corners.front().y) * (total > 0.0f ? run / total : 0.0f);
                }
            }
            w_.centres.push_back(centre);

            // A long piece is cut into sections of at most the section length, one area each, so
            // that every area lies in or next to the tiles of the areas it links to.
            const float length = PolylineLength(centre);
            // Rounded up so that no section exceeds the limit: 2500 m with a section length of
            // 1000 gives 3 sections of about 833 m. A section length of zero leaves the piece
            // whole.
            const int sections = d_.sectionLength > 0.0f
                                     ? std::max(1, static_cast<int>(std::ceil(length / d_.sectionLength)))
                                     : 1;
            std::vector<Ref<RoadArea>> areas;
            std::vector<Ref<TrafficLaneGroup>> groups[2];
            for (int section = 0; section < sections; ++section) {
                const std::string name = sections == 1 ? piece : piece + "/s" + std::to_string(section);
                Ref<GameObject> root = GameObject::Create("Road " + name);
                // Distance along the line to the middle of the section; for 2400 m in 3 sections
                // these are 400, 1200 and 2000 m. Trimming that much off the start makes the first
                // remaining point the place where the area's object stands.
                const float middle = length * (static_cast<float>(section) + 0.5f) / static_cast<float>(sections);
                root->transform()->SetPosition(sections == 1 ? centre[centre.size() / 2]
                                                             : TrimPolyline(centre, middle, length - middle).front());
                Ref<RoadArea> area = root->AddComponent<RoadArea>();
                // The lanes of a description count one direction, so both counts get the same
                // number and the road is twice as wide.
                area->laneCount = road.lanes;
                area->reverseLaneCount = road.lanes;
                area->laneWidth = s_.laneWidth;
                if (road.lanes >= 2) {
                    Ref<RoadProfile> profile = root->AddComponent<RoadProfile>();
                    profile->lanesPerDirection = road.lanes;
                    area->linkedComponent = profile;
                }
                w_.roads.push_back(area);
                areas.push_back(area);
                // Index 0 is the direction from a to b and index 1 the way back. The groups and
                // lanes arrays and the handling of the ends below depend on this.
                for (int direction = 0; direction < 2; ++direction) {
                    groups[direction].push_back(AddGroup(*area, direction == 0 ? "Forward" : "Reverse", false, false));
                }
            }
            // lanes[direction][section][k]; sections in forward order.
            std::vector<std::vector<Ref<TrafficLane>>> lanes[2];
            for (int direction = 0; direction < 2; ++direction) {
                lanes[direction].resize(static_cast<size_t>(sections));
                std::vector<Vector3> axis = centre;
                // Turning the axis round lets both directions use the same positive offset: seen
                // along its own travel each lane lies on the same side, which puts the two
                // directions on opposite sides of the centre line.
                if (direction == 1) std::reverse(axis.begin(), axis.end());
                for (int k = 0; k < road.lanes; ++k) {
                    // Centre of the lane, counted from the middle of the road outwards: with a
                    // width of 3.5 m lane 0 lies at 1.75 m and lane 1 at 5.25 m.
                    const float offset = (static_cast<float>(k) + 0.5f) * s_.laneWidth;
                    // The lane is sampled as a whole and divided afterwards, so the minimum is
                    // multiplied by the number of sections. Each section needs at least one point
                    // of each lane, because the lane object is placed at the first one.
                    const std::vector<Vector3> all = PlaceBySpacing(OffsetPolyline(axis, offset), s_.spacing,
                                                                    s_.minWaypointsPerLane * sections);
                    // Each point to the section its share of the lane's length falls in.
                    std::vector<std::vector<Vector3>> parts(static_cast<size_t>(sections));
                    const float total = PolylineLength(all);
                    float run = 0.0f;
                    for (size_t i = 0; i < all.size(); ++i) {
                        if (i > 0) run += Vector3::Distance(all[i - 1], all[i]);
                        // With 900 m and 3 sections, a point at 450 m gives 1.5 and falls in
                        // section 1. The last point gives exactly 3, which is one past the end, so
                        // the minimum brings it back to section 2.
                        int part = std::min(sections - 1, static_cast<int>(run / total * static_cast<float>(sections)));
                        // A reverse lane starts at b, so its first share belongs to the last
                        // section in forward order: of 3 sections, share 0 goes to section 2.
                        if (direction == 1) part = sections - 1 - part;
                        parts[static_cast<size_t>(part)].push_back(all[i]);
                    }
                    for (int section = 0; section < sections; ++section) {
                        const std::vector<Vector3>& points = parts[static_cast<size_t>(section)];
                        Ref<TrafficLaneGroup> group = groups[direction][static_cast<size_t>(section)];
                        Ref<GameObject> laneObject = Child(group->gameObject(), "Lane " + std::to_string(k), points.front());
                        Ref<TrafficLane> lane = laneObject->AddComponent<TrafficLane>();
                        lane->laneIndex = k;
                        lane->SetGroup(group);
                        group->lanes.push_back(lane);
                        FillLane(*lane, points, speed, true);
                        // Gives ids such as "A1/X-Y/s1/f/0/3": road, places, section if there are
                        // several, direction, lane and waypoint. Waypoints are numbered in the
                        // direction of travel.
                        const std::string prefix = (sections == 1 ? piece : piece + "/s" + std::to_string(section)) + "/" +
                                                   (direction == 0 ? "f" : "r") + "/" + std::to_string(k) + "/";
                        for (size_t i = 0; i < lane->waypoints.size(); ++i) {
                            if (!AddId(lane->waypoints[i], prefix + std::to_string(i), error)) return false;
                        }
                        lanes[direction][static_cast<size_t>(section)].push_back(lane);
                    }
                }
            }
            // Section to section: forward lanes onwards, reverse lanes back, by ids.
            for (int section = 0; section + 1 < sections; ++section) {
                for (int k = 0; k < road.lanes; ++k) {
                    // The two lanes lie in different areas, so only the id is noted here. Both
                    // waypoints must have been through AddId already, which is why this runs after
                    // the lanes of all sections are complete.
                    const auto link = [&](const Ref<TrafficLane>& from, const Ref<TrafficLane>& to) {
                        from->GetLastWaypoint()->nextIds.push_back(to->waypoints.front()->id);
                        w_.borderWaypoints.push_back(from->GetLastWaypoint());
                    };
                    link(lanes[0][static_cast<size_t>(section)][static_cast<size_t>(k)],
                         lanes[0][static_cast<size_t>(section + 1)][static_cast<size_t>(k)]);
                    link(lanes[1][static_cast<size_t>(section + 1)][static_cast<size_t>(k)],
                         lanes[1][static_cast<size_t>(section)][static_cast<size_t>(k)]);
                }
            }
            // Ends: a junction gets an approach; a city end turns the lanes round.
            for (int end = 0; end < 2; ++end) {
                const bool atB = end == 1;
                const auto junction = atB ? jb : ja;
                // Forward lanes arrive at b and leave a; reverse ones the other way.
                const size_t section = atB ? static_cast<size_t>(sections - 1) : 0;
                const std::vector<Ref<TrafficLane>>& arriving = lanes[atB ? 0 : 1][section];
                const std::vector<Ref<TrafficLane>>& leaving = lanes[atB ? 1 : 0][section];
                const Ref<RoadArea>& area = areas[section];
                if (junction == junctions_.end()) {
                    for (size_t k = 0; k < arriving.size(); ++k) {
                        // Lane k turns into lane k of the other direction. Both belong to the same
                        // area, so they are joined by pointer at once and need no border id.
                        arriving[k]->GetLastWaypoint()->next.push_back(leaving[k]->waypoints.front());
                    }
                    // Lane 0, the one nearest the centre line, stands for the road at this end.
                    w_.endLanes[atB ? b : a].push_back(leaving.front());
                    // Lanes arriving at the dead end are listed as gate lanes only if the piece
                    // has a junction at its other end. The list is appended to, since several
                    // roads may end at the same place.
                    if ((atB ? ja : jb) != junctions_.end()) {
                        auto& gate = w_.gateLanes[atB ? b : a];
                        gate.insert(gate.end(), arriving.begin(), arriving.end());
                    }
                    continue;
                }
                Approach approach;
                approach.road = road.name;
                approach.piece = piece;
                approach.area = area;
                const Vector3 endPoint = atB ? centre.back() : centre.front();
                // Both points are taken at height zero, so the direction is level even where the
                // road slopes. The points placed along it in BuildJunction then keep the
                // junction's height.
                approach.outward = (Vector3(endPoint.x, 0.0f, endPoint.z) - At(junction->second.desc->position)).normalized();
                for (const auto& lane : arriving) approach.arriving.push_back(lane->GetLastWaypoint());
                for (const auto& lane : leaving) approach.leaving.push_back(lane->waypoints.front());
                junction->second.approaches.push_back(approach);
            }
            from = to;
        }
    }
    return true;
}

// Needs BuildRoads to have finished, since it takes speeds and ids from the road waypoints in the
// approaches. It lays the entry lanes first and then the connectors that branch off from their
// entries.
bool Generator::BuildJunction(JunctionBuild& build, std::string& error) {
    const JunctionDesc& desc = *build.desc;
    const Vector3 c = At(desc.position, desc.height);
    const float r = build.radius;
    Ref<GameObject> root = GameObject::Create("Junction " + desc.name);
    root->transform()->SetPosition(c);
    Ref<JunctionArea> area = root->AddComponent<JunctionArea>();
    area->trafficLights = desc.signals;
    Ref<TrafficJunction> junction = root->AddComponent<TrafficJunction>();
    // Taken before the node is appended, so the id equals the node's index in nodes.
    area->graphNodeId = static_cast<int>(w_.nodes.size());
    auto node = std::make_shared<RoadGraphNode>();
    node->id = area->graphNodeId;
    node->position = c;
    node->radius = r;
    area->graphNode = node;
    w_.nodes.push_back(node);
    w_.junctions.push_back(area);
    if (build.approaches.empty()) {
        error = "junctions (" + desc.name + "): no road reaches it";
        return false;
    }

    auto mark = [&](TrafficLane& lane) {
        for (const auto& w : lane.waypoints) w->junction = junction;
    };
    // At a priority junction the first road passing through keeps its straight movements on
    // the approach lanes: they run on through the junction to the exit (priority 0).
    int through[2] = {-1, -1};
    if (!desc.signals) {
        for (const RoadDesc& road : d_.roads) {
            std::vector<int> found;
            for (size_t a = 0; a < build.approaches.size(); ++a) {
                if (build.approaches[a].road == road.name) found.push_back(static_cast<int>(a));
            }
            if (found.size() == 2) {
                through[0] = found[0];
                through[1] = found[1];
                break;
            }
        }
    }
    // Gives the opposite approach of the priority road, or -1 when approach a is not part of it.
    auto throughTarget = [&](size_t a) -> int {
        if (static_cast<int>(a) == through[0]) return through[1];
        if (static_cast<int>(a) == through[1]) return through[0];
        return -1;
    };
    // The curve from an entry to the exit point on approach b's leaving lane, entry excluded.
    auto curve = [&](const Vector3& p0, const Vector3& inward, size_t b, size_t lane) {
        const Approach& to = build.approaches[b];
        // Traffic leaves along outward, so its lane is to the right of outward, whereas the entry
        // lanes below are to the right of the inward direction.
        const Vector3 exit = c + to.outward * (r * 0.6f) +
                             RightOf(to.outward) * ((static_cast<float>(lane) + 0.5f) * s_.laneWidth);
        const Vector3 p1 = p0 + inward * (r * 0.4f);
        const Vector3 p2 = exit - to.outward * (r * 0.4f);
        // A distance of 20 m with a step of 2 m gives 10 points, and very short movements still
        // get 3. Counting starts at 1 because the entry already exists in the approach lane; the
        // last step has t = 1 and hits the exit exactly.
        const int steps = std::max(3, static_cast<int>(std::ceil(Vector3::Distance(p0, exit) / s_.connectorStep)));
        std::vector<Vector3> points;
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            const float u = 1.0f - t;
            points.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + exit * (t * t * t));
        }
        return points;
    };
    // The target belongs to a road area, so the exit is linked by id. Run relies on this: the
    // movements are built while the exits have no pointer out of the junction.
    auto finishExit = [&](const Ref<TrafficWaypoint>& last, const Ref<TrafficWaypoint>& target) {
        last->junctionExit = true;
        last->nextIds.push_back(target->id);
        w_.borderWaypoints.push_back(last);
    };

    // Signals: one light per approach, in list A or B by the approach's axis.
    Ref<TrafficLightController> controller;
    std::vector<Ref<TrafficLight>> lights(build.approaches.size());
    if (desc.signals) {
        controller = root->AddComponent<TrafficLightController>();
        for (size_t a = 0; a < build.approaches.size(); ++a) {
            const Approach& approach = build.approaches[a];
            Ref<GameObject> object = Child(root, "Light " + approach.piece, c + approach.outward * (r * 0.6f));
            lights[a] = object->AddComponent<TrafficLight>();
            // The absolute value treats opposite approaches alike. 0.7071 is the cosine of 45
            // degrees, so an approach straight across from the first (product -1) joins list A,
            // and one at a right angle (product 0) joins list B.
            const float along = std::fabs(Vector3::Dot(approach.outward, build.approaches[0].outward));
            (along >= 0.7071f ? controller->lightsA : controller->lightsB).push_back(lights[a]);
        }
    }

    // Approach lanes: from the road's end to the entry (and through, on the priority road).
    std::vector<std::vector<Ref<TrafficWaypoint>>> entries(build.approaches.size());
    for (size_t a = 0; a < build.approaches.size(); ++a) {
        const Approach& approach = build.approaches[a];
        const Vector3 in = -approach.outward;
        Ref<TrafficLaneGroup> group = AddGroup(*area, "Approach " + approach.piece, false, false);
        for (size_t k = 0; k < approach.arriving.size(); ++k) {
            const Vector3 side = RightOf(in) * ((static_cast<float>(k) + 0.5f) * s_.laneWidth);
            Ref<GameObject> laneObject = Child(group->gameObject(), "Lane " + std::to_string(k), c);
            Ref<TrafficLane> lane = laneObject->AddComponent<TrafficLane>();
            lane->laneIndex = static_cast<int>(k);
            lane->SetGroup(group);
            group->lanes.push_back(lane);
            const float speed = approach.arriving[k]->speedLimit;
            // The road ends at the full radius, so the lane continues from there with a point at
            // 0.9 and the entry at 0.6 of it. For a radius of 26 m these lie 23.4 m and 15.6 m
            // from the centre.
            std::vector<Vector3> points{c + approach.outward * (r * 0.9f) + side, c + approach.outward * (r * 0.6f) + side};
            const int target = throughTarget(a);
            size_t targetLane = 0;
            if (target >= 0) {
                targetLane = std::min(k, build.approaches[target].leaving.size() - 1);
                const std::vector<Vector3> on = curve(points.back(), in, static_cast<size_t>(target), targetLane);
                points.insert(points.end(), on.begin(), on.end());
            }
            // Without a way through, the lane is just two points in a straight line and needs no
            // bend speeds.
            FillLane(*lane, points, speed, target >= 0);
            mark(*lane);
            const std::string id = desc.name + "/" + approach.piece + "/in/" + std::to_string(k) + "/";
            for (size_t i = 0; i < lane->waypoints.size(); ++i) {
                if (!AddId(lane->waypoints[i], id + std::to_string(i), error)) return false;
            }
            // Index 1 is the point at 0.6 of the radius. On the priority road the curve's points
            // follow it in the same lane, so the entry isn't the last waypoint there.
            Ref<TrafficWaypoint> entry = lane->waypoints[1];
            entry->junctionEntry = true;
            entries[a].push_back(entry);
            if (target >= 0) finishExit(lane->GetLastWaypoint(), build.approaches[target].leaving[targetLane]);
            approach.arriving[k]->nextIds.push_back(lane->waypoints.front()->id);
            w_.borderWaypoints.push_back(approach.arriving[k]);
        }
    }
    // Connectors: from each entry to every other approach, lane k to lane k (or the outermost).
    for (size_t a = 0; a < build.approaches.size(); ++a) {
        for (size_t b = 0; b < build.approaches.size(); ++b) {
            // No movement leads back into its own approach, and the priority road's straight one
            // is already part of the approach lane. With four approaches there are 12 ordered
            // pairs; a priority road passing through leaves 10 of them to connect.
            if (a == b || throughTarget(a) == static_cast<int>(b)) continue;
            const Approach& to = build.approaches[b];
            for (size_t k = 0; k < entries[a].size(); ++k) {
                // From three arriving lanes to a road with two leaving ones, lanes 0, 1 and 2 lead
                // to 0, 1 and 1.
                const size_t target = std::min(k, to.leaving.size() - 1);
                const Ref<TrafficWaypoint>& entry = entries[a][k];
                const std::vector<Vector3> points = curve(entry->position(), -build.approaches[a].outward, b, target);
                const std::string name = build.approaches[a].piece + ">" + to.piece + "/" + std::to_string(k);
                Ref<TrafficLaneGroup> group = AddGroup(*area, "Connector " + name, true, true);
                Ref<GameObject> laneObject = Child(group->gameObject(), "Lane 0", c);
                Ref<TrafficLane> lane = laneObject->AddComponent<TrafficLane>();
                lane->SetGroup(group);
                group->lanes.push_back(lane);
                // The slower of the two roads sets the speed, and the bend may lower it further.
                FillLane(*lane, points, std::min(entry->speedLimit, to.leaving[target]->speedLimit), true);
                mark(*lane);
                for (size_t i = 0; i < lane->waypoints.size(); ++i) {
                    if (!AddId(lane->waypoints[i], desc.name + "/" + name + "/" + std::to_string(i), error)) return false;
                }
                // The entry lies in the same junction, so it is linked directly and collects one
                // successor per connector. On the priority road these come after the straight
                // continuation.
                entry->next.push_back(lane->waypoints.front());
                finishExit(lane->GetLastWaypoint(), to.leaving[target]);
            }
        }
    }
    junctionLights_[junction.get()] = {entries, lights};
    return true;
}

bool Generator::ResolveBorders(std::string& error) {
    for (const Ref<TrafficWaypoint>& border : w_.borderWaypoints) {
        for (const std::string& id : border->nextIds) {
            const auto found = w_.waypointsById.find(id);
            if (found == w_.waypointsById.end()) {
                error = "the border id \"" + id + "\" of \"" + border->id + "\" names no waypoint";
                return false;
            }
            // Keeps next free of repeats if a waypoint is listed as a border more than once or is
            // already linked. The ids stay in nextIds beside the new pointers.
            if (std::find(border->next.begin(), border->next.end(), found->second) == border->next.end()) {
                border->next.push_back(found->second);
            }
        }
    }
    return true;
}

// Works in passes over all navigation lanes rather than finishing one at a time: when any record
// is built, every lane already has its id and its points. It needs the borders resolved, since the
// node lists below follow next pointers between areas.
bool Generator::BuildNavigation(std::string& error) {
    for (size_t i = 0; i < w_.navLanes.size(); ++i) {
        NavLane& nav = *w_.navLanes[i];
        nav.record->id = static_cast<int>(i);
        nav.CollectSourceLanes();
        if (nav.container) nav.container->navLanes.push_back(w_.navLanes[i]);
    }
    for (const Ref<NavLane>& nav : w_.navLanes) {
        nav->BuildPoints();
        if (nav->points().empty()) {
            error = "the navigation lane " + nav->gameObject()->name() + " has no points";
            return false;
        }
    }
    for (const Ref<NavLane>& nav : w_.navLanes) nav->BuildRecord();
    // A junction's densely sampled lanes lie in its graph node: the route costs count their
    // point steps as the 1 m they are, where a lane outside a node counts 10 m a step.
    for (const Ref<NavLane>& nav : w_.navLanes) {
        const auto* junction = dynamic_cast<const JunctionArea*>(nav->container.get());
        // This picks out the connectors. The approach lanes lie in the junction too, but they were
        // created without dense points and keep their node index.
        if (nav->densePoints && junction && junction->graphNode) nav->record->nodeIndex = junction->graphNodeId;
    }
    for (const Ref<NavLane>& nav : w_.navLanes) {
        nav->BuildMapPoints();
        if (nav->HasBrokenLinks()) {
            error = "a broken link below " + nav->gameObject()->name();
            return false;
        }
        for (const LaneConnection& connection : nav->record->connections) {
            if (connection.exitPointIndex < 0) {
                error = "a connection of " + nav->gameObject()->name() + " with a negative exit index";
                return false;
            }
        }
    }
    // The node's lanes: the road lanes arriving at the junction and those leaving it.
    for (size_t j = 0; j < w_.junctions.size(); ++j) {
        JunctionArea& area = *w_.junctions[j];
        RoadGraphNode& node = *area.graphNode;
        // All borders are examined for each junction. One between two road sections, or belonging
        // to another junction, meets neither condition below.
        for (const Ref<TrafficWaypoint>& border : w_.borderWaypoints) {
            if (!border->lane || !border->lane->navLane) continue;
            for (const Ref<TrafficWaypoint>& n : border->next) {
                if (!n || !n->lane || !n->lane->navLane) continue;
                NavLane* from = border->lane->navLane.get();
                NavLane* to = n->lane->navLane.get();
                if (to->container.get() == &area && from->container.get() != &area) node.AddLaneId(from->record->id);
                if (from->container.get() == &area && to->container.get() != &area) {
                    node.AddLaneId(to->record->id);
                    // Connectors from several approaches can end on the same road, whose lanes
                    // share one navigation lane, so its id is entered just once.
                    if (std::find(node.exits.begin(), node.exits.end(), to->record->id) == node.exits.end()) {
                        node.exits.push_back(to->record->id);
                    }
                }
            }
        }
        // Sorting makes the lists independent of the order in which the borders were found;
        // laneIds is copied afterwards so that it has the same order.
        std::sort(node.laneIdList.begin(), node.laneIdList.end());
        std::sort(node.exits.begin(), node.exits.end());
        node.laneIds = node.laneIdList;
    }
    return true;
}

bool Generator::Run(std::string& error) {
    if (!BuildRoads(error)) return false;
    for (auto& [name, junction] : junctions_) {
        if (!BuildJunction(junction, error)) return false;
    }
    // Previous lists inside each area, then the junction movements while the exits are unlinked.
    for (const auto& [id, waypoint] : w_.waypointsById) waypoint->BuildPreviousLinks();
    for (const Ref<JunctionArea>& area : w_.junctions) {
        Ref<TrafficJunction> junction = area->GetComponent<TrafficJunction>();
        junction->Build(0);
        // Each movement is governed by the light of its entry's approach.
        const Signals& signals = junctionLights_[junction.get()];
        for (const auto& movement : junction->movements) {
            for (size_t a = 0; a < signals.entries.size(); ++a) {
                // An approach has one entry per lane, and all of them share its light. Without
                // signals the light is empty and the movement is left as it is.
                for (const auto& entry : signals.entries[a]) {
                    if (movement->entry == entry && signals.lights[a]) movement->light = signals.lights[a];
                }
            }
        }
        junction->ComputeConflicts();
    }
    if (!ResolveBorders(error)) return false;
    // Checked only now, because the links between areas have just become pointers.
    for (const Ref<TrafficArea>& area : w_.Areas()) {
        if (area->HasBrokenWaypoints()) {
            error = "a broken waypoint in " + area->gameObject()->name();
            return false;
        }
    }
    return BuildNavigation(error);
}

}  // namespace

// Roads first, then junctions, in a list assembled anew at each call.
std::vector<Ref<TrafficArea>> GeneratedWorld::Areas() const {
    std::vector<Ref<TrafficArea>> areas(roads.begin(), roads.end());
    areas.insert(areas.end(), junctions.begin(), junctions.end());
    return areas;
}

// The generator adds to the world and clears nothing, and node and navigation ids are positions in
// its lists, so it should be given an empty one. After a failure the world keeps whatever was
// built up to that point.
bool GenerateWorld(const WorldDescription& description, const GeneratorSettings& settings, GeneratedWorld& world,
                   std::string& error) {
    Generator generator(description, settings, world);
    return generator.Run(error);
}

}  // namespace longhaul::worldgen
