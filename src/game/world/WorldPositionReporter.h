#pragma once
// Reports the player truck's scene position to the world manager once a second of game time
// (none while the game is paused), which drives the tile streaming. It tracks the transform of
// the career state's truck object, so it never names the truck's own type.
#include <string_view>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class WorldPositionReporter : public MonoBehaviour {
public:
    static constexpr std::string_view kReportRoutineName = "ReportPositionRoutine";
    static constexpr float kReportInterval = 1.0f;

    // Restarts the reporting routine, so one runs however often the reporter starts.
    void Start() override;
    // While the reporter lives: report when the player truck exists, then wait a second.
    IEnumerator ReportPositionRoutine();
};

ENGINE_REFLECT_DECLARE(WorldPositionReporter);

}  // namespace longhaul
