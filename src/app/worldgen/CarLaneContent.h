#pragma once
// The lanes of the sensor-driven cars, for the roads the description marks "traffic": "cars".
// - Each road piece gets one car-lane group per direction, its lanes offset from the piece's
//   centre line (lane k at (k + 0.5) lane widths to the right of travel, lane 0 innermost) by the
//   lane authoring tool's offset spline; each lane's point list is that spline's control points.
// - Lane speeds: the road's speed outside its speed zones; a zone per run of road waypoints whose
//   bend speed is below the road's, reaching halfway to the waypoints on either side.
// - At a junction each arriving lane gets connector lanes (no group) to the other car roads: the
//   straight on to the same lane index, left turns from the leftmost lane to the leftmost, right
//   turns from the rightmost to the rightmost. Connectors that cross or end on the same lane
//   conflict: each lists the others, and its conflict zone spans the crossings with 4 m either
//   side; their stop line is at their start. Lanes without crossings have an empty zone. A road
//   that ends at a city turns round there: each arriving lane runs on a connector onto the
//   departing lane of the same index.
// - At a signalled junction the arriving road lanes carry their stop line 2 m before their end.
// - A lane arriving at a junction where no other car road goes on turns round there too.
// - At each signalled junction a light group: one signal head per arriving road at its stop line,
//   facing the oncoming cars and stopping that road's lanes; roads along one axis share a phase
//   of 20 s, the others the second phase (empty when all come along one axis, which gives the
//   crossing roads their turn). The red-light box spans the lane ends around the junction.
// - One single-point graph node stands at each junction the car roads meet; two graph points with
//   one key (x and z rounded and written one after the other) refuse the world.
// - Roads of this model carry no path-following traffic, so the two models never share a road.
//   They keep their road-network lanes for the GPS (navigation lanes are built from the traffic
//   lanes), for the player's agent and for the off-road check: without them a truck on such a road
//   would be far from every navigation lane and be respawned. Their waypoints are not usable by the
//   path-following traffic (`enabled` false) and keep the navigation flag (`active` true), so no
//   path-following vehicle is placed there and none is given a junction movement into them. Such
//   roads meet the rest only at junctions.
// Everything goes below one root object of the world scene, loaded for as long as the world.
// Beside it a second root runs the cars: the car manager and the spawn ticker, the pool of cars
// (instances of the car prefab and one enforcement car, switched off until a spawner places
// them) and one spawner per tile cell that holds the middle of a car lane: its capture rectangle
// is that cell (1 cm wider each way, for middles on an edge), its activation rectangle the cell
// and half a cell around it.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/worldgen/WorldGenerator.h"

namespace longhaul::cars {
class TrafficCarLane;
class TrafficCarLaneGroup;
class TrafficLightGroup;
}  // namespace longhaul::cars

namespace longhaul::worldgen {

struct CarLaneNetwork {
    Ref<GameObject> root;
    std::vector<Ref<cars::TrafficCarLaneGroup>> groups;
    // Road lanes first (by piece, direction and lane), then the connectors.
    std::vector<Ref<cars::TrafficCarLane>> lanes;
    std::vector<Ref<cars::TrafficCarLane>> connectors;
    // One per signalled junction that car roads arrive at, below the junction's object.
    std::vector<Ref<cars::TrafficLightGroup>> lightGroups;
};

// Builds the car lanes into the active scene and clears `enabled` on the marked roads' waypoints.
// No marked road: no root and nothing changes. False with one line on a refused world.
bool BuildCarLanes(const WorldDescription& description, const GeneratorSettings& settings, GeneratedWorld& world,
                   CarLaneNetwork& network, std::string& error);

// BuildCarLanes, then the root written as a world-scene object appended to `worldObjects`.
bool AddCarLanes(const WorldDescription& description, const GeneratorSettings& settings, GeneratedWorld& world,
                 std::vector<nlohmann::json>& worldObjects, std::string& error);

}  // namespace longhaul::worldgen
