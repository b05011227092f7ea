#pragma once
// The hub through which the game reaches the current career: it holds the career state (the
// current profile, the game configuration, the skill and truck definitions, the truck record in
// use, the driving truck and the job trailer) and registers it with CareerContext. It runs the rules that go with the career clock (the two meters, the lapse of
// a job offer that was not begun), pauses the game while a menu window is open, prepares driving
// when the game scene is ready and couples the job trailer when a job begins. A scene singleton
// kept across scene loads by the object that holds it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/career/CareerState.h"
#include "game/core/SceneSingleton.h"
#include "game/environment/TruckLights.h"
#include "game/events/GameEvents.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class GameManager : public SceneSingleton<GameManager>, public CareerState {
public:
    // The seed of the gameplay draws, set at Start; the clock's millisecond when unset.
    static inline std::optional<int> fixedSeed;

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

    // True from the game scene being ready until the player leaves to the menu.
    bool tripActive = false;
    // True while paused by Pause.
    bool paused = false;
    // The lamp table of the truck lamps, searched in order; handed to LightPresetTable on Awake.
    std::vector<LightPreset> lightPresets;

    // Registers this manager's career state with CareerContext; the state leaves the
    // registration when the manager is destroyed.
    void Awake() override;
    void OnDestroy() override;

    // Seeds the engine's random generator with the millisecond of the current time (gameplay
    // draws only: nothing that must be unique comes from it), chooses the quality from the
    // device memory on the first run, creates the test profile when configured (a failure is
    // logged and skipped), keeps the screen awake and starts the social service.
    void Start() override;
    // Subscribe and unsubscribe the clock, scene, job and window handlers (and the job
    // service's relocation and cancel handlers).
    void OnEnable() override;
    void OnDisable() override;

    // Raises GameEvents::OnExitingToMenu, loads the menu scene in single mode and ends the trip.
    void ExitToMenu();

    // Reached by name as "OnApplicationQuit" when the frame loop ends: after a quit asked for
    // (a signal, the window closed, Ctrl+C) the current career is saved once, at once, unless
    // saveOnQuit was cleared (a scripted run that ended on its own last save).
    void OnApplicationQuit();
    bool saveOnQuit = true;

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
    // Trailers further than this (m) from the hitch stay coupled at the hitch.
    static constexpr float kCouplingPutBackGap = 1.0f;
    // Couples the job trailer to the player truck at its hitch and puts the trailer back where it
    // stood when that was within kCouplingPutBackGap of the hitch; the first time for the current
    // job it flags the job, starts its parameter tracking and saves the profile.
    void CoupleTrailerAtStart();
    // A job that becomes current while there is no trailer gets its trailer.
    void SpawnTrailerForNewJob(std::shared_ptr<DeliveryJob> job);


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

// The scene's game manager, or none (with an error line naming the operation). For the game
// flow; the floors below reach the career through RequireCareerState.
Ref<GameManager> RequireGameManager(std::string_view operation);

ENGINE_REFLECT_DECLARE(GameManager);

}  // namespace longhaul
