// The lane authoring operations and gizmos, run by the world tool.
#include <algorithm>
#include <string>

#include "game/core/Gizmos.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficLaneGroup.h"
#include "game/traffic/TrafficWaypoint.h"
#include "platform/io/Debug.h"

namespace longhaul {

namespace {

bool Contains(const std::vector<Ref<TrafficWaypoint>>& list, const TrafficWaypoint* w) {
    return std::any_of(list.begin(), list.end(), [w](const Ref<TrafficWaypoint>& e) { return e.get() == w; });
}

// Linking the same pair again adds nothing, so ConnectToLanes can be run repeatedly without piling
// up duplicate links.
void AddOnce(std::vector<Ref<TrafficWaypoint>>& list, const Ref<TrafficWaypoint>& w) {
    if (!Contains(list, w.get())) list.push_back(w);
}

// The lane of the waypoint's own object or of the nearest parent that has one.
const TrafficLane* OwningLane(const TrafficWaypoint& w) {
    return w.gameObject() ? w.GetComponentInParent<TrafficLane>().get() : nullptr;
}

}  // namespace

// The number is the list size before the append, so the fourth waypoint is named "Waypoint 3" and
// gets index 3.
Ref<TrafficWaypoint> TrafficLane::AddWaypoint(const Vector3& position) {
    const int number = static_cast<int>(waypoints.size());
    Ref<GameObject> object = GameObject::Create("Waypoint " + std::to_string(number));
    object->transform()->SetParent(transform());
    // Set after the parenting, so attaching the object to the lane cannot shift the position asked
    // for.
    object->transform()->SetPosition(position);
    Ref<TrafficWaypoint> waypoint = object->AddComponent<TrafficWaypoint>();
    waypoint->lane = MakeRef(this);
    waypoint->index = number;
    waypoints.push_back(waypoint);
    return waypoint;
}

void TrafficLane::DestroyWaypoints() {
    for (auto it = waypoints.rbegin(); it != waypoints.rend(); ++it) {
        if (*it) Object::DestroyImmediate((*it)->gameObject());
    }
    // Emptied only after the loop, which is still iterating over the list. The next lists of other
    // lanes are left as they are.
    waypoints.clear();
}

void TrafficLane::ClearNextLinks() {
    for (const auto& waypoint : waypoints) {
        if (waypoint) waypoint->next.clear();
    }
}

void TrafficLane::LinkSequential() {
    for (size_t i = 0; i < waypoints.size(); ++i) {
        if (!waypoints[i]) continue;
        waypoints[i]->next.clear();
        // Three waypoints give 0 to 1, 1 to 2 and nothing for 2. A null entry in the list is
        // linked as a null, which RemoveNullLinks strips.
        if (i + 1 < waypoints.size()) waypoints[i]->next.push_back(waypoints[i + 1]);
    }
}

void TrafficLane::RemoveNullLinks() {
    for (const auto& waypoint : waypoints) {
        if (!waypoint) continue;
        auto& next = waypoint->next;
        // The surviving links keep their order, which matters because the lane-change check
        // follows the first link of each waypoint.
        next.erase(std::remove_if(next.begin(), next.end(), [](const Ref<TrafficWaypoint>& n) { return !n; }),
                   next.end());
    }
}

void TrafficLane::ApplySiblingOrder() {
    for (size_t i = 0; i < waypoints.size(); ++i) {
        // The list position counts even across null entries: with a null at 1, the waypoint at 2
        // still asks for sibling index 2.
        if (waypoints[i]) waypoints[i]->transform()->SetSiblingIndex(static_cast<int>(i));
    }
}

// The start is the first gathered waypoint marked as junction entry or lane start. Failing that,
// it is the first one whose first previous waypoint is absent or belongs to another lane; further
// previous entries are not looked at. An inactive lane object returns early and keeps its list.
void TrafficLane::RebuildFromChildren() {
    if (!gameObject() || !gameObject()->activeInHierarchy()) return;
    const std::vector<Ref<TrafficWaypoint>> gathered = GetComponentsInChildren<TrafficWaypoint>();
    Ref<TrafficWaypoint> start;
    for (const auto& w : gathered) {
        if (w->junctionEntry || w->laneStart) {
            start = w;
            break;
        }
    }
    if (!start) {
        for (const auto& w : gathered) {
            if (w->previous.empty() || !w->previous.front() || OwningLane(*w->previous.front()) != this) {
                start = w;
                break;
            }
        }
    }
    if (!start) {
        if (!gathered.empty()) Debug::LogError("Lane " + name() + ": no first waypoint found", this);
        return;
    }
    // The old list must go before the walk, because CollectChain stops at any waypoint already
    // listed. It is cleared only once a start is known, so a failed search loses nothing.
    waypoints.clear();
    CollectChain(start);
}

// Each waypoint is listed before its links are followed, which ends loops: A to B and back to A
// gives A, B. The recursion goes as deep as the chain is long.
void TrafficLane::CollectChain(const Ref<TrafficWaypoint>& w) {
    if (!w || Contains(waypoints, w.get())) return;
    waypoints.push_back(w);
    const std::vector<Ref<TrafficWaypoint>> next = w->next;
    for (const auto& n : next) {
        // Ownership is read from the object hierarchy, not from the waypoint's lane field.
        if (n && OwningLane(*n) == this) CollectChain(n);
    }
}

void TrafficLane::ConnectToLanes(const std::vector<Ref<TrafficLane>>& lanes) {
    for (const auto& other : lanes) {
        if (!other || other.get() == this) continue;
        for (const auto& w : waypoints) {
            if (!w) continue;
            // Several waypoints here may share one nearest waypoint, which then gets a link back
            // to each of them.
            Ref<TrafficWaypoint> b = other->GetNearestWaypoint(w->position());
            if (!b) continue;
            AddOnce(w->next, b);
            AddOnce(b->next, w);
        }
    }
}

void TrafficLane::DrawGizmo() const {
    Gizmos::color = Color::black;
    if (waypoints.size() < 2) return;
    const Vector3 lift(0.0f, 0.2f, 0.0f);
    for (size_t i = 0; i + 1 < waypoints.size(); ++i) {
        if (waypoints[i] && waypoints[i + 1]) {
            Gizmos::DrawLine(waypoints[i]->position() + lift, waypoints[i + 1]->position() + lift);
        }
    }
}

void TrafficWaypoint::DrawBodyGizmo(const Vector3* sceneCamera) const {
    if (!sceneCamera) return;
    const Vector3 p = position();
    const float dx = sceneCamera->x - p.x;
    const float dz = sceneCamera->z - p.z;
    // The limit is 1000 m squared and ignores height: offsets of 600 and 800 reach exactly 1000000
    // and are skipped.
    if (dx * dx + dz * dz >= 1000000.0f) return;
    if (!isEnabled) {
        Gizmos::color = Color::blue;
    } else if (speedLimitAsset) {
        // A speed of 25 m/s gives a green of 0.5, so faster limits look brighter; red marks the
        // waypoint's own maxSpeed instead of an asset.
        Gizmos::color = Color(0.0f, speedLimitAsset->GetSpeedMetresPerSecond() / 50.0f, 0.0f, 1.0f);
    } else {
        Gizmos::color = Color(maxSpeed / 50.0f, 0.0f, 0.0f, 1.0f);
    }
    Gizmos::DrawCube(p, Vector3(1.0f, 1.0f, 1.0f));
    if (!isActive) Gizmos::DrawLine(p, p + Vector3(0.0f, 500.0f, 0.0f));
}

void TrafficWaypoint::DrawLinkGizmo() const {
    const Ref<TrafficLaneGroup> owner = lane ? lane->group : nullptr;
    if (!owner) return;
    const bool arrows = owner->kind == 1;
    const Vector3 p = position();
    // Only plain lines use lineLift; arrows start 5 m up in both passes.
    auto draw = [&](const std::vector<Ref<TrafficWaypoint>>& links, float lineLift) {
        for (const auto& n : links) {
            if (!n) continue;
            if (arrows) {
                DebugArrow::Draw(p + Vector3(0.0f, 5.0f, 0.0f), n->position() - p, 1.0f, 20.0f);
            } else {
                Gizmos::DrawLine(p + Vector3(0.0f, lineLift, 0.0f), n->position() + Vector3(0.0f, lineLift, 0.0f));
            }
        }
    };
    Gizmos::color = Color::blue;
    draw(next, 5.0f);
    Gizmos::color = Color::Lerp(Color::blue, Color::white, 0.35f);
    // Drawn 0.1 m above the next links, so that a line present in both lists does not hide the
    // other.
    draw(linkedWaypoints, 5.1f);
}

}  // namespace longhaul
