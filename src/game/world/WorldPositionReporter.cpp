/*
 * Runs a coroutine that looks up the truck and the world manager afresh on every turn and passes
 * the truck's scene position on.
 */
#include "game/world/WorldPositionReporter.h"
#include "game/world/WorldTypes.h"

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/world/WorldManager.h"
#include "platform/core/Messages.h"

namespace longhaul {

namespace {

// The driving truck's root object, which carries its controller; none outside the driving scene.
Ref<Transform> TrackedTransform(const CareerState* career) {
    // Both the player truck and its object must be present; otherwise the turn passes without a
    // report.
    if (!career || !career->playerTruck || !career->truckObject) return nullptr;
    return career->truckObject->transform();
}

}  // namespace

// Start launches the routine by name, so this registration has to run before any reporter starts.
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
        CareerState* career = CareerContext::Get();
        Ref<WorldManager> world = WorldManager::GetInstance();
        if (world) {
            if (Ref<Transform> tracked = TrackedTransform(career)) world->ReportPlayerPosition(tracked->position());
        }
        // The wait follows the report, so the first attempt comes as soon as the routine starts.
        co_yield WaitForSeconds(kReportInterval);
    }
}

ENGINE_REFLECT_DEFINE(WorldPositionReporter, "WorldPositionReporter", Base<MonoBehaviour>());

}  // namespace longhaul
