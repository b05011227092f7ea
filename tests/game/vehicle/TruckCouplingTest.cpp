// The player truck's controller and the trailer rig: coupling with the joint, the HUD controls,
// cruise control, wear and fuel, and the rig's freeze, pose keeping and pause handling.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "game/career/DeliveryJob.h"
#include "game/events/UIEvents.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/FuelTank.h"
#include "game/vehicle/JobTrailer.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/TrailerRig.h"
#include "game/vehicle/TruckCollisionEffects.h"
#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleInput.h"
#include "game/world/PlayerTruckTracker.h"
#include "game/world/WorldManager.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// Checks how a player truck's controller and a trailer's rig act on each other and on the state
// they share with the career, the fuel tank, the input and the drivetrain. SetUp builds one truck
// per test, and a test adds trailers through MakeTrailer when it needs them. The tests mostly
// write fields, call Update, Couple or a HUD handler by hand and read the result at once; a frame
// runs only where the rig's own per-frame work or a destroyed object has to show. Event handlers
// capture locals of the test by reference, so each one is removed before those locals go.
class TruckCouplingTest : public CareerTest {
protected:
    // The controller gets its references only after it is added, so the single frame at the end
    // has to stay last: it is the first one to run with the hitch, drivetrain, axles and tank in
    // place.
    void SetUp() override {
        CareerTest::SetUp();
        GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
        Ref<GameObject> object = GameObject::Create("Truck");
        object->AddComponent<Rigidbody>();
        drivetrain = object->AddComponent<Drivetrain>();
        axles = object->AddComponent<VehicleAxleSetup>();
        axles->frontAxle = std::make_shared<AxleSettings>();
        axles->rearAxle = std::make_shared<AxleSettings>();
        input = object->AddComponent<MobileVehicleInput>();
        input->drivetrain = drivetrain;
        tank = object->AddComponent<FuelTank>();
        // Half a tank keeps the out-of-fuel path quiet in tests that call Update for another
        // reason; the tests about fuel set their own level.
        tank->SetCapacity(400.0f);
        tank->SetFuel(200.0f);
        Ref<GameObject> hitch = GameObject::Create("Hitch");
        hitch->transform()->SetParent(object->transform(), false);
        hitch->transform()->SetLocalPosition(kHitch);
        hitch->AddComponent<HitchMarker>();
        truck = object->AddComponent<PlayerTruckController>();
        // The controller's own input field is not filled in here, and a later test asserts that it
        // is set all the same.
        truck->hitch = hitch;
        truck->drivetrain = drivetrain;
        truck->axleSetup = axles;
        truck->fuelTank = tank;
        Frames(1);
    }

    // A trailer with its rig, a kingpin 6.5 m ahead of its origin and one support.
    Ref<TrailerRig> MakeTrailer(const Vector3& position, const Quaternion& rotation) {
        // With no rotation the kingpin lies at the trailer's position plus (0, 1.15, 6.5), 5 cm
        // lower than the hitch's local height of 1.2, so coupling also has to lift the trailer
        // slightly.
        Ref<GameObject> object = GameObject::Create("Trailer");
        object->transform()->SetPositionAndRotation(position, rotation);
        object->AddComponent<Rigidbody>();
        object->AddComponent<TrailerRoot>();
        Ref<TrailerRig> rig = object->AddComponent<TrailerRig>();
        Ref<GameObject> kingpin = GameObject::Create("Kingpin");
        kingpin->transform()->SetParent(object->transform(), false);
        kingpin->transform()->SetLocalPosition(Vector3(0.0f, 1.15f, 6.5f));
        rig->hitchPoint = kingpin;
        Ref<GameObject> support = GameObject::Create("Support");
        support->transform()->SetParent(object->transform(), false);
        // The second slot is left empty on purpose: code that walks the supports has to pass over
        // a null entry, and the freeze test relies on this one.
        rig->supports = {support, nullptr};
        return rig;
    }

    // Sets both flags because they are used apart: the empty tank test reads engineOn, while the
    // cruise and drag tests switch engineRunning alone.
    void RunningEngine() {
        drivetrain->engineRunning = true;
        drivetrain->engineOn = true;
    }

    static constexpr Vector3 kHitch{0.0f, 1.2f, -1.5f};
    Ref<PlayerTruckController> truck;
    Ref<Drivetrain> drivetrain;
    Ref<VehicleAxleSetup> axles;
    Ref<MobileVehicleInput> input;
    Ref<FuelTank> tank;
};

TEST_F(TruckCouplingTest, RecouplingWaitsUntilTheTruckIsMoreThanThreeMetresAway) {
    struct Case {
        float distance;
        bool allowed;
    };
    // The limit is strict: exactly 3 m still refuses and 3.01 m allows. The truck goes back to the
    // origin before each Uncouple because the distance counts from there; without that the second
    // row would move only 0.01 m, from 3.0 to 3.01.
    for (const Case& c : {Case{3.0f, false}, Case{3.01f, true}}) {
        truck->transform()->SetPosition(Vector3());
        truck->Uncouple();
        truck->transform()->SetPosition(Vector3(c.distance, 0.0f, 0.0f));
        truck->Update();
        EXPECT_EQ(truck->couplingAllowed, c.allowed) << c.distance;
    }
}

TEST_F(TruckCouplingTest, CoupleJoinsTheKingpinToTheHitchWithoutTurningTheTrailer) {
    const Quaternion turned = Quaternion::Euler(0.0f, 10.0f, 0.0f);
    // Turned by 10 degrees, the kingpin starts near (1.43, 1.15, -2.60), from 0.3 + 6.5 sin 10 and
    // -9 + 6.5 cos 10, while the hitch is at about (0, 1.2, -1.5). Couple therefore has to shift
    // the trailer on all three axes, and a version that also aligned its heading would fail the
    // angle check.
    Ref<TrailerRig> rig = MakeTrailer(Vector3(0.3f, 0.0f, -9.0f), turned);
    int attached = 0;
    HandlerToken token = TruckEvents::AddOnTrailerAttached([&] { ++attached; });
    truck->Couple(rig->gameObject());
    TruckEvents::RemoveOnTrailerAttached(token);

    EXPECT_LT(Vector3::Distance(rig->hitchPoint->transform()->position(), truck->hitch->transform()->position()), 1e-4f);
    EXPECT_LT(Quaternion::Angle(rig->transform()->rotation(), turned), 0.01f);
    Ref<CharacterJoint> joint = truck->GetComponent<CharacterJoint>();
    ASSERT_TRUE(joint);
    EXPECT_EQ(truck->couplingJoint, joint);
    EXPECT_EQ(joint->connectedBody(), rig->GetComponent<Rigidbody>());
    EXPECT_TRUE(joint->enableCollision());
    // The anchor is in the truck's own space, so it has to equal the hitch's local position
    // wherever the truck stands.
    EXPECT_LT(Vector3::Distance(joint->anchor(), kHitch), 1e-4f);
    EXPECT_FLOAT_EQ(joint->lowTwistLimit().limit, -80.0f);
    EXPECT_FLOAT_EQ(joint->highTwistLimit().limit, 80.0f);
    EXPECT_FLOAT_EQ(joint->swing1Limit().limit, 15.0f);
    EXPECT_FLOAT_EQ(joint->swing2Limit().limit, 15.0f);
    EXPECT_TRUE(rig->coupled);
    EXPECT_FALSE(rig->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_FALSE(rig->supports[0]->activeSelf());
    EXPECT_EQ(attached, 1);

    // Uncoupling freezes the rig; a second uncouple only removes the joint and locks.
    int detached = 0;
    HandlerToken off = TruckEvents::AddOnTrailerDetached([&] { ++detached; });
    // The counter has to stay at 1 over both calls, so the detach event belongs to letting go of a
    // trailer and not to the call itself. Coupling is locked after either call.
    truck->Uncouple();
    EXPECT_TRUE(rig->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_TRUE(rig->supports[0]->activeSelf());
    EXPECT_FALSE(rig->coupled);
    truck->Uncouple();
    TruckEvents::RemoveOnTrailerDetached(off);
    EXPECT_EQ(detached, 1);
    EXPECT_FALSE(truck->GetComponent<CharacterJoint>());
    EXPECT_FALSE(truck->couplingAllowed);
}

// While coupled, the towing truck's parking brake applies the trailer's brakes (the trailer's
// own brake value still counts); uncoupled, the trailer no longer follows that truck.
TEST_F(TruckCouplingTest, TheTowingTrucksHandbrakeAppliesTheCoupledTrailersBrakes) {
    Ref<TrailerRig> rig = MakeTrailer(Vector3(0.0f, 0.0f, -9.0f), Quaternion::identity);
    Ref<TrailerBrake> brake = rig->gameObject()->AddComponent<TrailerBrake>();
    Ref<TyreWheel> wheel = GameObject::Create("TrailerWheel")->AddComponent<TyreWheel>();
    brake->wheels = {wheel};
    Ref<VehicleChassis> chassis = truck->gameObject()->AddComponent<VehicleChassis>();
    // The chassis is where the towing truck's handbrake is picked up, so it is pointed at the same
    // input object that the rows below write to.
    chassis->activeInput = input;
    struct Row {
        bool coupled;
        float handbrake;
        float brakeValue;
        float expected;
    };
    // The order of the rows matters: the first couples, the next three stay coupled, the fifth
    // uncouples and the last couples again, which shows that the link to the truck's handbrake
    // comes back.
    for (const Row& row : {Row{true, 1.0f, 0.0f, 1.0f}, Row{true, 0.4f, 0.0f, 0.4f}, Row{true, 0.0f, 0.0f, 0.0f},
                           Row{true, 0.0f, 1.0f, 1.0f}, Row{false, 1.0f, 0.0f, 0.0f}, Row{true, 1.0f, 0.0f, 1.0f}}) {
        if (row.coupled && !truck->IsCoupled()) {
            // Uncouple locks coupling until the truck has driven off. The truck stays in place
            // here, so the lock is lifted by hand before the last row can couple.
            truck->couplingAllowed = true;
            truck->Couple(rig->gameObject());
        } else if (!row.coupled && truck->IsCoupled()) {
            truck->Uncouple();
        }
        input->handbrakeInput = row.handbrake;
        brake->brakeValue = row.brakeValue;
        brake->Update();
        EXPECT_FLOAT_EQ(wheel->brakeInput, row.expected)
            << "coupled " << row.coupled << " handbrake " << row.handbrake << " brake " << row.brakeValue;
    }
}

TEST_F(TruckCouplingTest, CruiseControlTakesTheLimitInTheDisplayUnit) {
    struct Case {
        float unitPerMs;
        float displaySpeed;
        float expected;
    };
    // 130 km/h shown against a 90 km/h limit; in mph 130 is shown as 80.8 and the limit is 55.9.
    for (const Case& c : {Case{VehicleInput::kKmhPerMs, 130.0f, 90.0f},
                          Case{VehicleInput::kMphPerMs, 130.0f / 3.6f * 2.237f, 90.0f / 3.6f * 2.237f}}) {
        // The toggle flips the current state, and the first row leaves cruise control on. Without
        // this reset the second row would switch it off instead of taking the new limit.
        drivetrain->SetCruiseControl(false);
        RunningEngine();
        input->displaySpeedFactor = c.unitPerMs;
        input->displaySpeed = c.displaySpeed;
        input->initialSpeedLimit = 90.0f;
        truck->ToggleCruiseControl();
        EXPECT_TRUE(drivetrain->GetCruiseControl());
        EXPECT_NEAR(input->cruiseSpeed, c.expected, 0.05f) << c.unitPerMs;
        EXPECT_FLOAT_EQ(input->cruiseSpeedShown, input->cruiseSpeed);
    }
    // Compares with a plain number, so a mistake in the conversion written in the table cannot
    // hide: 90 / 3.6 * 2.237 = 55.925, within 0.05 of 55.9.
    EXPECT_NEAR(input->cruiseSpeed, 55.9f, 0.05f);

    // Releasing the throttle button under cruise control keeps the throttle.
    truck->OnControlPressed(HudControlId::Throttle, 1.0f);
    truck->OnControlReleased(HudControlId::Throttle);
    EXPECT_FLOAT_EQ(input->throttleValue, 1.0f);
    EXPECT_FALSE(input->throttleHeld);

    // With the engine off the toggle does nothing.
    drivetrain->SetCruiseControl(false);
    // Only engineRunning is cleared and engineOn stays true from RunningEngine, so this flag alone
    // has to block the toggle.
    drivetrain->engineRunning = false;
    truck->ToggleCruiseControl();
    EXPECT_FALSE(drivetrain->GetCruiseControl());
}

TEST_F(TruckCouplingTest, AnEmptyTankStopsTheEngineEndsCruiseAndSignalsOnce) {
    for (bool automatic : {false, true}) {
        drivetrain->automaticGearbox = automatic;
        RunningEngine();
        drivetrain->SetCruiseControl(true);
        tank->SetFuel(0.0f);
        int signals = 0;
        HandlerToken token = GameEvents::AddOnOutOfFuel([&] { ++signals; });
        // The tank is still empty at the second Update, which must not signal again.
        truck->Update();
        truck->Update();
        GameEvents::RemoveOnOutOfFuel(token);
        EXPECT_FALSE(drivetrain->engineOn) << automatic;
        EXPECT_FALSE(drivetrain->GetCruiseControl()) << automatic;
        EXPECT_EQ(signals, 1) << automatic;
        // Refuelling and one more Update prepare the next pass, whose fresh counter must reach 1
        // again. A signal still marked as sent would leave it at 0.
        tank->SetFuel(100.0f);
        truck->Update();
    }
}

TEST_F(TruckCouplingTest, WearFollowsTheRecordsDamageAndARepairRestoresIt) {
    auto definition = MakeTruckDefinition({});
    auto record = MakeTruck(definition);
    record->cachedEnginePower = definition->enginePower;
    manager->currentTruck = record;
    struct Case {
        int damage;
        float multiplier;
        float brake;
    };
    // At 40 damage the engine keeps 0.7 of its torque and the brakes 5200 / 6500 = 0.8 of theirs.
    // The repaired row comes second on purpose: wear has to be worked out from full values each
    // time, since scaling the already worn ones could not bring back 1.0 and 6500.
    for (const Case& c : {Case{40, 0.7f, 5200.0f}, Case{0, 1.0f, 6500.0f}}) {
        record->damage = c.damage;
        truck->ApplyWear(0, nullptr);
        EXPECT_NEAR(drivetrain->torqueMultiplier, c.multiplier, 1e-5f) << c.damage;
        EXPECT_FLOAT_EQ(axles->frontAxle->brakeTorque, c.brake) << c.damage;
        EXPECT_FLOAT_EQ(axles->rearAxle->brakeTorque, c.brake) << c.damage;
    }
    EXPECT_EQ(truck->collisionPoints, 400);
}

TEST_F(TruckCouplingTest, TheWearAfterAnImpactSeesItsDamageInEitherSubscriptionOrder) {
    auto definition = MakeTruckDefinition({});
    auto record = MakeTruck(definition);
    record->cachedEnginePower = definition->enginePower;
    manager->currentTruck = record;
    auto impact = std::make_shared<Collision>();
    // The velocity points along +z and the contact normal along -z, so the whole speed goes into
    // the contact.
    impact->relativeVelocity = Vector3(0.0f, 0.0f, 22.23f);  // 40 damage head-on
    ContactPoint contact;
    contact.normal = Vector3::back;
    impact->contacts.push_back(contact);
    Ref<TruckCollisionEffects> effects = GameObject::Create("Effects")->AddComponent<TruckCollisionEffects>();
    for (bool effectsFirst : {true, false}) {
        // The component that is re-enabled ends up last: with effectsFirst the truck's handler
        // runs after the damage is written, otherwise before it. In the second order the wear
        // still has to come out at 0.7.
        SCOPED_TRACE(effectsFirst);
        // Re-enabling a component moves its handler to the end of the list.
        Ref<Behaviour> later = effectsFirst ? Ref<Behaviour>(truck) : Ref<Behaviour>(effects);
        later->SetEnabled(false);
        later->SetEnabled(true);
        // Clears the damage and works the wear out again, so that the 0.7 left by the first pass
        // cannot satisfy the second.
        record->damage = 0;
        truck->ApplyWear(0, nullptr);
        TruckEvents::GetInstance()->RaiseOnTruckImpact(0, impact);
        EXPECT_EQ(record->damage, 40);
        EXPECT_NEAR(drivetrain->torqueMultiplier, 0.7f, 1e-5f);
    }
}

TEST_F(TruckCouplingTest, TheFuelReportSkipsTheQuietLevelRepairsNaNAndRefusesNoCapacity) {
    // Four calls below give two reports: 120 is sent, the same level marked as quiet is skipped,
    // NaN goes out as 0, and a capacity of 0 logs an error and sends nothing.
    std::vector<std::pair<float, float>> reports;
    HandlerToken token = TruckEvents::AddOnFuelChanged([&](float level, float capacity) { reports.emplace_back(level, capacity); });
    tank->SetFuel(120.0f);
    truck->ReportFuel();
    truck->quietFuelLevel = 120.0f;
    truck->ReportFuel();
    truck->quietFuelLevel = -1.0f;
    // Written straight into the field, so ReportFuel itself has to deal with the NaN.
    tank->fuel = std::numeric_limits<float>::quiet_NaN();
    truck->ReportFuel();
    tank->capacity = 0.0f;
    truck->ReportFuel();
    TruckEvents::RemoveOnFuelChanged(token);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FLOAT_EQ(reports[0].first, 120.0f);
    EXPECT_FLOAT_EQ(reports[1].first, 0.0f);
    EXPECT_EQ(CountLog(LogType::Error, "no capacity"), 1);
}

TEST_F(TruckCouplingTest, ThrottleWithTheEngineOffKeepsTheDragAndCameraModeTwoKeepsTheView) {
    drivetrain->engineRunning = false;
    truck->Update();
    truck->OnControlPressed(HudControlId::Throttle, 1.0f);
    EXPECT_FLOAT_EQ(truck->GetComponent<Rigidbody>()->drag(), 0.1f);

    truck->OnCameraModeChanged(1);
    truck->OnCameraModeChanged(2);
    EXPECT_TRUE(truck->interiorView);
}

// The engine-off drag must end once a running engine gets throttle from any source, not only
// from the touch pedal: otherwise a truck started from the engine button drags for good.
TEST_F(TruckCouplingTest, TheEngineOffDragEndsWithThrottleFromAnySource) {
    Ref<Rigidbody> body = truck->GetComponent<Rigidbody>();
    ASSERT_TRUE(truck->input);
    drivetrain->engineRunning = false;
    truck->Update();
    EXPECT_FLOAT_EQ(body->drag(), 0.1f);
    drivetrain->engineRunning = true;
    // The engine runs again but the throttle is set to 0, which separates the two conditions: the
    // drag goes only when both are met, as the 0.5 below shows.
    truck->input->throttleInput = 0.0f;
    truck->Update();
    EXPECT_FLOAT_EQ(body->drag(), 0.1f) << "a running engine without throttle keeps it";
    truck->input->throttleInput = 0.5f;
    truck->Update();
    EXPECT_FLOAT_EQ(body->drag(), 0.0f);
}

TEST_F(TruckCouplingTest, FreezeSkipsAnEmptySupportSlotAndHideAllSkipsAMissingExtra) {
    Ref<TrailerRig> rig = MakeTrailer(Vector3(), Quaternion::identity);
    // Made non-kinematic first, so that the check after Freeze shows a change that Freeze made.
    rig->GetComponent<Rigidbody>()->SetIsKinematic(false);
    rig->Freeze();
    EXPECT_TRUE(rig->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_TRUE(rig->supports[0]->activeSelf());

    // Only the first extra is assigned. HideAll has to hide it and log the missing second one once
    // instead of stopping.
    rig->firstExtra = GameObject::Create("Lamp");
    rig->HideAll();
    EXPECT_FALSE(rig->firstExtra->activeSelf());
    EXPECT_EQ(CountLog(LogType::Error, "second extra"), 1);
}

TEST_F(TruckCouplingTest, OnlyTheCurrentJobsTrailerKeepsTheJobsAbsolutePose) {
    Ref<WorldManager> world = GameObject::Create(std::string(WorldManager::kObjectName))->AddComponent<WorldManager>();
    auto job = std::make_shared<DeliveryJob>();
    profile->currentJob = job;
    Ref<TrailerRig> jobTrailer = MakeTrailer(Vector3(10.0f, 0.0f, 20.0f), Quaternion::identity);
    Ref<TrailerRig> gallery = MakeTrailer(Vector3(-50.0f, 0.0f, 5.0f), Quaternion::identity);
    // The gallery trailer gets a job of its own before the first frame, while the other takes the
    // profile's current job without being told. If both wrote to that job, its position could end
    // up at (-50, 0, 5).
    gallery->SetJob(std::make_shared<DeliveryJob>());
    Frames(1);
    EXPECT_LT(Vector3::Distance(job->spawnPosition, Vector3(10.0f, 0.0f, 20.0f)), 1e-4f);

    // An origin shift moves the scene; the saved absolute pose stays.
    world->originOffset = Vector3(1000.0f, 0.0f, 0.0f);
    // The absolute position is the scene position plus the origin offset: -990 + 1000 = 10, the
    // same as before the shift. The tolerance is wider than above because floats near 1000 are
    // about 0.00006 apart.
    jobTrailer->transform()->SetPosition(Vector3(-990.0f, 0.0f, 20.0f));
    Frames(1);
    EXPECT_LT(Vector3::Distance(job->spawnPosition, Vector3(10.0f, 0.0f, 20.0f)), 1e-3f);
    EXPECT_EQ(jobTrailer->GetJob(), job);
}

TEST_F(TruckCouplingTest, PauseAndResumeKeepTheJobTrailerAndDestroyTheOthers) {
    Ref<TrailerRig> jobTrailer = MakeTrailer(Vector3(), Quaternion::identity);
    Ref<TrailerRig> gallery = MakeTrailer(Vector3(30.0f, 0.0f, 0.0f), Quaternion::identity);
    // This reference alone marks the trailer to keep; neither trailer is given a job here.
    manager->trailer = jobTrailer->gameObject();
    Ref<GameEvents> events = GameEvents::GetInstance();
    events->RaiseOnGamePaused();
    events->RaiseOnGameResumed();
    Frames(1);
    EXPECT_TRUE(jobTrailer);
    // The test still holds this reference, yet it tests false, because a Ref to a destroyed object
    // does.
    EXPECT_FALSE(gallery);
    EXPECT_EQ(manager->trailer, jobTrailer->gameObject());
}

TEST_F(TruckCouplingTest, TheRigsTruckSpeedIsTheTrackersThreeDimensionalSpeed) {
    Ref<PlayerTruckTracker> tracker = truck->gameObject()->AddComponent<PlayerTruckTracker>();
    // Speed is the length of the whole vector, sqrt(9 + 16) = 5; leaving out the vertical part
    // would give 3. PublishState is called directly, so no physics step changes the velocity
    // first.
    truck->GetComponent<Rigidbody>()->SetVelocity(Vector3(3.0f, 4.0f, 0.0f));
    tracker->PublishState();
    EXPECT_FLOAT_EQ(TrailerRig::GetTruckSpeed(), 5.0f);
    EXPECT_FLOAT_EQ(PlayerTruckTracker::GetSpeed(), 5.0f);
}

}  // namespace
}  // namespace longhaul::test
