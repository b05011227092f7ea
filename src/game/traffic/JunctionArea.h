#pragma once
// The area of a junction: its traffic-lights switch and the junction on the same object.
#include <memory>
#include <vector>

#include "game/traffic/TrafficArea.h"

namespace longhaul {

struct RoadGraphNode;

class JunctionArea : public TrafficArea {
public:
    // Switches signal control on for the junction and the light controller on this object.
    bool trafficLights = false;
    // The junctions of the area: the one on the same object, added when the area wakes.
    std::vector<Ref<TrafficJunction>> junctions;

    // The navigation graph node the area stands for: authored by its id, then the navigation
    // manager's node of that id (null when there is none).
    int graphNodeId = -1;
    std::shared_ptr<RoadGraphNode> graphNode;

    void Awake() override;
    void Start() override;
    // Takes the manager's node of graphNodeId and makes this area the node's area.
    void LinkGraphNode();
};

ENGINE_REFLECT_DECLARE(JunctionArea);

}  // namespace longhaul
