// The headless session's delivery run (see HeadlessSession.h): one step a frame, each with its
// own time limit, from the pickup zone to the paid delivery.
#include <cstdio>

#include "game/career/CargoDefinition.h"
#include "game/career/DeliveryJob.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/LocationRegistry.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/core/SettingsStore.h"
#include "game/events/GameEvents.h"
#include "game/flow/DrivePlayer.h"
#include "game/flow/FlowText.h"
#include "game/flow/GameManager.h"
#include "game/flow/HeadlessSession.h"
#include "game/core/HorizontalMath.h"
#include "game/traffic/PlayerRoadAgent.h"
#include "game/ui/DeliveryChoicePopup.h"
#include "game/ui/DeliverySummaryWindow.h"
#include "game/ui/RouteInfoView.h"
#include "game/ui/UIWindowManager.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleInput.h"
#include "game/world/JobLocation.h"
#include "game/world/JobPointMarker.h"
#include "game/world/NavigationManager.h"
#include "game/world/PlayerTruckTracker.h"
#include "game/world/WorldManager.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul {
namespace {

// Game seconds the session lets the physics settle before it asks whether the truck stands in
// the pickup zone.
constexpr double kSettleSeconds = 0.5;
// The delivery choice the session makes at the destination (a drop point of kind 1).
constexpr int kDeliveryChoiceToggle = 1;
// Metres within which a route's goal counts as a job's point (in the horizontal plane).
constexpr float kGoalMatch = 1.0f;
// km/h of the approach's last metres, from the route's end onto the pickup marker.
constexpr float kApproachCrawl = 10.0f;
// Metres between the approach route's points, as the job routes space theirs.
constexpr float kApproachSpacing = 5.0f;
constexpr float kApproachArrival = 5.0f;

std::shared_ptr<PlayerProfile> Profile() {
    Ref<GameManager> manager = GameManager::GetInstance();
    return manager ? manager->profile : nullptr;
}

// The delivery point shown under `displayName` in the registry; none when there is none.
Ref<DeliveryPoint> PointNamed(std::string_view displayName) {
    // The name must match exactly, case included, and the first match in registry order is
    // returned, so of two points that share a display name the later one is never found.
    Ref<LocationRegistry> registry = LocationRegistry::GetInstance();
    if (!registry) return {};
    for (const Ref<CityLocation>& city : registry->locations) {
        if (!city) continue;
        for (const Ref<DeliveryPoint>& point : city->points) {
            if (point && point->displayName == displayName) return point;
        }
    }
    return {};
}

// The drive that takes the truck into a pickup zone it does not stand in: along the navigation's
// route to the pickup, as the delivery drives (a straight line to the marker leaves the roads),
// then at a crawl onto the marker, which the zone surrounds.
std::string ApproachScript(const Vector3& marker, double timeout) {
    char text[640];
    // The engine start is held for 1.5 s, and from 2.0 s the route comes before the last waypoint.
    // A marker at (120, 3.5, -40) with a limit of 90 s gives the waypoint [120.00, 3.50, -40.00]
    // at speed 10 with timeout 90. The limit is written without decimals, so one below half a
    // second would become 0.
    std::snprintf(text, sizeof text,
                  R"({ "source": "Tilt", "steeringMode": 1, "end": 2.0, "steps": [
                       { "at": 0.0, "raise": "UIEvents.OnEngineStartPressed" },
                       { "at": 1.5, "raise": "UIEvents.OnEngineStartReleased" },
                       { "at": 2.0, "route": true },
                       { "at": 2.0, "waypoint": [%.2f, %.2f, %.2f], "speed": %.0f, "radius": 4, "timeout": %.0f } ] })",
                  double(marker.x), double(marker.y), double(marker.z), double(kApproachCrawl), timeout);
    return text;
}

// The line keeps its sign apart from the amount: 250 with sign -1 reads -250, with sign 1 it reads
// 250, and 0 never gets a minus. The value is expected to be zero or more, since a minus of its
// own would be printed as well.
std::string SignedAmount(const RewardLine& line, int value) {
    return (line.sign < 0 && value != 0 ? "-" : "") + std::to_string(value);
}

}  // namespace

// Only sets a flag, which the Pickup step reads in UpdateDelivery, so the job is not begun from
// inside the event's own call. Entries during Approach do not count, as the run has not activated
// its job by then.
void HeadlessSession::OnPickupEntered() {
    if (step_ == Step::Offer || step_ == Step::Pickup) pickupEntered_ = true;
}

// Counts in the Drive step alone, so touching the zone earlier cannot end the drive. The Coupling
// step enters Drive as its last act, so an entry raised while that step is still at work is not
// counted either.
void HeadlessSession::OnDropoffEntered() {
    if (step_ == Step::Drive) dropoffEntered_ = true;
}

std::string_view HeadlessSession::RouteStageName(RouteStage stage) {
    switch (stage) {
        case RouteStage::Pickup: return "the pickup";
        case RouteStage::Trailer: return "the trailer";
        case RouteStage::Destination: return "the destination";
        case RouteStage::None:
        case RouteStage::Other: break;
    }
    return "another goal";
}

// Tells what a route leads to by comparing its goal with the points of the current job. Heights
// are ignored: a goal at (10, 0, 20) matches a marker at (10, 8, 20.6), as the 0.6 m between them
// on the plane is within kGoalMatch.
HeadlessSession::RouteStage HeadlessSession::StageOfGoal(const Vector3& goal) const {
    auto profile = Profile();
    std::shared_ptr<DeliveryJob> job = profile ? profile->currentJob : nullptr;
    auto at = [&goal](const Vector3& point) { return HorizontalMath::DistanceXZ(goal, point) <= kGoalMatch; };
    if (DeliveryJob::IsEmpty(job)) {
        // Without a job the one route is the approach's, to the pickup the delivery starts from.
        Ref<DeliveryPoint> pickup = PointNamed(deliveryPickup);
        return pickup && at(pickup->markerPosition) ? RouteStage::Pickup : RouteStage::Other;
    }
    if (job->destination && at(job->destination->markerPosition)) return RouteStage::Destination;
    // The order of the tests decides when the spawn position lies within kGoalMatch of the pickup
    // marker. For a begun job with no trailer coupled the goal is then the trailer; before the job
    // is begun the same goal falls through to the pickup test below.
    if (job->begun && !job->trailerCoupled() && at(job->spawnPosition)) return RouteStage::Trailer;
    if (job->pickup && at(job->pickup->markerPosition)) return RouteStage::Pickup;
    if (at(job->spawnPosition)) return RouteStage::Trailer;
    return RouteStage::Other;
}

namespace {

// The generated world is drawn smaller than the distances the job model prices: the offers, the
// deadlines and the HUD count its metres / 1000 / the game config's distanceScale as kilometres.
// The route lines give that figure beside the world's metres, as the HUD shows it.
std::string AtJobScale(float metres) {
    // By the formula above, 1500 m at a distanceScale of 0.25 are 6.0 km. The text brings its own
    // leading comma, so callers append it without a test; without a manager, or with a scale of
    // zero or less, it is empty.
    Ref<GameManager> manager = GameManager::GetInstance();
    if (!manager || manager->config.distanceScale <= 0.0f) return {};
    return ", " + FormatFixed(RouteInfoView::DistanceValue(metres, manager->config.distanceScale, false), 1) +
           " km at the job scale";
}

}  // namespace

void HeadlessSession::OnRouteAnnounced(int metres) {
    if (!playsCareer || run != SessionRun::Delivery) return;
    // A length of zero or less stands for no route. The announced stage is left as it is, so a
    // route to the pickup that is cleared and then set to the pickup again is reported as a
    // re-route.
    if (metres <= 0) {
        Say("Route cleared");
        return;
    }
    Ref<NavigationManager> navigation = NavigationManager::GetInstance();
    const RouteStage stage = navigation ? StageOfGoal(navigation->routeGoal) : RouteStage::Other;
    const bool reroute = stage == announcedStage_;
    announcedStage_ = stage;
    Say(std::string(reroute ? "Re-route to " : "Route to ") + std::string(RouteStageName(stage)) + ": " +
        std::to_string(metres) + " m" + AtJobScale(float(metres)));
}

// While the delivery drives: the distance still to drive and the limit the HUD shows.
void HeadlessSession::ReportRemaining() {
    const double now = Time::timeAsDouble();
    // The interval is tested first because the loop below would never end with a step of zero or
    // less. With an interval of 10, a report due at 20 and a clock of 41.3, one line is printed
    // and the next is due at 50, so a long frame brings no burst of lines.
    if (routeReportInterval <= 0.0 || now < nextRouteReport_) return;
    while (nextRouteReport_ <= now) nextRouteReport_ += routeReportInterval;
    Ref<PlayerTruckTracker> tracker = PlayerTruckTracker::GetInstance();
    Ref<PlayerRoadAgent> agent = tracker ? tracker->GetComponent<PlayerRoadAgent>() : nullptr;
    const std::string unit = SettingsStore::GetDistanceUnit() != 0 ? "mph" : "km/h";
    const float remaining = NavigationManager::GetRemainingDistance();
    Say("Route remaining " + std::to_string(int(remaining)) + " m" + AtJobScale(remaining) + ", speed limit " +
        (agent ? FormatFixed(agent->GetSpeedLimitForDisplay(), 0) + " " + unit : std::string("-")));
}

std::string_view HeadlessSession::StepName(Step step) {
    switch (step) {
        case Step::Approach: return "the truck inside the pickup zone";
        case Step::Offer: return "the tutorial offer taken";
        case Step::Pickup: return "the pickup zone entered";
        case Step::Begin: return "the job begun";
        case Step::Coupling: return "the trailer coupled";
        case Step::Drive: return "the drop-off zone entered";
        case Step::Choose: return "the delivery choice made";
        case Step::Confirm: return "the delivery choice confirmed";
        case Step::Summary: return "the delivery summary";
        case Step::Close: return "the delivery summary closed";
        case Step::Save: return "the save after the payout";
        case Step::Done: return "the end";
    }
    return "?";
}

// Changes the step and restarts its clock together, since UpdateDelivery measures the settle time
// and the step limit from stepStart_. Setting step_ alone would charge the new step with the old
// one's time. With stepSeconds at 120, a step entered at 300 s fails once the clock passes 420 s.
void HeadlessSession::EnterStep(Step step) {
    step_ = step;
    stepStart_ = Time::timeAsDouble();
}

// Looks for the zone at the current job's pickup, or at the configured pickup when there is no
// job. The Approach step fails the session when it finds none, so the zone must be in the scene by
// the end of the settle time.
Ref<DeliveryZone> HeadlessSession::PickupZone() const {
    auto profile = Profile();
    Ref<DeliveryPoint> pickup = profile && !DeliveryJob::IsEmpty(profile->currentJob) ? profile->currentJob->pickup
                                                                                      : PointNamed(deliveryPickup);
    if (!pickup) return {};
    for (const Ref<DeliveryZone>& zone : Object::FindObjectsOfType<DeliveryZone>()) {
        // A zone is returned only when it has a location, which lets UpdateDelivery call
        // zone->location->GetPoint() without testing it.
        if (zone->location && zone->location->GetPoint() == pickup) return zone;
    }
    return {};
}

void HeadlessSession::StopDrive() {
    if (!drive_) return;
    // Read before the reset below, which destroys the player that knows the truck.
    Ref<GameObject> truck = drive_->truck();
    drive_.reset();
    // The truck stops where the drive left it.
    Ref<VehicleChassis> chassis = truck ? truck->GetComponent<VehicleChassis>() : nullptr;
    // The delivery drives the tilt source (the script's own).
    if (auto* input = dynamic_cast<MobileVehicleInput*>(chassis ? chassis->activeInput.get() : nullptr)) {
        input->ReleaseThrottle();
        input->ReleaseSteer();
        input->PressBrake();
    }
}

DriveScript HeadlessSession::ResumedDeliveryScript() {
    // Works on a copy, so dropping waypoints leaves deliveryScript_ whole. The script must be set
    // by now, which UpdateDelivery checks at its start.
    DriveScript script = *deliveryScript_;
    Ref<GameManager> manager = GameManager::GetInstance();
    if (!resumedDrive_ || !manager || !manager->truckObject) return script;
    // A kept job's truck stands where it was saved, part way along the route.
    const Vector3 at = WorldManager::ToWorld(manager->truckObject->transform()->position());
    const int dropped = DropPassedWaypoints(script, at);
    Say("The truck resumes at " + FormatPosition(at) + "; " + std::to_string(dropped) +
        " waypoint(s) of the delivery script already passed");
    return script;
}

void HeadlessSession::ReportTrailer() {
    Ref<GameManager> manager = GameManager::GetInstance();
    if (trailerReported_ || !manager || !manager->trailer) return;
    trailerReported_ = true;
    const Vector3 at = WorldManager::ToWorld(manager->trailer->transform()->position());
    Ref<Rigidbody> body = manager->trailer->GetComponent<Rigidbody>();
    Say("Trailer '" + manager->trailer->name() + "' spawned at " + FormatPosition(at) + ", body mass " +
        (body ? FormatFixed(body->mass(), 0) : std::string("-")) + " kg");
}

void HeadlessSession::ReportSummary() {
    Ref<UIWindowManager> windows = UIWindowManager::GetInstance();
    Ref<UIWindow> found = windows ? windows->FindWindow(DeliverySummaryWindow::kWindowName) : nullptr;
    auto* window = dynamic_cast<DeliverySummaryWindow*>(found.get());
    // A window of another type under that name makes the cast give null and counts as no summary.
    // Finish then sets failed_, which the Summary step tests after this call, since nothing is
    // returned.
    if (!window || !window->collected) {
        Finish(false, "The delivery ended without a delivery summary");
        return;
    }
    Say("Delivery report: elapsed " + std::to_string(window->elapsedTime) + " ticks, distance " +
        std::to_string(window->distanceShown));
    for (const RewardLine& line : window->lines) {
        Say("  " + line.label + ": money " + SignedAmount(line, line.money) + ", experience " +
            std::to_string(line.experience));
    }
    Say("  net " + std::to_string(window->netMoney) + ", perfect delivery " +
        (window->perfectDelivery ? "bonus " + std::to_string(window->perfectBonus) : std::string("no")) +
        ", levels gained " + std::to_string(window->levelsGained) + ", level bonus " +
        std::to_string(window->levelBonusPerLevel * window->levelsGained) + ", second currency " +
        std::to_string(window->secondTotal));
}

// Handles the current step only, once a frame, when Update calls it. A step returns to wait, moves
// on with EnterStep so that the next frame handles the new step, or ends the session with Finish.
void HeadlessSession::UpdateDelivery() {
    auto profile = Profile();
    Ref<GameManager> manager = GameManager::GetInstance();
    if (!profile || !manager || !deliveryScript_) {
        Finish(false, !deliveryScript_ ? "The delivery run has no delivery script" : "No career to deliver for");
        return;
    }
    const double now = Time::timeAsDouble();
    // Passed on the first call only: listing the offers also refreshes them for the Offer step,
    // and the clock of Approach starts here, not at the program's start.
    if (!offersTaken_) {
        offersTaken_ = true;
        ListOffers();
        EnterStep(Step::Approach);
    }
    // A player may take any time over the drive itself; the other steps keep their limit even
    // then.
    const bool playerDriving = playerDrives && step_ == Step::Drive;
    if (step_ != Step::Done && !playerDriving && now - stepStart_ > stepSeconds) {
        Finish(false, "The delivery did not come to its next step (" + std::string(StepName(step_)) + ") within " +
                          FormatFixed(stepSeconds, 0) + " s of game time");
        return;
    }
    ReportTrailer();
    // Holding the pointer keeps the job alive to the end of this call, even when an event raised
    // below takes it out of the profile.
    std::shared_ptr<DeliveryJob> job = profile->currentJob;
    switch (step_) {
        case Step::Approach: {
            if (now - stepStart_ < kSettleSeconds) return;
            // The delivery script drives one way only.
            if (!DeliveryJob::IsEmpty(job) &&
                (!job->pickup || !job->destination || job->pickup->displayName != deliveryPickup ||
                 job->destination->displayName != deliveryDestination)) {
                Finish(false, "The current job (" + DescribeJob(*job) + ") is not one the delivery script drives: it drives from " +
                                  deliveryPickup + " to " + deliveryDestination);
                return;
            }
            if (!DeliveryJob::IsEmpty(job) && job->begun) {
                Say("Keeping the begun job: " + DescribeJob(*job));
                resumedDrive_ = true;
                // With the trailer coupled, the test in Coupling passes on the next frame and the
                // delivery drive starts; without it, the Begin step is run on the kept job first.
                EnterStep(job->trailerCoupled() ? Step::Coupling : Step::Begin);
                return;
            }
            Ref<DeliveryZone> zone = PickupZone();
            if (!zone) {
                const std::string pickup = DeliveryJob::IsEmpty(job) ? deliveryPickup : PointName(job->pickup);
                Finish(false, "No delivery zone stands at the pickup point " + pickup);
                return;
            }
            if (zone->playerInside) {
                const bool approached = static_cast<bool>(drive_);
                StopDrive();
                if (DeliveryJob::IsEmpty(job)) {
                    // The saves on the way dropped the tutorial offer (it is never saved); the
                    // job list, opened again at the pickup, offers it anew.
                    if (approached) ListOffers();
                    EnterStep(Step::Offer);
                } else {
                    // A kept job raises pickup-entered once the truck is inside; the activation
                    // at the scene start came before.
                    Say("Keeping the current job: " + DescribeJob(*job));
                    // The step has to change before Activate, because pickup-entered can be raised
                    // during that call and OnPickupEntered ignores it while the step is still
                    // Approach.
                    EnterStep(Step::Pickup);
                    job->Activate();
                }
                return;
            }
            // The approach is started once; later frames only wait for the truck to be inside the
            // zone, within the limit that has been running since Approach was entered.
            if (!drive_) {
                Ref<DeliveryPoint> point = zone->location->GetPoint();
                Say("The truck stands outside the pickup zone; driving to " + PointName(point) + " first");
                // The route the approach follows, as a job's route to its pickup is searched.
                if (manager->truckObject) {
                    NavigationManager::StartRouteSearch(0, nullptr, true,
                                                        WorldManager::ToWorld(manager->truckObject->transform()->position()),
                                                        point->markerPosition, kApproachSpacing, kApproachArrival);
                }
                std::string error;
                std::optional<DriveScript> approach =
                    DriveScriptReader::Parse(ApproachScript(point->markerPosition, stepSeconds), "(approach)", error);
                if (!approach) {
                    Finish(false, "The approach drive was refused: " + error);
                    return;
                }
                // With false the script's normal end is only logged, as the zone and not the
                // script decides when the approach is over; a failing drive still ends the
                // session.
                StartDrive(std::move(*approach), false);
            }
            return;
        }
        case Step::Offer: {
            Ref<DeliveryPoint> pickup = PointNamed(deliveryPickup);
            std::shared_ptr<DeliveryJob> offer;
            if (pickup) {
                for (const auto& candidate : pickup->offers) {
                    // The loop goes on after a match, so the last tutorial offer of this career is
                    // taken. Offers with another profile id in the same list are passed over.
                    if (candidate && candidate->isTutorial && candidate->profileId == profile->GetId()) offer = candidate;
                }
            }
            if (!offer) {
                Finish(false, "No tutorial offer at " + deliveryPickup);
                return;
            }
            Say("Taking the tutorial offer: " + DescribeJob(*offer));
            watchedJob_ = offer;
            EnterStep(Step::Pickup);
            offer->Activate();
            return;
        }
        case Step::Pickup:
            if (!pickupEntered_) return;
            Say("Pickup zone entered");
            EnterStep(Step::Begin);
            return;
        case Step::Begin:
            if (DeliveryJob::IsEmpty(job)) {
                Finish(false, "The job to begin is gone");
                return;
            }
            job->Begin();
            Say("Job begun at career clock " + std::to_string(profile->GetStats()->clock) + ", start time " +
                std::to_string(job->startTime));
            EnterStep(Step::Coupling);
            return;
        case Step::Coupling:
            // A job that vanishes here is not reported at once; the step goes on waiting until its
            // limit ends the session.
            if (DeliveryJob::IsEmpty(job) || !job->trailerCoupled()) return;
            Say("Trailer coupled; driving to " + PointName(job->destination));
            beginTime_ = now;
            nextRouteReport_ = now + routeReportInterval;
            StopDrive();
            // As the job windows do once the trailer is on: the route leads to the destination.
            if (Ref<PlayerTruckTracker> tracker = PlayerTruckTracker::GetInstance()) tracker->RestoreJobRoute();
            // The script's end does not finish the session, since the choice, the payout and the
            // save are still to come. With a player driving no script is started, and the Drive
            // step hands over the truck.
            if (!playerDrives) StartDrive(ResumedDeliveryScript(), false);
            EnterStep(Step::Drive);
            return;
        case Step::Drive:
            // HandTruckToPlayer sets handedOver_ only when it finds a truck, so the handover is
            // tried again on each frame until it works.
            if (playerDrives && !handedOver_) HandTruckToPlayer();
            if (!playerDrives) ReportRemaining();
            if (!dropoffEntered_) return;
            Say("Drop-off zone entered at " + PointName(job ? job->destination : Ref<DeliveryPoint>()) + " after " +
                FormatFixed(now - beginTime_, 1) + " s of game time");
            EnterStep(Step::Choose);
            return;
        case Step::Choose:
        case Step::Confirm: {
            Ref<DeliveryChoicePopup> popup = Object::FindObjectOfType<DeliveryChoicePopup>();
            if (!popup) {
                Finish(false, "The game scene holds no delivery choice popup");
                return;
            }
            if (step_ == Step::Choose) {
                popup->SelectChoice(kDeliveryChoiceToggle);
                Say("Delivery choice " + std::to_string(popup->choice) + " selected");
                EnterStep(Step::Confirm);
                return;
            }
            popup->Confirm();
            std::string drop = "none shown";
            for (const Ref<JobLocation>& location : Object::FindObjectsOfType<JobLocation>()) {
                if (!job || location->GetPoint() != job->destination) continue;
                const int index = job->dropPointIndex;
                // The index comes from the job and is checked against this location's list: with 3
                // drop points, 0 to 2 can name one, while -1, 3 or an empty entry leaves the text
                // as it was.
                if (index >= 0 && index < int(location->dropPoints.size()) && location->dropPoints[size_t(index)]) {
                    const Ref<JobPointMarker>& marker = location->dropPoints[size_t(index)];
                    drop = "'" + marker->gameObject()->name() + "' (kind " + std::to_string(marker->kind) + ") at " +
                           FormatPosition(WorldManager::ToWorld(marker->transform()->position()));
                }
            }
            Say("Delivery choice confirmed: drop point " + drop);
            EnterStep(Step::Summary);
            return;
        }
        case Step::Summary: {
            if (DeliveryJob::IsEmpty(job)) {
                Finish(false, "The job ended before its summary");
                return;
            }
            StopDrive();
            const PlayerStats& stats = *profile->GetStats();
            // These are copies from before the payout, while stats refers to the live object, so
            // the Payout line can print both, as in money 1000 -> 1450.
            const int money = stats.money, second = stats.secondCurrency, points = stats.GetSkillPoints(),
                      experience = stats.experience, level = profile->GetLevel();
            // Taken before the event below, so that a save made while the payout is handled
            // already counts for the Save step.
            savesAtCollect_ = saves_;
            // The summary is read straight after this call, so it has to be open and collected by
            // the time the handlers return; a later frame would be too late.
            if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnRelocateRequested(job->state());
            ReportSummary();
            if (failed_) return;
            Say("Payout: money " + std::to_string(money) + " -> " + std::to_string(stats.money) + ", second currency " +
                std::to_string(second) + " -> " + std::to_string(stats.secondCurrency) + ", skill points " +
                std::to_string(points) + " -> " + std::to_string(stats.GetSkillPoints()) + ", experience " +
                std::to_string(experience) + " -> " + std::to_string(stats.experience) + ", level " +
                std::to_string(level) + " -> " + std::to_string(profile->GetLevel()));
            EnterStep(Step::Close);
            return;
        }
        case Step::Close:
            if (Ref<UIWindowManager> windows = UIWindowManager::GetInstance()) windows->Back();
            Say("Delivery summary closed");
            EnterStep(Step::Save);
            return;
        case Step::Save:
            // With 4 saves counted when the payout began, the step passes once saves_ reaches 5.
            if (saves_ <= savesAtCollect_) return;
            EnterStep(Step::Done);
            Finish(true, "Session complete");
            return;
        case Step::Done:
            return;
    }
}

}  // namespace longhaul
