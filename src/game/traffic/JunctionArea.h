#pragma once
// The area of a junction: its traffic-lights switch and the junction on the same object.
#include <vector>

#include "game/traffic/TrafficArea.h"

namespace longhaul {

class JunctionArea : public TrafficArea {
public:
    // Switches signal control on for the junction and the light controller on this object.
    bool trafficLights = false;
    // The junctions of the area: the one on the same object, added when the area wakes.
    std::vector<Ref<TrafficJunction>> junctions;

    void Awake() override;
};

ENGINE_REFLECT_DECLARE(JunctionArea);

}  // namespace longhaul
