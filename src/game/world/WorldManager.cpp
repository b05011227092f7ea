#include "game/world/WorldManager.h"

namespace longhaul {

ENGINE_REFLECT_DEFINE(WorldManager, "WorldManager", Base<MonoBehaviour>(), Field("originOffset", &WorldManager::originOffset));

}  // namespace longhaul
