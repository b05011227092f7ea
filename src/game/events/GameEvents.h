/*
 * Gives game systems one shared object through which they can signal each other without knowing
 * who listens. Each event is tied to a std::function type, and that type fixes what a raise passes
 * on: often nothing, otherwise a job, a parking kind, a number or a similar small value. Jobs and
 * assistant records travel as shared pointers, so a handler may keep one after the call. One event
 * has a handwritten raise because it also logs. The second names at the end of the class lead to
 * the same events, so changing an event's handler type changes it for its aliases too.
 */
#pragma once
// The hub of game-flow signals: world and scene loading, the career clock tick, the current job
// and its delivery stop, the player truck's spawn and respawn, pause and resume, night, camera
// mode, profile load and save. Handlers and raises work as HubEvent.h describes; a raiser
// fetches the hub each time:
//     GameEvents::GetInstance()->RaiseOnJobCompleted();
#include <memory>
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "game/core/SceneSingleton.h"
#include "game/core/HubEvent.h"
#include "platform/scene/SceneManager.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// Declared only, to keep the job's header out of every file that uses the hub. A std::shared_ptr
// may be named and passed with an incomplete type, which is all the handler types need; a handler
// that looks inside the job has to include its full definition.
class DeliveryJob;
// Likewise declared only, for the record that OnTimedSlotChanged passes.
class AssistantRecord;

// A delivery stop's parking choice: no parking spot, or one of the two kinds of spot a delivery
// location offers.
enum class ParkingKind : int { NoSpot = 0, SpotKind1 = 1, SpotKind2 = 2 };

using GameWorldSceneLoadedHandler = std::function<void(Scene scene, LoadSceneMode mode)>;
using GameSceneReadyHandler = std::function<void()>;
using GamePausedHandler = std::function<void()>;
using GameResumedHandler = std::function<void()>;
using GameWorldScenesLoadedHandler = std::function<void()>;
using GameExitingToMenuHandler = std::function<void()>;
using GameProfileSavedHandler = std::function<void()>;
using GameLocationChosenHandler = std::function<void()>;
using GameCurrentJobChangedHandler = std::function<void(std::shared_ptr<DeliveryJob> job)>;
using GameClockTickHandler = std::function<void()>;
using GamePlayerTruckSpawnedHandler = std::function<void()>;
using GameSceneLoadFinishedHandler = std::function<void()>;
using GameNightStartedHandler = std::function<void()>;
using GameNightEndedHandler = std::function<void()>;
using GameRelocateRequestedHandler = std::function<void(ParkingKind kind)>;
using GameJobStateChangedHandler = std::function<void(ParkingKind state)>;
using GameParkingZoneEnteredHandler = std::function<void(ParkingKind kind)>;
using GameParkingZoneLeftHandler = std::function<void()>;
using GameJobClearedHandler = std::function<void()>;
using GameJobCancelRequestedHandler = std::function<void(bool charge)>;
using GameJobCompletedHandler = std::function<void()>;
using GameCameraModeChangedHandler = std::function<void(int mode)>;  // 0, 1 or 2
using GameOutOfFuelHandler = std::function<void()>;
using GameRouteLengthChangedHandler = std::function<void(int metres)>;
using GameTimedSlotChangedHandler = std::function<void(std::shared_ptr<AssistantRecord> record)>;
using GameSkillUpgradedHandler = std::function<void(std::string skillKey)>;
using GameProfileLoadedHandler = std::function<void()>;
using GameSessionResetHandler = std::function<void()>;
using GameJobSelectedHandler = std::function<void(std::shared_ptr<DeliveryJob> job)>;
using GameTruckRespawnStartedHandler = std::function<void()>;
using GameTruckRespawnedHandler = std::function<void()>;
using GameTruckRespawnFinishedHandler = std::function<void()>;
using GameRespawnRequestedHandler = std::function<void()>;
using GameOriginShiftCompletedHandler = std::function<void()>;

// The handler types of the events nothing raises, named after what they carry.
using GameSignalHandler = std::function<void()>;
using GameObjectHandler = std::function<void(Ref<Object> object)>;
using GameIntHandler = std::function<void(int value)>;

// Found as a scene singleton (GameEvents::GetInstance); it has no start-up step of its own.
class GameEvents : public SceneSingleton<GameEvents> {
public:
    // Written to the log by every RaiseOnGameSceneReady, also when nobody listens.
    static constexpr std::string_view kGameSceneReadyLogLine = "Game scene ready";

    // Choose an event by its meaning, not by its handler type, as the compiler cannot tell apart
    // two events with the same signature: OnWorldSceneLoaded and OnWorldTileLoaded both pass a
    // scene and load mode, and OnCurrentJobChanged and OnJobSelected both pass a job. The aliases
    // below need the same care. A handler added under OnFuelRanOut also runs when
    // OnTrailerHitchChanged is raised, since both stand for OnOutOfFuel, and one added under
    // OnActiveTruckChanged must accept the bool of OnJobCancelRequested.
    LONGHAUL_HUB_EVENT(OnWorldSceneLoaded, GameWorldSceneLoadedHandler)
    LONGHAUL_HUB_EVENT(OnWorldTileLoaded, GameWorldSceneLoadedHandler)
    LONGHAUL_HUB_EVENT_WITHOUT_RAISE(OnGameSceneReady, GameSceneReadyHandler)
    LONGHAUL_HUB_EVENT(OnGamePaused, GamePausedHandler)
    LONGHAUL_HUB_EVENT(OnGameResumed, GameResumedHandler)
    LONGHAUL_HUB_EVENT(OnWorldScenesLoaded, GameWorldScenesLoadedHandler)
    LONGHAUL_HUB_EVENT(OnExitingToMenu, GameExitingToMenuHandler)
    LONGHAUL_HUB_EVENT(OnUnraised7, GameSignalHandler)
    LONGHAUL_HUB_EVENT(OnProfileSaved, GameProfileSavedHandler)
    LONGHAUL_HUB_EVENT(OnUnraised9, GameObjectHandler)
    LONGHAUL_HUB_EVENT(OnUnraised10, GameObjectHandler)
    LONGHAUL_HUB_EVENT(OnUnraised11, GameObjectHandler)
    LONGHAUL_HUB_EVENT(OnLocationChosen, GameLocationChosenHandler)
    LONGHAUL_HUB_EVENT(OnCurrentJobChanged, GameCurrentJobChangedHandler)
    LONGHAUL_HUB_EVENT(OnGameClockTick, GameClockTickHandler)
    LONGHAUL_HUB_EVENT(OnPlayerTruckSpawned, GamePlayerTruckSpawnedHandler)
    LONGHAUL_HUB_EVENT(OnSceneLoadFinished, GameSceneLoadFinishedHandler)
    LONGHAUL_HUB_EVENT(OnNightStarted, GameNightStartedHandler)
    LONGHAUL_HUB_EVENT(OnNightEnded, GameNightEndedHandler)
    LONGHAUL_HUB_EVENT(OnRelocateRequested, GameRelocateRequestedHandler)
    LONGHAUL_HUB_EVENT(OnJobStateChanged, GameJobStateChangedHandler)
    LONGHAUL_HUB_EVENT(OnParkingZoneEntered, GameParkingZoneEnteredHandler)
    LONGHAUL_HUB_EVENT(OnParkingZoneLeft, GameParkingZoneLeftHandler)
    LONGHAUL_HUB_EVENT(OnJobCleared, GameJobClearedHandler)
    LONGHAUL_HUB_EVENT(OnJobCancelRequested, GameJobCancelRequestedHandler)
    LONGHAUL_HUB_EVENT(OnJobCompleted, GameJobCompletedHandler)
    LONGHAUL_HUB_EVENT(OnCameraModeChanged, GameCameraModeChangedHandler)
    LONGHAUL_HUB_EVENT(OnOutOfFuel, GameOutOfFuelHandler)
    LONGHAUL_HUB_EVENT(OnRouteLengthChanged, GameRouteLengthChangedHandler)
    LONGHAUL_HUB_EVENT(OnTimedSlotChanged, GameTimedSlotChangedHandler)
    LONGHAUL_HUB_EVENT(OnSkillUpgraded, GameSkillUpgradedHandler)
    LONGHAUL_HUB_EVENT(OnProfileLoaded, GameProfileLoadedHandler)
    LONGHAUL_HUB_EVENT(OnSessionReset, GameSessionResetHandler)
    LONGHAUL_HUB_EVENT(OnJobSelected, GameJobSelectedHandler)
    LONGHAUL_HUB_EVENT(OnTruckRespawnStarted, GameTruckRespawnStartedHandler)
    LONGHAUL_HUB_EVENT(OnTruckRespawned, GameTruckRespawnedHandler)
    LONGHAUL_HUB_EVENT(OnTruckRespawnFinished, GameTruckRespawnFinishedHandler)
    LONGHAUL_HUB_EVENT(OnRespawnRequested, GameRespawnRequestedHandler)
    LONGHAUL_HUB_EVENT(OnOriginShiftCompleted, GameOriginShiftCompletedHandler)
    LONGHAUL_HUB_EVENT(OnUnraised39, GameIntHandler)
    LONGHAUL_HUB_EVENT(OnDebugQuadTap, Action<>)

    // Logs kGameSceneReadyLogLine, then raises OnGameSceneReady.
    void RaiseOnGameSceneReady() const;

    // Second names used elsewhere in the game for the same events.
    LONGHAUL_HUB_ALIAS(OnDebugTripleTap, OnDebugQuadTap)
    LONGHAUL_HUB_ALIAS(OnRouteComputed, OnJobSelected)
    LONGHAUL_HUB_ALIAS(OnTankLabelChanged, OnSkillUpgraded)
    LONGHAUL_HUB_ALIAS(OnWorldTilesRequested, OnOriginShiftCompleted)
    LONGHAUL_HUB_ALIAS(OnWorldOriginShifted, OnOriginShiftCompleted)
    LONGHAUL_HUB_ALIAS(OnTruckTrackingEvent34, OnTruckRespawnStarted)
    LONGHAUL_HUB_ALIAS(OnTruckTrackingEvent36, OnTruckRespawnFinished)
    LONGHAUL_HUB_ALIAS(OnGameFlowStarted, OnExitingToMenu)
    LONGHAUL_HUB_ALIAS(OnTrailerHitchChanged, OnOutOfFuel)
    LONGHAUL_HUB_ALIAS(OnFuelRanOut, OnOutOfFuel)
    LONGHAUL_HUB_ALIAS(OnRouteTargetChanged, OnRouteLengthChanged)
    LONGHAUL_HUB_ALIAS(OnActiveTruckChanged, OnJobCancelRequested)
};

// Pairs with the definition in GameEvents.cpp, which lists each enumerator by name. A kind added
// to the enum has to be added there as well, or reflection will not know it. The enum's numbers
// are written out, so inserting a new kind does not have to shift the existing ones.
ENGINE_REFLECT_DECLARE(ParkingKind);
// The definition names only the base class and no fields, so the events themselves are not part of
// the reflected data.
ENGINE_REFLECT_DECLARE(GameEvents);

}  // namespace longhaul
