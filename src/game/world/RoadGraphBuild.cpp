// The node operations that go through the navigation manager's lane table: the stored form of
// the node's lanes and the build of its transitions.
#include <algorithm>
#include <string>

#include "game/traffic/TrafficArea.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficLaneGroup.h"
#include "game/world/NavLane.h"
#include "game/world/NavigationManager.h"
#include "game/world/RoadGraph.h"
#include "platform/io/Debug.h"

namespace longhaul {

// Swaps the stored form for the one in use: 3 indices and no references become 3 references and no
// indices, so a second call finds nothing to do.
void RoadGraphNode::ResolveLaneRefs() {
    Ref<NavigationManager> manager = NavigationManager::GetInstance();
    if (!manager || laneRefs.size() >= laneIndices.size()) return;
    laneRefs.clear();
    for (int index : laneIndices) laneRefs.push_back(manager->GetLane(index));
    laneIndices.clear();
}

void RoadGraphNode::StoreLaneRefs() {
    Ref<NavigationManager> manager = NavigationManager::GetInstance();
    // The mirror of ResolveLaneRefs; without a manager the node keeps the form it has.
    if (!manager || laneRefs.size() <= laneIndices.size()) return;
    laneIndices.clear();
    for (const LaneRecord* lane : laneRefs) laneIndices.push_back(manager->IndexOfLane(lane));
    laneRefs.clear();
}

namespace {
const Color kTransitionColour(0.0f, 1.0f, 1.0f);
const Color kPassedColour(1.0f, 0.5f, 0.0f);
constexpr float kLineSeconds = 10.0f;
}  // namespace

void RoadGraphNode::BuildTransitions() {
    // Cleared before the manager is looked up, so without one the node ends with no transitions
    // rather than with old ones.
    transitions.clear();
    Ref<NavigationManager> manager = NavigationManager::GetInstance();
    if (!manager) return;
    for (int a : laneIdList) {
        const LaneRecord* fromLane = manager->GetLane(a);
        NavLane* from = fromLane ? fromLane->component.get() : nullptr;
        // The traffic lanes are reached through the scene component, so a lane without a live
        // NavLane yields no transitions.
        if (!from) continue;
        for (int b : exits) {
            const LaneRecord* toLane = manager->GetLane(b);
            NavLane* to = toLane ? toLane->component.get() : nullptr;
            if (!to) continue;
            Ref<TrafficLaneGroup> target = to->GetComponent<TrafficLaneGroup>();
            for (const Ref<TrafficLane>& lane : from->sourceLanes) {
                if (!lane) continue;
                Ref<TrafficLaneGroup> group = lane->GetGroup();
                // A traffic lane whose group already belongs to the exit lane's container is not
                // searched from.
                if (group && group->GetArea() == to->container) continue;
                // Fresh lists for each traffic lane, so that a failed search leaves no groups
                // behind in the next one's path.
                std::vector<Ref<TrafficLaneGroup>> passed;
                std::vector<Ref<TrafficLane>> visited;
                if (!lane->IsConnectedTo(target.get(), passed, visited)) continue;
                Debug::Log("RoadGraphNode " + std::to_string(id) + ": transition from lane " + std::to_string(a) +
                           " to lane " + std::to_string(b));
                Debug::DrawLine(fromLane->endPoint, toLane->startPoint, kTransitionColour, kLineSeconds);
                RoadGraphTransition transition{a, b, {}};
                // Read from back to front, so viaLaneIds holds the groups in the reverse of the
                // order in passed; those without a NavLane or a record are left out.
                for (auto it = passed.rbegin(); it != passed.rend(); ++it) {
                    NavLane* nav = *it ? (*it)->GetComponent<NavLane>().get() : nullptr;
                    if (!nav || !nav->record) continue;
                    transition.viaLaneIds.push_back(manager->IndexOfLane(nav->record.get()));
                    Debug::DrawLine(nav->record->startPoint, nav->record->endPoint, kPassedColour, kLineSeconds);
                }
                transitions.push_back(std::move(transition));
                // The first traffic lane that gets through settles this pair; going on could add
                // the same pair again.
                break;
            }
        }
    }
}

}  // namespace longhaul
