/*
 * Answers questions about a waypoint's place in the lane graph and spreads a disabled or inactive
 * state through it. Vehicles' choices rest on the lane, its group and area, and the `next` links.
 * The two spreading methods share one walk over `previous` and `next`, and pass a neighbour only
 * when its links on the side the walk came from are all off. That test reads `previous`, which
 * BuildPreviousLinks derives from `next`, so the links have to be in place before a walk starts.
 */
#include "game/traffic/TrafficWaypoint.h"

#include <algorithm>
#include <typeinfo>
#include <unordered_set>

#include "game/traffic/RoadArea.h"
#include "game/traffic/TrafficJunction.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficLaneGroup.h"
#include "platform/math/Random.h"
#include "platform/reflect/TypeRegistry.h"

namespace longhaul {

namespace {

// A null set excludes nothing.
bool Excluded(const WaypointSet* exclude, const TrafficWaypoint* waypoint) {
    return exclude && exclude->contains(waypoint);
}

// The first int among the own registered members of the component's type; 0 without one.
int FirstIntegerValue(const Component& component) {
    // typeid on the reference gives the dynamic type, so the members searched are those of the
    // actual component class.
    const Type* type = TypeRegistry::FindByCppType(typeid(component));
    if (!type) return 0;
    const Type* intType = TypeOf<int>();
    for (const Member& member : type->members()) {
        if (member.type() != intType || !member.CanRead()) continue;
        // The cast to const void* yields the address of the complete object, which is what the
        // members of its dynamic type are read from. Registration order decides which int is
        // taken, so registering another int earlier changes the result.
        return member.GetFrom(dynamic_cast<const void*>(&component)).Get<int>();
    }
    return 0;
}

}  // namespace

// Goes by position in the lane and ignores the `previous` links. An index equal to the lane's size
// is accepted: with 5 waypoints, index 5 gives waypoints[4], while 6 or a negative index gives
// null.
Ref<TrafficWaypoint> TrafficWaypoint::GetPreviousInLane() const {
    if (index == 0 || !lane) return nullptr;
    const auto& waypoints = lane->waypoints;
    if (index < 1 || index > static_cast<int>(waypoints.size())) return nullptr;
    return waypoints[index - 1];
}

// Draws c in [0, count) and keeps the last qualifying entry at or before c (an absent entry at c
// does not stop the walk), else the first qualifying entry of all, else entry 0 unchecked.
Ref<TrafficWaypoint> TrafficWaypoint::GetRandomNextWaypoint(bool requireMultiLane) const {
    if (next.empty()) return nullptr;
    // The draw is over all entries, so one that does not qualify passes its share to the
    // qualifying entry before it. With A, a disabled B and C, draws 0 and 1 give A and draw 2
    // gives C.
    const int c = Random::Range(0, static_cast<int>(next.size()));
    auto qualifies = [&](const Ref<TrafficWaypoint>& entry) {
        return entry && entry->isEnabled && (!requireMultiLane || entry->IsOnMultiLaneRoad());
    };
    Ref<TrafficWaypoint> result;
    for (int i = 0; i < static_cast<int>(next.size()); ++i) {
        // Skipping an absent entry also skips the stop test below. If the entry at c is absent,
        // the walk runs to the end: for A, absent, C, D and c = 1 it returns D when all three
        // qualify.
        if (!next[i]) continue;
        if (qualifies(next[i])) result = next[i];
        if (i == c) break;
    }
    if (result) return result;
    // Reached when nothing up to c qualified, so a later entry can still be found.
    for (const auto& entry : next) {
        if (qualifies(entry)) return entry;
    }
    // This entry may be disabled, off a multi-lane road or absent, so the result can be null even
    // when `next` is not empty.
    return next[0];
}

bool TrafficWaypoint::IsOnMultiLaneRoad() const {
    if (!lane) return false;
    Ref<TrafficLaneGroup> group = lane->GetGroup();
    if (!group) return false;
    Ref<TrafficArea> area = group->GetArea();
    // The exact type is compared, so a class derived from RoadArea is judged by its group's lane
    // count below. For a RoadArea the answer is final: with 2 lanes but no linked component, or
    // one whose first int is 0, it is false whatever the group holds.
    if (const TrafficArea* a = area.get(); a && typeid(*a) == typeid(RoadArea)) {
        const auto& road = static_cast<const RoadArea&>(*area);
        return road.laneCount >= 2 && road.linkedComponent && FirstIntegerValue(*road.linkedComponent) != 0;
    }
    return group->lanes.size() >= 2;
}

// A waypoint in such a group is left active by WalkConnected, which does not pass through it
// either. Without a lane or group it has no such protection.
bool TrafficWaypoint::IsInExcludedGroup() const {
    if (!lane) return false;
    Ref<TrafficLaneGroup> group = lane->group;
    return group && group->keepActive;
}

// True for an empty list, and an absent entry counts as not enabled, so a missing link does not
// hold up a spread.
bool TrafficWaypoint::NoneEnabled(const std::vector<Ref<TrafficWaypoint>>& waypoints) {
    return std::none_of(waypoints.begin(), waypoints.end(), [](const auto& w) { return w && w->isEnabled; });
}

// Absent entries are ignored, and an empty list gives true.
bool TrafficWaypoint::AllActiveEqual(const std::vector<Ref<TrafficWaypoint>>& waypoints, bool value) {
    return std::all_of(waypoints.begin(), waypoints.end(), [&](const auto& w) { return !w || w->isActive == value; });
}

namespace {

// One step of a depth-first walk: all of `previous`, then all of `next`, of one waypoint.
struct WalkFrame {
    TrafficWaypoint* waypoint;
    bool onNext;
    // The next entry to examine, kept so that the walk resumes after a neighbour's own walk is
    // finished.
    size_t i;
};

// Runs a walk on an explicit stack in the order of its recursive form: each changed neighbour
// is walked before its siblings are examined. `take` decides and applies the change of one
// neighbour (given the list on its far side) and answers whether to walk it.
template <class Take>
void Walk(TrafficWaypoint& start, Take take) {
    // The explicit stack keeps a long chain of waypoints from exhausting the call stack. The walk
    // keeps no visited set: it ends on loops because `take` answers true only after clearing a
    // flag that it requires to be set, so no waypoint is walked twice.
    std::vector<WalkFrame> stack;
    stack.push_back({&start, false, 0});
    while (!stack.empty()) {
        // The push_back below may reallocate the stack, so this reference must not be used after
        // it.
        WalkFrame& frame = stack.back();
        const auto& list = frame.onNext ? frame.waypoint->next : frame.waypoint->previous;
        if (frame.i >= list.size()) {
            if (frame.onNext) {
                stack.pop_back();
            } else {
                frame.onNext = true;
                frame.i = 0;
            }
            continue;
        }
        TrafficWaypoint* neighbour = list[frame.i++].get();
        if (!neighbour) continue;
        const bool fromNext = frame.onNext;
        // A neighbour reached through `next` is judged by its `previous` list, and the reverse.
        // Both lists include the waypoint the walk came from.
        if (take(*neighbour, fromNext ? neighbour->previous : neighbour->next)) stack.push_back({neighbour, false, 0});
    }
}

}  // namespace

// Does nothing unless this waypoint is already disabled. Where A and B both lead to C, disabling A
// leaves C enabled while B is; once B is disabled too, a spread from B takes C. An excluded
// neighbour can still be disabled, but the walk stops there.
void TrafficWaypoint::SpreadDisabled(const WaypointSet* exclude) {
    if (isEnabled || Excluded(exclude, this)) return;
    Walk(*this, [&](TrafficWaypoint& neighbour, const std::vector<Ref<TrafficWaypoint>>& farSide) {
        if (!neighbour.isEnabled || !NoneEnabled(farSide)) return false;
        neighbour.isEnabled = false;
        // The walk of the neighbour starts by testing it against the exclusion set.
        return !Excluded(exclude, &neighbour);
    });
}

// Spreads inactivity in the same way, from a waypoint that is already inactive. Unlike in
// SpreadDisabled, an excluded neighbour keeps its state, and the start itself is not tested
// against the set.
void TrafficWaypoint::WalkConnected(const WaypointSet* exclude) {
    if (isActive) return;
    Walk(*this, [&](TrafficWaypoint& neighbour, const std::vector<Ref<TrafficWaypoint>>& farSide) {
        if (Excluded(exclude, &neighbour) || !neighbour.isActive || neighbour.IsInExcludedGroup()) return false;
        if (!AllActiveEqual(farSide, false)) return false;
        neighbour.isActive = false;
        return true;
    });
}

// Writes into the `previous` lists of the waypoints this one leads to. The search before the
// append makes repeated calls harmless and collapses duplicate `next` entries into one back link.
void TrafficWaypoint::BuildPreviousLinks() {
    Ref<TrafficWaypoint> self = MakeRef(this);
    for (const auto& entry : next) {
        if (!entry) continue;
        auto& list = entry->previous;
        if (std::find(list.begin(), list.end(), self) == list.end()) list.push_back(self);
    }
    // Sorts this waypoint's own list, not the ones just extended. Entries appended to it
    // afterwards stay at the end until this runs here again.
    if (!previous.empty()) std::stable_sort(previous.begin(), previous.end(), PreviousOrder);
}

// Two absent entries compare as equal, which the strict ordering of stable_sort requires.
bool TrafficWaypoint::PreviousOrder(const Ref<TrafficWaypoint>& a, const Ref<TrafficWaypoint>& b) {
    // Absent entries sort last.
    if (!a || !b) return a && !b;
    return a->id < b->id;
}

// The strings are the registered names and need not match the members: isEnabled is "enabled" and
// isActive is "active".
ENGINE_REFLECT_DEFINE(TrafficWaypoint, "TrafficWaypoint", Base<MonoBehaviour>(),
                      Field("label", &TrafficWaypoint::label), Field("index", &TrafficWaypoint::index),
                      Field("enabled", &TrafficWaypoint::isEnabled), Field("active", &TrafficWaypoint::isActive),
                      Field("stopMarker", &TrafficWaypoint::stopMarker),
                      Field("speedLimitAsset", &TrafficWaypoint::speedLimitAsset),
                      Field("maxSpeed", &TrafficWaypoint::maxSpeed), Field("speedLimit", &TrafficWaypoint::speedLimit),
                      Field("junctionEntry", &TrafficWaypoint::junctionEntry),
                      Field("laneStart", &TrafficWaypoint::laneStart),
                      Field("junctionExit", &TrafficWaypoint::junctionExit),
                      Field("junction", &TrafficWaypoint::junction), Field("distance", &TrafficWaypoint::distance),
                      Field("previous", &TrafficWaypoint::previous), Field("next", &TrafficWaypoint::next),
                      Field("linkedWaypoints", &TrafficWaypoint::linkedWaypoints),
                      Field("lane", &TrafficWaypoint::lane), Field("id", &TrafficWaypoint::id),
                      Field("nextIds", &TrafficWaypoint::nextIds), Field("signalValue", &TrafficWaypoint::signalValue),
                      Field("marker", &TrafficWaypoint::marker), Field("loopLink", &TrafficWaypoint::loopLink));

}  // namespace longhaul
