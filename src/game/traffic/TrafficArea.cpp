/*
 * Keeps the bounding box of a traffic area and passes area-wide operations on to its lane groups.
 * The box is built on first demand and then kept in world coordinates, so RefreshBounds has to run
 * whenever the world moves. The walk goes from groups to lanes to waypoints and skips null
 * entries.
 */
#include "game/traffic/TrafficArea.h"

#include <algorithm>

#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficLaneGroup.h"
#include "game/traffic/TrafficWaypoint.h"

namespace longhaul {

Bounds TrafficArea::GetBounds() {
    // A computed box measures at least 2 m on each side, so a zero size can only mean that none
    // was computed yet.
    if (bounds.size() == Vector3()) RefreshBounds();
    return bounds;
}

void TrafficArea::RefreshBounds() {
    // The child search runs only while no renderer is known; later refreshes reuse the one found.
    if (!areaRenderer && gameObject()) areaRenderer = FindLargestRenderer(*gameObject());
    ComputeBounds();
}

// The renderer's world box raised 10 m in height, grown to every waypoint, plus 1 m each side.
// Without a renderer the waypoints alone give the box.
void TrafficArea::ComputeBounds() {
    bool started = false;
    if (areaRenderer) {
        Bounds box = areaRenderer->bounds();
        box.Expand(Vector3(0.0f, 10.0f, 0.0f));
        bounds = box;
        started = true;
    } else if (!warnedWithoutRenderer_) {
        warnedWithoutRenderer_ = true;
        Debug::LogWarning("Traffic area without a renderer: its box comes from its waypoints alone", this);
    }
    for (const auto& group : groups) {
        if (!group) continue;
        for (const auto& lane : group->lanes) {
            if (!lane) continue;
            for (const auto& waypoint : lane->waypoints) {
                if (!waypoint) continue;
                const Vector3 point = waypoint->position();
                if (started) {
                    bounds.Encapsulate(point);
                } else {
                    // The first waypoint starts the box. Growing a default box instead would pull
                    // the world origin into it.
                    bounds = Bounds(point, Vector3());
                    started = true;
                }
            }
        }
    }
    if (!started) bounds = Bounds(transform()->position(), Vector3());
    // The renderer's box got its extra height before the waypoints; a box made without one gets it
    // here. A single waypoint thus ends as a box of 2 by 12 by 2 m.
    if (!areaRenderer) bounds.Expand(Vector3(0.0f, 10.0f, 0.0f));
    bounds.Expand(2.0f);
}

Ref<TrafficLaneGroup> TrafficArea::GetOtherGroup(const Ref<TrafficLaneGroup>& group) const {
    for (const auto& candidate : groups) {
        if (candidate != group) return candidate;
    }
    return nullptr;
}

void TrafficArea::AddAgent(const Ref<PathFollowerAgent>& agent) {
    // An agent is entered once however often it is added, which lets RemoveAgent stop at the first
    // match.
    if (std::find(agents.begin(), agents.end(), agent) == agents.end()) agents.push_back(agent);
}

void TrafficArea::RemoveAgent(const Ref<PathFollowerAgent>& agent) {
    auto it = std::find(agents.begin(), agents.end(), agent);
    if (it != agents.end()) agents.erase(it);
}

void TrafficArea::PropagateDisabled() {
    for (const auto& group : groups) {
        if (!group) continue;
        // The group's flag is cleared before its own pass, so that the pass sees it. The pass also
        // runs under an enabled area, because a group may be disabled by itself.
        if (!isEnabled) group->isEnabled = false;
        group->PropagateDisabled();
    }
}

bool TrafficArea::HasBrokenWaypoints() const {
    for (const auto& group : groups) {
        if (group && group->HasBrokenWaypoints()) return true;
    }
    return false;
}

Ref<Renderer> TrafficArea::FindLargestRenderer(const GameObject& object) {
    Ref<Renderer> largest;
    float best = 0.0f;
    for (const auto& renderer : object.GetComponentsInChildren<Renderer>()) {
        const Vector3 size = renderer->bounds().size();
        // The horizontal diagonal decides and height is ignored: 30 by 40 m gives 50 and beats a
        // tall object of 10 by 10. A renderer without horizontal size is never chosen.
        const float horizontal = Vector2(size.x, size.z).magnitude();
        if (horizontal > best) {
            best = horizontal;
            largest = renderer;
        }
    }
    return largest;
}

ENGINE_REFLECT_DEFINE(WaypointIdEntry, "WaypointIdEntry", Field("waypoint", &WaypointIdEntry::waypoint),
                      Field("id", &WaypointIdEntry::id));

// The agents, the renderer, the box and the navigation lanes are not registered, being filled
// while the game runs.
ENGINE_REFLECT_DEFINE(TrafficArea, "TrafficArea", Base<MonoBehaviour>(), Field("enabled", &TrafficArea::isEnabled),
                      Field("linkedComponent", &TrafficArea::linkedComponent), Field("groups", &TrafficArea::groups),
                      Field("waypointIds", &TrafficArea::waypointIds),
                      Field("borderWaypoints", &TrafficArea::borderWaypoints));

}  // namespace longhaul
