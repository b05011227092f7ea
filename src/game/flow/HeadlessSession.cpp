/*
 * Takes the game from its start-up scenes through the menu into a career and prints what happens
 * as log lines. Event handlers subscribed in OnEnable print and set flags and counters; Update
 * reads these each frame. It presses play when the menu's starter appears and, once the game scene
 * is ready, either runs the delivery steps or takes an offer, waits for it to lapse and then for a
 * save. A drive script or a player at the keyboard can have the truck instead. The first call of
 * Finish settles the verdict and quits with exit code 0 or 1.
 */
#include "game/flow/HeadlessSession.h"

#include <cstdio>

#include "game/career/CargoDefinition.h"
#include "game/career/DeliveryJob.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/GameServices.h"
#include "game/career/PartShop.h"
#include "game/career/PlayerProfile.h"
#include "game/career/SaveStore.h"
#include "game/career/TruckDefinition.h"
#include "game/career/TruckRecord.h"
#include "game/core/FrameStepping.h"
#include "game/flow/GameManager.h"
#include "game/career/LocationRegistry.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/flow/DrivePlayer.h"
#include "game/flow/FlowText.h"
#include "game/flow/GameSceneLoader.h"
#include "game/flow/EditorAwareStarter.h"
#include "game/flow/GameStarter.h"
#include "game/flow/IntroVideoPlayer.h"
#include "game/flow/StartupLoad.h"
#include "game/traffic/TrafficManager.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/physics/Rigidbody.h"
#include "game/world/WorldManager.h"

namespace longhaul {
namespace {

constexpr double kPlayerTraceInterval = 0.5;  // game seconds between the player's trace lines

std::shared_ptr<PlayerProfile> CurrentProfile() {
    Ref<GameManager> manager = GameManager::GetInstance();
    return manager ? manager->profile : nullptr;
}

template <class T>
bool SceneHolds(const Scene& scene) {
    for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
        // The argument true takes in inactive objects, so a component that is switched on only
        // later still counts as held.
        if (root && root->GetComponentInChildren<T>(true)) return true;
    }
    return false;
}

// The scenes the start-up runs through and what each must hold for the next step to come: the
// intro's player, the start scene's starter, the menu's play button and the game scene's loader.
struct StartupScene {
    std::string_view name;
    std::string_view holds;
    // A pointer to one instance of SceneHolds, which lets one table cover different component
    // types. The text in holds serves the error line only and has to be kept in step with the type
    // by hand.
    bool (*check)(const Scene&);
};

// Rows are matched by scene name, and a scene with no row is not checked. A game scene loaded
// under a name other than Game therefore skips the test.
constexpr StartupScene kStartupScenes[] = {
    {"Intro", "IntroVideoPlayer", SceneHolds<IntroVideoPlayer>},
    {"Start", "EditorAwareStarter", SceneHolds<EditorAwareStarter>},
    {"Menu", "GameStarter", SceneHolds<GameStarter>},
    {"Game", "GameSceneLoader", SceneHolds<GameSceneLoader>},
};

}  // namespace

HeadlessSession::HeadlessSession() = default;
// Defaulted here, where DrivePlayer is a complete type, because the unique_ptr in drive_ needs
// that to delete it.
HeadlessSession::~HeadlessSession() = default;

// The menu and the game scene replace one another; without this the session would be destroyed
// with the scene it started in.
void HeadlessSession::Awake() { Object::DontDestroyOnLoad(gameObject()); }

// Names must match exactly, in lower case; an unknown one returns false and leaves out unchanged.
bool HeadlessSession::RunByName(std::string_view name, SessionRun& out) {
    if (name == "delivery") out = SessionRun::Delivery;
    else if (name == "lapse") out = SessionRun::Lapse;
    else return false;
    return true;
}

// A scripted run keeps its frame step for the sensor cars too, so that it repeats.
void HeadlessSession::PlayDrive(DriveScript script) {
    FrameStepping::Set(true);
    if (playerStarts && playsCareer) {
        // The player decides when the career starts, so the script is kept until OnGameSceneReady.
        // In the other cases the drive starts at once.
        pendingDrive_ = std::move(script);
        return;
    }
    StartDrive(std::move(script), true);
}

// Only stores the script: UpdateDelivery refuses to run without one, and the drive itself starts
// when the trailer is coupled. Storing it has no effect on a lapse run.
void HeadlessSession::PlayDelivery(DriveScript script) {
    FrameStepping::Set(true);
    deliveryScript_ = std::move(script);
}

void HeadlessSession::StartDrive(DriveScript script, bool finishesSession) {
    Ref<HeadlessSession> self = MakeRef(this);
    // Set before the player is built, since the finish callback reads the member when it is called
    // and not a captured copy. The assignment to drive_ below destroys an earlier player.
    driveFinishesSession_ = finishesSession;
    drive_ = std::make_unique<DrivePlayer>(
        std::move(script),
        [self](const std::string& line) {
            if (self) self->Say(line);
        },
        [self](bool success, const std::string& line) {
            if (!self) return;
            // A drive within the delivery run ends the session only when it fails.
            if (self->driveFinishesSession_ || !success) self->Finish(success, line);
            else self->Say(line);
        });
}

// Subscribes in two ways: by object and method, or with a lambda whose token is kept. The lambdas
// hold a Ref and test it first, so a call that comes when the session is gone does nothing.
void HeadlessSession::OnEnable() {
    Ref<HeadlessSession> self = MakeRef(this);
    sceneLoadedToken_ = SceneManager::sceneLoaded.Add([self](Scene scene, LoadSceneMode mode) {
        if (self) self->OnSceneLoaded(scene, mode);
    });
    GameEvents::AddOnWorldScenesLoaded(this, &HeadlessSession::OnWorldReady);
    GameEvents::AddOnGameSceneReady(this, &HeadlessSession::OnGameSceneReady);
    GameEvents::AddOnGameClockTick(this, &HeadlessSession::OnClockTick);
    GameEvents::AddOnCurrentJobChanged(this, &HeadlessSession::OnCurrentJobChanged);
    GameEvents::AddOnJobCleared(this, &HeadlessSession::OnJobCleared);
    TruckEvents::AddOnPickupZoneEntered(this, &HeadlessSession::OnPickupEntered);
    TruckEvents::AddOnDropoffZoneEntered(this, &HeadlessSession::OnDropoffEntered);
    GameEvents::AddOnRouteTargetChanged(this, &HeadlessSession::OnRouteAnnounced);
    toastToken_ = ToastCenter::AddOnToast([self](Ref<ToastDefinition> toast) {
        if (self) self->OnToast(toast);
    });
    savedToken_ = SaveStore::AddOnSaved([self] {
        if (self) self->OnSaved();
    });
    saveFailedToken_ = SaveStore::AddOnSaveFailed([self](std::string message) {
        if (self) self->OnSaveFailed(std::move(message));
    });
    loadFailedToken_ = GameSceneLoader::AddOnLoadFailed([self](std::string reason) {
        if (self) self->OnLoadFailed(std::move(reason));
    });
    // The scene manager's error line names the file and is the closing line.
    startupFailedToken_ = StartupLoad::OnFailed().Add([self](const std::string&) {
        if (self) self->Finish(false, {});
    });
}

// Mirrors OnEnable line by line, with the same object and method or the kept token. A subscription
// added there needs its removal here, or enabling the session a second time would handle the event
// twice.
void HeadlessSession::OnDisable() {
    SceneManager::sceneLoaded.Remove(sceneLoadedToken_);
    GameEvents::RemoveOnWorldScenesLoaded(this, &HeadlessSession::OnWorldReady);
    GameEvents::RemoveOnGameSceneReady(this, &HeadlessSession::OnGameSceneReady);
    GameEvents::RemoveOnGameClockTick(this, &HeadlessSession::OnClockTick);
    GameEvents::RemoveOnCurrentJobChanged(this, &HeadlessSession::OnCurrentJobChanged);
    GameEvents::RemoveOnJobCleared(this, &HeadlessSession::OnJobCleared);
    TruckEvents::RemoveOnPickupZoneEntered(this, &HeadlessSession::OnPickupEntered);
    TruckEvents::RemoveOnDropoffZoneEntered(this, &HeadlessSession::OnDropoffEntered);
    GameEvents::RemoveOnRouteTargetChanged(this, &HeadlessSession::OnRouteAnnounced);
    ToastCenter::RemoveOnToast(toastToken_);
    SaveStore::RemoveOnSaved(savedToken_);
    SaveStore::RemoveOnSaveFailed(saveFailedToken_);
    GameSceneLoader::RemoveOnLoadFailed(loadFailedToken_);
    StartupLoad::OnFailed().Remove(startupFailedToken_);
}

void HeadlessSession::Update() {
    // This line and the trace come before the verdict test, so a player without a career gets the
    // truck too, and the trace lines go on after a verdict. A handover that finds no truck is
    // tried again on the next frame.
    if (playerDrives && !playsCareer && !drive_ && !handedOver_) HandTruckToPlayer();
    if (handedOver_) TracePlayerTruck();
    if (complete_ || failed_ || !playsCareer) return;
    // Measured on the whole game clock, start-up and menu included, and not applied while a player
    // drives.
    if (!playerDrives && Time::timeAsDouble() > maxGameSeconds) {
        Finish(false, "The session did not complete within " + FormatFixed(maxGameSeconds, 0) + " s of game time");
        return;
    }
    // Testing the flag first spares the search through the scene once the menu has been dealt
    // with.
    if (!pressedPlay_ && Object::FindObjectOfType<GameStarter>()) {
        if (!playerStarts) {
            PressPlay();
        } else {
            pressedPlay_ = true;
            Say("Menu: waiting for the start window");
        }
    }
    if (!inGame_) return;
    ReportTraffic();
    // A run with a drive script takes no offer; it completes at the script's end.
    if (drive_ && driveFinishesSession_) return;
    if (run == SessionRun::Delivery) {
        UpdateDelivery();
        return;
    }
    if (!offersTaken_) TakeAnOffer();
    // In a lapse run the first lapse sets jobDone_ and clears offersTaken_; the next frame takes
    // another offer above, and from then on OnSaved counts saves. So lapse, new offer and one
    // save, in that order, complete the session. Saves before the new offer do not count.
    if (jobDone_ && savesAfterJob_ > 0) Finish(true, "Session complete");
}

// One line a minute of game time: the traffic vehicles on the road and parked.
void HeadlessSession::ReportTraffic() {
    // With a report due at 60 and a clock of 185, one line is printed and the next is due at 240.
    // The due time moves on even when there is no traffic manager.
    if (Time::timeAsDouble() < nextTrafficReport_) return;
    while (nextTrafficReport_ <= Time::timeAsDouble()) nextTrafficReport_ += 60.0;
    Ref<TrafficManager> traffic = TrafficManager::GetInstance();
    if (!traffic) return;
    Say("Traffic: " + std::to_string(traffic->ActiveVehicleCount()) + " on the road, " +
        std::to_string(traffic->ParkedVehicleCount()) + " parked");
}

void HeadlessSession::OnSceneLoaded(Scene scene, LoadSceneMode mode) {
    Say("Scene " + scene.name() + (mode == LoadSceneMode::Additive ? " added" : " loaded"));
    for (const StartupScene& startup : kStartupScenes) {
        // Skips rows for other scenes and scenes that hold what they should; only a start-up scene
        // without its component gets past this line.
        if (scene.name() != startup.name || startup.check(scene)) continue;
        // Nothing would ever move the session on from here.
        const std::string line = "The scene " + scene.name() + " (" + scene.path() + ") holds no " +
                                 std::string(startup.holds) + "; the start-up cannot go on";
        Debug::LogError(line);
        Finish(false, {});  // the error line is the closing line
        return;
    }
    for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
        Ref<IntroVideoPlayer> intro = root->GetComponentInChildren<IntroVideoPlayer>();
        Ref<VideoPlayer> video = intro ? intro->GetComponent<VideoPlayer>() : nullptr;
        if (!video) continue;
        Say("Intro video playing (" + FormatFixed(video->length()) + " s), then " + intro->nextSceneName);
        Ref<HeadlessSession> self = MakeRef(this);
        video->loopPointReached.Add([self](Ref<VideoPlayer>) {
            if (self) self->Say("Intro video ended");
        });
    }
}

// Does the work of GameStarter::StartGame in two halves, ChooseProfile and then LoadGameScene, so
// that the chosen career can be reported in between. The flag is set first, which makes this a
// single attempt. The starter is used untested because Update has just found one.
void HeadlessSession::PressPlay() {
    pressedPlay_ = true;
    Ref<GameStarter> starter = Object::FindObjectOfType<GameStarter>();
    Ref<GameManager> manager = GameManager::GetInstance();
    if (forceNewCareer && manager && manager->profileSlot) {
        Say("Starting a new career as asked; the last one is kept in its save folder");
    }
    starter->nameField = careerName;
    Say("Menu: name '" + careerName + "' typed, play pressed");
    const GameStarter::Outcome outcome = starter->ChooseProfile(forceNewCareer);
    auto profile = CurrentProfile();
    // The profile is tested as well, so an unreadable last career ends here too when it leaves
    // none current.
    if (outcome == GameStarter::Outcome::Nothing || !profile) {
        Finish(false, "The play button started nothing");
        return;
    }
    const PlayerStats& stats = *profile->GetStats();
    if (outcome == GameStarter::Outcome::NewCareer) {
        std::string truckText = "no truck";
        const auto& trucks = profile->GetTrucks();
        if (!trucks.empty() && trucks[0]) {
            const TruckRecord& truck = *trucks[0];
            const auto installed = GameServices::GetPartShop().GetInstalledParts(truck);
            const auto& definition = truck.GetDefinition();
            truckText = (definition ? (definition->displayName.empty() ? definition->name() : definition->displayName)
                                    : std::string("(no definition)")) +
                        " with " + std::to_string(installed.size()) + " parts installed, parked at " +
                        FormatPosition(truck.GetPosition());
        }
        Say("New career '" + profile->GetName() + "' (id " + profile->GetId() + "): money " +
            std::to_string(stats.money) + ", second currency " + std::to_string(stats.secondCurrency) +
            ", skill points " + std::to_string(stats.skillPoints) + ", truck " + truckText);
    } else {
        const bool hasJob = !DeliveryJob::IsEmpty(profile->currentJob);
        Say("Continuing career '" + profile->GetName() + "' (id " + profile->GetId() + "): career clock " +
            std::to_string(stats.clock) + ", money " + std::to_string(stats.money) + ", saved " +
            std::to_string(profile->GetSaveCount()) + " times, current job " +
            (hasJob ? DescribeJob(*profile->currentJob) : std::string("none")));
    }
    // The result can be ignored: a failed load raises StartupLoad::OnFailed, and the handler from
    // OnEnable finishes the session.
    starter->LoadGameScene();
}

void HeadlessSession::OnWorldReady() {
    Ref<WorldManager> world = WorldManager::GetInstance();
    Say("World ready around " + (world ? FormatPosition(world->originOffset) : std::string("(no world manager)")));
}

void HeadlessSession::OnGameSceneReady() {
    inGame_ = true;
    Say("Game scene ready");
    if (pendingDrive_) {
        StartDrive(std::move(*pendingDrive_), true);
        // Moving out of an optional leaves it engaged, so without the reset a second ready event
        // would start a drive from the emptied script.
        pendingDrive_.reset();
    }
}

void HeadlessSession::OnClockTick() {
    ++ticks_;
    // With an interval of 15, ticks 1, 15 and 30 are reported. An interval of zero or less leaves
    // only the first, and testing it before the remainder avoids a division by zero.
    if (ticks_ != 1 && (clockReportInterval <= 0 || ticks_ % clockReportInterval != 0)) return;
    auto profile = CurrentProfile();
    if (!profile) return;
    const PlayerStats& stats = *profile->GetStats();
    Say("Clock tick " + std::to_string(ticks_) + ": career clock " + std::to_string(stats.clock) + ", meter A " +
        FormatFixed(stats.meterA) + " / " + FormatFixed(stats.meterAMax, 0) + ", meter B " + FormatFixed(stats.meterB) +
        " / " + FormatFixed(stats.meterBMax, 0));
}

void HeadlessSession::TakeAnOffer() {
    offersTaken_ = true;
    auto profile = CurrentProfile();
    Ref<LocationRegistry> registry = LocationRegistry::GetInstance();
    if (!profile || !registry) {
        Finish(false, "No career or no delivery locations in the world");
        return;
    }
    ListOffers();
    // Holds the best offer so far, not the first found: expiries of 500, 900 and 700 leave the one
    // at 900, and of two equal ones the earlier stays. Tutorial, locked and empty offers are
    // passed over.
    std::shared_ptr<DeliveryJob> first;
    for (const Ref<CityLocation>& city : registry->locations) {
        if (!city) continue;
        for (const Ref<DeliveryPoint>& point : city->points) {
            if (!point) continue;
            for (const auto& offer : point->offers) {
                if (!offer || offer->profileId != profile->GetId()) continue;
                // The offer that stays open longest, so the career still holds it at the next save.
                if (!offer->isTutorial && !DeliveryJob::IsEmpty(offer) && !offer->IsLocked() &&
                    (!first || offer->offerExpiry > first->offerExpiry))
                    first = offer;
            }
        }
    }
    // A job the career already has goes before any offer. The test comes after the listing, so the
    // offers are printed either way.
    if (!DeliveryJob::IsEmpty(profile->currentJob)) {
        watchedJob_ = profile->currentJob;
        if (watchedJob_->begun) {
            Say("The current job is already begun; a begun job does not lapse");
            // No lapse will come to set this, so it is set here and the next save completes the
            // session.
            jobDone_ = true;
        } else {
            Say("Keeping the current job: " + DescribeJob(*watchedJob_));
        }
        return;
    }
    if (!first) {
        Finish(false, "No offer could be taken");
        return;
    }
    Say(std::string(jobDone_ ? "Taking the next offer" : "Taking the offer") + ": " + DescribeJob(*first));
    // Stored before Activate, so that an event raised during that call already finds the job to
    // watch.
    watchedJob_ = first;
    first->Activate();
}

void HeadlessSession::ListOffers() {
    auto profile = CurrentProfile();
    Ref<LocationRegistry> registry = LocationRegistry::GetInstance();
    if (!profile || !registry) return;
    // Refreshed before the count, so the lines below and the callers that search the offers
    // afterwards see the same list.
    registry->RefreshAllJobs(-1);
    for (const Ref<CityLocation>& city : registry->locations) {
        if (!city) continue;
        for (const Ref<DeliveryPoint>& point : city->points) {
            if (!point) continue;
            int count = 0;
            for (const auto& offer : point->offers) {
                if (offer && offer->profileId == profile->GetId()) ++count;
            }
            Say("Offers at " + PointName(point) + ": " + std::to_string(count) +
                (count > 0 ? ", first " + DescribeJob(*point->offers.front()) : std::string()));
        }
    }
}

void HeadlessSession::OnCurrentJobChanged(std::shared_ptr<DeliveryJob> job) {
    if (job && !DeliveryJob::IsEmpty(job)) Say("Current job: " + DescribeJob(*job));
}

void HeadlessSession::OnJobCleared() {
    auto profile = CurrentProfile();
    // The event is ignored when no job is watched or the watched one is still current; only its
    // removal from the career counts as a lapse.
    if (!watchedJob_ || !profile || profile->currentJob == watchedJob_) return;
    Say("The current job lapsed at career clock " + std::to_string(profile->GetStats()->clock) +
        " (its offer expired at game time " + std::to_string(watchedJob_->offerExpiry) + ")");
    watchedJob_.reset();
    jobDone_ = true;
    // The next job is taken before the session's last save, so the career carries one.
    if (!nextJobTaken_) {
        // Allows one more round. The first lapse reopens the offers for TakeAnOffer; a second one
        // finds the flag set and leaves offersTaken_ true, so the next save can complete the
        // session.
        nextJobTaken_ = true;
        offersTaken_ = false;
    }
}

void HeadlessSession::OnToast(Ref<ToastDefinition> toast) {
    if (!toast) return;
    Say("Toast " + std::to_string(toast->id) + ": " + toast->message);
}

void HeadlessSession::OnSaved() {
    ++saves_;
    // saves_ counts every save and serves the delivery's Save step, while this counter waits for a
    // finished job and a taken offer. Both are raised before the returns below, which hold back
    // only the log line.
    if (jobDone_ && offersTaken_) ++savesAfterJob_;
    auto profile = CurrentProfile();
    // A background save whose outcome comes after the verdict leaves the verdict the last line.
    if (!profile || complete_ || failed_) return;
    // The numbers of the save as written, which the profile in memory may have passed since.
    const SaveStore::SaveSummary& saved = SaveStore::GetInstance().lastSaved();
    // The summary may belong to another career than the current one; its numbers are then left out
    // of the log.
    if (saved.id != profile->GetId()) return;
    Say("Career saved (save " + std::to_string(saved.saveCount) + "): career clock " + std::to_string(saved.clock) +
        ", money " + std::to_string(saved.money));
}

// Does not end the session: a later save can still satisfy the wait, and otherwise the time limits
// that apply end it.
void HeadlessSession::OnSaveFailed(std::string message) { Say("Saving the career failed: " + message); }

// The loader's error line names the reason and is the closing line.
void HeadlessSession::OnLoadFailed(std::string) { Finish(false, {}); }

void HeadlessSession::Say(const std::string& line) const {
    // A given output replaces the standard output entirely.
    if (output) {
        output(line);
        return;
    }
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Standard output is usually buffered in blocks when it goes to a pipe or a file; the flush
    // lets a reader see each line at once and keeps it if the process dies.
    std::fflush(stdout);
}

void HeadlessSession::Finish(bool success, const std::string& line) {
    // The first verdict stands, so handlers and steps may call this without asking whether the
    // session is over. An empty line means that an error line already printed closes the log.
    if (complete_ || failed_) return;
    (success ? complete_ : failed_) = true;
    if (!line.empty()) Say(line);
    // The verdict follows the session's own last save: the quit that it asks for saves nothing more.
    if (Ref<GameManager> manager = GameManager::GetInstance()) manager->saveOnQuit = false;
    Application::Quit(success ? 0 : 1);
}

// Gives names such as Harbour / Dock 4, or Dock 4 alone for a point without a city. Both parts
// fall back to the object's name when the display name is empty.
std::string HeadlessSession::PointName(const Ref<DeliveryPoint>& point) {
    if (!point) return "(none)";
    std::string name = point->displayName.empty() ? point->name() : point->displayName;
    if (point->city) name = (point->city->displayName.empty() ? point->city->name() : point->city->displayName) + " / " + name;
    return name;
}

// Copes with an incomplete job: a missing cargo or point prints as (no cargo) or (none).
std::string HeadlessSession::DescribeJob(const DeliveryJob& job) const {
    std::string cargo = job.cargo ? job.cargo->name() : std::string("(no cargo)");
    return cargo + " from " + PointName(job.pickup) + " to " + PointName(job.destination) + ", distance " +
           std::to_string(job.distance) + ", pay " + std::to_string(job.pay) + ", deadline " +
           std::to_string(job.deadline) + ", offer expires at game time " + std::to_string(job.offerExpiry);
}

// run, playsCareer, playerDrives and output are not among the reflected fields, so they have to be
// set from code.
ENGINE_REFLECT_DEFINE(HeadlessSession, "HeadlessSession", Base<MonoBehaviour>(),
                      Field("careerName", &HeadlessSession::careerName),
                      Field("forceNewCareer", &HeadlessSession::forceNewCareer),
                      Field("playerStarts", &HeadlessSession::playerStarts),
                      Field("clockReportInterval", &HeadlessSession::clockReportInterval),
                      Field("maxGameSeconds", &HeadlessSession::maxGameSeconds),
                      Field("deliveryPickup", &HeadlessSession::deliveryPickup),
                      Field("deliveryDestination", &HeadlessSession::deliveryDestination),
                      Field("stepSeconds", &HeadlessSession::stepSeconds),
                      Field("routeReportInterval", &HeadlessSession::routeReportInterval));

bool HeadlessSession::HandTruckToPlayer() {
    // The player's truck when there is one, else the first truck of the scenes.
    Ref<VehicleChassis> chosen;
    for (const Ref<VehicleChassis>& chassis : Object::FindObjectsOfType<VehicleChassis>()) {
        // A chassis without a drivetrain has nothing to drive it, so it is passed over even when
        // it comes first.
        if (!chassis->GetComponent<Drivetrain>()) continue;
        // The first candidate is kept until one with a PlayerTruckController turns up: from a
        // plain truck A followed by the player's truck B, A is chosen, then replaced by B, and the
        // search stops.
        if (!chosen || chassis->GetComponent<PlayerTruckController>()) chosen = chassis;
        if (chassis->GetComponent<PlayerTruckController>()) break;
    }
    // Nothing has been changed at this point, so the callers can simply try again on a later
    // frame.
    if (!chosen) return false;
    // As the spawner releases a truck that waited kinematic.
    if (Ref<Rigidbody> body = chosen->GetComponent<Rigidbody>(); body && body->isKinematic()) body->SetIsKinematic(false);
    chosen->SetInputSource(VehicleChassis::InputSourceName(InputSourceKind::Keyboard));
    handedOver_ = true;
    playerTruck_ = chosen;
    handedOverAt_ = Time::timeAsDouble();
    nextPlayerTrace_ = handedOverAt_;  // the first line gives where the truck starts
    Say("The truck '" + chosen->gameObject()->name() + "' is yours: the keyboard and the controller drive it");
    return true;
}

// One line per half second of game time while the player drives: the script's trace line, with the
// truck's absolute position.
void HeadlessSession::TracePlayerTruck() {
    const double now = Time::timeAsDouble();
    // After a handover at 12.0 s, lines fall due at 12.0 and 12.5; if the clock then jumps from
    // 12.6 to 14.2, one line is printed and the next is due at 14.5. A truck that no longer exists
    // ends the trace.
    if (!playerTruck_ || now < nextPlayerTrace_) return;
    while (nextPlayerTrace_ <= now) nextPlayerTrace_ += kPlayerTraceInterval;
    Ref<KeyboardVehicleInput> keys = playerTruck_->GetComponent<KeyboardVehicleInput>();
    // The time shown counts from the handover, not from the game's start, and a truck without a
    // keyboard input reports a brake of 0.
    std::string line = "Player: " + DrivePlayer::TraceLine(now - handedOverAt_, playerTruck_->body.get(),
                                                            playerTruck_->GetComponent<Drivetrain>().get(),
                                                            keys ? keys->brake : 0.0f);
    line += ", at " + FormatPosition(WorldManager::ToWorld(playerTruck_->transform()->position()));
    Say(line);
}

}  // namespace longhaul
