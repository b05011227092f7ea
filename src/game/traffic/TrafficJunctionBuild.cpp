// The junction's authoring operations: movements from the waypoints below the junction object,
// and the conflicts between them.
#include <algorithm>
#include <string>

#include "game/traffic/Geometry2D.h"
#include "game/traffic/TrafficJunction.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficLaneGroup.h"
#include "game/traffic/TrafficWaypoint.h"
#include "platform/math/VectorMath.h"

namespace longhaul {

namespace {

using Path = std::shared_ptr<JunctionMovement>;

// Depth-first: the first next waypoint extends the movement itself, every further one a new
// movement made from the waypoints on arrival. A waypoint the movement already holds ends it.
// The movement is held by value: adding to `paths` may move the entry it came from.
void Extend(const Ref<TrafficWaypoint>& from, Path movement, std::vector<Path>& paths) {
    // The first link extends the shared movement in place, so later branches need the list as it
    // was on arrival. With A to B, and B to C and D, the original becomes A, B, C and the copy A,
    // B gives A, B, D.
    const std::vector<Ref<TrafficWaypoint>> onArrival = movement->waypoints;
    for (size_t i = 0; i < from->next.size(); ++i) {
        const Ref<TrafficWaypoint>& n = from->next[i];
        if (!n) continue;
        Path extended = movement;
        if (i > 0) {
            extended = std::make_shared<JunctionMovement>();
            extended->waypoints = onArrival;
            paths.push_back(extended);
        }
        // Ends the recursion on circular links; the movement stays in the list as far as it got.
        // Otherwise the walk goes on until a waypoint has no next links.
        if (extended->Contains(n.get())) continue;
        extended->waypoints.push_back(n);
        Extend(n, extended, paths);
    }
}

// Unit vectors, so the dot product of two directions is the cosine of the angle between them.
Vector3 Direction(const Vector3& from, const Vector3& to) { return (to - from).normalized(); }

Path MakeMovement(std::vector<Ref<TrafficWaypoint>> waypoints) {
    auto movement = std::make_shared<JunctionMovement>();
    movement->waypoints = std::move(waypoints);
    return movement;
}

void LogBend(float s, const TrafficWaypoint& w) { Debug::Log("Bend movement at " + std::to_string(s), &w); }

}  // namespace

void TrafficJunction::Build(int mode) {
    std::vector<Ref<TrafficWaypoint>> collected = GetComponentsInChildren<TrafficWaypoint>();
    // All lists are emptied before the first is rebuilt, so that no link written by the rebuild is
    // wiped again, whichever list it lands in.
    for (const auto& waypoint : collected) waypoint->previous.clear();
    for (const auto& waypoint : collected) waypoint->BuildPreviousLinks();
    if (mode != 0 && mode != 1) return;
    for (const auto& waypoint : collected) {
        Ref<TrafficLaneGroup> group = waypoint->lane ? waypoint->lane->GetGroup() : nullptr;
        // Waypoints without a lane or group, or in a group of another kind, start no movement; the
        // walk from an entry may still pass through them.
        if (!group || group->kind != 0) continue;
        if (mode == 0) {
            EntryBuild(waypoint);
        } else {
            BendBuild(*waypoint);
        }
    }
}

void TrafficJunction::EntryBuild(const Ref<TrafficWaypoint>& waypoint) {
    if (!waypoint->junctionEntry) return;
    std::vector<Path> paths{MakeMovement({waypoint})};
    Extend(waypoint, paths.front(), paths);
    // Added only once all branches are complete, because the duplicate test compares whole
    // waypoint lists.
    for (const Path& path : paths) AddMovement(path);
}

// Builds movements of three waypoints around w: w, turn, x where a link leaves the lane, and q, w,
// x where one comes in from another lane.
void TrafficJunction::BendBuild(TrafficWaypoint& w) {
    const TrafficLane* lane = w.lane.get();
    Ref<TrafficWaypoint> turn;
    for (const auto& n : w.next) {
        if (n && n->lane.get() != lane && !n->junctionEntry) {
            turn = n;
            break;
        }
    }
    Ref<TrafficWaypoint> incoming;
    if (w.junctionEntry) {
        // An entry counts as having no predecessors, so no movement is built into it and the test
        // below uses the outgoing bend alone.
        w.previous.clear();
    } else {
        for (const auto& p : w.previous) {
            if (p && p->lane.get() != lane) {
                incoming = p;
                break;
            }
        }
    }
    if (!turn && !incoming) return;
    Ref<TrafficWaypoint> self = MakeRef(&w);
    const Vector3 here = w.position();
    if (turn) {
        const Vector3 d1 = Direction(here, turn->position());
        for (const auto& x : turn->next) {
            if (!x) continue;
            float s = Vector3::Dot(d1, Direction(turn->position(), x->position()));
            if (!w.previous.empty() && w.previous.front()) {
                // Averages the bend at the turn with the one at w. Straight into w (1.0) and 45
                // degrees at the turn (0.707) give 0.854, below 0.9, so a movement is made; 30
                // degrees (0.866) gives 0.933 and none.
                s = (s + Vector3::Dot(d1, Direction(w.previous.front()->position(), here))) * 0.5f;
            }
            if (s < 0.9f) {
                AddMovement(MakeMovement({self, turn, x}));
                LogBend(s, w);
            }
        }
    }
    if (incoming) {
        const Vector3 in = Direction(incoming->position(), here);
        for (const auto& x : w.next) {
            if (!x) continue;
            const float s = Vector3::Dot(in, Direction(here, x->position()));
            if (s >= 0.9f) continue;
            // The first predecessor from another lane decides whether this is a bend, but each
            // predecessor, those in the same lane included, gets a movement.
            for (const auto& q : w.previous) {
                if (q) AddMovement(MakeMovement({q, self, x}));
            }
            LogBend(s, w);
        }
    }
}

void TrafficJunction::AddMovement(const std::shared_ptr<JunctionMovement>& movement) {
    if (!movement) return;
    // Refreshed before the test, so that a movement is up to date when it enters the list.
    movement->Refresh();
    if (!IsDuplicate(*movement)) movements.push_back(movement);
}

bool TrafficJunction::IsDuplicate(const JunctionMovement& movement) const {
    for (const auto& present : movements) {
        // Compares the waypoints one by one in order: the same ends with a different middle make a
        // separate movement. Building twice therefore adds nothing new.
        if (present && present->waypoints == movement.waypoints) return true;
    }
    return false;
}

// For each movement A, the first crossing with each other movement B in A's waypoint order.
// Movements sharing their entry never conflict; segments starting at the same point are not
// tested.
void TrafficJunction::ComputeConflicts() {
    Ref<TrafficJunction> self = MakeRef(this);
    for (const auto& a : movements) {
        if (!a) continue;
        a->conflicts.clear();
        a->junction = self;
        for (const auto& b : movements) {
            // Pairs are visited in both directions, so A and B each get their own record of a
            // crossing.
            if (!b || b == a || a->entry == b->entry) continue;
            // Starts at 1 because each segment runs from the waypoint before; a movement with one
            // waypoint has no segments and no conflicts.
            for (size_t f = 1; f < a->waypoints.size(); ++f) {
                const Vector3 a0 = a->waypoints[f - 1]->position();
                const Vector3 a1 = a->waypoints[f]->position();
                for (size_t i = 1; i < b->waypoints.size(); ++i) {
                    const Vector3 b0 = b->waypoints[i - 1]->position();
                    const Vector3 b1 = b->waypoints[i]->position();
                    if (detail::VectorEqual(Vector2(a0.x, a0.z), Vector2(b0.x, b0.z))) continue;
                    Vector2 hit;
                    if (!Geometry2D::IntersectSegmentsXZ(a0, a1, b0, b1, hit)) continue;
                    // A conflict names B by its entry and exit, the key FindMovement looks it up
                    // with, so one record per pair of ends is enough.
                    const bool known = std::any_of(a->conflicts.begin(), a->conflicts.end(), [&](const MovementConflict& c) {
                        return c.from == b->entry && c.to == b->exit;
                    });
                    if (known) continue;
                    MovementConflict conflict;
                    conflict.from = b->entry;
                    conflict.to = b->exit;
                    conflict.priority = b->priority;
                    // The crossing is found in the ground plane: hit.y holds the z coordinate, and
                    // the height is that of B's entry.
                    conflict.point = Vector3(hit.x, b->entry ? b->entry->position().y : 0.0f, hit.y);
                    a->conflicts.push_back(conflict);
                }
            }
        }
    }
}

}  // namespace longhaul
