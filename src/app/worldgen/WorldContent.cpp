/*
 * Turns the world's description and its generated road network into scene JSON, asset files, the
 * route graph and a scripted drive. BuildGraph fills graph_, which Route searches and
 * NavigationAsset writes; BuildDistances routes between the delivery points and fills distances_,
 * which WorldScene writes into the location registry. Build runs those steps in order, then adds
 * ground and locations to the tile lists, barriers to the live network, and files to the output
 * map. AddIndex follows with the tile names, as the world scene it writes carries the distances.
 * Fallible steps return false with one line in error.
 */
#include "app/worldgen/WorldContent.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "app/worldgen/RoadMeshContent.h"
#include "app/worldgen/SceneWriter.h"
#include "app/worldgen/WorldLayout.h"
#include "app/worldgen/WorldOutput.h"
#include "game/traffic/JunctionArea.h"
#include "game/traffic/RoadArea.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/traffic/WaypointBarrier.h"
#include "game/world/LaneSearch.h"
#include "game/world/NavLane.h"
#include "game/world/NavigationManager.h"
#include "game/world/RoadGraph.h"
#include "game/world/RouteComputation.h"
#include "platform/io/Debug.h"
#include "platform/render/Animator.h"

namespace longhaul::worldgen {

namespace {

using json = nlohmann::json;

constexpr int kRoadLayer = 8;
constexpr int kZoneLayer = 13;
// Height of the lamp over each drop point (m).
constexpr float kBayLampHeight = 5.0f;
// A bay's trigger volume, in its own frame (z along the way in): it holds the wheels of a truck
// standing in it from half a metre below the bay's point to 2.5 m above.
constexpr float kBayWidth = 4.0f;
constexpr float kBayHeight = 3.0f;
constexpr float kBayLength = 10.0f;
constexpr int kIgnoreRaycastLayer = 2;
constexpr float kShoulder = kRoadShoulder;
constexpr float kGroundSpacing = kRoadGroundSpacing;
constexpr float kRadiansToDegrees = 57.29577951f;

json F(float x) { return ShortFloat(x); }

json V(const Vector3& v) { return json::array({F(v.x), F(v.y), F(v.z)}); }
json V(const Point3& p) { return json::array({F(p.x), F(p.y), F(p.z)}); }
Vector3 ToVector(const Point3& p) { return Vector3(p.x, p.y, p.z); }

json Asset(const std::string& path) { return json{{"asset", path}}; }
std::string PointAsset(const std::string& name) { return "definitions/points/" + name; }
std::string CityAsset(const std::string& name) { return "definitions/locations/" + name; }

// The point name of an asset reference ("definitions/points/X" -> "X"); empty when none.
std::string PointNameOf(const json& reference) {
    // Anything but an object with a string under "asset" gives an empty name, so callers may pass
    // null. The rfind from position 0 can match just at the very start, which makes it a prefix
    // test: "definitions/points/X" gives "X", a path in another folder gives an empty name.
    if (!reference.is_object() || !reference.contains("asset") || !reference["asset"].is_string()) return {};
    const std::string path = reference["asset"].get<std::string>();
    const std::string prefix = "definitions/points/";
    return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : std::string();
}

// Yaw in degrees of a horizontal direction (0 along +z, 90 along +x).
float YawOf(const Vector3& direction) { return std::atan2(direction.x, direction.z) * kRadiansToDegrees; }

// Rotation about the vertical axis as x, y, z, w. The division turns degrees into radians before
// halving: a yaw of 90 gives a half angle of 0.785 and so [0, 0.7071, 0, 0.7071].
json Quaternion(float yawDegrees) {
    const float half = yawDegrees / kRadiansToDegrees * 0.5f;
    return json::array({F(0.0f), F(std::sin(half)), F(0.0f), F(std::cos(half))});
}

// One slab of drivable ground, 1 m thick. The collider's centre lies half a metre below the
// object, so `position` is a point of the top face and the slab tilts about the road surface
// itself; callers pass surface heights without allowing for the thickness. A level box along the
// axes gets no rotation entry.
json GroundBox(const std::string& name, const Vector3& position, float pitch, float yaw, float width, float length) {
    json box;
    box["name"] = name;
    box["position"] = V(position);
    if (pitch != 0.0f || yaw != 0.0f) box["rotation"] = json::array({F(pitch), F(yaw), F(0.0f)});
    box["layer"] = kRoadLayer;
    box["components"] = json::array({json{{"type", "BoxCollider"},
                                          {"fields", json{{"center", json::array({0, -0.5, 0})},
                                                          {"size", json::array({F(width), 1, F(length)})}}}}});
    return box;
}

// The tile an object belongs to, by its x and z alone. An object is filed once, even when it
// reaches over the tile's edge.
std::string Tile(const WorldDescription& d, float x, float z) { return TileName(x, z, d.tileSize); }

}  // namespace

// Builds graph_ from copies of the network's lanes and nodes, then lets each node work out its
// transitions. Route, NavigationAsset and BuildDistances depend on the result. A node without
// lanes ends the build with an error that names its id.
bool WorldContent::BuildGraph(std::string& error) {
    graph_ = std::make_shared<RoadGraph>();
    for (const Ref<NavLane>& nav : w_.navLanes) {
        // A copy, so that setting the component here leaves the lane's own record as it was.
        LaneRecord record = *nav->record;
        record.component = nav;
        graph_->lanes.push_back(std::move(record));
    }
    // The copies keep the order of w_.nodes, because the transitions are handed back by index
    // further down. The area and lane references are cleared in the copy; the nodes of w_ keep
    // theirs.
    for (const auto& node : w_.nodes) {
        RoadGraphNode copy = *node;
        copy.area = {};
        copy.laneRefs.clear();
        graph_->nodes.push_back(std::move(copy));
    }
    // The transitions read the lanes through the registered navigation manager.
    Ref<GameObject> object = GameObject::Create("Navigation");
    // The manager must hold the graph before the first BuildTransitions call, and the graph must
    // already have its lanes by then.
    Ref<NavigationManager> manager = object->AddComponent<NavigationManager>();
    manager->graph = graph_;
    // Each transition found is logged; the tool keeps its output to its one line.
    const engine::LogSink previous = engine::Debug::SetSink([](const engine::LogEntry&) {});
    // The transitions end up in both places: in graph_ for the route search and the navigation
    // tables, and in the network's own node of the same index.
    for (size_t i = 0; i < graph_->nodes.size(); ++i) {
        graph_->nodes[i].BuildTransitions();
        w_.nodes[i]->transitions = graph_->nodes[i].transitions;
    }
    // The former sink is put back before the check below can return, so that later messages are
    // logged as usual.
    engine::Debug::SetSink(previous);
    for (const RoadGraphNode& node : graph_->nodes) {
        if (node.laneIds.empty()) {
            error = "the graph node " + std::to_string(node.id) + " has no lanes";
            return false;
        }
    }
    return true;
}

// Runs the game's own route search over graph_, so BuildGraph must have come first. A route counts
// as found when the outcome has both a path and points; `route` is overwritten either way, so look
// at the result before using it. The points are stored in the opposite order to the outcome's, and
// the length is measured along them, not as the crow flies.
bool WorldContent::Route(const Vector3& from, const Vector3& to, RoutePolyline& route) const {
    const RoadGraphView view = RoadGraphView::Take(graph_);
    LaneSearchContext context(&view);
    RouteComputation computation(view, context);
    RouteRequest request;
    request.mode = 0;
    request.start = from;
    request.goal = to;
    request.pointSpacing = 10.0f;
    request.stepLimit = 10000;
    RouteOutcome outcome;
    computation.Compute(request, outcome);
    const bool found = !outcome.path.empty() && !outcome.routePoints.empty();
    route.points.assign(outcome.routePoints.rbegin(), outcome.routePoints.rend());
    route.length = PolylineLength(route.points);
    context.ReleaseAll();
    return found;
}

// Shortest way along the traffic waypoints, by Dijkstra's algorithm, from the waypoint nearest to
// `from` to the one nearest to `to`. It follows the `next` links, so it respects their direction.
// False when there are no waypoints or the goal cannot be reached, and `path` is then left
// untouched. If both ends share a waypoint, the path is that single point.
bool WorldContent::WaypointPath(const Vector3& from, const Vector3& to, std::vector<Vector3>& path) const {
    // Waypoints in id order, so that ties break the same way every run.
    std::vector<TrafficWaypoint*> nodes;
    // Leads from a waypoint back to its place in `nodes`, which cost and previous are indexed by.
    // A link to a waypoint outside this map is skipped in the search.
    std::map<const TrafficWaypoint*, size_t> index;
    for (const auto& [id, waypoint] : w_.waypointsById) {
        index[waypoint.get()] = nodes.size();
        nodes.push_back(waypoint.get());
    }
    // Compares squared distances on the ground plane, so height plays no part. The strict
    // comparison keeps the first of equals, which is the one earliest in id order.
    auto nearest = [&](const Vector3& p) {
        size_t best = 0;
        float bestDistance = std::numeric_limits<float>::max();
        for (size_t i = 0; i < nodes.size(); ++i) {
            const Vector3 q = nodes[i]->position();
            const float d = (q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z);
            if (d < bestDistance) bestDistance = d, best = i;
        }
        return best;
    };
    if (nodes.empty()) return false;
    const size_t start = nearest(from);
    const size_t goal = nearest(to);
    std::vector<float> cost(nodes.size(), std::numeric_limits<float>::max());
    // nodes.size() is no valid index and stands for "no predecessor". Both the check for an
    // unreachable goal and the walk back rely on it.
    std::vector<size_t> previous(nodes.size(), nodes.size());
    // Ordered by cost, then by index, so the first entry is the cheapest open waypoint and equal
    // costs are taken in a fixed order.
    std::set<std::pair<float, size_t>> open{{0.0f, start}};
    cost[start] = 0.0f;
    while (!open.empty()) {
        const auto [c, i] = *open.begin();
        open.erase(open.begin());
        // Link lengths are not negative, so a waypoint taken from the set has its final cost and
        // the search can stop at the goal.
        if (i == goal) break;
        for (const auto& next : nodes[i]->next) {
            const auto found = next ? index.find(next.get()) : index.end();
            if (found == index.end()) continue;
            const float d = c + Vector3::Distance(nodes[i]->position(), next->position());
            if (d < cost[found->second]) {
                // The old entry has to go while cost still holds its key. When a waypoint's cost
                // falls from 12 to 9, {12, k} is erased and {9, k} inserted; with cost changed
                // first, the stale entry would stay in the set. For a waypoint not reached before,
                // the erase finds nothing.
                open.erase({cost[found->second], found->second});
                cost[found->second] = d;
                previous[found->second] = i;
                open.insert({d, found->second});
            }
        }
    }
    // The start has no predecessor either, hence the separate test for start and goal being the
    // same waypoint.
    if (start != goal && previous[goal] == nodes.size()) return false;
    path.clear();
    // Walks from the goal back to the start, whose predecessor stays unset because no route can
    // beat its cost of 0. The points are therefore collected backwards and reversed below.
    for (size_t i = goal; i != nodes.size(); i = previous[i]) path.push_back(nodes[i]->position());
    std::reverse(path.begin(), path.end());
    return true;
}

// Fills distances_ with the road length between the delivery points, one entry per pair: A, B and
// C give A-B, A-C and B-C. Only the way from the first name to the second is searched, and its
// length stands for the pair. The work grows with the square of the number of locations. The first
// pair without a route stops the build.
bool WorldContent::BuildDistances(std::string& error) {
    std::vector<const LocationDesc*> points;
    for (const LocationDesc& location : d_.locations) points.push_back(&location);
    // Sorting by name fixes which point of a pair comes first, whatever the order of the
    // description.
    std::sort(points.begin(), points.end(), [](const LocationDesc* a, const LocationDesc* b) { return a->name < b->name; });
    distances_.clear();
    for (size_t i = 0; i < points.size(); ++i) {
        for (size_t j = i + 1; j < points.size(); ++j) {
            RoutePolyline route;
            if (!Route(ToVector(points[i]->marker), ToVector(points[j]->marker), route)) {
                error = "no route from " + points[i]->name + " to " + points[j]->name + " within 10000 steps";
                return false;
            }
            // Whole metres, rounded to the nearest: 1234.6 becomes 1235.
            distances_.push_back(Distance{points[i]->name, points[j]->name, static_cast<int>(std::lround(route.length))});
        }
    }
    return true;
}

// Lays the colliders that wheels stand on: a chain of tilted boxes along each road piece, a level
// square at each junction and a level box for each yard.
void WorldContent::AddGround(std::map<std::string, std::vector<json>>& tiles) const {
    const float laneWidth = GeneratorSettings{}.laneWidth;
    // pieces and centres run in parallel, the centre line at p belonging to the piece at p; the
    // loop ends with the shorter of the two.
    for (size_t p = 0; p < w_.pieces.size() && p < w_.centres.size(); ++p) {
        const RoadPiece& piece = w_.pieces[p];
        const std::vector<Vector3> line = PlaceBySpacing(w_.centres[p], kGroundSpacing, 2);
        // `lanes` counts one direction, hence the factor two: a piece with 2 lanes gets four lane
        // widths plus a shoulder on either side. The lane width is the generator's default
        // setting.
        const float width = 2.0f * laneWidth * static_cast<float>(piece.lanes) + 2.0f * kShoulder;
        for (size_t i = 1; i < line.size(); ++i) {
            const Vector3 a = line[i - 1];
            const Vector3 b = line[i];
            const Vector3 flat(b.x - a.x, 0.0f, b.z - a.z);
            const float run = flat.magnitude();
            // Points less than a millimetre apart on the plan give no usable direction for yaw and
            // pitch, so they get no box.
            if (run < 1e-3f) continue;
            const Vector3 middle = (a + b) * 0.5f;
            // Climbing gives a negative pitch: a rise of 1 m over a run of 10 m is about -5.7
            // degrees.
            const float pitch = -std::atan2(b.y - a.y, run) * kRadiansToDegrees;
            // One metre over each joint, so that neighbouring boxes leave no gap in a bend.
            const float length = Vector3::Distance(a, b) + 2.0f;
            // The box is filed by its middle, so a segment across a tile edge goes to one tile
            // only. The number at the end of the name is the segment's index along the piece; a
            // skipped segment leaves a gap in the numbers.
            tiles[Tile(d_, middle.x, middle.z)].push_back(GroundBox(
                "Ground " + piece.road + "/" + piece.from + "-" + piece.to + "/" + std::to_string(i - 1), middle, pitch,
                YawOf(flat), width, length));
        }
    }
    for (const Ref<JunctionArea>& area : w_.junctions) {
        const Vector3 c = area->transform()->position();
        // The square reaches the node's radius plus the margin from the centre on each side. It is
        // not turned towards the roads.
        const float side = 2.0f * (area->graphNode->radius + kJunctionGroundMargin);
        tiles[Tile(d_, c.x, c.z)].push_back(GroundBox("Ground " + area->gameObject()->name(), c, 0.0f, 0.0f, side, side));
    }
    for (const LocationDesc& location : d_.locations) {
        json box = GroundBox("Yard " + location.displayName, ToVector(location.yard), 0.0f, 0.0f, location.yardSize.x,
                             location.yardSize.z);
        // The surface is added to the finished box, and so before the box is moved into its tile.
        AddYardSurface(location, box);
        tiles[Tile(d_, location.yard.x, location.yard.z)].push_back(std::move(box));
    }
}

// Writes one zone object per location, with its link, drop points, lamps and optional help zone as
// children, then files the objects kept from the description. The zone object has no rotation of
// its own, so a child's local position is simply its world position minus the zone centre, and its
// yaw carries over unchanged.
void WorldContent::AddLocations(std::map<std::string, std::vector<json>>& tiles) const {
    for (const LocationDesc& l : d_.locations) {
        const std::string name = l.displayName + " Location";
        const std::string point = PointAsset(l.name);
        json drops = json::array();
        json children = json::array();
        children.push_back(json{{"name", kLocationLinkName},
                                {"components", json::array({json{{"type", "JobLocationLink"},
                                                                 {"fields", json{{"trigger", json{{"ref", name}}},
                                                                                 {"point", Asset(point)}}}}})}});
        for (const DropPointDesc& drop : l.dropPoints) {
            // The reference is a path of object names, so it must match the names given to the
            // zone object and to the child below; rename them together.
            drops.push_back(json{{"ref", name + "/" + drop.name}});
            // Shared by the bay and its lamp, which hangs straight above it. The lamp is turned by
            // half a circle and wrapped into one turn: a bay yaw of 270 gives 450 and so 90.
            const Vector3 local = ToVector(drop.position) - ToVector(l.zoneCenter);
            children.push_back(json{{"name", drop.name},
                                    {"position", V(local)},
                                    {"rotation", json::array({0, F(drop.yaw), 0})},
                                    {"components", json::array({json{{"type", "JobPointMarker"},
                                                                     {"fields", json{{"kind", drop.kind}}}},
                                                                json{{"type", "BoxCollider"},
                                                                     {"fields", json{{"isTrigger", true},
                                                                                     {"center", json::array({0, F(0.5f * kBayHeight), 0})},
                                                                                     {"size", json::array({F(kBayWidth), F(kBayHeight),
                                                                                                           F(kBayLength)})}}}}})}});
            // A lamp over the bay facing the way in; its flare shows to a viewer near it.
            children.push_back(json{{"name", DropPointLampName(drop.name)},
                                    {"position", V(local + Vector3(0.0f, kBayLampHeight, 0.0f))},
                                    {"rotation", json::array({0, F(std::fmod(drop.yaw + 180.0f, 360.0f)), 0})},
                                    {"components", json::array({json{{"type", "LensFlare"},
                                                                     {"fields", json{{"brightness", 0}}}},
                                                                json{{"type", "LightFlareFade"}}})}});
        }
        if (l.helpZone) {
            // Named as the truck's collider it waits for; its trigger's payload is the location.
            const HelpZoneDesc& help = *l.helpZone;
            json zone;
            zone["name"] = help.collider;
            zone["position"] = V(ToVector(help.center) - ToVector(l.zoneCenter));
            if (help.yaw != 0.0f) zone["rotation"] = json::array({0, F(help.yaw), 0});
            zone["layer"] = kZoneLayer;
            zone["components"] = json::array(
                {json{{"type", "BoxCollider"}, {"fields", json{{"isTrigger", true}, {"size", V(help.size)}}}},
                 json{{"type", "TutorialTriggerZone"}}});
            children.push_back(std::move(zone));
        }
        json object;
        object["name"] = name;
        object["position"] = V(l.zoneCenter);
        object["layer"] = kZoneLayer;
        // The trigger's floor lies 1 m below the zone centre whatever its height: with a height of
        // 6 m the collider's centre is at 2, and the box spans -1 to 5. DeliveryZone refers back
        // to this same object by name.
        object["components"] = json::array(
            {json{{"type", "JobLocation"}, {"fields", json{{"point", Asset(point)}, {"dropPoints", drops}}}},
             json{{"type", "BoxCollider"},
                  {"fields", json{{"isTrigger", true},
                                  {"center", json::array({0, F(0.5f * l.zoneSize.y - 1.0f), 0})},
                                  {"size", V(l.zoneSize)}}}},
             json{{"type", "DeliveryZone"}, {"fields", json{{"location", json{{"ref", name}}}}}}});
        object["children"] = std::move(children);
        tiles[Tile(d_, l.zoneCenter.x, l.zoneCenter.z)].push_back(std::move(object));
    }
    // Kept objects go in unchanged. Each needs a position of three numbers, as x and z choose the
    // tile.
    for (const json& kept : d_.kept.objects) {
        const json& p = kept["position"];
        tiles[Tile(d_, p[0].get<float>(), p[2].get<float>())].push_back(kept);
    }
}

// Puts a barrier on each lane in a location's gate list. Unlike the ground and the locations,
// which are written as JSON, the barriers become live objects in the generated network, under the
// road they stand on. Locations without gate lanes are passed over.
void WorldContent::AddGateBarriers() {
    for (const LocationDesc& l : d_.locations) {
        const auto gate = w_.gateLanes.find(l.name);
        if (gate == w_.gateLanes.end()) continue;
        for (const Ref<TrafficLane>& lane : gate->second) {
            // The barrier stands at the second waypoint and takes its direction from the third, so
            // a shorter lane gets none.
            if (!lane || lane->waypoints.size() < 3) continue;
            Ref<RoadArea> area;
            // Climbs from the lane itself through its parents to the closest one with a RoadArea.
            // A lane outside any road area gets no barrier.
            for (Ref<Transform> t = lane->transform(); t && !area; t = t->parent()) area = t->GetComponent<RoadArea>();
            if (!area) continue;
            const Ref<TrafficWaypoint>& at = lane->waypoints[1];
            const Vector3 along = lane->waypoints[2]->position() - at->position();
            // The barrier faces the oncoming traffic: the lane's direction is negated before the
            // yaw is taken, so a lane running along +x (yaw 90) gives -90. The slope is dropped to
            // keep the barrier upright.
            Ref<GameObject> object = GameObject::Create("Gate Barrier " + std::to_string(lane->laneIndex));
            object->transform()->SetParent(area->transform());
            object->transform()->SetPositionAndRotation(at->position(),
                                                        Quaternion::Euler(0.0f, YawOf(Vector3(-along.x, 0.0f, -along.z)), 0.0f));
            Ref<Animator> animator = object->AddComponent<Animator>();
            Ref<WaypointBarrier> barrier = object->AddComponent<WaypointBarrier>();
            barrier->waypoint = at;
            barrier->animator = animator;
        }
    }
}

// Gives each city one marker on the road, at the waypoint nearest to its centre on the ground
// plane. Only waypoints under the road areas are looked at. Without any waypoint a city gets no
// marker.
json WorldContent::RelocationPoints() const {
    static const std::string kRoot = "Relocation Points";
    json markers = json::array();
    json refs = json::array();
    for (const CityDesc& city : d_.cities) {
        const Vector3 centre(city.position.x, 0.0f, city.position.z);
        Ref<TrafficWaypoint> best;
        float bestDistance = std::numeric_limits<float>::max();
        for (const Ref<RoadArea>& area : w_.roads) {
            for (const Ref<TrafficWaypoint>& w : area->GetComponentsInChildren<TrafficWaypoint>(true)) {
                const Vector3 p = w->position();
                const float d = Vector3::Distance(Vector3(p.x, 0.0f, p.z), centre);
                // Among equally near waypoints the lowest id wins, so the choice does not hang on
                // the order in which the roads are visited.
                if (d < bestDistance || (d == bestDistance && best && w->id < best->id)) {
                    bestDistance = d;
                    best = w;
                }
            }
        }
        if (!best) continue;
        const std::string name = "Relocation " + city.name;
        markers.push_back(json{{"name", name}, {"position", V(best->position())}});
        refs.push_back(json{{"ref", kRoot + "/" + name}});
    }
    // The markers are children of an inactive root, and pointObjects lists them by path in city
    // order.
    return json{{"name", kRoot},
                {"active", false},
                {"components", json::array({json{{"type", "ChildContainerRoot"}, {"fields", json{{"pointObjects", refs}}}}})},
                {"children", markers}};
}

// Builds the world scene: the manager with one trigger per tile, the location registry, the
// relocation points and the kept world objects. The registry's distance table comes from
// distances_, so BuildDistances must have run.
json WorldContent::WorldScene(const std::vector<std::string>& tileNames) const {
    json objects = json::array();
    json triggerRefs = json::array();
    // Half the diagonal of a square tile plus the load distance, so that a point within that
    // distance of any part of the tile lies inside the sphere. A 1000 m tile with a load distance
    // of 500 m gives 707.1 + 500 = 1207.1 m.
    const float radius = d_.tileSize * 0.70710678f + static_cast<float>(d_.kept.loadDistance);
    json tileObjects = json::array();
    for (const std::string& tile : tileNames) {
        long column = 0, row = 0;
        // Column and row are read back from the tile's name, and half a tile is added to reach its
        // centre: with 1000 m tiles, Tile_2_-1 is centred on x 2500, z -500. Names must have this
        // form, as the numbers stay 0 otherwise.
        std::sscanf(tile.c_str(), "Tile_%ld_%ld", &column, &row);
        const Vector3 centre((static_cast<float>(column) + 0.5f) * d_.tileSize, 0.0f,
                             (static_cast<float>(row) + 0.5f) * d_.tileSize);
        const std::string name = "Trigger " + tile;
        // The triggers become children of the object "World", hence the path. TriggerTile refers
        // to its own collider in the same way.
        triggerRefs.push_back(json{{"ref", "World/" + name}});
        tileObjects.push_back(json{
            {"name", name},
            {"position", V(centre)},
            {"layer", kIgnoreRaycastLayer},
            // The sphere only holds the tile's reach, which the world manager tests against the
            // truck's position; switched off, it stays out of the physics, where every car on
            // the loaded roads would touch several of these spheres at every step.
            {"components", json::array({json{{"type", "SphereCollider"},
                                              {"enabled", false},
                                              {"fields", json{{"isTrigger", true}, {"radius", F(radius)}}}},
                                        json{{"type", "TriggerTile"},
                                             {"fields", json{{"sceneName", tile}, {"collider", json{{"ref", "World/" + name}}}}}}})}});
    }
    json world;
    world["name"] = "World";
    world["components"] = json::array(
        {json{{"type", "WorldManager"},
              {"fields", json{{"loadDistance", d_.kept.loadDistance},
                              {"loadSharedScenes", d_.kept.loadSharedScenes},
                              {"streamingTiles", json::array()},
                              {"triggerTiles", triggerRefs}}}},
         json{{"type", "WorldPositionReporter"}}});
    world["children"] = std::move(tileObjects);
    objects.push_back(std::move(world));

    json locations = json::array();
    json points = json::array();
    for (const CityDesc& city : d_.cities) {
        // A city without locations is left out, by the same condition under which Build writes no
        // asset for it; the registry would otherwise refer to a city file that Build does not
        // make.
        bool used = false;
        for (const LocationDesc& l : d_.locations) used = used || l.city == city.name;
        if (used) locations.push_back(Asset(CityAsset(city.name)));
    }
    // Delivery points are listed city by city, each group in description order. A location whose
    // city is not among the described ones does not appear.
    for (const CityDesc& city : d_.cities) {
        for (const LocationDesc& l : d_.locations) {
            if (l.city == city.name) points.push_back(Asset(PointAsset(l.name)));
        }
    }
    json table = json::array();
    for (const Distance& distance : distances_) {
        table.push_back(json{{"first", Asset(PointAsset(distance.first))},
                             {"second", Asset(PointAsset(distance.second))},
                             {"metres", distance.metres}});
    }
    json registry{{"locations", locations}, {"deliveryPoints", points}, {"distances", table}};
    // The key is written only when a template job was given, rather than as null.
    if (!d_.kept.templateJob.is_null()) registry["templateJob"] = d_.kept.templateJob;
    objects.push_back(json{{"name", "Locations"},
                           {"components", json::array({json{{"type", "LocationRegistry"}, {"fields", registry}}})}});
    objects.push_back(RelocationPoints());
    for (const json& object : d_.kept.worldObjects) objects.push_back(object);
    return json{{"objects", objects}};
}

// Writes graph_ as plain tables, in the graph's own order. It needs BuildGraph first, which also
// supplies the nodes' transitions. Lanes are named by id throughout, so the lanes' component
// references are not written.
json WorldContent::NavigationAsset() const {
    json lanes = json::array();
    for (const LaneRecord& lane : graph_->lanes) {
        json connections = json::array();
        for (const LaneConnection& c : lane.connections) {
            connections.push_back(json{{"targetLaneId", c.targetLaneId},
                                       {"exitPointIndex", c.exitPointIndex},
                                       {"entryPointIndex", c.entryPointIndex}});
        }
        lanes.push_back(json{{"id", lane.id},
                             {"startPoint", V(lane.startPoint)},
                             {"endPoint", V(lane.endPoint)},
                             {"startDirection", V(lane.startDirection)},
                             {"endDirection", V(lane.endDirection)},
                             {"length", F(lane.length)},
                             {"nodeIndex", lane.nodeIndex},
                             {"nodeIds", lane.nodeIds},
                             {"siblingIds", lane.siblingIds},
                             {"selfLinked", lane.selfLinked},
                             {"connections", connections}});
    }
    json nodes = json::array();
    for (const RoadGraphNode& node : graph_->nodes) {
        json transitions = json::array();
        for (const RoadGraphTransition& t : node.transitions) {
            transitions.push_back(json{{"fromLaneId", t.fromLaneId}, {"toLaneId", t.toLaneId}, {"viaLaneIds", t.viaLaneIds}});
        }
        nodes.push_back(json{{"id", node.id},
                             {"position", V(node.position)},
                             {"radius", F(node.radius)},
                             {"laneIds", node.laneIds},
                             {"laneIdList", node.laneIdList},
                             {"exits", node.exits},
                             {"transitions", transitions}});
    }
    return json{{"lanes", lanes}, {"nodes", nodes}};
}

// Where the truck stands in a new career: on the first end lane of the start location, startBack
// metres along it. Fails when the start is not in the description, has no end lane, or the lane is
// too short. PatchGameConfig and DriveScript both use it, which keeps the scripted drive in step
// with the configured start.
bool WorldContent::StartPose(Vector3& position, float& yaw, std::string& error) const {
    const LocationDesc* start = d_.FindLocation(d_.kept.start);
    const auto lanes = w_.endLanes.find(d_.kept.start);
    if (!start || lanes == w_.endLanes.end() || lanes->second.empty()) {
        error = "world: the start location " + d_.kept.start + " has no access road";
        return false;
    }
    const TrafficLane& lane = *lanes->second.front();
    std::vector<Vector3> points;
    for (const auto& waypoint : lane.waypoints) points.push_back(waypoint->position());
    // startBack metres out of the yard along the lane leaving it, facing out.
    const std::vector<Vector3> rest = TrimPolyline(points, d_.kept.startBack, 0.0f);
    // Two points are needed, the second one giving the heading.
    if (rest.size() < 2) {
        error = "world: the access lane of " + d_.kept.start + " is shorter than startBack";
        return false;
    }
    position = rest[0];
    yaw = YawOf(rest[1] - rest[0]);
    return true;
}

// Sets the start pose in the game's configuration. The file is read from the content folder, but
// the changed text goes to `files`; nothing is written to disk here. Without a start location
// there is nothing to patch, which counts as success.
bool WorldContent::PatchGameConfig(std::map<std::string, std::string>& files, std::string& error) const {
    if (d_.kept.start.empty()) return true;
    Vector3 position;
    float yaw = 0.0f;
    if (!StartPose(position, yaw, error)) return false;
    const std::string relative = "config/GameManager.prefab.json";
    std::ifstream in(d_.ContentPath(relative), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    if (!in || text.empty()) {
        error = d_.ContentPath(relative) + ": cannot be read";
        return false;
    }
    // Only the two fields are rewritten; the rest of the file stays as it is.
    auto replace = [&](const std::string& key, const std::vector<float>& values) {
        // Finds the quoted key, then the next opening and closing bracket. Each search is skipped
        // once one has failed, so the single test of `close` covers all three. The first closing
        // bracket ends the list, so the old value must be a flat array.
        const size_t at = text.find("\"" + key + "\"");
        const size_t open = at == std::string::npos ? at : text.find('[', at);
        const size_t close = open == std::string::npos ? open : text.find(']', open);
        if (close == std::string::npos) return false;
        // The text before the key on its line is reused as the indent, so the key should come
        // first on its line. On the first line of the text rfind gives npos, and adding 1 wraps it
        // to 0, the start.
        const size_t lineStart = text.rfind('\n', at) + 1;
        const std::string indent = text.substr(lineStart, at - lineStart);
        std::string list = "[\n";
        for (size_t i = 0; i < values.size(); ++i) {
            list += indent + "  " + F(values[i]).dump() + (i + 1 < values.size() ? ",\n" : "\n");
        }
        list += indent + "]";
        // The count includes both brackets: with them at 20 and 50, 31 characters are replaced.
        text.replace(open, close + 1 - open, list);
        return true;
    };
    const float half = yaw / kRadiansToDegrees * 0.5f;
    // Half a metre above the lane, as the truck's spawn expects.
    if (!replace("startPosition", {position.x, position.y + 0.5f, position.z}) ||
        !replace("startRotation", {0.0f, std::sin(half), 0.0f, std::cos(half)})) {
        // One of the lists may already have been replaced in `text`, but the text is stored only
        // after both succeeded.
        error = d_.ContentPath(relative) + ": no startPosition or startRotation";
        return false;
    }
    files[relative] = text;
    return true;
}

// Writes a drive from the template job's pickup to its destination: start the engine, follow
// waypoints, slow down at the marker and park. No drive file in the description means no script,
// which is a success.
bool WorldContent::DriveScript(std::map<std::string, std::string>& files, std::string& error) const {
    if (d_.kept.driveFile.empty()) return true;
    // A missing key yields null, from which PointNameOf makes an empty name; the lookup result is
    // checked below.
    const LocationDesc* pickup = d_.FindLocation(PointNameOf(d_.kept.templateJob.value("pickup", json())));
    const LocationDesc* destination = d_.FindLocation(PointNameOf(d_.kept.templateJob.value("destination", json())));
    if (!pickup || !destination) {
        error = "world.drive: the tutorial job names no pickup or destination of the description";
        return false;
    }
    // The drive starts where a new career's truck stands when the job starts at its depot.
    Vector3 from = ToVector(pickup->marker);
    float yaw = 0.0f;
    if (pickup->name == d_.kept.start && !StartPose(from, yaw, error)) return false;
    std::vector<Vector3> path;
    if (!WaypointPath(from, ToVector(destination->marker), path)) {
        error = "world.drive: no road from " + pickup->name + " to " + destination->name;
        return false;
    }
    std::vector<Vector3> steps;
    float run = 0.0f;
    // The first waypoint is left out because the truck starts there, and the last because the
    // destination's marker takes its place. `run` restarts at 0 after each step, so steps are at
    // least driveSpacing apart along the road: waypoints every 10 m with a spacing of 25 m give
    // steps at 30, 60 and so on.
    for (size_t i = 1; i + 1 < path.size(); ++i) {
        run += Vector3::Distance(path[i - 1], path[i]);
        if (run >= d_.kept.driveSpacing) {
            steps.push_back(path[i]);
            run = 0.0f;
        }
    }
    std::ostringstream out;
    auto number = [](float x) { return F(x).dump(); };
    out << "{\n  \"scene\": \"Game\",\n  \"source\": \"Tilt\",\n  \"steeringMode\": 1,\n  \"end\": 8.0,\n  \"steps\": [\n"
        << "    { \"at\": 0.00, \"raise\": \"UIEvents.OnEngineStartPressed\" },\n"
        << "    { \"at\": 1.50, \"raise\": \"UIEvents.OnEngineStartReleased\" },\n";
    for (const Vector3& p : steps) {
        // Coordinates are rounded to a tenth of a metre, 12.34 becoming 12.3.
        const float y = std::round(p.y * 10.0f) / 10.0f;
        out << "    { \"at\": 2.00, \"waypoint\": [" << number(std::round(p.x * 10.0f) / 10.0f) << ", " << number(y) << ", "
            << number(std::round(p.z * 10.0f) / 10.0f) << "], \"speed\": " << number(d_.kept.driveSpeed)
            << ", \"radius\": 8, \"timeout\": 60 },\n";
    }
    const Point3& m = destination->marker;
    // The last leg aims at the exact marker, at no more than 40, with a wider radius and a longer
    // timeout than the steps before. The brake is held until the handbrake is set. These fixed
    // lines follow in every script, so the waypoint lines above can all end in a comma.
    out << "    { \"at\": 2.00, \"waypoint\": [" << number(m.x) << ", " << number(m.y) << ", " << number(m.z)
        << "], \"speed\": " << number(std::min(d_.kept.driveSpeed, 40.0f)) << ", \"radius\": 12, \"timeout\": 120 },\n"
        << "    { \"at\": 2.00, \"call\": \"ReleaseThrottle\" },\n"
        << "    { \"at\": 2.00, \"call\": \"ReleaseSteer\" },\n"
        << "    { \"at\": 2.00, \"call\": \"PressBrake\" },\n"
        << "    { \"at\": 6.00, \"call\": \"SetHandbrake\", \"value\": 1.0 },\n"
        << "    { \"at\": 6.00, \"call\": \"ReleaseBrake\" }\n  ]\n}\n";
    files[d_.kept.driveFile] = out.str();
    return true;
}

// Fills the tile lists and the files, all but the scene index, which AddIndex adds. On false the
// maps may already hold part of the result, since ground and locations are added before the
// configuration and the drive script are tried.
bool WorldContent::Build(std::map<std::string, std::vector<json>>& tileExtras, std::map<std::string, std::string>& files,
                         std::string& error) {
    // A graph that already exists is used again. The distances need it, so this comes first.
    if (!graph_ && !BuildGraph(error)) return false;
    if (!BuildDistances(error)) return false;
    AddGround(tileExtras);
    AddLocations(tileExtras);
    AddGateBarriers();
    if (!PatchGameConfig(files, error) || !DriveScript(files, error)) return false;

    for (const LocationDesc& l : d_.locations) {
        // The parking angle is written twice, as a quaternion and as Euler angles; both come from
        // parkingYaw and must stay equal.
        json fields{{"kind", Asset(CityAsset(l.kind))},
                    {"displayName", l.displayName},
                    {"parkingPosition", V(l.parking)},
                    {"parkingRotation", Quaternion(l.parkingYaw)},
                    {"parkingEuler", json::array({0, F(l.parkingYaw), 0})},
                    {"markerPosition", V(l.marker)},
                    {"targetOfferCount", l.offers}};
        files["definitions/points/" + l.name + ".asset.json"] =
            SceneWriter::Dump(json{{"type", "DeliveryPoint"}, {"fields", fields}});
    }
    for (const CityDesc& city : d_.cities) {
        json points = json::array();
        for (const LocationDesc& l : d_.locations) {
            if (l.city == city.name) points.push_back(Asset(PointAsset(l.name)));
        }
        // No file for a city without locations; WorldScene leaves the same cities out of the
        // registry.
        if (points.empty()) continue;
        json fields{{"displayName", city.name},
                    {"position", json::array({F(city.position.x), F(city.height), F(city.position.z)})},
                    {"points", points}};
        files["definitions/locations/" + city.name + ".asset.json"] =
            SceneWriter::Dump(json{{"type", "CityLocation"}, {"fields", fields}});
    }
    files["world/Navigation.tables.json"] = SceneWriter::Dump(NavigationAsset());
    return true;
}

// Writes the world scene and the list of scenes. `tileNames` feeds both, so each tile's trigger
// finds its scene under the same name in the list.
void WorldContent::AddIndex(const std::vector<std::string>& tileNames, std::map<std::string, std::string>& files) const {
    files["scenes/World.scene.json"] = SceneWriter::Dump(WorldScene(tileNames));
    json scenes = json::array();
    for (const SceneEntry& scene : d_.kept.scenes) {
        // A scene without a file of its own gets the default path, so "Menu" becomes
        // scenes/Menu.scene.json. The tiles below are listed under world/ instead.
        scenes.push_back(json{{"name", scene.name}, {"file", scene.file.empty() ? "scenes/" + scene.name + ".scene.json" : scene.file}});
    }
    for (const std::string& tile : tileNames) scenes.push_back(json{{"name", tile}, {"file", "world/" + tile + ".scene.json"}});
    files["scenes.json"] = SceneWriter::Dump(json{{"scenes", scenes}});
}

}  // namespace longhaul::worldgen
