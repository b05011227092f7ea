#pragma once
// One traffic area of a world tile: a component on a root object of the tile scene holding lane
// groups, with the bounding box the traffic manager and the player's agent find areas by. The box
// starts from the area's largest renderer and grows to every waypoint; it follows the floating
// origin (the world manager refreshes it after every shift).
#include <string>
#include <vector>

#include "game/Platform.h"
#include "game/traffic/LaneNetwork.h"
#include "platform/math/Bounds.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/Renderer.h"

namespace longhaul {

// A waypoint of the area with its stable id.
struct WaypointIdEntry {
    Ref<TrafficWaypoint> waypoint;
    std::string id;
};

class TrafficArea : public MonoBehaviour {
public:
    // "enabled": when false, PropagateDisabled switches off every group, lane and waypoint below.
    bool isEnabled = true;
    // A component whose first integer value the multi-lane test reads on road areas.
    Ref<Component> linkedComponent;
    std::vector<Ref<TrafficLaneGroup>> groups;
    std::vector<Ref<PathFollowerAgent>> agents;
    // The renderer whose bounds give the area's shape; found when first needed.
    Ref<Renderer> areaRenderer;
    // Zero size: not computed yet.
    Bounds bounds;
    std::vector<WaypointIdEntry> waypointIds;
    // Waypoints whose next ids may name waypoints of other areas.
    std::vector<Ref<TrafficWaypoint>> borderWaypoints;
    std::vector<Ref<NavLane>> navLanes;

    // The box, computed first when its size is zero.
    Bounds GetBounds();
    // Recomputes the box from the current positions (after the world moved).
    void RefreshBounds();
    // The first group that is not `group`, or null.
    Ref<TrafficLaneGroup> GetOtherGroup(const Ref<TrafficLaneGroup>& group) const;
    void AddAgent(const Ref<PathFollowerAgent>& agent);
    void RemoveAgent(const Ref<PathFollowerAgent>& agent);
    // Pushes a cleared `enabled` down to the groups, lanes and waypoints; never sets a flag.
    void PropagateDisabled();
    // Authoring check of every group; true at the first group that fails.
    bool HasBrokenWaypoints() const;
    // The renderer on the object or below with the largest horizontal size, or null.
    static Ref<Renderer> FindLargestRenderer(const GameObject& object);

private:
    void ComputeBounds();
    bool warnedWithoutRenderer_ = false;
};

ENGINE_REFLECT_DECLARE(WaypointIdEntry);
ENGINE_REFLECT_DECLARE(TrafficArea);

}  // namespace longhaul
