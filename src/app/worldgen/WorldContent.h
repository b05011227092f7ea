#pragma once
// What the world holds besides the lane network, made from the description and the generated
// network:
// - the lane and node tables (navigation lane ids are table indices) with the junction nodes'
//   transitions, built through a navigation manager of the tool's scene;
// - per tile cell, the extra root objects: static ground boxes on the road layer under every road
//   piece, junction and yard, each delivery location's trigger zone with its link and drop points,
//   and the description's kept objects;
// - the road-distance table: per unordered pair of delivery points (first before second in
//   ordinal name order), the length in whole metres of the point polyline of the game's route
//   search from the first's marker to the second's (mode 0, point spacing 10, step limit 10 000);
// - a waypoint barrier at every yard's gate, and a relocation marker per city;
// - the world scene (the world manager with one trigger tile per tile cell, whose sphere covers
//   the cell plus the load distance, the position reporter and the location registry), the build
//   list (the hand-authored scenes, then the tiles), the point and city assets, the navigation
//   data asset, the game config's start pose (a new career starts on the starting yard's access
//   lane) and the delivery script along the road of the tutorial job (the waypoint links).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/worldgen/WorldGenerator.h"

namespace longhaul {
struct RoadGraph;
}

namespace longhaul::worldgen {

// The road ground boxes: ground beside the outer lanes, and the length of the pieces along a road
// (bends keep their arc points) (m).
inline constexpr float kRoadShoulder = 8.0f;
inline constexpr float kRoadGroundSpacing = 25.0f;
// The junction's ground square reaches this far past its radius (m).
inline constexpr float kJunctionGroundMargin = 2.0f;

// The route search's result between two positions: the point polyline from start to goal.
struct RoutePolyline {
    std::vector<Vector3> points;
    float length = 0.0f;
};

class WorldContent {
public:
    WorldContent(const WorldDescription& description, GeneratedWorld& world) : d_(description), w_(world) {}

    // The tables and transitions. Call once, after GenerateWorld.
    bool BuildGraph(std::string& error);
    // The route search from `from` to `to`; false when it finds no path.
    bool Route(const Vector3& from, const Vector3& to, RoutePolyline& route) const;
    // Everything listed above. `tileExtras` gets the extra root objects per tile name and
    // `files` the other files (paths relative to the content folder).
    bool Build(std::map<std::string, std::vector<nlohmann::json>>& tileExtras,
               std::map<std::string, std::string>& files, std::string& error);

    // The world scene and the build list, once the tile names are settled.
    void AddIndex(const std::vector<std::string>& tileNames, std::map<std::string, std::string>& files) const;

    const std::shared_ptr<RoadGraph>& graph() const { return graph_; }

private:
    bool BuildDistances(std::string& error);
    // The shortest way along the waypoint links from the waypoint nearest `from` to the one
    // nearest `to` (the delivery script follows it, so that the truck stays on the road).
    bool WaypointPath(const Vector3& from, const Vector3& to, std::vector<Vector3>& path) const;
    void AddGround(std::map<std::string, std::vector<nlohmann::json>>& tiles) const;
    void AddLocations(std::map<std::string, std::vector<nlohmann::json>>& tiles) const;
    // A waypoint barrier with its animator on the second waypoint of each lane that enters a
    // yard from its gate junction, as a child of the lane's road area, facing the oncoming cars.
    void AddGateBarriers();
    // One relocation point per city: the road-lane waypoint nearest the city (first by id among
    // equals), as a marker below an inactive "Relocation Points" root whose ChildContainerRoot
    // lists them. The root waits inactive for the navigation manager, which wakes it.
    nlohmann::json RelocationPoints() const;
    nlohmann::json WorldScene(const std::vector<std::string>& tileNames) const;
    nlohmann::json NavigationAsset() const;
    bool StartPose(Vector3& position, float& yaw, std::string& error) const;
    bool PatchGameConfig(std::map<std::string, std::string>& files, std::string& error) const;
    bool DriveScript(std::map<std::string, std::string>& files, std::string& error) const;

    const WorldDescription& d_;
    GeneratedWorld& w_;
    std::shared_ptr<RoadGraph> graph_;
    // The distance table, in its order.
    struct Distance {
        std::string first;
        std::string second;
        int metres = 0;
    };
    std::vector<Distance> distances_;
};

}  // namespace longhaul::worldgen
