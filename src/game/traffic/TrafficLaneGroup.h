#pragma once
// A set of lanes: the component on the parent object of its lane objects, inside a traffic area.
#include <vector>

#include "game/Platform.h"
#include "game/traffic/LaneNetwork.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class TrafficLaneGroup : public MonoBehaviour {
public:
    // The lanes below the group, collected when it starts.
    std::vector<Ref<TrafficLane>> lanes;
    // "enabled": cleared with the disable cascade.
    bool isEnabled = true;
    // 0: an ordinary road group (junction builds start only there); 1: drawn with arrows.
    int kind = 0;
    // The connectivity search continues only through primary groups.
    bool primary = true;
    // The deactivation walk never enters the group; its lanes count as locked.
    bool keepActive = false;
    // Set on the groups inside a junction.
    bool junction = false;

    // Collects the lanes (each gets this group and collects its waypoints) and the owning area,
    // then disables the group when none of its waypoints is active.
    void Start() override;
    // The owning area, found in the parents when the group starts (or on first use).
    Ref<TrafficArea> GetArea();
    // Clears `enabled` of the lanes when the group is not enabled, then `active` on every
    // waypoint of every lane that is not enabled.
    void PropagateDisabled();
    // The start-up check: a group none of whose waypoints is active disables itself and runs
    // its cascade.
    void DisableWhenInactive();
    // Authoring check: a waypoint without next waypoints (yellow ray) or with a null one (blue).
    bool HasBrokenWaypoints() const;
    void CollectLanes();

private:
    Ref<TrafficArea> area_;
};

ENGINE_REFLECT_DECLARE(TrafficLaneGroup);

}  // namespace longhaul
