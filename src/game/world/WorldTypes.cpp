// Type registrations of the world streaming's records and components, so that scene and tile
// files can build them (WorldManager registers itself next to its code).
#include "game/world/StreamingTile.h"
#include "game/world/TriggerTile.h"
#include "game/world/WorldPositionReporter.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

ENGINE_REFLECT_DEFINE_CLASS(SharedScene, "SharedScene", Field("sceneName", &SharedScene::sceneName));
ENGINE_REFLECT_DEFINE_CLASS(StreamingTile, "StreamingTile", Field("sceneName", &StreamingTile::sceneName),
                            Field("sharedScenes", &StreamingTile::sharedScenes),
                            Field("anchorPoints", &StreamingTile::anchorPoints));
ENGINE_REFLECT_DEFINE(UnloadMargin, "UnloadMargin", Base<MonoBehaviour>(), Field("distance", &UnloadMargin::distance));
ENGINE_REFLECT_DEFINE(TriggerTile, "TriggerTile", Base<MonoBehaviour>(), Field("sceneName", &TriggerTile::sceneName),
                      Field("radius", &TriggerTile::radius));
ENGINE_REFLECT_DEFINE(WorldPositionReporter, "WorldPositionReporter", Base<MonoBehaviour>());

}  // namespace longhaul
