#pragma once
// Builds the road network of a world description as scene objects, with the game's own
// authoring and build operations, and checks it. Decisions the traffic and navigation code force:
// - one RoadArea per road piece (between two consecutive places of a road's chain; a long piece
//   is cut into sections of at most the description's section length, one area each), one
//   JunctionArea with its TrafficJunction per junction; every area a scene root;
// - below an area one object per direction carrying a TrafficLaneGroup and a NavLane (the area
//   is its container, groupKey 0), below that the TrafficLanes and their waypoints;
// - inside a junction, short approach lanes end at the junction-entry waypoints and connector
//   lanes (junction groups, dense NavLanes) end at junction-exit waypoints; every waypoint of a
//   junction area carries the junction, only entries carry junctionEntry;
// - links between areas are ids (nextIds) on border waypoints; they are resolved in memory for
//   the checks and the navigation build, and written as ids only. Links inside an area are
//   direct, so junction movements stay inside their junction;
// - a road that ends at a city turns round there: each arriving lane links to the departing one;
// - waypoint ids are made from the description's names (road piece, direction, lane, index),
//   never from generation order;
// - one RoadGraphNode per junction, whose id is the area's graphNodeId and whose lanes are the
//   navigation lanes touching it; navigation lane ids are the table indices.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/worldgen/WorldDescription.h"
#include "game/Platform.h"

namespace longhaul {
class JunctionArea;
class NavLane;
class RoadArea;
class TrafficArea;
class TrafficLane;
class TrafficWaypoint;
struct RoadGraphNode;
}  // namespace longhaul

namespace longhaul::worldgen {

// A road piece between two consecutive places of a road's chain.
struct RoadPiece {
    std::string road;
    std::string from;
    std::string to;
    int lanes = 1;
    float speed = 0.0f;
    // The chain's corners from `from` to `to`, both places included.
    std::vector<PlaceXZ> corners;
};

struct GeneratedWorld {
    std::vector<RoadPiece> pieces;
    std::vector<Ref<RoadArea>> roads;
    std::vector<Ref<JunctionArea>> junctions;
    // Table order: a lane's id is its index.
    std::vector<Ref<NavLane>> navLanes;
    std::vector<std::shared_ptr<RoadGraphNode>> nodes;
    std::map<std::string, Ref<TrafficWaypoint>> waypointsById;
    // Waypoints whose next waypoints lie in other areas (named by nextIds).
    std::vector<Ref<TrafficWaypoint>> borderWaypoints;
    // Per place that is not a junction (a city or a yard where roads end): lane 0 of each
    // road leaving there.
    std::map<std::string, std::vector<Ref<TrafficLane>>> endLanes;
    // Per such place reached from a junction (a yard behind its gate): the lanes of that piece
    // arriving there.
    std::map<std::string, std::vector<Ref<TrafficLane>>> gateLanes;
    // Per road piece (same order as pieces): its centre line, trimmed at junctions.
    std::vector<std::vector<Vector3>> centres;
    // Pack paths of the content-pack assets the generated objects refer to (written as such).
    std::map<const engine::Object*, std::string> assetPaths;

    std::vector<Ref<TrafficArea>> Areas() const;
};

struct GeneratorSettings {
    float laneWidth = 3.5f;
    // Waypoint spacing on straights; bends keep their arc points.
    float spacing = 40.0f;
    int minWaypointsPerLane = 6;
    float bendRadius = 60.0f;
    float arcStep = 5.0f;
    // Lateral acceleration the bend speeds allow (m/s²).
    float bendAcceleration = 3.0f;
    float connectorStep = 3.0f;
};

// Builds the network into the active scene. False with one line on a failed check; the objects
// made so far stay (the caller discards the scene).
bool GenerateWorld(const WorldDescription& description, const GeneratorSettings& settings, GeneratedWorld& world,
                   std::string& error);

}  // namespace longhaul::worldgen
