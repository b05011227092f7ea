#pragma once
// Plays a short career session without a window and tells what happens, one line each: the
// intro, the career started or continued, the world and the game scene becoming ready, the
// career clock, the offers of every delivery point, one offer taken as the current job, that job
// lapsing (toast 8) and the saves. It stands in for the player at the menu (a name typed, play
// pressed) and at the job list (the offers refreshed, the first one taken).
//
// The session is complete once the current job has lapsed (or, for a job already begun, which
// never lapses, at once), the next offer has been taken and a save followed; it then asks the
// application to quit with 0, so the next run continues with that job. It
// quits with 1 at once when a start-up scene (Intro, Start, Menu, Game) holds none of the object
// the next step waits for, when the game scene cannot be loaded, or when the session is not
// complete within maxGameSeconds of game time.
//
// With a drive script (PlayDrive) the session also drives the truck of the loaded scenes by it
// (see DrivePlayer) and completes, or fails, when the script does. A session that plays no career
// (a scene other than the first loaded by name) presses nothing and takes no offer.
//
// The object is kept across scene loads; main creates it before the first scene loads.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "game/core/ToastCenter.h"
#include "game/flow/DriveScript.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/SceneManager.h"

namespace longhaul {

class DeliveryJob;
class DrivePlayer;

class HeadlessSession : public MonoBehaviour {
public:
    static constexpr std::string_view kDefaultCareerName = "Driver";
    static constexpr int kOfferExpiredToastId = 8;

    // The name typed at the menu (used for a new career).
    std::string careerName{kDefaultCareerName};
    // Start a new career even when a last one exists.
    bool forceNewCareer = false;
    // A clock line every this many ticks (and for the first one).
    int clockReportInterval = 120;
    // Game seconds after which an unfinished session gives up.
    float maxGameSeconds = 3600.0f;
    // Where the lines go; stdout (flushed) when empty.
    std::function<void(const std::string&)> output;
    // False: the run plays no career (no menu press, no offers), as for a scene loaded by name.
    bool playsCareer = true;

    HeadlessSession();
    ~HeadlessSession() override;

    // Drives the truck by the script from the next frame on; the session completes at its end.
    void PlayDrive(DriveScript script);
    const DrivePlayer* drivePlayer() const { return drive_.get(); }

    bool complete() const { return complete_; }
    bool failed() const { return failed_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Event handlers.
    void OnSceneLoaded(Scene scene, LoadSceneMode mode);
    void OnWorldReady();
    void OnGameSceneReady();
    void OnClockTick();
    void OnCurrentJobChanged(std::shared_ptr<DeliveryJob> job);
    void OnJobCleared();
    void OnToast(Ref<ToastDefinition> toast);
    void OnSaved();
    void OnSaveFailed(std::string message);
    void OnLoadFailed(std::string reason);

private:
    void Say(const std::string& line) const;
    void PressPlay();
    // Refreshes every city's offers, lists them per delivery point and takes the first one.
    void TakeAnOffer();
    // Ends the session with its closing line (none when empty) and the exit status.
    void Finish(bool success, const std::string& line);
    std::string DescribeJob(const DeliveryJob& job) const;

    int sceneLoadedToken_ = 0;
    HandlerToken toastToken_;
    HandlerToken saveFailedToken_;
    HandlerToken loadFailedToken_;
    int startupFailedToken_ = 0;
    HandlerToken savedToken_;
    bool pressedPlay_ = false;
    bool inGame_ = false;
    bool offersTaken_ = false;
    bool jobDone_ = false;
    bool nextJobTaken_ = false;
    bool complete_ = false;
    bool failed_ = false;
    int ticks_ = 0;
    int saves_ = 0;
    int savesAfterJob_ = 0;
    std::shared_ptr<DeliveryJob> watchedJob_;
    std::unique_ptr<DrivePlayer> drive_;
};

ENGINE_REFLECT_DECLARE(HeadlessSession);

}  // namespace longhaul
