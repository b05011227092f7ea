#pragma once
// The career clock's driver: ticks ticksPerSecond times per second of game time, each tick
// advancing the current profile's career clock by one and raising GameEvents::OnGameClockTick.
// Ticks come from a repeating invoke, so they follow the time scale: none while paused.
#include <string_view>

#include "game/Platform.h"
#include "game/core/SceneSingleton.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class GameClock : public SceneSingleton<GameClock> {
public:
    // The name the repeating invoke calls Tick by.
    static constexpr std::string_view kTickMethodName = "Tick";
    static constexpr float kDefaultTicksPerSecond = 2.0f;

    float ticksPerSecond = kDefaultTicksPerSecond;

    // Hands the day-and-night manager (when there is one) the tick interval, then starts the
    // clock.
    void Start() override;
    void OnDisable() override;

    // Ticks at once, then every 1 / ticksPerSecond seconds of game time. A clock that runs
    // already is restarted, never doubled. A rate that is not above 0 is refused with an
    // error line.
    void StartClock();
    void StopClock();
    bool IsRunning() const { return IsInvoking(kTickMethodName); }

    // One tick; nothing without a game manager holding a profile.
    void Tick();

    // Seconds of game time per tick.
    float TickInterval() const { return 1.0f / ticksPerSecond; }
};

ENGINE_REFLECT_DECLARE(GameClock);

}  // namespace longhaul
