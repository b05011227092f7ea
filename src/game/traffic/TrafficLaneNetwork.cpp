// Lane connectivity and the lanes' network flags.
#include <unordered_set>

#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficLaneGroup.h"
#include "game/traffic/TrafficWaypoint.h"

namespace longhaul {

namespace {

// Null links are skipped, but a next waypoint without a lane counts as being on another lane.
bool HasNextOnOtherLane(const TrafficWaypoint& w, const TrafficLane* lane) {
    for (const auto& n : w.next) {
        if (n && n->lane.get() != lane) return true;
    }
    return false;
}

// The connectivity search on an explicit stack, in the order of its recursive form: a lane tries
// its waypoints that link to another lane; a waypoint tries its next waypoints, succeeding on the
// target group, giving up at a group without `primary`, and searching the lanes it leads to. A
// success appends the group of each waypoint's lane on the way back, deepest first.
class ConnectivitySearch {
public:
    ConnectivitySearch(const TrafficLaneGroup* target, std::vector<Ref<TrafficLaneGroup>>& path,
                       std::vector<Ref<TrafficLane>>& visited)
        : target_(target), path_(path), visited_(visited) {
        // Lanes the caller already lists as visited are never entered. Neither path nor visited is
        // cleared, so results add up when the same lists are passed to several searches.
        for (const auto& lane : visited) seen_.insert(lane.get());
    }

    // A start lane that is already in visited fails at once, without a search.
    bool FromLane(const TrafficLane& lane) {
        if (!Visit(lane)) return false;
        stack_.push_back({&lane, nullptr, 0});
        return Run();
    }

    // The waypoint's own lane is not marked visited, so the search may still enter it from another
    // lane.
    bool FromWaypoint(const TrafficWaypoint& waypoint) {
        stack_.push_back({nullptr, &waypoint, 0});
        return Run();
    }

private:
    // Exactly one of lane and waypoint is set. The index names the next entry to try, so a frame
    // resumes where it left off once its child has returned.
    struct Frame {
        const TrafficLane* lane;
        const TrafficWaypoint* waypoint;
        size_t i;
    };

    // The set answers the lookup, while the vector is the caller's record in order of entry.
    bool Visit(const TrafficLane& lane) {
        if (!seen_.insert(&lane).second) return false;
        visited_.push_back(MakeRef(const_cast<TrafficLane*>(&lane)));
        return true;
    }

    void Return(bool value) {
        stack_.pop_back();
        result_ = value;
        returned_ = true;
    }

    // For a route from lane A over lane B to the target, B's group is appended first, then A's.
    // The target's group is not added for being reached, and a waypoint without a lane adds a
    // null.
    void Succeed(const TrafficWaypoint& waypoint) {
        path_.push_back(waypoint.lane ? waypoint.lane->GetGroup() : nullptr);
        Return(true);
    }

    bool Run() {
        while (!stack_.empty()) {
            Frame& frame = stack_.back();
            // Read and reset on every turn, so that a newly pushed frame does not take an older
            // result for one of its own children.
            const bool childReturned = returned_;
            returned_ = false;
            if (frame.lane) {
                if (childReturned && result_) {
                    Return(true);
                    continue;
                }
                const auto& waypoints = frame.lane->waypoints;
                bool pushed = false;
                while (frame.i < waypoints.size()) {
                    // The index advances before the push, which may move the frame in memory.
                    const TrafficWaypoint* w = waypoints[frame.i++].get();
                    if (w && HasNextOnOtherLane(*w, frame.lane)) {
                        stack_.push_back({nullptr, w, 0});
                        pushed = true;
                        break;
                    }
                }
                if (!pushed) Return(false);
                continue;
            }
            const TrafficWaypoint& w = *frame.waypoint;
            if (childReturned && result_) {
                Succeed(w);
                continue;
            }
            bool descended = false;
            bool done = false;
            // A push or a return may move or drop the frame: test the flags before touching it.
            while (!descended && !done && frame.i < w.next.size()) {
                const TrafficWaypoint* n = w.next[frame.i++].get();
                if (!n) continue;
                TrafficLane* nextLane = n->lane.get();
                Ref<TrafficLaneGroup> group = nextLane ? nextLane->GetGroup() : nullptr;
                // Tested before the primary flag, so a target that is not primary can still be
                // reached.
                if (group && group.get() == target_) {
                    Succeed(w);
                    done = true;
                } else if (!group || !group->primary) {
                    // A next waypoint without a lane or group ends this waypoint's search too. The
                    // order of links matters: a target behind such a link in the list is not
                    // tried.
                    Return(false);
                    done = true;
                } else if (nextLane != w.lane.get() && Visit(*nextLane)) {
                    stack_.push_back({nextLane, nullptr, 0});
                    descended = true;
                }
            }
            if (!descended && !done) Return(false);
        }
        // With the stack empty, this is the answer of the first frame pushed.
        return result_;
    }

    const TrafficLaneGroup* target_;
    std::vector<Ref<TrafficLaneGroup>>& path_;
    std::vector<Ref<TrafficLane>>& visited_;
    std::unordered_set<const TrafficLane*> seen_;
    std::vector<Frame> stack_;
    bool result_ = false;
    bool returned_ = false;
};

}  // namespace

bool TrafficLane::IsConnectedTo(const TrafficLaneGroup* targetGroup, std::vector<Ref<TrafficLaneGroup>>& path,
                                std::vector<Ref<TrafficLane>>& visited) const {
    return ConnectivitySearch(targetGroup, path, visited).FromLane(*this);
}

bool TrafficWaypoint::LeadsToGroup(const TrafficLaneGroup* targetGroup, std::vector<Ref<TrafficLaneGroup>>& path,
                                   std::vector<Ref<TrafficLane>>& visited) const {
    return ConnectivitySearch(targetGroup, path, visited).FromWaypoint(*this);
}

void TrafficLane::PropagateDisabled() {
    if (isEnabled) return;
    for (const auto& waypoint : waypoints) {
        if (waypoint) waypoint->isActive = false;
    }
}

void TrafficLane::RefreshHasEnabledWaypoint() {
    hasEnabledWaypoint = false;
    for (const auto& waypoint : waypoints) {
        if (waypoint && waypoint->isEnabled) hasEnabledWaypoint = true;
    }
}

void TrafficLane::SetWaypointsEnabled(bool value) {
    for (const auto& waypoint : waypoints) {
        if (waypoint) waypoint->isEnabled = value;
    }
}

void TrafficLane::ClearVisitMarks() {
    // A locked lane keeps its own mark as well as those of its waypoints; a lane without a group
    // is cleared.
    if (group && group->keepActive) return;
    visitMark = false;
    for (const auto& waypoint : waypoints) {
        if (waypoint) waypoint->visited = false;
    }
}

}  // namespace longhaul
