/*
 * Registers the fields of both road types with the reflection system under fixed text names, which
 * need not follow a later renaming of the members.
 */
#include "game/traffic/RoadArea.h"

namespace longhaul {

ENGINE_REFLECT_DEFINE(RoadArea, "RoadArea", Base<TrafficArea>(), Field("reverseLaneCount", &RoadArea::reverseLaneCount),
                      Field("laneCount", &RoadArea::laneCount), Field("laneWidth", &RoadArea::laneWidth));
ENGINE_REFLECT_DEFINE(RoadProfile, "RoadProfile", Base<MonoBehaviour>(),
                      Field("lanesPerDirection", &RoadProfile::lanesPerDirection));

}  // namespace longhaul
