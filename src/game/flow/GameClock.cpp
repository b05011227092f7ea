/*
 * Drives the career clock with a repeating invoke that reaches Tick by name; registration, start
 * and cancel share one name constant. Each tick advances the profile's clock first and announces
 * it afterwards, so listeners find the new value.
 */
#include "game/flow/GameClock.h"
#include "game/flow/FlowTypes.h"

#include <cmath>
#include <string>

#include "game/career/PlayerProfile.h"
#include "game/flow/GameManager.h"
#include "game/environment/DayNightManager.h"
#include "game/events/GameEvents.h"

namespace longhaul {

void RegisterGameClockMessages() {
    Messages<GameClock>::Method(std::string(GameClock::kTickMethodName), &GameClock::Tick);
}

void GameClock::Start() {
    if (Ref<DayNightManager> dayNight = DayNightManager::GetInstance()) dayNight->SetIntensityFactor(TickInterval());
    StartClock();
}

void GameClock::OnDisable() { StopClock(); }

void GameClock::StartClock() {
    // The negated comparison also refuses NaN, which compares false with everything. Infinity
    // needs the second test, as its interval would be 0. A refusal returns before StopClock, so a
    // clock already running keeps its earlier interval.
    if (!(ticksPerSecond > 0.0f) || !std::isfinite(ticksPerSecond)) {
        Debug::LogError("GameClock.StartClock: ticksPerSecond must be above 0, got " + std::to_string(ticksPerSecond),
                        this);
        return;
    }
    StopClock();
    InvokeRepeating(kTickMethodName, 0.0f, TickInterval());
}

void GameClock::StopClock() { CancelInvoke(kTickMethodName); }

void GameClock::Tick() {
    Ref<GameManager> manager = GameManager::GetInstance();
    if (!manager || !manager->profile) return;
    PlayerStats& stats = *manager->profile->GetStats();
    stats.SetClock(stats.GetClock() + 1);
    Ref<GameEvents> events = GameEvents::GetInstance();
    // The profile's clock has already advanced here; without a hub only the announcement is lost.
    if (!events) {
        Debug::LogError("GameClock.Tick: no game events hub is loaded; the tick is not announced", this);
        return;
    }
    events->RaiseOnGameClockTick();
}

ENGINE_REFLECT_DEFINE(GameClock, "GameClock", Base<MonoBehaviour>(), Field("ticksPerSecond", &GameClock::ticksPerSecond));

}  // namespace longhaul
