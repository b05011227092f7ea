// The headless career session's delivery run, in-process on the content world: a new career
// takes the tutorial offer at the depot, couples the trailer, drives the delivery script to the
// harbour, chooses a drop point of kind 1 and is paid by the summary.
#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <cmath>
#include <optional>

#include "DriveHarnessFixture.h"
#include "game/career/DeliveryJob.h"
#include "game/career/SaveStore.h"
#include "game/career/PenaltyCharger.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/career/TruckRecord.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/flow/GameManager.h"
#include "game/ui/DeliverySummaryWindow.h"
#include "game/ui/UIWindowManager.h"
#include "game/vehicle/TruckCollisionEffects.h"
#include "game/vehicle/TruckSmallParts.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/TurnSignalButton.h"
#include "game/world/JobLocation.h"
#include "game/world/JobPointMarker.h"
#include "game/world/RouteMarker.h"
#include "game/world/WorldManager.h"
#include "game/world/ZoneMarkers.h"
#include "platform/core/Engine.h"
#include "platform/io/PlayerPrefs.h"
#include "platform/physics/Collision.h"

namespace longhaul::test {
namespace {

class DeliveryRunTest : public DriveHarnessTest {
protected:
    // What the run saw, frame by frame.
    struct Seen {
        std::vector<std::string> lines;
        int pickupEntered = 0;
        int dropoffEntered = 0;
        bool coupledAtDrive = false;
        float steeringWheelPeak = 0.0f;  // the largest |angle| the truck's signal cancel source read
        bool trailerAtPickup = false;
        float markerAboveTrailer = -1.0f;  // the trailer marker's height over the trailer at the pickup
        int dropKindShown = 0;
        bool trailerGoneAfterSummary = false;
        int moneyBefore = -1;
        int moneyAfter = -1;
        // The truck's impacts while driving to the destination, and what they cost.
        int offences = 0;
        int expectedDamage = 0;  // the damage of the truck impacts, from their speed and the live heading
        int moneyAtDrive = -1;
        int truckDamage = -1;
        bool penalised = false;
        int netMoney = 0;
        bool perfectDelivery = true;
        int exhaustEmitters = -1;     // the truck's smoke emitters made from the smoke prefab
        float exhaustPeakRate = 0.0f;  // their largest emission rate on the drive
    };

    // The road-works barrier of the Northport tile (on the offence layer), put this far ahead of
    // the driving truck's cab once the truck goes faster than kBarrierSpeed.
    static constexpr float kBarrierAhead = 15.0f;
    static constexpr float kBarrierSpeed = 25.0f / 3.6f;

    // `parkedAt`, when set, is where the new career's truck stands when the game scene loads;
    // with `barrierOnRoute` the barrier stands across the truck's way once on the drive.
    Seen Deliver(std::optional<Vector3> parkedAt = std::nullopt, float stepSeconds = 150.0f, bool barrierOnRoute = false) {
        Seen seen;
        std::string error;
        std::optional<DriveScript> script = DriveScriptReader::Read(Asset("drive/career/depot-to-harbour.json"), error);
        EXPECT_TRUE(script) << error;
        if (!script) return seen;
        TruckEvents::AddOnPickupZoneEntered([&seen] { ++seen.pickupEntered; });
        TruckEvents::AddOnDropoffZoneEntered([&seen] { ++seen.dropoffEntered; });
        TruckEvents::AddOnCollisionOffence([&seen] { ++seen.offences; });
        TruckEvents::AddOnTruckImpact([&seen](int kind, std::shared_ptr<const Collision> collision) {
            Ref<GameManager> manager = GameManager::GetInstance();
            if (kind != 0 || !collision || !manager || !manager->truckObject) return;
            const TruckCollisionEffects effects;
            seen.expectedDamage += TruckCollisionEffects::ImpactDamage(
                *collision, 100.0f, effects.truckSpeedThreshold, effects.truckDamageFactor,
                manager->profile->GetSkillValue(TruckCollisionEffects::kSkill), manager->truckObject->transform()->rotation(),
                effects.truckFullAngle, effects.truckMinAngleFactor);
        });
        session_ = GameObject::Create("HeadlessSession")->AddComponent<HeadlessSession>();
        session_->output = [&seen](const std::string& line) { seen.lines.push_back(line); };
        session_->forceNewCareer = true;
        session_->stepSeconds = stepSeconds;
        session_->PlayDelivery(*script);
        EXPECT_TRUE(SceneManager::LoadScene(0));
        const double dt = 1.0 / 30.0;
        bool summaryAsked = false;
        bool barrierPlaced = false;
        GameEvents::AddOnRelocateRequested([&](ParkingKind) {
            summaryAsked = true;
            Ref<GameManager> manager = GameManager::GetInstance();
            seen.moneyBefore = manager->profile->GetStats()->money;
            seen.penalised = manager->profile->currentJob && manager->profile->currentJob->penalised;
        });
        bool roadsCleared = false;
        for (int i = 0; i < int(400.0 / dt) && !session_->complete() && !session_->failed(); ++i) {
            PlayerLoop::RunFrame(dt);
            Ref<GameManager> manager = GameManager::GetInstance();
            if (!manager || !manager->profile) continue;
            // The waypoint drive keeps no watch for traffic.
            if (!roadsCleared && manager->truckObject) {
                ClearRoads();
                roadsCleared = true;
            }
            if (parkedAt && !manager->profile->GetTrucks().empty()) {
                manager->profile->GetTrucks()[0]->SetPosition(*parkedAt);
                parkedAt.reset();
            }
            const auto& job = manager->profile->currentJob;
            if (manager->trailer && !DeliveryJob::IsEmpty(job) && !job->begun) {
                const Vector3 at = WorldManager::ToWorld(manager->trailer->transform()->position());
                seen.trailerAtPickup = Vector3::Distance(at, job->pickup->parkingPosition) < 10.0f;
                if (Ref<TrailerMarker> marker = TrailerMarker::GetInstance()) {
                    const Vector3 offset = marker->transform()->position() - manager->trailer->transform()->position();
                    if (std::fabs(offset.x) < 1e-3f && std::fabs(offset.z) < 1e-3f) seen.markerAboveTrailer = offset.y;
                }
            }
            float angle = 0.0f;
            if (manager->playerTruck && TurnSignalButton::ReadCancelValue(manager->playerTruck->signalCancelSource, angle)) {
                seen.steeringWheelPeak = std::max(seen.steeringWheelPeak, std::fabs(angle));
            }
            if (!DeliveryJob::IsEmpty(job) && job->begun && !seen.coupledAtDrive && session_->drivePlayer()) {
                seen.coupledAtDrive = job->trailerCoupled();
                seen.moneyAtDrive = manager->profile->GetStats()->money;
            }
            if (seen.coupledAtDrive && manager->truckObject) {
                if (Ref<ExhaustSmoke> smoke = manager->truckObject->GetComponentInChildren<ExhaustSmoke>()) {
                    seen.exhaustEmitters = int(std::count_if(smoke->emitters.begin(), smoke->emitters.end(),
                                                             [](const Ref<ParticleSystem>& emitter) { return bool(emitter); }));
                    if (!smoke->emitters.empty() && smoke->emitters[0])
                        seen.exhaustPeakRate = std::max(seen.exhaustPeakRate, smoke->emitters[0]->emission.rateOverTime);
                }
            }
            if (barrierOnRoute && !barrierPlaced && seen.coupledAtDrive && manager->truckObject) {
                Ref<Rigidbody> truck = manager->truckObject->GetComponent<Rigidbody>();
                Ref<GameObject> barrier = GameObject::Find("Road Works Barrier");
                if (barrier && truck && truck->velocity().magnitude() > kBarrierSpeed) {
                    const Ref<Transform> at = manager->truckObject->transform();
                    Ref<Rigidbody> body = barrier->GetComponent<Rigidbody>();
                    body->SetPosition(at->position() + at->forward() * kBarrierAhead);
                    body->SetRotation(at->rotation());
                    barrier->transform()->SetPositionAndRotation(body->position(), body->rotation());
                    barrierPlaced = true;
                }
            }
            for (const Ref<JobPointMarker>& marker : Object::FindObjectsOfType<JobPointMarker>()) {
                if (marker->gameObject()->activeSelf()) seen.dropKindShown = marker->kind;
            }
            if (summaryAsked && !seen.trailerGoneAfterSummary) seen.trailerGoneAfterSummary = !manager->trailer;
            seen.moneyAfter = manager->profile->GetStats()->money;
            if (!manager->profile->GetTrucks().empty()) seen.truckDamage = manager->profile->GetTrucks()[0]->damage;
        }
        if (Ref<UIWindowManager> windows = UIWindowManager::GetInstance()) {
            if (auto* window = dynamic_cast<DeliverySummaryWindow*>(windows->FindWindow(DeliverySummaryWindow::kWindowName).get())) {
                seen.netMoney = window->netMoney;
                seen.perfectDelivery = window->perfectDelivery;
            }
        }
        EXPECT_TRUE(!barrierOnRoute || barrierPlaced) << "the truck never drove fast enough to meet the barrier";
        return seen;
    }

    static bool Has(const Seen& seen, std::string_view text) {
        return std::any_of(seen.lines.begin(), seen.lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

TEST_F(DeliveryRunTest, ANewCareerDeliversTheTutorialJobFromTheDepotToTheHarbourAndIsPaid) {
    const Seen seen = Deliver();
    ASSERT_TRUE(session_->complete()) << (seen.lines.empty() ? "" : seen.lines.back());
    EXPECT_EQ(Application::quitExitCode(), 0);
    EXPECT_TRUE(seen.trailerAtPickup) << "the trailer stood at the pickup before the begin";
    EXPECT_NEAR(seen.markerAboveTrailer, TrailerMarker::kHeight, 1e-3f);
    EXPECT_GE(seen.pickupEntered, 1);
    EXPECT_TRUE(seen.coupledAtDrive) << "the delivery script drove the coupled truck";
    EXPECT_GE(seen.dropoffEntered, 1);
    EXPECT_EQ(seen.dropKindShown, 1) << "choice 1 shows a drop point of kind 1";
    // The truck's exhaust smokes from its one exhaust point while it speeds up.
    EXPECT_EQ(seen.exhaustEmitters, 1);
    EXPECT_GT(seen.exhaustPeakRate, 0.0f);
    EXPECT_TRUE(seen.trailerGoneAfterSummary);
    // The barrier beside the road is not in the way: no impact damage, no fine.
    EXPECT_EQ(seen.offences, 0);
    EXPECT_EQ(seen.truckDamage, 0);
    // The summary paid the report's net: the pay and the parking bonus of 150, nothing deducted.
    Ref<GameManager> manager = GameManager::GetInstance();
    ASSERT_TRUE(manager && manager->profile);
    EXPECT_TRUE(DeliveryJob::IsEmpty(manager->profile->currentJob));
    EXPECT_EQ(seen.moneyBefore, 8000);
    EXPECT_GE(seen.moneyAfter - seen.moneyBefore, 36 + 150);
    EXPECT_LE(seen.moneyAfter - seen.moneyBefore, 37 + 150);
    EXPECT_EQ(manager->profile->GetStats()->GetSkillPoints(), 1);
    EXPECT_EQ(manager->profile->GetExperience(), 217);
    Ref<RouteEndMarker> end = RouteEndMarker::GetInstance();
    EXPECT_FALSE(end && end->icon && end->icon->activeSelf()) << "the route markers are hidden";
    EXPECT_TRUE(Has(seen, "Trailer coupled"));
    EXPECT_TRUE(Has(seen, "Delivery choice confirmed: drop point"));
    ASSERT_FALSE(seen.lines.empty());
    EXPECT_EQ(seen.lines.back(), "Session complete");
}

// The barrier put across the way is hit once above 10 km/h: one collision fine, the impact's
// damage on the truck, a penalised job without the perfect bonus, and money that ends at the
// start money + the report's net - the fine.
TEST_F(DeliveryRunTest, OneHitOnTheOffenceLayerCostsOneFineAndThePerfectBonus) {
    const Seen seen = Deliver(std::nullopt, 150.0f, true);
    ASSERT_TRUE(session_->complete()) << (seen.lines.empty() ? "" : seen.lines.back());
    EXPECT_EQ(seen.offences, 1);
    EXPECT_GE(seen.expectedDamage, 1);
    EXPECT_EQ(seen.truckDamage, seen.expectedDamage);
    Ref<GameManager> manager = GameManager::GetInstance();
    ASSERT_TRUE(manager && manager->profile);
    Ref<PenaltyCharger> charger = Object::FindObjectOfType<PenaltyCharger>();
    ASSERT_TRUE(charger && charger->collisionFine);
    const int fine = int(float(charger->collisionFine->price) * manager->profile->GetSkillValue(PenaltyCharger::kFineSkill));
    EXPECT_GT(fine, 0);
    EXPECT_EQ(seen.moneyAtDrive, 8000);
    EXPECT_EQ(seen.moneyBefore, 8000 - fine) << "one fine on the way";
    EXPECT_TRUE(seen.penalised);
    EXPECT_FALSE(seen.perfectDelivery);
    EXPECT_TRUE(Has(seen, ", perfect delivery no,"));
    EXPECT_EQ(seen.moneyAfter, 8000 + seen.netMoney - fine);
    EXPECT_EQ(seen.lines.back(), "Session complete");
}

// A step that does not come in time ends the session with status 1, naming the step.
TEST_F(DeliveryRunTest, AStepThatDoesNotComeInTimeFailsTheSessionNamingIt) {
    const Seen seen = Deliver(std::nullopt, 5.0f);
    EXPECT_TRUE(session_->failed());
    EXPECT_EQ(Application::quitExitCode(), 1);
    ASSERT_FALSE(seen.lines.empty());
    EXPECT_EQ(seen.lines.back(),
              "The delivery did not come to its next step (the drop-off zone entered) within 5 s of game time");
}

// A truck parked on the road outside the depot's zone first drives into it, then takes the offer.
TEST_F(DeliveryRunTest, ATruckOutsideThePickupZoneDrivesThereFirst) {
    const Seen seen = Deliver(Vector3(1205.5f, 12.5f, -3487.6f));
    ASSERT_TRUE(session_->complete()) << (seen.lines.empty() ? "" : seen.lines.back());
    const auto at = [&](std::string_view text) {
        return std::find_if(seen.lines.begin(), seen.lines.end(),
                            [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    ASSERT_NE(at("driving to Northport / Northport Depot first"), seen.lines.end());
    ASSERT_NE(at("Taking the tutorial offer"), seen.lines.end());
    EXPECT_LT(at("driving to Northport / Northport Depot first"), at("Taking the tutorial offer"));
    EXPECT_TRUE(seen.coupledAtDrive);
    EXPECT_EQ(seen.dropKindShown, 1);
    // The turn from the road into the depot turns the steering wheel the turn signals read well
    // past their 120 degrees.
    EXPECT_GT(seen.steeringWheelPeak, TurnSignalButton::kStraightAngle);
    EXPECT_EQ(seen.lines.back(), "Session complete");
}

// A career saved on the main road of the older hand-made world, 300 m from every generated road,
// still loads and reaches the game scene.
TEST_F(DeliveryRunTest, ACareerSavedFarFromEveryRoadStillReachesTheGameScene) {
    std::string error;
    std::optional<DriveScript> script = DriveScriptReader::Read(Asset("drive/career/depot-to-harbour.json"), error);
    ASSERT_TRUE(script) << error;
    bool ready = false;
    GameEvents::AddOnGameSceneReady([&ready] { ready = true; });
    std::vector<std::string> lines;
    session_ = GameObject::Create("HeadlessSession")->AddComponent<HeadlessSession>();
    session_->output = [&lines](const std::string& line) { lines.push_back(line); };
    session_->forceNewCareer = true;
    session_->PlayDelivery(*script);
    ASSERT_TRUE(SceneManager::LoadScene(0));
    std::optional<Vector3> parkedAt = Vector3(1250.0f, 12.5f, -2800.0f);
    const double dt = 1.0 / 30.0;
    for (int i = 0; i < int(60.0 / dt) && !ready && !session_->failed(); ++i) {
        PlayerLoop::RunFrame(dt);
        Ref<GameManager> manager = GameManager::GetInstance();
        if (parkedAt && manager && manager->profile && !manager->profile->GetTrucks().empty()) {
            manager->profile->GetTrucks()[0]->SetPosition(*parkedAt);
            parkedAt.reset();
        }
    }
    EXPECT_FALSE(parkedAt) << "the career never came to its truck";
    EXPECT_TRUE(ready) << (lines.empty() ? "" : lines.back());
}

// A truck left at the harbour by the last delivery drives back to the depot; the saves on the way
// drop the tutorial offer, which the job list opened again at the depot offers anew.
TEST_F(DeliveryRunTest, ATruckLeftAtTheHarbourDrivesToTheDepotAndTakesTheTutorialOfferThere) {
    const Seen seen = Deliver(Vector3(1017.3f, 4.7f, -3681.4f));
    ASSERT_TRUE(session_->complete()) << (seen.lines.empty() ? "" : seen.lines.back());
    EXPECT_TRUE(Has(seen, "driving to Northport / Northport Depot first"));
    EXPECT_TRUE(Has(seen, "Taking the tutorial offer"));
    EXPECT_TRUE(seen.coupledAtDrive);
    EXPECT_EQ(seen.lines.back(), "Session complete");
}

// A career saved mid-drive and loaded again by a new start: the truck spawns where it was saved,
// the job's trailer comes back coupled to it at its own saved pose, and the delivery is completed
// from there.
TEST_F(DeliveryRunTest, ACareerSavedMidDriveResumesWithTheTruckAndItsCoupledTrailerWhereTheyWere) {
    std::string error;
    std::optional<DriveScript> script = DriveScriptReader::Read(Asset("drive/career/depot-to-harbour.json"), error);
    ASSERT_TRUE(script) << error;
    const double dt = 1.0 / 30.0;
    const auto play = [&](bool newCareer, std::vector<std::string>& lines) {
        session_ = GameObject::Create("HeadlessSession")->AddComponent<HeadlessSession>();
        session_->output = [&lines](const std::string& line) { lines.push_back(line); };
        session_->forceNewCareer = newCareer;
        session_->PlayDelivery(*script);
        ASSERT_TRUE(SceneManager::LoadScene(0));
    };

    // The first start: stopped on the harbour road after a save.
    std::vector<std::string> first;
    play(true, first);
    Vector3 truckAt, trailerAt;
    Quaternion truckTurn, trailerTurn;
    bool saved = false;
    for (int i = 0; i < int(200.0 / dt) && !saved && !session_->failed(); ++i) {
        PlayerLoop::RunFrame(dt);
        Ref<GameManager> manager = GameManager::GetInstance();
        if (!manager || !manager->profile || !session_->drivePlayer() || !manager->trailer) continue;
        const auto& job = manager->profile->currentJob;
        if (DeliveryJob::IsEmpty(job) || !job->trailerCoupled()) continue;
        const std::shared_ptr<TruckRecord> record = manager->profile->GetTrucks().at(0);
        // Past the depot's turn, on the harbour road.
        if (Vector3::Distance(record->GetPosition(), manager->config.startPosition) < 80.0f) continue;
        // The record follows the truck every frame.
        EXPECT_LT(Vector3::Distance(record->GetPosition(), WorldManager::ToWorld(manager->truckObject->transform()->position())), 1e-3f);
        ASSERT_TRUE(SaveStore::GetInstance().SaveProfile(manager->profile));
        truckAt = record->GetPosition();
        truckTurn = record->GetRotation();
        trailerAt = job->spawnPosition;
        trailerTurn = job->spawnRotation;
        saved = true;
    }
    ASSERT_TRUE(saved) << (first.empty() ? "" : first.back());
    SaveStore::GetInstance().FinishWrites();
    PlayerPrefs::Save();

    // The next start continues the saved career.
    Engine::Reset(dataDir());
    Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    Physics::ApplyContentSettings();
    InputSettings::ApplyContentSettings();
    std::vector<std::string> second;
    play(false, second);
    bool checked = false;
    for (int i = 0; i < int(300.0 / dt) && !session_->complete() && !session_->failed(); ++i) {
        PlayerLoop::RunFrame(dt);
        Ref<GameManager> manager = GameManager::GetInstance();
        if (checked || !manager || !manager->truckObject || !manager->trailer) continue;
        checked = true;
        const auto& job = manager->profile->currentJob;
        ASSERT_FALSE(DeliveryJob::IsEmpty(job));
        EXPECT_TRUE(job->trailerCoupled());
        ASSERT_TRUE(manager->playerTruck);
        EXPECT_TRUE(manager->playerTruck->IsCoupled()) << "the trailer is coupled from the start";
        const Ref<Transform> truck = manager->truckObject->transform();
        const Ref<Transform> trailer = manager->trailer->transform();
        EXPECT_LT(Vector3::Distance(WorldManager::ToWorld(truck->position()), truckAt), 0.1f);
        EXPECT_LT(Quaternion::Angle(truck->rotation(), truckTurn), 1.0f);
        EXPECT_LT(Vector3::Distance(WorldManager::ToWorld(trailer->position()), trailerAt), 0.1f);
        EXPECT_LT(Quaternion::Angle(trailer->rotation(), UsableRotation(trailerTurn)), 1.0f);
    }
    EXPECT_TRUE(checked);
    ASSERT_TRUE(session_->complete()) << (second.empty() ? "" : second.back());
    EXPECT_TRUE(Has(Seen{second}, "Keeping the begun job"));
    EXPECT_FALSE(Has(Seen{second}, "Job begun")) << "the kept job is not begun again";
    EXPECT_TRUE(Has(Seen{second}, "waypoint(s) of the delivery script already passed"));
    EXPECT_TRUE(Has(Seen{second}, "Drop-off zone entered"));
    EXPECT_EQ(second.back(), "Session complete");
}

}  // namespace
}  // namespace longhaul::test
