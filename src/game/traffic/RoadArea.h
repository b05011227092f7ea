#pragma once
// The area of a stretch of road: its lane counts (the junction choice reads `laneCount`).
#include "game/traffic/TrafficArea.h"

namespace longhaul {

class RoadArea : public TrafficArea {
public:
    int reverseLaneCount = 2;
    int laneCount = 2;
    // Authoring setting of the road tool; the traffic does not read it.
    float laneWidth = 4.5f;
};

// The generated road's profile, the linked component of a multi-lane road area: its first
// integer is the lanes per direction.
class RoadProfile : public MonoBehaviour {
public:
    int lanesPerDirection = 1;
};

ENGINE_REFLECT_DECLARE(RoadArea);
ENGINE_REFLECT_DECLARE(RoadProfile);

}  // namespace longhaul
