#pragma once
// The hub of truck-level signals: engine, gears and clutch, speed, fuel, collisions and damage,
// lights, turn signals and horn, trailer coupling, job zones, service zones, offences and parts.
// Handlers and raises work as HubEvent.h describes; a raiser fetches the hub each time:
//     TruckEvents::GetInstance()->RaiseOnJobStarted();
// (with no hub object that line throws the engine's null-reference error and calls nothing).
#include <memory>
#include <string_view>

#include "game/Platform.h"
#include "game/core/HubEvent.h"
#include "platform/reflect/Reflect.h"

namespace engine {
struct Collision;
}

namespace longhaul {

// Engine states carried by OnEngineStateChanged: 0 not running (an announcement), 1 started,
// 2 running (an announcement), 3 stopped.
namespace EngineState {
constexpr int kNotRunning = 0;
constexpr int kStarted = 1;
constexpr int kRunning = 2;
constexpr int kStopped = 3;
}  // namespace EngineState
using TruckEngineStateChangedHandler = std::function<void(int state)>;
using TruckUnraised1Handler = std::function<void()>;
using TruckFuelChangedHandler = std::function<void(float fuel, float capacity)>;
// part: 0 truck body, 1 cargo, other values other bodies; no collision for a reset.
using TruckTruckCollisionHandler = std::function<void(int part, std::shared_ptr<const Collision> collision)>;
// service: 1 meter A recovery, 2 repair, 3 meter B recovery; exited: 0 entered, 1 left.
using TruckServiceZoneTriggerHandler = std::function<void(int service, Ref<Object> zone, int exited)>;
using TruckTeleportRequestedHandler = std::function<void(Ref<GameObject> target)>;
using TruckClearTrafficHandler = std::function<void()>;
using TruckTrailerDetachedHandler = std::function<void()>;
using TruckUnraised9Handler = std::function<void()>;
using TruckUnraised10Handler = std::function<void()>;
using TruckDropoffZoneEnteredHandler = std::function<void()>;
using TruckDropoffZoneExitedHandler = std::function<void()>;
using TruckPlayerVehicleChangedHandler = std::function<void(Ref<Object> vehicle)>;
using TruckRouteRecalculatedHandler = std::function<void()>;
using TruckPickupZoneEnteredHandler = std::function<void()>;
using TruckPickupZoneExitedHandler = std::function<void()>;
using TruckJobStartedHandler = std::function<void()>;
using TruckTutorialTriggerHandler = std::function<void(Ref<GameObject> zone)>;
using TruckTutorialTriggerPlainHandler = std::function<void()>;
using TruckTrailerAttachedHandler = std::function<void()>;
using TruckUnraised21Handler = std::function<void()>;
using TruckCruiseControlChangedHandler = std::function<void(bool on)>;
using TruckEngineRpmChangedHandler = std::function<void(float rpm, float maxRpm)>;
using TruckSpeedShownHandler = std::function<void(int speed)>;
using TruckGearEngagedHandler = std::function<void(int gearIndex)>;
using TruckDamageChangedHandler = std::function<void(int part, float percent)>;
using TruckClutchStateChangedHandler = std::function<void(bool disengaged)>;
using TruckUnraised32Handler = std::function<void(Ref<Object> object)>;
using TruckHornChangedHandler = std::function<void(bool on)>;
using TruckSteeringReturnedHandler = std::function<void()>;

class TruckEvents : public MonoBehaviour {
public:
    // The hub object's name, for the scene and for the lookup.
    static constexpr std::string_view kObjectName = "TruckEvents";

    // The cached hub, else the TruckEvents component of the active object named kObjectName.
    static Ref<TruckEvents> GetInstance();

    // Keeps the hub's object across scene loads; every hub object that wakes stays and gives
    // access to the one set of events.
    void Awake() override;

    LONGHAUL_HUB_EVENT(OnEngineStateChanged, TruckEngineStateChangedHandler)
    LONGHAUL_HUB_EVENT(OnUnraised1, TruckUnraised1Handler)
    LONGHAUL_HUB_EVENT(OnFuelChanged, TruckFuelChangedHandler)
    LONGHAUL_HUB_EVENT(OnTruckCollision, TruckTruckCollisionHandler)
    LONGHAUL_HUB_EVENT(OnServiceZoneTrigger, TruckServiceZoneTriggerHandler)
    LONGHAUL_HUB_EVENT(OnTeleportRequested, TruckTeleportRequestedHandler)
    LONGHAUL_HUB_EVENT(OnClearTraffic, TruckClearTrafficHandler)
    LONGHAUL_HUB_EVENT(OnTrailerDetached, TruckTrailerDetachedHandler)
    LONGHAUL_HUB_EVENT(OnHeadlightModeChanged, Action<int>)
    LONGHAUL_HUB_EVENT(OnUnraised9, TruckUnraised9Handler)
    LONGHAUL_HUB_EVENT(OnUnraised10, TruckUnraised10Handler)
    LONGHAUL_HUB_EVENT(OnDropoffZoneEntered, TruckDropoffZoneEnteredHandler)
    LONGHAUL_HUB_EVENT(OnDropoffZoneExited, TruckDropoffZoneExitedHandler)
    LONGHAUL_HUB_EVENT(OnPlayerVehicleChanged, TruckPlayerVehicleChangedHandler)
    LONGHAUL_HUB_EVENT(OnRouteRecalculated, TruckRouteRecalculatedHandler)
    LONGHAUL_HUB_EVENT(OnPickupZoneEntered, TruckPickupZoneEnteredHandler)
    LONGHAUL_HUB_EVENT(OnPickupZoneExited, TruckPickupZoneExitedHandler)
    LONGHAUL_HUB_EVENT(OnJobStarted, TruckJobStartedHandler)
    LONGHAUL_HUB_EVENT(OnTutorialTrigger, TruckTutorialTriggerHandler)
    LONGHAUL_HUB_EVENT(OnTutorialTriggerPlain, TruckTutorialTriggerPlainHandler)
    LONGHAUL_HUB_EVENT(OnTrailerAttached, TruckTrailerAttachedHandler)
    LONGHAUL_HUB_EVENT(OnUnraised21, TruckUnraised21Handler)
    LONGHAUL_HUB_EVENT(OnCruiseControlChanged, TruckCruiseControlChangedHandler)
    LONGHAUL_HUB_EVENT(OnEngineRpmChanged, TruckEngineRpmChangedHandler)
    LONGHAUL_HUB_EVENT(OnSpeedShown, TruckSpeedShownHandler)
    LONGHAUL_HUB_EVENT(OnGearEngaged, TruckGearEngagedHandler)
    LONGHAUL_HUB_EVENT(OnCabinAnimatorToggled, Action<bool>)
    LONGHAUL_HUB_EVENT(OnLightSwitchChanged, Action<bool>)
    LONGHAUL_HUB_EVENT(OnLightRenderersEnabled, Action<bool>)
    LONGHAUL_HUB_EVENT(OnTurnSignalBlink, Action<int, bool>)  // side 1 or 2, lit
    LONGHAUL_HUB_EVENT(OnDamageChanged, TruckDamageChangedHandler)
    LONGHAUL_HUB_EVENT(OnClutchStateChanged, TruckClutchStateChangedHandler)
    LONGHAUL_HUB_EVENT(OnUnraised32, TruckUnraised32Handler)
    LONGHAUL_HUB_EVENT(OnHornChanged, TruckHornChangedHandler)
    LONGHAUL_HUB_EVENT(OnSteeringReturned, TruckSteeringReturnedHandler)
    LONGHAUL_HUB_EVENT(OnCollisionOffence, Action<>)
    LONGHAUL_HUB_EVENT(OnTrafficVehicleOffence, Action<>)
    LONGHAUL_HUB_EVENT(OnTrafficRuleOffence, Action<>)
    LONGHAUL_HUB_EVENT(OnLayerWatchAStarted, Action<>)
    LONGHAUL_HUB_EVENT(OnLayerWatchAEnded, Action<>)
    LONGHAUL_HUB_EVENT(OnLayerWatchBStarted, Action<>)
    LONGHAUL_HUB_EVENT(OnLayerWatchBEnded, Action<>)
    LONGHAUL_HUB_EVENT(OnTruckPartsChanged, Action<bool>)

    // Second names used elsewhere in the game for the same events.
    LONGHAUL_HUB_ALIAS(OnTruckReset, OnTruckCollision)
    LONGHAUL_HUB_ALIAS(OnTruckImpact, OnTruckCollision)
    LONGHAUL_HUB_ALIAS(OnTruckRestored, OnCruiseControlChanged)
    LONGHAUL_HUB_ALIAS(OnGearChanged, OnSpeedShown)
    LONGHAUL_HUB_ALIAS(OnSpeedReported, OnSpeedShown)
    LONGHAUL_HUB_ALIAS(OnSpeedReadout, OnSpeedShown)
    LONGHAUL_HUB_ALIAS(OnGearboxStateChanged, OnGearEngaged)
    LONGHAUL_HUB_ALIAS(OnWheelSpeedThreshold, OnSteeringReturned)
    LONGHAUL_HUB_ALIAS(OnSteeringCentred, OnSteeringReturned)
    LONGHAUL_HUB_ALIAS(OnGiveWayRequested, OnPlayerVehicleChanged)
};

ENGINE_REFLECT_DECLARE(TruckEvents);

}  // namespace longhaul
