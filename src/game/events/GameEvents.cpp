#include "game/events/GameEvents.h"

namespace longhaul {

void GameEvents::RaiseOnGameSceneReady() const {
    Debug::Log(kGameSceneReadyLogLine, this);
    OnGameSceneReady.Raise();
}

}  // namespace longhaul
