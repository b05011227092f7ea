// Fuel flow and tanks, and the air drag: the flow formula, the drain, the tank's limits, the
// career-less defaults, and the drag and downforce forces.
#include <gtest/gtest.h>

#include <vector>

#include "TruckBodyFixture.h"
#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/PlayerProfile.h"
#include "game/career/SkillDefinition.h"
#include "game/events/GameEvents.h"

namespace longhaul::test {
namespace {

class FuelUse : public TruckBodyTest {
protected:
    // A drivetrain object with tanks of 50 in its children (started by the next frame).
    struct Rig {
        Ref<Drivetrain> drivetrain;
        std::vector<Ref<FuelTank>> tanks;
    };
    static Rig Make(int tankCount) {
        Rig r;
        auto root = GameObject::Create("Truck");
        root->SetActive(false);
        for (int i = 0; i < tankCount; ++i) {
            auto go = GameObject::Create("Tank" + std::to_string(i));
            go->transform()->SetParent(root->transform(), false);
            r.tanks.push_back(go->AddComponent<FuelTank>());
        }
        root->AddComponent<Rigidbody>()->SetUseGravity(false);
        r.drivetrain = root->AddComponent<Drivetrain>();
        r.drivetrain->input = root->AddComponent<VehicleInput>();
        r.drivetrain->input->suppressRoutines = true;
        r.drivetrain->axleSetup = nullptr;
        root->SetActive(true);
        return r;
    }
};

TEST_F(FuelUse, FlowFormula) {
    Rig r = Make(1);
    Drivetrain& d = *r.drivetrain;
    d.rpmAtRefSpeed = 3000.0f;
    d.secondsPer100Km = 100.0f / 130.0f * 3600.0f;
    const struct {
        float kmh, rpm, throttle, rate, per100;
    } cases[] = {
        {65.0f, 3000.0f, 0.5f, 0.25f * 3000.0f * 0.5f * 4.3f / (3000.0f * 2769.2307f), 1.075f},
        // Standing, the flow takes 50 km/h and shows nothing per 100 km.
        {0.0f, 1000.0f, 0.1f, (50.0f / 130.0f) * (50.0f / 130.0f) * 1000.0f * 0.1f * 4.3f / (3000.0f * 2769.2307f), 0.0f},
        {130.0f, 3000.0f, 1.0f, 4.3f / 2769.2307f, 4.3f},
    };
    for (const auto& c : cases) {
        d.localSpeed = c.kmh / 3.6f;
        d.rpm = c.rpm;
        d.throttle = c.throttle;
        d.FuelStage();
        EXPECT_NEAR(d.fuelRate, c.rate, 1e-8f) << c.kmh;
        EXPECT_NEAR(d.fuelPer100Km, c.per100, 0.001f) << c.kmh;
        EXPECT_TRUE(d.hasFuel);
    }
    EXPECT_NEAR(cases[0].rate, 0.000194f, 0.0000005f);
    r.tanks[0]->SetFuel(0.0f);
    d.FuelStage();
    EXPECT_FALSE(d.hasFuel);
    EXPECT_FALSE(d.engineOn);
}

TEST_F(FuelUse, RpmAtSpeedInTopGear) {
    Ground();
    TruckBody t = Truck(4000.0f, false);
    auto d = t.object->AddComponent<Drivetrain>();
    d->gearRatios.back() = 1.0f;
    ASSERT_EQ(t.axles->frontAxle->leftWheel->radius, 0.34f);
    EXPECT_NEAR(d->RpmAtSpeed(130.0f), 6176.47f, 0.01f);
    EXPECT_EQ(d->RpmAtSpeed(0.0f), 0.0f);
    EXPECT_EQ(d->RpmAtSpeed(-5.0f), 0.0f);
}

// Each tank drains the full flow while the engine turns at 20 rpm or more; below that nothing.
TEST_F(FuelUse, TanksDrainTheFullFlowWhileTheEngineTurns) {
    Rig r = Make(2);
    Steps(1);
    Drivetrain& d = *r.drivetrain;
    ASSERT_EQ(r.tanks[0]->drivetrain, r.drivetrain);
    const struct {
        float rpm;
        bool drains;
    } cases[] = {{19.0f, false}, {20.0f, true}, {3000.0f, true}};
    for (const auto& c : cases) {
        for (const auto& tank : r.tanks) tank->SetFuel(40.0f);
        // The drivetrain's own step would overwrite them: it is off for this.
        d.SetEnabled(false);
        d.rpm = c.rpm;
        d.fuelRate = 0.5f;
        Steps(10);
        const float drained = c.drains ? 0.5f * 10.0f * Time::fixedDeltaTime() : 0.0f;
        for (const auto& tank : r.tanks) EXPECT_NEAR(tank->GetFuel(), 40.0f - drained, 1e-4f) << c.rpm;
    }
    d.SumFuel();
    EXPECT_NEAR(d.totalFuel, 2.0f * (40.0f - 0.1f), 1e-3f);
}

// A full truck tank drains a few 1e-4 l per frame: none of it may be lost to rounding.
TEST_F(FuelUse, AFullLargeTankLosesEveryFramesDrain) {
    Rig r = Make(1);
    Steps(1);
    Drivetrain& d = *r.drivetrain;
    FuelTank& tank = *r.tanks[0];
    tank.SetCapacity(400.0f);
    tank.SetFuel(400.0f);
    d.SetEnabled(false);
    d.rpm = 1500.0f;
    d.fuelRate = 0.007f;  // l/s: 0.00014 l per 0.02 s frame, about 28 l/100 km at 85 km/h
    const int frames = 3000;
    Steps(frames);
    const double expected = 400.0 - 0.007 * Time::fixedDeltaTime() * frames;
    EXPECT_NEAR(tank.fuel, expected, 1e-3);
}

TEST_F(FuelUse, CapacityAndLevelLimits) {
    Rig r = Make(1);
    FuelTank& tank = *r.tanks[0];
    tank.SetCapacity(60.0f);
    tank.SetFuel(45.0f);
    tank.SetCapacity(30.0f);
    EXPECT_EQ(tank.GetFuel(), 30.0f);
    tank.SetFuel(-3.0f);
    EXPECT_EQ(tank.GetFuel(), 0.0f);
    tank.SetFuel(99.0f);
    EXPECT_EQ(tank.GetFuel(), 30.0f);
    tank.SetCapacity(-1.0f);
    EXPECT_EQ(tank.GetCapacity(), 0.0f);
    EXPECT_EQ(tank.GetFuel(), 0.0f);
    tank.SetTuningValueA(0.0f);
    tank.SetTuningValueB(-2.0f);
    EXPECT_EQ(tank.GetTuningValueA(), 0.001f);
    EXPECT_EQ(tank.GetTuningValueB(), 0.0f);
    // A tank without capacity logs every frame and leaves its level alone.
    Steps(3);
    EXPECT_EQ(CountLog(LogType::Error, "has no capacity"), 3);
}

// Without a game manager or profile: the skill multiplier stays 1.0, there is no record to mirror
// into, and passing 30 % shows no page and writes nothing.
TEST_F(FuelUse, WithoutCareerTheTankRunsOnItsDefaults) {
    Rig r = Make(1);
    Steps(1);
    FuelTank& tank = *r.tanks[0];
    EXPECT_EQ(tank.fuelUseMultiplier, 1.0f);
    EXPECT_EQ(tank.truckRecord, nullptr);
    Drivetrain& d = *r.drivetrain;
    d.SetEnabled(false);
    tank.SetFuel(15.5f);
    d.rpm = 3000.0f;
    d.fuelRate = 5.0f;
    const size_t logged = log().entries().size();
    Steps(10);
    EXPECT_LT(tank.GetFuel(), 0.3f * tank.GetCapacity());
    EXPECT_EQ(log().entries().size(), logged);
    tank.OnSkillUpgraded(PlayerProfile::kFuelSkill);
    EXPECT_EQ(tank.fuelUseMultiplier, 1.0f);
}

// With a profile the multiplier is the fuel-economy skill's value, taken at start and again on
// each upgrade of that skill, and it scales the drain.
TEST_F(FuelUse, FuelSkillScalesTheDrain) {
    GameObject::Create("GameEvents")->AddComponent<GameEvents>();
    CareerState career;
    career.profile = std::make_shared<PlayerProfile>();
    auto skill = ScriptableObject::CreateInstance<SkillDefinition>();
    skill->SetName(std::string(PlayerProfile::kFuelSkill));
    skill->values = {1.0f, 0.9f, 0.8f};
    career.skillDefinitions.push_back(skill);
    const std::string key(PlayerProfile::kFuelSkill);
    career.profile->skillLevels[key] = 2;
    CareerContext::Set(&career);
    Rig r = Make(1);
    Steps(1);
    FuelTank& tank = *r.tanks[0];
    EXPECT_FLOAT_EQ(tank.fuelUseMultiplier, 0.8f);
    career.profile->skillLevels[key] = 1;
    GameEvents::GetInstance()->RaiseOnSkillUpgraded("SomeOtherSkill");
    EXPECT_FLOAT_EQ(tank.fuelUseMultiplier, 0.8f);
    GameEvents::GetInstance()->RaiseOnSkillUpgraded(key);
    EXPECT_FLOAT_EQ(tank.fuelUseMultiplier, 0.9f);
    r.drivetrain->SetEnabled(false);
    r.drivetrain->rpm = 2000.0f;
    r.drivetrain->fuelRate = 0.5f;
    tank.SetFuel(40.0f);
    Steps(10);
    EXPECT_NEAR(tank.GetFuel(), 40.0f - 0.5f * 0.9f * 10.0f * Time::fixedDeltaTime(), 1e-4f);
    // A disabled tank no longer listens.
    tank.SetEnabled(false);
    career.profile->skillLevels[key] = 0;
    GameEvents::GetInstance()->RaiseOnSkillUpgraded(key);
    EXPECT_FLOAT_EQ(tank.fuelUseMultiplier, 0.9f);
    CareerContext::Set(nullptr);
}

// ---- air drag ----

class AirDrag : public TruckBodyTest {};

// A free 1000 kg body without gravity: 20 m/s ahead gives 12.04 N of drag and as much downforce;
// falling straight down gives none; reversing at 10 m/s is still pushed towards the back.
TEST_F(AirDrag, DragAndDownforce) {
    const float rho = VehicleChassis::kDefaultAirDensity;
    const struct {
        Vector3 velocity;
        float drag;
    } cases[] = {{Vector3(0.0f, 0.0f, 20.0f), 400.0f * 0.05f * 0.5f * rho},
                 {Vector3(0.0f, -10.0f, 0.0f), 0.0f},
                 {Vector3(0.0f, 0.0f, -10.0f), 100.0f * 0.05f * 0.5f * rho}};
    EXPECT_NEAR(cases[0].drag, 12.04f, 0.005f);
    for (const auto& c : cases) {
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        auto go = GameObject::Create("Part");
        auto body = go->AddComponent<Rigidbody>();
        body->SetMass(1000.0f);
        body->SetUseGravity(false);
        auto air = go->AddComponent<AerodynamicDrag>();
        Steps(1);
        ASSERT_EQ(air->body, body);
        body->SetVelocity(c.velocity);
        Steps(1);
        EXPECT_NEAR(air->drag, c.drag, 1e-4f) << c.velocity.z;
        EXPECT_NEAR(air->downforce, c.drag, 1e-4f) << c.velocity.z;
        const Vector3 dv = body->velocity() - c.velocity;
        const float expected = -c.drag * Time::fixedDeltaTime() / 1000.0f;
        EXPECT_NEAR(dv.z, expected, 0.02f * Mathf::Abs(expected) + 1e-7f) << c.velocity.z;
        EXPECT_NEAR(dv.y, expected, 0.02f * Mathf::Abs(expected) + 1e-7f) << c.velocity.z;
    }
}

// The density comes from the chassis above the part.
TEST_F(AirDrag, ReadsTheChassisAirDensity) {
    auto root = GameObject::Create("Truck");
    auto body = root->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    auto chassis = root->AddComponent<VehicleChassis>();
    chassis->airDensity = 2.0f;
    auto part = GameObject::Create("Cab");
    part->transform()->SetParent(root->transform(), false);
    auto air = part->AddComponent<AerodynamicDrag>();
    Steps(1);
    ASSERT_EQ(air->chassis, chassis);
    body->SetVelocity(Vector3(0.0f, 0.0f, 20.0f));
    Steps(1);
    EXPECT_NEAR(air->drag, 400.0f * 0.05f * 0.5f * 2.0f, 1e-4f);
}

}  // namespace
}  // namespace longhaul::test
