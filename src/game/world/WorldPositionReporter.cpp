#include "game/world/WorldPositionReporter.h"

#include "game/flow/GameManager.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/world/WorldManager.h"
#include "platform/core/Messages.h"

namespace longhaul {
namespace {

const bool registered =
    (Messages<WorldPositionReporter>::Routine(std::string(WorldPositionReporter::kReportRoutineName),
                                              &WorldPositionReporter::ReportPositionRoutine),
     true);

}  // namespace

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

}  // namespace longhaul
