/*
 * Checks the speed and rpm display of the player's truck. The monitor finds the truck through the
 * career context, and BindToPlayerTruck starts two routines that copy the truck's values to the
 * texts and the image. The tests therefore write a value on the input or drivetrain, let frames or
 * seconds pass, and read the display. The colour of the speed depends on a threshold from the
 * navigation manager, and the unit on a setting.
 */
#include <gtest/gtest.h>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/core/SettingsStore.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/PlayerTruckMonitor.h"
#include "game/vehicle/VehicleInput.h"
#include "game/world/NavigationManager.h"
#include "game/world/RoadGraph.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// A player truck (controller, drivetrain and input, all still) held by the career state, a
// navigation manager, and the monitor with its texts and rpm image.
class PlayerTruckMonitorTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        GameObject::Create("GameEvents")->AddComponent<GameEvents>();
        GameObject::Create(std::string(TruckEvents::kObjectName))->AddComponent<TruckEvents>();
        SettingsStore::GetInstance();
        SettingsStore::SetDistanceUnit(0);
        navigation = GameObject::Create("Navigation")->AddComponent<NavigationManager>();
        // The context holds a plain pointer to a member of this fixture, so TearDown has to clear
        // it before the fixture is destroyed.
        CareerContext::Set(&career);
        career.playerTruck = Truck();
        Ref<GameObject> hud = GameObject::Create("Hud");
        speed = hud->AddComponent<Text>();
        speed->color = Color(1.0f, 1.0f, 1.0f, 1.0f);
        unit = hud->AddComponent<Text>();
        fill = hud->AddComponent<Image>();
        monitor = hud->AddComponent<PlayerTruckMonitor>();
        // The texts and the image are wired before the first frame runs, so the monitor starts
        // with its display complete.
        monitor->speedText = speed;
        monitor->unitText = unit;
        monitor->rpmFill = fill;
        Frames(1);
    }
    void TearDown() override {
        CareerContext::Set(nullptr);
        PlatformTest::TearDown();
    }
    Ref<PlayerTruckController> Truck() {
        Ref<GameObject> object = GameObject::Create("Truck");
        // The object stays inactive until its components are added and disabled. None of them
        // updates itself then, and the values written by a test stay as they are.
        object->SetActive(false);
        Ref<Drivetrain> drivetrain = object->AddComponent<Drivetrain>();
        drivetrain->SetEnabled(false);
        drivetrain->maxRpm = 6000.0f;
        // Each call stores the new truck's input in the fixture, so after a second call this
        // member no longer refers to the first truck.
        input = object->AddComponent<MobileVehicleInput>();
        input->SetEnabled(false);
        Ref<PlayerTruckController> controller = object->AddComponent<PlayerTruckController>();
        controller->SetEnabled(false);
        object->SetActive(true);
        return controller;
    }

    CareerState career;
    Ref<NavigationManager> navigation;
    RoadGraphNode node;
    Ref<MobileVehicleInput> input;
    Ref<Text> speed, unit;
    Ref<Image> fill;
    Ref<PlayerTruckMonitor> monitor;
};

TEST_F(PlayerTruckMonitorTest, SpeedsRoundToTheNearestWholeNumberHalvesToEven) {
    EXPECT_EQ(PlayerTruckMonitor::SpeedText(56.5f), "56");
    EXPECT_EQ(PlayerTruckMonitor::SpeedText(57.5f), "58");
    // A small negative speed rounds to zero and must be shown without a minus sign.
    EXPECT_EQ(PlayerTruckMonitor::SpeedText(-0.4f), "0");
    monitor->BindToPlayerTruck();
    input->displaySpeed = 57.5f;
    Frames(2);
    EXPECT_EQ(speed->text, "58");
    EXPECT_EQ(unit->text, "km/h");
}

TEST_F(PlayerTruckMonitorTest, TheRouteThresholdTurnsTheSpeedRed) {
    const Color red(1.0f, 0.0f, 0.0f, 1.0f);
    const Color normal(1.0f, 1.0f, 1.0f, 1.0f);
    navigation->snappedNode = &node;
    // Both results fit 50 times the unit factor with the fraction cut off: 50 × 3.6 = 180, and 50
    // × 2.237 = 111.85 gives 111.
    EXPECT_EQ(NavigationManager::ScaleByRouteFlag(3.6f), 180);
    EXPECT_EQ(NavigationManager::ScaleByRouteFlag(2.237f), 111);
    EXPECT_EQ(monitor->SpeedColour(181.0f), red);
    // The comparison is strict: a speed equal to the threshold keeps the normal colour.
    EXPECT_EQ(monitor->SpeedColour(180.0f), normal);
    // Changing the setting reaches the monitor at once; no frame passes before the factor and the
    // unit text are checked.
    SettingsStore::SetDistanceUnit(1);
    EXPECT_FLOAT_EQ(monitor->speedUnitFactor, 2.237f);
    EXPECT_EQ(unit->text, "mph");
    EXPECT_EQ(monitor->SpeedColour(112.0f), red);
    EXPECT_EQ(monitor->SpeedColour(111.0f), normal);
}

// Without a known threshold no speed is red (the route gives none without its node, and there is
// none without a navigation manager).
TEST_F(PlayerTruckMonitorTest, WithoutAThresholdNothingIsRed) {
    const Color normal(1.0f, 1.0f, 1.0f, 1.0f);
    // A threshold of 0 means that none is known, not that each speed above 0 is too fast.
    EXPECT_EQ(NavigationManager::ScaleByRouteFlag(3.6f), 0);
    EXPECT_EQ(monitor->SpeedColour(250.0f), normal);
    // The immediate form is needed because the next line asks for the instance without a frame in
    // between.
    Object::DestroyImmediate(navigation->gameObject());
    EXPECT_FALSE(NavigationManager::HasInstance());
    EXPECT_EQ(NavigationManager::ScaleByRouteFlag(3.6f), 0);
    EXPECT_EQ(monitor->SpeedColour(250.0f), normal);
}

TEST_F(PlayerTruckMonitorTest, TheRpmFillIsTheRpmFractionHalvedOnRequest) {
    monitor->BindToPlayerTruck();
    monitor->drivetrain->rpm = 3000.0f;
    Frames(2);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.5f);
    monitor->halfRangeRpm = true;
    // The fill is 3000 / 6000 = 0.5, and half of that, 0.25, once the routine has run again with
    // the new flag.
    Seconds(0.6);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.25f);
}

// A second binding replaces the routines of the first, and a destroyed truck ends them.
TEST_F(PlayerTruckMonitorTest, ASecondBindingLeavesOnePairOfRoutines) {
    monitor->BindToPlayerTruck();
    monitor->BindToPlayerTruck();
    Frames(2);
    EXPECT_EQ(monitor->runningRoutines(), 2);
    // The first truck still exists here, so its routines do not end by themselves; the new binding
    // has to stop them.
    career.playerTruck = Truck();
    monitor->BindToPlayerTruck();
    Frames(2);
    EXPECT_EQ(monitor->runningRoutines(), 2);
    Object::Destroy(career.playerTruck->gameObject());
    input->displaySpeed = 99.0f;
    // The destruction takes effect at the frame's end, and the routines notice it when they next
    // run, so they get time to do so.
    Seconds(1.5);
    EXPECT_EQ(monitor->runningRoutines(), 0);
}

}  // namespace
}  // namespace longhaul::test
