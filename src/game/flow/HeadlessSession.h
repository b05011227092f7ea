#pragma once
// Plays a short career session without a window and tells what happens, one line each: the
// intro, the career started or continued, the world and the game scene becoming ready, the
// career clock, the offers of every delivery point, and then one of two runs. It stands in for
// the player at the menu (a name typed, play pressed) and at the job list (the offers refreshed,
// one taken).
//
// The delivery run (the default) plays one delivery with the delivery script (PlayDelivery):
//   1. a truck that stands outside the pickup zone of the delivery's pickup point first drives
//      to the point's marker, until it is inside the zone;
//   2. it takes the tutorial offer at that point (a current job is kept; one that does not go
//      from that point to the script's destination ends the run at once);
//   3. one frame after the pickup-entered event it begins the job, as the pickup popup's button
//      would; the game manager couples the trailer;
//   4. once coupled (one frame after the coupling), it restores the job's route, as the job
//      windows do, which leads to the destination, and the delivery script drives;
//   5. one frame after the drop-off-entered event it selects choice 1 in the delivery popup,
//      confirms it the frame after, and the next frame requests the summary with the job's
//      state, as the parking popup will;
//   6. it prints the report and the payout, closes the summary (UIWindowManager::Back) and is
//      complete at the save that follows the payout.
// It fails (status 1), naming the step, when a step does not come within its stepSeconds of
// game time. Each route announcement of the navigation is printed with its stage, the goal it
// leads to (the pickup, the trailer, the destination; one to the goal of the announcement before
// is a re-route), and while the delivery drives, every routeReportInterval of game time, the
// remaining distance and the speed limit the HUD shows.
//
// The lapse run (`--session lapse`) takes the offer that stays open longest, watches it lapse
// unbegun (toast 8; a begun job, which never lapses, counts at once), takes the next one and is
// complete at the save that follows.
//
// Both quit with 0 once complete, so the next run continues the career. They quit with 1 at
// once when a start-up scene (Intro, Start, Menu, Game) holds none of the object the next step
// waits for, when the game scene cannot be loaded, or when the session is not complete within
// maxGameSeconds of game time.
//
// With a drive script (PlayDrive) the session plays neither run and takes no offer: it drives the
// truck of the loaded scenes by the script (see DrivePlayer) and completes, or fails, when the
// script does. A session that plays no career
// (a scene other than the first loaded by name) presses nothing and takes no offer.
//
// The object is kept across scene loads; main creates it before the first scene loads.
#include <functional>
#include <memory>
#include <optional>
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
class DeliveryPoint;
class DeliveryZone;
class VehicleChassis;

// The run a career session plays.
enum class SessionRun { Delivery, Lapse };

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
    SessionRun run = SessionRun::Delivery;
    // The player drives (the window without a drive script): the truck of a scene loaded by
    // name at once, the career's truck once its trailer is coupled, is handed to the keyboard
    // and controller instead of a script, and neither a step nor the session waits on a timer
    // while the player drives. The delivery still ends in the drop-off zone.
    bool playerDrives = false;
    // The player starts the career at the menu's start window (a career run in the window, with
    // no career chosen on the command line): the session presses nothing at the menu and goes on
    // in the game scene the window loads; a drive script waits for that scene. Set before
    // PlayDrive.
    bool playerStarts = false;
    // The delivery run's pickup and destination points (their display names), the way the
    // delivery script drives, and the longest a step may take.
    std::string deliveryPickup{"Northport Depot"};
    std::string deliveryDestination{"Northport Harbour"};
    float stepSeconds = 150.0f;
    // Game seconds between the remaining-distance lines while the delivery drives.
    double routeReportInterval = 10.0;

    // The session name of the command line ("delivery", "lapse"); false for another name.
    static bool RunByName(std::string_view name, SessionRun& out);

    HeadlessSession();
    ~HeadlessSession() override;

    // Drives the truck by the script from the next frame on; the session completes at its end.
    void PlayDrive(DriveScript script);
    // The delivery run drives the coupled truck to the destination by this script.
    void PlayDelivery(DriveScript script);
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
    void OnPickupEntered();
    void OnDropoffEntered();
    void OnRouteAnnounced(int metres);

private:
    // The delivery run's steps, one call a frame once in the game scene.
    enum class Step { Approach, Offer, Pickup, Begin, Coupling, Drive, Choose, Confirm, Summary, Close, Save, Done };
    void UpdateDelivery();
    void EnterStep(Step step);
    static std::string_view StepName(Step step);
    // The zone of the delivery's pickup point; none when the world holds none.
    Ref<DeliveryZone> PickupZone() const;
    void StartDrive(DriveScript script, bool finishesSession);
    // The delivery script, without the waypoints a resumed truck has already passed.
    DriveScript ResumedDeliveryScript();
    void StopDrive();
    // Gives the truck to the player's keyboard; false while no truck is there yet.
    bool HandTruckToPlayer();
    void ReportTrailer();
    void ReportSummary();

    void Say(const std::string& line) const;
    void PressPlay();
    // Refreshes every city's offers, lists them per delivery point and takes the first one.
    void TakeAnOffer();
    // Refreshes every city's offers and lists them per delivery point.
    void ListOffers();
    // Ends the session with its closing line (none when empty) and the exit status.
    void Finish(bool success, const std::string& line);
    std::string DescribeJob(const DeliveryJob& job) const;
    static std::string PointName(const Ref<DeliveryPoint>& point);

    int sceneLoadedToken_ = 0;
    HandlerToken toastToken_;
    HandlerToken saveFailedToken_;
    HandlerToken loadFailedToken_;
    int startupFailedToken_ = 0;
    HandlerToken savedToken_;
    bool pressedPlay_ = false;
    std::optional<DriveScript> pendingDrive_;  // a drive waiting for the career the player starts
    bool inGame_ = false;
    // Game time of the next traffic line (one a minute while in the game scene).
    double nextTrafficReport_ = 60.0;
    void ReportTraffic();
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
    bool driveFinishesSession_ = true;

    // The delivery run.
    std::optional<DriveScript> deliveryScript_;
    Step step_ = Step::Approach;
    double stepStart_ = 0.0;
    bool pickupEntered_ = false;
    bool dropoffEntered_ = false;
    bool trailerReported_ = false;
    bool resumedDrive_ = false;  // the run keeps a begun job whose truck was saved on the way
    bool handedOver_ = false;    // the player has the truck
    // The truck the player drives, and the game time of its next trace line.
    Ref<VehicleChassis> playerTruck_;
    double handedOverAt_ = 0.0;
    double nextPlayerTrace_ = 0.0;
    void TracePlayerTruck();
    int savesAtCollect_ = 0;
    double beginTime_ = 0.0;

    // The route's stages as the announcements name them.
    enum class RouteStage { None, Pickup, Trailer, Destination, Other };
    static std::string_view RouteStageName(RouteStage stage);
    RouteStage StageOfGoal(const Vector3& goal) const;
    RouteStage announcedStage_ = RouteStage::None;
    double nextRouteReport_ = 0.0;
    void ReportRemaining();
};

ENGINE_REFLECT_DECLARE(HeadlessSession);

}  // namespace longhaul
