// The axle set-up's wheel arrays, what the chassis pushes into the wheels (brakes, steering,
// camber), the chassis's load share, and the step-size scales.
#include <gtest/gtest.h>

#include <cmath>

#include "TruckBodyFixture.h"

namespace longhaul::test {
namespace {

using AxleSetup = TruckBodyTest;

Ref<TyreWheel> LooseWheel(const Ref<GameObject>& truck, const std::string& name) {
    auto go = GameObject::Create(name);
    go->transform()->SetParent(truck->transform(), false);
    return go->AddComponent<TyreWheel>();
}

TEST_F(AxleSetup, WheelArraysAndNumberingFollowTheAssignedSlots) {
    auto truck = GameObject::Create("Truck");
    truck->SetActive(false);
    auto setup = truck->AddComponent<VehicleAxleSetup>();

    // Front left and rear right only.
    auto fl = LooseWheel(truck, "FL");
    auto rr = LooseWheel(truck, "RR");
    setup->frontAxle->leftWheel = fl;
    setup->rearAxle->rightWheel = rr;
    setup->Initialize();
    EXPECT_EQ(setup->frontAxle->wheels, std::vector<Ref<TyreWheel>>{fl});
    EXPECT_EQ(setup->rearAxle->wheels, std::vector<Ref<TyreWheel>>{rr});
    EXPECT_EQ(fl->wheelIndex, 0);
    EXPECT_EQ(rr->wheelIndex, 3);
    EXPECT_EQ(setup->allWheels, (std::vector<Ref<TyreWheel>>{fl, rr}));

    // All four, then two extra axles: both wheels, then the right one only.
    auto fr = LooseWheel(truck, "FR");
    auto rl = LooseWheel(truck, "RL");
    setup->frontAxle->rightWheel = fr;
    setup->rearAxle->leftWheel = rl;
    auto e1l = LooseWheel(truck, "E1L");
    auto e1r = LooseWheel(truck, "E1R");
    auto e2r = LooseWheel(truck, "E2R");
    auto first = std::make_shared<AxleSettings>();
    first->leftWheel = e1l;
    first->rightWheel = e1r;
    auto second = std::make_shared<AxleSettings>();
    second->rightWheel = e2r;
    setup->extraAxles = {first, second};
    setup->Initialize();
    EXPECT_EQ(fr->wheelIndex, 1);
    EXPECT_EQ(rl->wheelIndex, 2);
    EXPECT_EQ(second->wheels, std::vector<Ref<TyreWheel>>{e2r});
    EXPECT_EQ(setup->extraWheels, (std::vector<Ref<TyreWheel>>{e1l, e1r, e2r}));
    EXPECT_EQ(setup->allWheels, (std::vector<Ref<TyreWheel>>{fl, fr, rl, rr, e1l, e1r, e2r}));
}

// Brake and handbrake balances split each axle's torques; the extra axle always takes its own.
TEST_F(AxleSetup, BrakeBalanceSplitsTheAxleTorques) {
    struct Case {
        float balance, handbrakeBalance;
        float storedBalance;
        float front, rear, frontHandbrake, rearHandbrake;
    };
    const Case cases[] = {
        {1.4f, 0.0f, 1.0f, 6000.0f, 0.0f, 0.0f, 6000.0f},
        {0.65f, 0.0f, 0.65f, 6000.0f, 0.7f * 6000.0f, 0.0f, 6000.0f},
        {0.3f, 0.5f, 0.3f, 0.6f * 6000.0f, 6000.0f, 6000.0f, 6000.0f},
        {-0.2f, 1.0f, 0.0f, 0.0f, 6000.0f, 6000.0f, 0.0f},
    };
    Ground();
    TruckBody t = Truck(6000.0f, true);
    for (const Case& c : cases) {
        t.chassis->brakeBalance = c.balance;
        t.chassis->handbrakeBalance = c.handbrakeBalance;
        t.chassis->ApplyBrakeBalance();
        EXPECT_FLOAT_EQ(t.chassis->brakeBalance, c.storedBalance) << c.balance;
        for (const auto& w : t.wheels) {
            const bool front = w->wheelIndex <= 1;
            const bool extra = w->wheelIndex >= 4;
            EXPECT_NEAR(w->brakeTorque, extra ? 6000.0f : front ? c.front : c.rear, 0.01f)
                << c.balance << " wheel " << w->wheelIndex;
            EXPECT_NEAR(w->handbrakeTorque, extra ? 6000.0f : front ? c.frontHandbrake : c.rearHandbrake, 0.01f)
                << c.handbrakeBalance << " wheel " << w->wheelIndex;
        }
    }
}

// The rear axle steers against the front; camber is limited to 10 degrees and mirrored on the
// right-hand wheels.
TEST_F(AxleSetup, SteeringAndCamberReachTheWheels) {
    Ground();
    TruckBody t = Truck(6000.0f, true);
    t.axles->frontAxle->steerAngle = 30.0f;
    t.axles->rearAxle->steerAngle = 5.0f;
    t.axles->frontAxle->camber = 12.0f;
    t.axles->extraAxles[0]->camber = -3.0f;
    t.axles->Initialize();
    t.chassis->ApplyAxleSettingsToWheels();
    EXPECT_EQ(t.axles->frontAxle->camber, 10.0f);
    const float steer[] = {30.0f, 30.0f, -5.0f, -5.0f, 0.0f, 0.0f};
    const float camber[] = {10.0f, -10.0f, 0.0f, 0.0f, -3.0f, 3.0f};
    for (size_t i = 0; i < t.wheels.size(); ++i) {
        EXPECT_EQ(t.wheels[i]->maxSteerAngle, steer[i]) << "wheel " << i;
        EXPECT_EQ(t.wheels[i]->staticCamber, camber[i]) << "wheel " << i;
    }
}

TEST_F(AxleSetup, ChassisLoadShareAndRearSlipFactor) {
    EXPECT_FLOAT_EQ(VehicleChassis::RoundToDecimals(2, 0.375f), 0.38f);
    EXPECT_FLOAT_EQ(VehicleChassis::RoundToDecimals(2, -0.125f), -0.12f);

    Ground();
    TruckBody t = Truck(4000.0f, false);
    struct Case {
        float front, rear;
        float share;  // the front weight share after the step
        float rearSlip;
    };
    // With the centre of mass midway (comZ 0) the target ratio is 1: a measured ratio of 1.5
    // gives 0.5, of 3 the floor 0.25. Both averages 0 leave the share as it was.
    const Case cases[] = {
        {3000.0f, 1000.0f, 0.75f, 0.25f},
        {1000.0f, 7000.0f, 0.12f, 0.25f},
        {0.0f, 0.0f, 0.12f, 0.25f},
        {1500.0f, 1000.0f, 0.6f, 0.5f},
        {1000.0f, 1000.0f, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        t.chassis->comZ = 0.0f;
        t.chassis->UpdateLoadShare(c.front, c.rear);
        EXPECT_FLOAT_EQ(t.chassis->frontWeightShare, c.share) << c.front << " / " << c.rear;
        EXPECT_FLOAT_EQ(t.chassis->rearSlipFactor, c.rearSlip) << c.front << " / " << c.rear;
    }
}

// The chassis's stepScale is 0.02 / step and stepScaleInverse step / 0.02; the wheel-mass and the
// relaxation-length floors follow stepScaleInverse, so they halve at a 0.01 s step.
TEST_F(AxleSetup, StepScalesAndTheFloorsTheyScale) {
    TearDown();
    for (float s : {0.02f, 0.01f}) {
        step = s;
        SetUp();
        Ground();
        TruckBody t = Truck(4000.0f, false);
        t.axles->frontAxle->tyrePressure = 0.0f;  // no tyre stiffness: the relaxation lengths sit on their floors
        t.axles->rearAxle->tyrePressure = 0.0f;
        for (const auto& w : t.wheels) w->wheelMass = 0.0f;
        Steps(1);
        const float inverse = s / 0.02f;
        EXPECT_FLOAT_EQ(t.chassis->stepScale, 0.02f / s) << s;
        EXPECT_FLOAT_EQ(t.chassis->stepScaleInverse, inverse) << s;
        for (const auto& w : t.wheels) {
            ASSERT_TRUE(w->grounded) << s;
            EXPECT_FLOAT_EQ(w->wheelMass, 50.0f * inverse) << s;
            EXPECT_FLOAT_EQ(w->relaxLengthLong, 0.35f * inverse) << s;
            EXPECT_FLOAT_EQ(w->relaxLengthLat, 0.5f * inverse) << s;
        }
        TearDown();
    }
    SetUp();
}

class AtHalfStep : public TruckBodyTest {
protected:
    AtHalfStep() { step = 0.01f; }
};

// Below 0.02 s the hub keeps its velocity between steps; with the fixture's stiff dampers an
// explicit hub step chattered at the step rate and the loads swung between 1 and 12 kN.
TEST_F(AtHalfStep, BodiesStandAndRollAsAtTheFullStep) {
    for (bool extra : {false, true}) {
        SetUp();
        ExpectStands(extra);
        TearDown();
    }
    SetUp();
    ExpectRollsFreely();
}

}  // namespace
}  // namespace longhaul::test
