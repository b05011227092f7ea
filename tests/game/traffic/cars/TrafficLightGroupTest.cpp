/*
 * Runs a junction's lights through scene frames and checks the phase cycle, the freeze at a
 * distance, the switched-off case and the red-light offence. Each test starts with four heads and
 * the truck 100 m south of them, and sets the phases before its first frame, because the group
 * applies the first phase from there on. The manager then ticks the group, except where a test
 * unregisters it to step it by hand. A head takes time to change, so stateIndex shows the target
 * at once while isGreen is read only after some seconds have passed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SceneFixture.h"
#include "game/traffic/cars/EnforcementCar.h"
#include "game/traffic/cars/TrafficCarSignalHead.h"
#include "game/traffic/cars/TrafficLightGroup.h"

namespace longhaul::cars::test {
namespace {

class TrafficLightGroupTest : public CarSceneTest {
protected:
    void SetUp() override {
        CarSceneTest::SetUp();
        MakeJunction();
        PlaceTruck(Vector3(0.0f, 0.0f, -100.0f), 0.0f);
    }

    // A 20 m box with heads facing the four approaches: south, west, north, east.
    void MakeJunction() {
        group = GameObject::Create("Junction")->AddComponent<TrafficLightGroup>();
        group->signalsEnabled = true;
        group->junctionSize = Vector2(20.0f, 20.0f);
        lights = GameObject::Create("Lights");
        lights->transform()->SetParent(group->transform());
        heads.clear();
        for (float yaw : {180.0f, 270.0f, 0.0f, 90.0f}) {
            Ref<GameObject> object = GameObject::Create("Head");
            object->transform()->SetParent(lights->transform());
            object->transform()->SetRotation(Quaternion::Euler(0.0f, yaw, 0.0f));
            heads.push_back(object->AddComponent<TrafficCarSignalHead>());
        }
    }

    Ref<TrafficLightGroup> group;
    Ref<GameObject> lights;
    std::vector<Ref<TrafficCarSignalHead>> heads;
};

TEST_F(TrafficLightGroupTest, ThePhasesCycleOnceTheirDurationIsPassed) {
    group->phases = {{{heads[0]}, 10.0f}, {{heads[1]}, 10.0f}, {{heads[2], heads[3]}, 10.0f}};
    Frames(1);
    // Stepped here alone.
    TrafficCarManager::UnregisterLightGroup(group.get());
    // The frame above may already have advanced the timer; from zero, the first step of 10.0 lands
    // exactly on the duration.
    group->phaseTimer = 0.0f;
    EXPECT_TRUE(heads[0]->isGreen);
    EXPECT_FALSE(heads[1]->isGreen);
    EXPECT_FALSE(heads[3]->isGreen);
    // No test assigns lightsRoot, so the group has to find the child object itself.
    EXPECT_EQ(group->lightsRoot, lights);

    struct Step {
        float dt;
        int phase;
        // The heads' target states (0 green, 1 red) once the step is taken.
        std::vector<int> states;
    };
    // A phase ends only when the timer is greater than its duration, and the excess is dropped. If
    // the 0.01 s left over from the third step were carried on, the fourth step would reach 10.01
    // s and leave phase 2 too early.
    const Step steps[] = {
        {10.0f, 0, {0, 1, 1, 1}},   // exactly the duration: not yet
        {0.01f, 1, {1, 0, 1, 1}},   // the old phase's head and the new one's toggle
        {10.01f, 2, {1, 1, 0, 0}},
        {10.0f, 2, {1, 1, 0, 0}},
        {0.01f, 0, {0, 1, 1, 1}},   // back at the first after more than 30 s
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.dt);
        group->Tick(step.dt);
        EXPECT_EQ(group->phaseIndex, step.phase);
        for (size_t i = 0; i < heads.size(); ++i) EXPECT_EQ(heads[i]->stateIndex, step.states[i]) << i;
        Seconds(3.5);
        for (size_t i = 0; i < heads.size(); ++i) EXPECT_EQ(heads[i]->isGreen, step.states[i] == 0) << i;
    }
}

TEST_F(TrafficLightGroupTest, FarFromTheTruckTheCycleFreezesAndTheLightsHide) {
    group->phases = {{{heads[0]}, 100.0f}, {{heads[1]}, 100.0f}};
    struct Case {
        Vector3 truck;
        bool shown;
        bool runs;
    };
    // The limit is strict: 999.9 m still runs and 1000 m does not. At (-800, 600) neither axis
    // reaches 1000 but the distance is exactly 1000, so a check per axis would fail here; (-600,
    // 600) is about 849 m away and runs.
    const Case cases[] = {
        {{0.0f, 0.0f, 999.9f}, true, true},
        {{0.0f, 50.0f, 1000.0f}, false, false},  // horizontal distance: the height does not count
        {{-800.0f, 0.0f, 600.0f}, false, false},
        {{-600.0f, 0.0f, 600.0f}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.truck.x + c.truck.z);
        PlaceTruck(c.truck, 0.0f);
        Frames(1);
        const float before = group->phaseTimer;
        // Ten frames of 0.1 s add about 1 s to a running timer; asking for 0.9 leaves room for
        // float rounding. The 100 s phases keep the timer from starting over in between.
        Frames(10, 0.1);
        EXPECT_EQ(lights->activeSelf(), c.shown);
        EXPECT_EQ(group->phaseTimer > before + 0.9f, c.runs);
    }
    EXPECT_EQ(manager->LightGroupCount(), 1u);
    group->SetEnabled(false);
    EXPECT_EQ(manager->LightGroupCount(), 0u);
    group->SetEnabled(true);
    EXPECT_EQ(manager->LightGroupCount(), 1u);
    Object::DestroyImmediate(group->gameObject());
    EXPECT_EQ(manager->LightGroupCount(), 0u);
    // One more frame shows that the manager no longer reaches for the destroyed group.
    Frames(1);
}

TEST_F(TrafficLightGroupTest, AGroupWithoutSignalsDoesNothing) {
    group->signalsEnabled = false;
    group->phases = {{{heads[0]}, 1.0f}, {{heads[1]}, 1.0f}};
    Seconds(3.0);
    EXPECT_EQ(manager->LightGroupCount(), 0u);
    EXPECT_EQ(group->phaseTimer, 0.0f);
    // Under a working group the first phase would hold this head at red.
    EXPECT_TRUE(heads[1]->isGreen) << "heads keep their own start state";
}

TEST_F(TrafficLightGroupTest, RunningTheRedLightIsAnOffenceOnlyNearAnEnforcementCar) {
    struct Case {
        const char* name;
        bool enterOnRed;
        float leaveYaw;
        Vector3 leaveAt;
        Vector3 police;
        int offences;
    };
    // From the straight exit at z = 15 the near car is about 18 m away and the far one about 66 m.
    const Vector3 near(10.0f, 0.0f, 30.0f);
    const Vector3 far(10.0f, 0.0f, 80.0f);
    // The colour that counts is the one at entry, and the way out is judged by the change of
    // heading: leaving at yaw 90 after entering at 0 is a right turn, which is allowed on red.
    const Case cases[] = {
        {"green in, red out", false, 0.0f, {0.0f, 0.0f, 15.0f}, near, 0},
        {"red, straight across", true, 0.0f, {0.0f, 0.0f, 15.0f}, near, 1},
        {"red, straight, no witness", true, 0.0f, {0.0f, 0.0f, 15.0f}, far, 0},
        {"red, turned left", true, 270.0f, {-15.0f, 0.0f, 2.0f}, near, 1},
        {"red, turned right", true, 90.0f, {15.0f, 0.0f, 2.0f}, near, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The truck comes from the south, driving north; heads[0] faces it.
        Object::DestroyImmediate(group->gameObject());
        MakeJunction();
        const TrafficLightPhase northSouth{{heads[0], heads[2]}, 1000.0f};
        const TrafficLightPhase eastWest{{heads[1], heads[3]}, 1000.0f};
        // The first phase in the list starts as the green one, so the order alone decides what
        // heads[0] shows. At 1000 s per phase nothing changes unless the test asks for it.
        group->phases = c.enterOnRed ? std::vector{eastWest, northSouth} : std::vector{northSouth, eastWest};
        Ref<TrafficLightGroup> junction = group;
        const std::vector<Ref<TrafficCarSignalHead>>& h = heads;
        Ref<EnforcementCar> police = GameObject::Create("Police")->AddComponent<EnforcementCar>();
        police->transform()->SetPosition(c.police);
        police->SetActive(true);
        PlaceTruck(Vector3(0.0f, 0.0f, -30.0f));
        Frames(1);
        ASSERT_EQ(h[0]->isGreen, !c.enterOnRed);
        // The box reaches 10 m from its centre, so z = -30 is outside, -5 inside and each exit at
        // 15 outside again. The frames between the moves let the group notice entry and exit
        // separately.
        PlaceTruck(Vector3(0.0f, 0.0f, -5.0f));
        Frames(1);
        EXPECT_TRUE(junction->truckInside);
        if (!c.enterOnRed) {
            junction->NextPhase();
            Seconds(3.5);
            ASSERT_FALSE(h[0]->isGreen);
        }
        PlaceTruck(c.leaveAt, c.leaveYaw);
        // The counter runs on through all cases, so each case looks at its own difference.
        const int before = vehicleOffences;
        Frames(1);
        EXPECT_FALSE(junction->truckInside);
        EXPECT_EQ(vehicleOffences - before, c.offences);
        Frames(3);
        EXPECT_EQ(vehicleOffences - before, c.offences) << "one crossing, one report";
        // A car left standing from a near case would witness the far one that follows.
        police->SetActive(false);
        Object::DestroyImmediate(police->gameObject());
    }
}

}  // namespace
}  // namespace longhaul::cars::test
