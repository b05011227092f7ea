#pragma once
// The hub through which the game reaches the current career: the current profile, the game
// configuration, the skill and truck definitions, the truck record in use, the driving truck and
// the job trailer. It runs the rules that go with the career clock (the two meters, the lapse of
// a job offer that was not begun), pauses the game while a menu window is open, prepares driving
// when the game scene is ready and couples the job trailer when a job begins. A scene singleton
// kept across scene loads by the object that holds it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/career/GameConfig.h"
#include "game/career/PlayerProfile.h"
#include "game/career/ProfileSlotAsset.h"
#include "game/career/SkillDefinition.h"
#include "game/career/TruckDefinition.h"
#include "game/career/TruckRecord.h"
#include "game/core/SceneSingleton.h"
#include "game/events/GameEvents.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class PlayerTruckController;

class GameManager : public SceneSingleton<GameManager> {
public:
    // Written (value 1) on the first start, when the quality is chosen from the device memory.
    static constexpr std::string_view kFirstRunKey = "game.firstRun";
    static constexpr std::string_view kMenuSceneName = "Menu";
    // Toast of a job offer that lapsed before it was begun.
    static constexpr int kOfferExpiredToastId = 8;
    // Tutorial pages: the first drive, and the meter warnings without and with a coupled trailer.
    static constexpr std::string_view kFirstDrivePage = "first_drive";
    static constexpr std::string_view kMeterAPage = "meter_a_warning";
    static constexpr std::string_view kMeterATrailerPage = "meter_a_warning_trailer";
    static constexpr std::string_view kMeterBPage = "meter_b_warning";
    static constexpr std::string_view kMeterBTrailerPage = "meter_b_warning_trailer";
    // A meter above this share of its maximum brings its warning page.
    static constexpr float kMeterWarningRatio = 0.4f;

    GameConfig config;
    // The current career; none before one is chosen. Replaced, never cleared.
    std::shared_ptr<PlayerProfile> profile;
    // The preference key of the profile slot in use.
    std::string profileSlotKey;
    // The profile slot being played; a cloud restore binds the restored profile to it.
    Ref<ProfileSlotAsset> profileSlot;
    std::vector<Ref<SkillDefinition>> skillDefinitions;
    // The default truck takes the first entry.
    std::vector<Ref<TruckDefinition>> truckDefinitions;
    // The trucks the dealer offers.
    std::vector<Ref<TruckDefinition>> dealerTrucks;
    // The driving truck's root object and its controller (which shares the object with the
    // truck's VehicleChassis); none outside the driving scene. The meters grow only while
    // playerTruck exists.
    Ref<GameObject> truckObject;
    Ref<PlayerTruckController> playerTruck;
    // The truck record in use, and the one the garage shows.
    std::shared_ptr<TruckRecord> currentTruck;
    std::shared_ptr<TruckRecord> viewedTruck;
    // The truck model shown in the menus. previewTruck() is the same slot.
    Ref<GameObject> truckModel;
    // The current job's trailer.
    Ref<GameObject> trailer;
    // The truck object that carries the camera mode switcher.
    Ref<GameObject> spawnedTruck;
    // True from the game scene being ready until the player leaves to the menu.
    bool tripActive = false;
    // True while paused by Pause.
    bool paused = false;
    // A job distance above this (in the displayed distance unit) needs the long-distance skill.
    int longDistanceThreshold = 0;

    Ref<GameObject>& previewTruck() { return truckModel; }
    const Ref<GameObject>& previewTruck() const { return truckModel; }

    // Seeds the engine's random generator with the millisecond of the current time (gameplay
    // draws only: nothing that must be unique comes from it), chooses the quality from the
    // device memory on the first run, creates the test profile when configured (a failure is
    // logged and skipped), keeps the screen awake and starts the social service.
    void Start() override;
    // Subscribe and unsubscribe the clock, scene, job and window handlers (and the job
    // service's relocation and cancel handlers).
    void OnEnable() override;
    void OnDisable() override;

    // Makes the profile current and raises GameEvents::OnProfileLoaded.
    void SetProfile(std::shared_ptr<PlayerProfile> newProfile);
    // Raises GameEvents::OnExitingToMenu, loads the menu scene in single mode and ends the trip.
    void ExitToMenu();

    // Time scale 0.
    void Pause();
    // Time scale 1, except while the rate-app popup shows: then only the paused flag is cleared.
    void Resume();
    bool IsPaused() const { return paused; }
    bool GetTripFlag() const { return tripActive; }
    void ClearTripFlag() { tripActive = false; }

    // The current job's delivery state. OnJobStateChanged is the same handler.
    void StoreJobState(ParkingKind state);
    void OnJobStateChanged(ParkingKind state) { StoreJobState(state); }

    // One career-clock tick (GameClock has already advanced the clock). While the player truck
    // exists meter A grows by 1 + max(0, (B / Bmax - 0.6) / 0.4 x 0.5) (with B before this
    // tick) and meter B by 1, each up to its maximum and announced through MeterEvents. Then a
    // current job that has its cargo, was not begun and whose offer expiry is below the career
    // clock + GameConfig::jobTimeMargin is replaced by an empty job, with OnJobCleared and
    // toast 8.
    void OnClockTick();
    // Shows a meter's warning page once the meter is above 40 % of its maximum: the trailer
    // variant while the current job's trailer is coupled, the plain one otherwise; the other
    // variant is marked shown.
    void CheckMeterWarnings();
    // Places the selected truck when none is placed, resumes or re-activates the current job,
    // starts the trip, shows the first-drive page and resumes time.
    void OnGameSceneReady();
    // Couples the job trailer to the player truck at its hitch; the first time for the current
    // job it flags the job, starts its parameter tracking and saves the profile.
    void CoupleTrailerAtStart();

    // The current profile's truck record at the index: none without a profile or for an index
    // at or past the end; index -1 logs an error and gives the first record. An index below -1,
    // or -1 with no trucks, throws std::out_of_range.
    std::shared_ptr<TruckRecord> GetTruckRecord(int index) const;
    // The record's index in the current profile's truck list; -1, with an error line, when the
    // record is not in it or there is no profile.
    int IndexOfTruckRecord(const TruckRecord* record) const;
    int IndexOfTruckRecord(const std::shared_ptr<TruckRecord>& record) const { return IndexOfTruckRecord(record.get()); }

    // Has the job trailer service spawn the current job's trailer again, replacing the old one.
    static void RespawnJobTrailer();
    // Destroys spawnedTruck when set, then gives the saved rotation of the selected truck record
    // (the identity without a record or a stored pose).
    Quaternion GetSelectedTruckRotation();

private:
    // The page pair's variant that fits the current job, shown; the other marked shown.
    void ShowMeterWarning(std::string_view plainPage, std::string_view trailerPage) const;
    void ExpireUnbegunOffer();
};

ENGINE_REFLECT_DECLARE(GameManager);

}  // namespace longhaul
