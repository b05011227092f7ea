/*
 * Gathers a group's lanes at start-up and passes a disabled state down to them. Start must collect
 * the lanes first: the activity check walks their waypoint lists and would disable the group if
 * these were still empty. The cascade then runs from the group's flag to its lanes and on to their
 * waypoints, and nothing here sets a cleared flag again.
 */
#include "game/traffic/TrafficLaneGroup.h"

#include "game/traffic/TrafficArea.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficWaypoint.h"

namespace longhaul {

void TrafficLaneGroup::Start() {
    CollectLanes();
    GetArea();
    DisableWhenInactive();
}

void TrafficLaneGroup::CollectLanes() {
    lanes = GetComponentsInChildren<TrafficLane>();
    Ref<TrafficLaneGroup> self = MakeRef(this);
    for (const auto& lane : lanes) {
        lane->SetGroup(self);
        lane->CollectWaypoints();
    }
}

Ref<TrafficArea> TrafficLaneGroup::GetArea() {
    // The search is repeated on each call until an area is found, then the result is kept.
    if (!area_ && gameObject()) area_ = GetComponentInParent<TrafficArea>();
    return area_;
}

void TrafficLaneGroup::PropagateDisabled() {
    for (const auto& lane : lanes) {
        if (!lane) continue;
        if (!isEnabled) lane->isEnabled = false;
        // Called for enabled lanes too, where it returns at once, so a lane disabled on its own
        // still cascades.
        lane->PropagateDisabled();
    }
}

void TrafficLaneGroup::DisableWhenInactive() {
    for (const auto& lane : lanes) {
        if (!lane) continue;
        for (const auto& waypoint : lane->waypoints) {
            // One active waypoint keeps the whole group; a group without waypoints falls through
            // and is disabled.
            if (waypoint && waypoint->isActive) return;
        }
    }
    isEnabled = false;
    PropagateDisabled();
}

bool TrafficLaneGroup::HasBrokenWaypoints() const {
    for (const auto& waypoint : GetComponentsInChildren<TrafficWaypoint>()) {
        const Vector3 ray(0.0f, 500.0f, 0.0f);
        if (waypoint->next.empty()) {
            Debug::DrawRay(waypoint->position(), ray, Color::yellow, 2.0f);
            return true;
        }
        for (const auto& n : waypoint->next) {
            if (!n) {
                Debug::DrawRay(waypoint->position(), ray, Color::blue, 2.0f);
                return true;
            }
        }
    }
    return false;
}

ENGINE_REFLECT_DEFINE(TrafficLaneGroup, "TrafficLaneGroup", Base<MonoBehaviour>(),
                      Field("lanes", &TrafficLaneGroup::lanes), Field("enabled", &TrafficLaneGroup::isEnabled),
                      Field("kind", &TrafficLaneGroup::kind), Field("primary", &TrafficLaneGroup::primary),
                      Field("keepActive", &TrafficLaneGroup::keepActive),
                      Field("junction", &TrafficLaneGroup::junction));

}  // namespace longhaul
