// The headless career session's default delivery, in-process on the content world: the truck
// follows the navigation's route from the depot to the harbour, takes one detour at the depot's
// gate and follows the re-routed route, and the session prints the route announcements with
// their stages and the remaining distance as it drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DriveHarnessFixture.h"
#include "game/career/DeliveryJob.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/PenaltyCharger.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/career/ShopItemAsset.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/flow/GameManager.h"
#include "game/core/HorizontalMath.h"
#include "game/traffic/JunctionArea.h"
#include "game/traffic/JunctionMovement.h"
#include "game/traffic/PlayerRoadAgent.h"
#include "game/traffic/TrafficJunction.h"
#include "game/traffic/TrafficLight.h"
#include "game/traffic/TrafficLightController.h"
#include "game/traffic/TrafficManager.h"
#include "game/traffic/TrafficVehicle.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/TrailerRig.h"
#include "game/vehicle/VehicleInput.h"
#include "game/vehicle/Drivetrain.h"
#include "game/world/NavLane.h"
#include "game/world/NavigationManager.h"
#include "game/world/PlayerTruckTracker.h"
#include "game/world/WorldManager.h"
#include "platform/io/Application.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul::test {
namespace {

class RouteDeliveryRunTest : public DriveHarnessTest {
protected:
    // One remaining-distance line: the metres printed, the metres driven since the drive began
    // and the navigation lanes the truck had been on by then.
    struct Remaining {
        int metres = 0;
        float driven = 0.0f;
        int lanes = 0;
        int routes = 0;  // route announcements before it
    };
    struct Seen {
        std::vector<std::string> lines;
        std::vector<Remaining> remaining;
        int announcements = 0;
        int respawnsStarted = 0;
        int respawned = 0;
        int respawnsFinished = 0;
        float liftAfterRespawn = -1.0f;  // the truck's height over its lane point after the respawn
        float hitchGap = -1.0f;          // kingpin to the truck's hitch after the respawn
        int moneyStart = -1;
        int netMoney = 0;
        bool perfect = false;
        float destinationSpacing = 0.0f;  // the point spacing asked for the destination's route
    };

    static std::optional<int> NumberAfter(const std::string& line, const std::string& prefix) {
        if (line.rfind(prefix, 0) != 0) return std::nullopt;
        return std::atoi(line.c_str() + prefix.size());
    }

    Seen Deliver(const std::string& scriptText, const std::function<void()>& everyFrame = {}) {
        // The game's draws (offers, weather, traffic) are seeded, so that every run draws alike
        // instead of by the clock's millisecond at its start (unseeded, one run in several found
        // no speeding beyond the check car's reach).
        const FixedGameSeed fixedSeed(1);
        Seen seen;
        std::string error;
        std::optional<DriveScript> script = DriveScriptReader::Parse(scriptText, "route-delivery.json", error);
        EXPECT_TRUE(script) << error;
        if (!script) return seen;
        float driven = 0.0f;
        int lanes = 0;
        const LaneRecord* lane = nullptr;
        std::optional<Vector3> last;
        bool respawnWatch = false;
        GameEvents::AddOnTruckRespawnStarted([&] { ++seen.respawnsStarted; });
        GameEvents::AddOnTruckRespawned([&] {
            ++seen.respawned;
            respawnWatch = true;
        });
        GameEvents::AddOnTruckRespawnFinished([&] { ++seen.respawnsFinished; });
        GameEvents::AddOnRouteTargetChanged([&](int metres) {
            if (metres > 0) ++seen.announcements;
        });
        session_ = GameObject::Create("HeadlessSession")->AddComponent<HeadlessSession>();
        session_->output = [&](const std::string& line) {
            seen.lines.push_back(line);
            if (auto metres = NumberAfter(line, "Route remaining "))
                seen.remaining.push_back({*metres, driven, lanes, seen.announcements});
            if (line.rfind("Route to the destination: ", 0) == 0 && NavigationManager::lastRequest)
                seen.destinationSpacing = NavigationManager::lastRequest->pointSpacing;
            if (line.rfind("  net ", 0) == 0) {
                seen.netMoney = std::atoi(line.c_str() + 6);
                seen.perfect = line.find("perfect delivery bonus") != std::string::npos;
            }
        };
        session_->forceNewCareer = true;
        if (stepSeconds_ > 0.0f) session_->stepSeconds = stepSeconds_;
        session_->PlayDelivery(*script);
        EXPECT_TRUE(SceneManager::LoadScene(0));
        const double dt = 1.0 / 30.0;
        for (int i = 0; i < int(900.0 / dt) && !session_->complete() && !session_->failed(); ++i) {
            PlayerLoop::RunFrame(dt);
            if (everyFrame) everyFrame();
            Ref<GameManager> manager = GameManager::GetInstance();
            if (!manager || !manager->profile) continue;
            if (seen.moneyStart < 0) seen.moneyStart = manager->profile->GetStats()->money;
            Ref<PlayerTruckTracker> tracker = PlayerTruckTracker::GetInstance();
            if (!session_->drivePlayer() || !tracker) continue;
            const Vector3 at = PlayerTruckTracker::GetPosition();
            if (last) driven += HorizontalMath::DistanceXZ(at, *last);
            last = at;
            if (tracker->currentLane && tracker->currentLane != lane) {
                lane = tracker->currentLane;
                ++lanes;
            }
            if (respawnWatch && manager->truckObject) {
                respawnWatch = false;
                last.reset();  // the move and the respawn are no driving
                if (const LaneRecord* current = tracker->currentLane; current && current->component) {
                    const Vector3 truck = WorldManager::ToWorld(manager->truckObject->transform()->position());
                    const Vector3 point = current->component->GetNearestPointPosition(1, truck);
                    seen.liftAfterRespawn = truck.y - point.y;
                }
                Ref<PlayerTruckController> coupling = manager->truckObject->GetComponent<PlayerTruckController>();
                Ref<TrailerRig> rig = manager->trailer ? manager->trailer->GetComponent<TrailerRig>() : nullptr;
                if (coupling && coupling->hitch && rig && rig->hitchPoint)
                    seen.hitchGap = Vector3::Distance(coupling->hitch->transform()->position(),
                                                      rig->hitchPoint->transform()->position());
            }
        }
        return seen;
    }

    // The longest a step of the session may take; the session's own when 0.
    float stepSeconds_ = 0.0f;

    static int Count(const Seen& seen, const std::string& prefix) {
        return int(std::count_if(seen.lines.begin(), seen.lines.end(),
                                 [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }
};

std::string ReadAsset(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(RouteDeliveryRunTest, TheShippedRouteDriveTakesOneDetourWithOneRerouteAndIsPaid) {
    const Seen seen = Deliver(ReadAsset(Asset("drive/route-delivery.json")));
    ASSERT_TRUE(session_->complete()) << (seen.lines.empty() ? "" : seen.lines.back());
    EXPECT_EQ(Application::quitExitCode(), 0);
    EXPECT_EQ(Count(seen, "Route to the pickup: "), 1);
    EXPECT_EQ(Count(seen, "Route to the destination: "), 1);
    EXPECT_EQ(Count(seen, "Re-route to the destination: "), 1) << "the detour leads to exactly one re-route";
    EXPECT_EQ(Count(seen, "Re-route to "), 1);
    // The destination's route comes one frame after the coupling, after the coupling line, and
    // leads over the road through the two gates, not straight across.
    const auto coupled = std::find(seen.lines.begin(), seen.lines.end(),
                                   "Trailer coupled; driving to Northport / Northport Harbour");
    const auto routed = std::find_if(seen.lines.begin(), seen.lines.end(), [](const std::string& line) {
        return line.rfind("Route to the destination: ", 0) == 0;
    });
    ASSERT_NE(routed, seen.lines.end());
    EXPECT_LT(coupled, routed);
    const int metres = *NumberAfter(*routed, "Route to the destination: ");
    EXPECT_GT(metres, 330);
    EXPECT_LT(metres, 410);
    EXPECT_FLOAT_EQ(seen.destinationSpacing, 10.0f);
    EXPECT_GE(seen.remaining.size(), 2u);
    for (const Remaining& r : seen.remaining) EXPECT_GE(r.metres, 0);
    // Between two prints on the same route the distance left falls by the distance driven, within
    // one point spacing (10 m) per lane the truck was on, and a metre for the whole metres printed.
    int compared = 0;
    for (size_t k = 1; k < seen.remaining.size(); ++k) {
        const Remaining& before = seen.remaining[k - 1];
        const Remaining& after = seen.remaining[k];
        if (after.routes != before.routes || after.metres == 0) continue;
        ++compared;
        EXPECT_NEAR(float(before.metres - after.metres), after.driven - before.driven,
                    10.0f * float(after.lanes - before.lanes + 1) + 1.0f)
            << "between the prints of " << before.metres << " m and " << after.metres << " m";
    }
    EXPECT_GE(compared, 3);
    Ref<GameManager> manager = GameManager::GetInstance();
    ASSERT_TRUE(manager && manager->profile);
    EXPECT_EQ(manager->profile->GetStats()->money, seen.moneyStart + seen.netMoney);
    EXPECT_EQ(seen.lines.back(), "Session complete");
}

// A move of 150 m sideways on the way puts the truck off the road: it is respawned once onto its
// lane with the trailer on its hitch, and the delivery goes on.
TEST_F(RouteDeliveryRunTest, AMoveOffTheRoadOnTheWayRespawnsOnceAndTheDeliveryGoesOn) {
    const Seen seen = Deliver(R"({ "source": "Tilt", "steeringMode": 1, "end": 8.0, "steps": [
        { "at": 0.00, "raise": "UIEvents.OnEngineStartPressed" },
        { "at": 1.50, "raise": "UIEvents.OnEngineStartReleased" },
        { "at": 2.00, "route": true, "metres": 40 },
        { "at": 2.00, "move": [150, 0, 0] },
        { "at": 3.00, "route": true },
        { "at": 3.00, "call": "ReleaseThrottle" },
        { "at": 3.00, "call": "PressBrake" },
        { "at": 7.00, "call": "SetHandbrake", "value": 1.0 } ] })");
    ASSERT_TRUE(session_->complete()) << (seen.lines.empty() ? "" : seen.lines.back());
    EXPECT_EQ(seen.respawnsStarted, 1);
    EXPECT_EQ(seen.respawned, 1);
    EXPECT_EQ(seen.respawnsFinished, 1);
    EXPECT_NEAR(seen.liftAfterRespawn, PlayerTruckTracker::kRespawnLift, 0.05f);
    EXPECT_GE(seen.hitchGap, 0.0f);
    EXPECT_LT(seen.hitchGap, 0.05f);
    EXPECT_EQ(seen.lines.back(), "Session complete");
}

// A car standing on the way stops the truck: it waits held on the handbrake and never backs away
// (at a stand the brake pedal selects reverse), then drives on with the handbrake off once the
// way is clear, and the delivery goes on.
TEST_F(RouteDeliveryRunTest, AWaitForACarOnTheWayHoldsTheTruckOnItsHandbrake) {
    enum class Block { Waiting, Placed, Cleared } block = Block::Waiting;
    Ref<GameObject> car;
    double standingSince = -1.0;
    float slowest = 0.0f, handbrakeHeld = 0.0f, handbrakeDriving = 0.0f;
    bool reverseSelected = false, roadsCleared = false;
    const auto frame = [&] {
        Ref<GameManager> manager = GameManager::GetInstance();
        Ref<NavigationManager> navigation = NavigationManager::GetInstance();
        if (!manager || !manager->truckObject || !navigation || !session_->drivePlayer()) return;
        if (!roadsCleared && TrafficManager::GetInstance()) {
            ClearRoads();  // the car of this test is the only one
            roadsCleared = true;
        }
        GameObject& truck = *manager->truckObject;
        const float forward =
            truck.transform()->InverseTransformDirection(truck.GetComponent<Rigidbody>()->velocity()).z;
        float handbrake = 0.0f;
        for (const Ref<VehicleInput>& input : truck.GetComponents<VehicleInput>())
            if (input) handbrake = std::max(handbrake, input->handbrakeInput);
        Ref<Drivetrain> drivetrain = truck.GetComponent<Drivetrain>();
        switch (block) {
            case Block::Waiting: {
                if (forward < 4.0f || navigation->routePoints.size() < 2) break;
                // 20 m on along the route (toward its goal, the front of the list).
                const std::vector<Vector3> ahead =
                    DriveRoute::LineAhead(navigation->routePoints, PlayerTruckTracker::GetPosition(), 20.0f, true);
                car = GameObject::Create("Standing car");
                car->SetLayer(LayerMask::NameToLayer("Traffic"));
                car->transform()->SetPosition(WorldManager::ToLocal(ahead.back() + Vector3(0.0f, 0.75f, 0.0f)));
                car->AddComponent<BoxCollider>()->SetSize(Vector3(1.8f, 1.5f, 4.5f));
                slowest = forward;
                block = Block::Placed;
                break;
            }
            case Block::Placed:
                slowest = std::min(slowest, forward);
                reverseSelected = reverseSelected || (drivetrain && drivetrain->gear < drivetrain->neutralGear);
                if (std::fabs(forward) > 0.05f) {
                    standingSince = -1.0;
                } else if (standingSince < 0.0) {
                    standingSince = Time::timeAsDouble();
                } else if (Time::timeAsDouble() - standingSince > 6.0) {
                    handbrakeHeld = handbrake;
                    GameObject::Destroy(car);
                    block = Block::Cleared;
                }
                break;
            case Block::Cleared:
                if (forward > 2.0f) handbrakeDriving = std::max(handbrakeDriving, handbrake);
                break;
        }
    };
    const Seen seen = Deliver(R"({ "source": "Tilt", "steeringMode": 1, "end": 8.0, "steps": [
        { "at": 0.00, "raise": "UIEvents.OnEngineStartPressed" },
        { "at": 1.50, "raise": "UIEvents.OnEngineStartReleased" },
        { "at": 2.00, "route": true },
        { "at": 2.00, "call": "ReleaseThrottle" },
        { "at": 2.00, "call": "PressBrake" },
        { "at": 6.00, "call": "SetHandbrake", "value": 1.0 } ] })",
                              frame);
    ASSERT_EQ(block, Block::Cleared) << "the truck stood still for the car";
    EXPECT_FALSE(reverseSelected);
    EXPECT_GT(slowest, -0.1f) << "no backing away";
    EXPECT_FLOAT_EQ(handbrakeHeld, 1.0f);
    EXPECT_FLOAT_EQ(handbrakeDriving, 0.0f);
    ASSERT_TRUE(session_->complete()) << (seen.lines.empty() ? "" : seen.lines.back());
    EXPECT_EQ(seen.lines.back(), "Session complete");
}

// Three legs on the way, each with its fine:
// - the script asks for a teleport; the test takes the truck and its trailer to the signalled
//   junction of Ashby, 74 m before its entry, and holds its lights at stop; the truck runs the
//   red light (the junction's movement reserved as it comes near and released behind it), and a
//   second teleport brings it back to the depot;
// - a move of 150 m sideways puts it off the road: one respawn;
// - it drives the rest 8 m/s above the limit (in junctions above the drive's junction speed),
//   past a speed-check car the test parks beside the depot's access road (limited to 30 km/h),
//   where the loaded truck, still speeding up from the respawn, passes the limit's margin before
//   the gate: rule offences only within 50 m of a check car,
//   none while it speeds farther from every one.
// Two fines are charged, the job is penalised, and the money ends at the start money, plus the
// report's net, less the two fines.
TEST_F(RouteDeliveryRunTest, ARedLightRunASpeedingStretchAndAMoveOffTheRoadAreEachFinedOnceOnTheWay) {
    const Vector3 junctionApproach(598.25f, 8.2f, -400.0f);  // on lane 41, southbound to node 0
    constexpr int kSignalledNode = 0;
    struct Pose {
        Vector3 truck, trailer;
        Quaternion truckRotation, trailerRotation;
    };
    enum class Hold { None, Junction, Back };
    Hold hold = Hold::None;
    double holdStart = 0.0;
    bool rerouteAsked = false;
    int teleports = 0;
    Pose saved;
    Ref<TrafficJunction> junction;  // gone with its tile once the truck is back
    bool signalled = false;
    bool reserved = false, inside = false, heldAfter = true;
    int vehicleOffences = 0, vehicleOffencesAtJunction = 0;
    std::vector<float> ruleOffenceDistances;
    int speedingBeyond = 0;
    Ref<GameObject> checkCar;
    const Vector3 checkCarAt(1193.5f, 12.5f, -3503.5f);
    // The truck's distance to the nearest speed-check car, the world's own included.
    auto nearestCheck = [] {
        Ref<TrafficManager> traffic = TrafficManager::GetInstance();
        Ref<PlayerTruckTracker> tracker = PlayerTruckTracker::GetInstance();
        float nearest = std::numeric_limits<float>::max();
        if (!traffic || !tracker) return nearest;
        for (const Ref<TrafficVehicle>& car : traffic->speedCheckVehicles)
            if (car) nearest = std::min(nearest, Vector3::Distance(car->position(), tracker->transform()->position()));
        return nearest;
    };

    auto freeze = [](GameObject& object) {
        if (Ref<Rigidbody> body = object.GetComponent<Rigidbody>()) {
            body->SetVelocity(Vector3::zero);
            body->SetAngularVelocity(Vector3::zero);
            body->SetIsKinematic(true);
        }
    };
    auto place = [&](GameObject& object, const Vector3& absolute, const Quaternion& rotation) {
        const Vector3 at = WorldManager::ToLocal(absolute);
        object.transform()->SetPositionAndRotation(at, rotation);
        if (Ref<Rigidbody> body = object.GetComponent<Rigidbody>()) {
            body->SetPosition(at);
            body->SetRotation(rotation);
        }
        freeze(object);
    };
    TruckEvents::AddOnTeleportRequested([&](Ref<GameObject> target) {
        Ref<GameManager> manager = GameManager::GetInstance();
        Ref<PlayerTruckTracker> tracker = PlayerTruckTracker::GetInstance();
        if (target || !manager || !manager->truckObject || !manager->trailer || !tracker) return;
        GameObject& truck = *manager->truckObject;
        GameObject& trailer = *manager->trailer;
        if (teleports++ == 0) {
            saved = {WorldManager::ToWorld(truck.transform()->position()), WorldManager::ToWorld(trailer.transform()->position()),
                     truck.transform()->rotation(), trailer.transform()->rotation()};
            place(truck, junctionApproach, Quaternion::LookRotation(Vector3(0.0f, 0.0f, -1.0f)));
            tracker->PlaceTrailerBehind(manager->trailer);
            freeze(trailer);
            hold = Hold::Junction;
        } else {
            Ref<PlayerRoadAgent> agent = truck.GetComponent<PlayerRoadAgent>();
            heldAfter = false;
            for (const auto& movement : junction ? junction->movements : TrafficJunction::MovementList{})
                heldAfter = heldAfter || (movement && (movement->IsReserved(agent.get()) || movement->IsInside(agent.get())));
            place(truck, saved.truck, saved.truckRotation);
            place(trailer, saved.trailer, saved.trailerRotation);
            hold = Hold::Back;
        }
        tracker->respawnCheckEnabled = false;
        holdStart = Time::timeAsDouble();
        rerouteAsked = false;
    });
    TruckEvents::AddOnTrafficVehicleOffence([&] {
        ++vehicleOffences;
        if (teleports == 1) ++vehicleOffencesAtJunction;
    });
    TruckEvents::AddOnTrafficRuleOffence([&] { ruleOffenceDistances.push_back(nearestCheck()); });

    // The held truck goes on once the place is loaded and the guidance has routed from there.
    auto release = [&] {
        Ref<GameManager> manager = GameManager::GetInstance();
        Ref<PlayerTruckTracker> tracker = PlayerTruckTracker::GetInstance();
        Ref<NavigationManager> navigation = NavigationManager::GetInstance();
        if (hold == Hold::None || !manager || !tracker || !navigation) return;
        ASSERT_LT(Time::timeAsDouble() - holdStart, 60.0) << "the truck is not routed from where it was taken";
        const RoadGraphNode* node = navigation->GetNode(kSignalledNode);
        Ref<JunctionArea> area = node ? node->area : Ref<JunctionArea>();
        if (hold == Hold::Junction && (!area || area->junctions.empty())) return;  // its tile is loading
        const Vector3 truck = WorldManager::ToWorld(tracker->transform()->position());
        const std::shared_ptr<DeliveryJob> job = manager->profile ? manager->profile->currentJob : nullptr;
        const bool routed = navigation->routeReady && !NavigationManager::searchRunning.load() && job && job->destination &&
                            HorizontalMath::DistanceXZ(navigation->routeGoal, job->destination->markerPosition) < 1.0f &&
                            std::any_of(navigation->routePoints.begin(), navigation->routePoints.end(),
                                        [&](const Vector3& p) { return HorizontalMath::DistanceXZ(p, truck) < 15.0f; });
        // Back at the depot: its tile loaded and the truck on its lane there.
        NavLane* lane = tracker->currentLane && tracker->currentLane->component ? tracker->currentLane->component.get() : nullptr;
        const bool onLane = lane && Vector3::Distance(lane->GetNearestPointPosition(1, truck), truck) < 10.0f;
        if (!routed || !onLane) {
            // As the Tab key would, once the lane there is loaded.
            if (!rerouteAsked && Time::timeAsDouble() - holdStart > 3.0 && tracker->currentLane && tracker->currentLane->component &&
                !NavigationManager::searchRunning.load()) {
                rerouteAsked = true;
                NavigationManager::Reroute(tracker.get());
            }
            return;
        }
        for (const Ref<GameObject>& object : {manager->truckObject, manager->trailer})
            if (Ref<Rigidbody> body = object->GetComponent<Rigidbody>()) body->SetIsKinematic(false);
        tracker->respawnCheckEnabled = true;
        if (hold == Hold::Junction) {
            junction = area->junctions.front();
            if (Ref<TrafficLightController> controller = area->GetComponent<TrafficLightController>())
                controller->StopAllCoroutines();
            for (const auto& movement : junction->movements) {
                if (!movement || !movement->light) continue;
                movement->light->StopAllCoroutines();
                movement->light->ApplyControllerPattern(0);
            }
        }
        // The legs are the player's agent's: no traffic car waits in the truck's way.
        ClearRoads();
        hold = Hold::None;
    };
    // The speed-check car, parked inert beside the depot's access road, where the truck speeds
    // up to the gate.
    auto parkCheckCar = [&] {
        Ref<TrafficManager> traffic = TrafficManager::GetInstance();
        if (checkCar || !traffic) return;
        checkCar = GameObject::Create(std::string(TrafficManager::kSpeedCheckPrefabName));
        checkCar->SetActive(false);
        traffic->speedCheckVehicles.push_back(checkCar->AddComponent<TrafficVehicle>());
    };

    // After each frame: the junction's hold on the truck, and speeding out of every check car's reach.
    auto watch = [&] {
        release();
        parkCheckCar();
        Ref<PlayerTruckTracker> tracker = PlayerTruckTracker::GetInstance();
        Ref<PlayerRoadAgent> agent = tracker ? tracker->GetComponent<PlayerRoadAgent>() : nullptr;
        if (!agent) return;
        if (teleports == 1 && junction) {
            signalled = signalled || junction->usesSignals;
            for (const auto& movement : junction->movements) {
                reserved = reserved || (movement && movement->IsReserved(agent.get()));
                inside = inside || (movement && movement->IsInside(agent.get()));
            }
        }
        if (checkCar) {
            checkCar->transform()->SetPosition(WorldManager::ToLocal(checkCarAt));
            const float d = nearestCheck();
            if (agent->currentWaypoint &&
                agent->GetCurrentSpeed() > agent->currentWaypoint->GetSpeedLimit() + PlayerRoadAgent::kSpeedingMargin &&
                d >= 50.0f)
                ++speedingBeyond;
        }
    };

    stepSeconds_ = 400.0f;
    const Seen seen = Deliver(R"({ "source": "Tilt", "steeringMode": 1, "end": 8.0, "steps": [
        { "at": 0.00, "raise": "UIEvents.OnEngineStartPressed" },
        { "at": 1.50, "raise": "UIEvents.OnEngineStartReleased" },
        { "at": 2.00, "raise": "TruckEvents.OnTeleportRequested" },
        { "at": 2.00, "route": true, "speedOffset": -12, "stopAtSignals": false, "metres": 160 },
        { "at": 2.00, "raise": "TruckEvents.OnTeleportRequested" },
        { "at": 2.00, "route": true, "metres": 40 },
        { "at": 2.00, "move": [150, 0, 0] },
        { "at": 3.00, "route": true, "speedOffset": 8 },
        { "at": 3.00, "call": "ReleaseThrottle" },
        { "at": 3.00, "call": "PressBrake" },
        { "at": 7.00, "call": "SetHandbrake", "value": 1.0 } ] })",
                              watch);
    ASSERT_TRUE(session_->complete()) << (seen.lines.empty() ? "" : seen.lines.back());
    EXPECT_EQ(teleports, 2);
    // The red light.
    EXPECT_TRUE(signalled);
    EXPECT_EQ(vehicleOffencesAtJunction, 1);
    EXPECT_EQ(vehicleOffences, 1);
    EXPECT_TRUE(reserved) << "the movement ahead is reserved as the truck comes near";
    EXPECT_FALSE(inside) << "a signalled junction never moves the player inside";
    EXPECT_FALSE(heldAfter) << "the movement is released once its exit lies behind";
    // The move off the road.
    EXPECT_EQ(seen.respawnsStarted, 1);
    EXPECT_EQ(seen.respawned, 1);
    EXPECT_EQ(seen.respawnsFinished, 1);
    EXPECT_NEAR(seen.liftAfterRespawn, PlayerTruckTracker::kRespawnLift, 0.05f);
    EXPECT_LT(seen.hitchGap, 0.05f);
    // The speeding.
    ASSERT_TRUE(checkCar);
    EXPECT_FALSE(ruleOffenceDistances.empty());
    for (float d : ruleOffenceDistances) EXPECT_LT(d, 50.0f);
    EXPECT_GT(speedingBeyond, 0) << "the truck also sped out of the check car's reach, unfined";
    // The fines: one each, as the charger prices them.
    Ref<PenaltyCharger> charger = Object::FindObjectOfType<PenaltyCharger>();
    ASSERT_TRUE(charger && charger->vehicleFine && charger->limitedTruckFine && charger->unlimitedTruckFine);
    int paid = 0, vehicleFines = 0, ruleFines = 0;
    for (const auto& entry : log().entries()) {
        if (entry.message.rfind("Fine charged: ", 0) != 0) continue;
        paid += std::atoi(entry.message.c_str() + entry.message.rfind("paid ") + 5);
        if (entry.message.find(charger->vehicleFine->name() + ",") != std::string::npos) ++vehicleFines;
        if (entry.message.find(charger->limitedTruckFine->name() + ",") != std::string::npos ||
            entry.message.find(charger->unlimitedTruckFine->name() + ",") != std::string::npos)
            ++ruleFines;
    }
    EXPECT_EQ(vehicleFines, 1);
    EXPECT_EQ(ruleFines, 1) << "the rule fine's cooldown";
    EXPECT_FALSE(seen.perfect) << "a penalised job has no perfect-delivery bonus";
    Ref<GameManager> manager = GameManager::GetInstance();
    ASSERT_TRUE(manager && manager->profile);
    EXPECT_EQ(manager->profile->GetStats()->money, seen.moneyStart + seen.netMoney - paid);
    EXPECT_EQ(seen.lines.back(), "Session complete");
}

}  // namespace
}  // namespace longhaul::test
