/*
 * Raises the scene-ready signal and defines the hub's reflection data.
 */
#include "game/events/GameEvents.h"

namespace longhaul {

void GameEvents::RaiseOnGameSceneReady() const {
    // Logged before any handler runs, so the line precedes their output.
    Debug::Log(kGameSceneReadyLogLine, this);
    OnGameSceneReady.Raise();
}

ENGINE_REFLECT_DEFINE(ParkingKind, "ParkingKind", Enumerator("NoSpot", ParkingKind::NoSpot),
               Enumerator("SpotKind1", ParkingKind::SpotKind1), Enumerator("SpotKind2", ParkingKind::SpotKind2));

ENGINE_REFLECT_DEFINE(GameEvents, "GameEvents", Base<MonoBehaviour>());

}  // namespace longhaul
