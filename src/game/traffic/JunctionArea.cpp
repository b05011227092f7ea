/*
 * Completes an area's links at start-up: Awake collects the junction of the same object, and Start
 * ties the area to its navigation graph node in both directions.
 */
#include "game/traffic/JunctionArea.h"

#include <algorithm>

#include "game/traffic/TrafficJunction.h"
#include "game/world/NavigationManager.h"

namespace longhaul {

void JunctionArea::Awake() {
    Ref<TrafficJunction> own = GetComponent<TrafficJunction>();
    // The search keeps a junction that is already listed from being entered twice.
    if (own && std::find(junctions.begin(), junctions.end(), own) == junctions.end()) junctions.push_back(own);
}

void JunctionArea::Start() { LinkGraphNode(); }

void JunctionArea::LinkGraphNode() {
    graphNode = NavigationManager::NodeEntry(graphNodeId);
    if (graphNode) graphNode->area = MakeRef(this);
}

ENGINE_REFLECT_DEFINE(JunctionArea, "JunctionArea", Base<TrafficArea>(),
                      Field("trafficLights", &JunctionArea::trafficLights), Field("junctions", &JunctionArea::junctions),
                      Field("graphNodeId", &JunctionArea::graphNodeId));

}  // namespace longhaul
