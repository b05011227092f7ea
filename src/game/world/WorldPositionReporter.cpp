#include "game/world/WorldPositionReporter.h"
#include "game/world/WorldTypes.h"

#include "game/flow/GameManager.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/world/WorldManager.h"
#include "platform/core/Messages.h"

namespace longhaul {

void RegisterWorldPositionReporterMessages() {
    Messages<WorldPositionReporter>::Routine(std::string(WorldPositionReporter::kReportRoutineName),
                                             &WorldPositionReporter::ReportPositionRoutine);
}

void WorldPositionReporter::Start() {
    StopCoroutine(kReportRoutineName);
    StartCoroutine(kReportRoutineName);
}

IEnumerator WorldPositionReporter::ReportPositionRoutine() {
    for (;;) {
        Ref<GameManager> game = GameManager::GetInstance();
        Ref<WorldManager> world = WorldManager::GetInstance();
        if (game && game->playerTruck && world) world->ReportPlayerPosition(game->playerTruck->transform()->position());
        co_yield WaitForSeconds(kReportInterval);
    }
}

ENGINE_REFLECT_DEFINE(WorldPositionReporter, "WorldPositionReporter", Base<MonoBehaviour>());

}  // namespace longhaul
