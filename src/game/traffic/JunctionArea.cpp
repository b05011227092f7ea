#include "game/traffic/JunctionArea.h"

#include <algorithm>

#include "game/traffic/TrafficJunction.h"

namespace longhaul {

void JunctionArea::Awake() {
    Ref<TrafficJunction> own = GetComponent<TrafficJunction>();
    if (own && std::find(junctions.begin(), junctions.end(), own) == junctions.end()) junctions.push_back(own);
}

ENGINE_REFLECT_DEFINE(JunctionArea, "JunctionArea", Base<TrafficArea>(),
                      Field("trafficLights", &JunctionArea::trafficLights), Field("junctions", &JunctionArea::junctions));

}  // namespace longhaul
