/*
 * Drives one main camera through its outside view (mode 0), cabin view (mode 1) and camera-less
 * mode 2, checking which behaviour is enabled, what is announced and where the camera hangs in the
 * scene. The fixture builds the rig and runs the pending starts before a test raises an event;
 * SpawnTruck then supplies the truck whose anchor the cabin view needs. Tests act mostly through
 * the event hubs, as the game would, and read the result from the switcher's mode and from the
 * shared list of announced modes. The later tests cover the toggle button and the gear label,
 * which find the switcher by themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/core/SettingsStore.h"
#include "game/environment/CameraModeSwitcher.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "game/ui/CameraModeToggleButton.h"
#include "game/ui/GearLabel.h"
#include "game/ui/UIWindowManager.h"
#include "game/vehicle/DrivingCamera.h"
#include "game/vehicle/Drivetrain.h"
#include "platform/render/Camera.h"
#include "platform/time/PlayerLoop.h"
#include "platform/ui/Text.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// The main camera with its switcher, outside and cabin behaviours, and a game manager whose
// driving truck carries a cabin camera point.
class CameraModeSwitcherTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        profile->trucks.push_back(std::make_shared<TruckRecord>(Ref<TruckDefinition>()));
        GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
        windows = GameObject::Create("Windows")->AddComponent<UIWindowManager>();
        SettingsStore::GetInstance();
        // Option 1 is the setting under which reverse gear turns the outside view round; the
        // reverse test changes it for itself.
        SettingsStore::SetCameraOption(1);
        rig = GameObject::Create("Main Camera");
        // The tag makes this rig the main camera, which is how the toggle button finds its
        // switcher without being given a reference.
        rig->SetTag(std::string(Camera::kMainCameraTag));
        rig->transform()->SetPosition({0, 30, -15});
        camera = rig->AddComponent<Camera>();
        outside = rig->AddComponent<DrivingCamera>();
        cabin = rig->AddComponent<CabinCameraBehaviour>();
        switcher = rig->AddComponent<CameraModeSwitcher>();
        PlayerLoop::RunPendingStarts();
        outside->SetEnabled(false);  // the tests place the camera themselves
        switcher->outsideCamera = outside;
        // Every announcement is appended, those caused by a test's own SetMode calls too, so tests
        // clear the list before they count.
        GameEvents::AddOnCameraModeChanged([this](int m) { modes.push_back(m); });
    }

    // A driving truck handed to the game manager, with its cabin camera point; announced.
    Ref<GameObject> SpawnTruck(const Vector3& at) {
        Ref<GameObject> truck = GameObject::Create("PlayerTruck");
        truck->transform()->SetPosition(at);
        Ref<PlayerTruckController> controller = truck->AddComponent<PlayerTruckController>();
        Ref<GameObject> point = GameObject::Create("CabinCamera");
        // Passing false keeps the local pose, so the point moves with the truck wherever it is
        // spawned. For a truck at x = 10 the offset below gives 10 - 0.45 = 9.55.
        point->transform()->SetParent(truck->transform(), false);
        point->transform()->SetLocalPosition({-0.45f, 2.35f, 1.9f});
        controller->cabinCameraPoint = point->transform();
        // The spawn event carries no argument, so the manager has to hold the truck and its
        // controller before the event is raised.
        manager->truckObject = truck;
        manager->playerTruck = controller;
        manager->spawnedTruck = truck;
        GameEvents::GetInstance()->RaiseOnPlayerTruckSpawned();
        return truck;
    }

    Ref<UIWindowManager> windows;
    Ref<GameObject> rig;
    Ref<Camera> camera;
    Ref<DrivingCamera> outside;
    Ref<CabinCameraBehaviour> cabin;
    Ref<CameraModeSwitcher> switcher;
    std::vector<int> modes;
};

TEST_F(CameraModeSwitcherTest, TheCameraButtonCyclesOutsideAndCabinUnlessAZoneHoldsTheCab) {
    SpawnTruck({0, 0, 0});
    struct Case {
        const char* what;
        int start;
        bool zoneA, zoneB;
        int expected;
    };
    // Mode 2 is the odd case: the press leaves the mode as it is but still announces it once,
    // while a zone blocks the press without any announcement.
    const Case cases[] = {
        {"outside", 0, false, false, 1}, {"cabin", 1, false, false, 0}, {"cabin in zone A", 1, true, false, 1},
        {"cabin in zone B", 1, false, true, 1}, {"no camera", 2, false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flags of the previous case are still set here. The last case calls SetMode(2) with
        // zone B active and is obeyed, so the flags hold back the button and not SetMode.
        ASSERT_TRUE(switcher->SetMode(c.start));
        switcher->zoneAActive = c.zoneA;
        switcher->zoneBActive = c.zoneB;
        // SetMode has announced the start mode; clearing leaves only what the press itself causes.
        modes.clear();
        UIEvents::GetInstance()->RaiseOnCameraButtonPressed();
        EXPECT_EQ(switcher->mode, c.expected);
        EXPECT_EQ(modes.size(), c.zoneA || c.zoneB ? 0u : 1u) << "each applied mode is announced once";
        // These two lines together also cover mode 2, where both behaviours have to be off.
        EXPECT_EQ(outside->enabled(), c.expected == 0);
        EXPECT_EQ(cabin->enabled(), c.expected == 1);
    }
}

TEST_F(CameraModeSwitcherTest, ZoneBForcesTheCabOnlyBelowTheSpeedThresholdZoneAAlways) {
    SpawnTruck({0, 0, 0});
    Ref<TruckEvents> events = TruckEvents::GetInstance();
    events->RaiseOnSpeedReported(50);
    // Entering is judged by the speed already reported, 50 here. Each later report is judged again
    // while the zone lasts, which is how 44 switches the view without a second entry.
    events->RaiseOnLayerWatchBStarted();
    EXPECT_EQ(switcher->mode, 0) << "at 50 the outside view stays";
    events->RaiseOnSpeedReported(45);
    EXPECT_EQ(switcher->mode, 0) << "45 is not below the threshold";
    events->RaiseOnSpeedReported(44);
    EXPECT_EQ(switcher->mode, 1);
    events->RaiseOnLayerWatchBEnded();
    EXPECT_EQ(switcher->mode, 0) << "leaving gives the outside view back";

    events->RaiseOnSpeedReported(120);
    events->RaiseOnLayerWatchAStarted();
    EXPECT_EQ(switcher->mode, 1) << "zone A forces the cab at any speed";
    events->RaiseOnLayerWatchAEnded();
    EXPECT_EQ(switcher->mode, 0);
}

// Overlapping zones: the mode to give back is the one before the first zone, and it comes back
// only when the last zone ends.
TEST_F(CameraModeSwitcherTest, OverlappingZonesGiveBackTheModeFromBeforeTheFirst) {
    SpawnTruck({0, 0, 0});
    Ref<TruckEvents> events = TruckEvents::GetInstance();
    events->RaiseOnSpeedReported(20);
    events->RaiseOnLayerWatchAStarted();
    EXPECT_EQ(switcher->mode, 1);
    // The camera is already in the cab when zone B starts. If this entry stored the current mode,
    // it would store 1, and the last exit would leave the player in the cab instead of giving back
    // 0.
    events->RaiseOnLayerWatchBStarted();
    // Both speeds, 20 and 10, are under the threshold of 45, so zone B has its own claim on the
    // cab when zone A ends.
    events->RaiseOnSpeedReported(10);
    events->RaiseOnLayerWatchAEnded();
    EXPECT_EQ(switcher->mode, 1) << "zone B still holds the cab";
    events->RaiseOnLayerWatchBEnded();
    EXPECT_EQ(switcher->mode, 0) << "the player drove in with the outside view";
}

TEST_F(CameraModeSwitcherTest, ReverseLooksBackOnlyWithCameraOptionOne) {
    SpawnTruck({0, 0, 0});
    Ref<TruckEvents> events = TruckEvents::GetInstance();
    struct Case {
        int option;
        bool looksBack;
    };
    for (const Case c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(::testing::Message() << "option " << c.option);
        SettingsStore::SetCameraOption(c.option);
        // Seven is neither 0 nor 180, so the 180 expected below must have been written by the gear
        // event.
        outside->lookBackYaw = 7.0f;
        // Gear index 0 is reverse and 3 is a forward gear. The reversing flag follows the gear
        // under both options; the option only decides whether the view turns.
        events->RaiseOnGearboxStateChanged(0);
        EXPECT_TRUE(switcher->reversing);
        EXPECT_EQ(switcher->IsLookingBack(), c.looksBack);
        if (c.looksBack) {
            EXPECT_EQ(outside->lookBackYaw, 180.0f);
        }
        events->RaiseOnGearboxStateChanged(3);
        EXPECT_FALSE(switcher->reversing);
        EXPECT_FALSE(switcher->IsLookingBack());
        if (c.looksBack) {
            EXPECT_EQ(outside->lookBackYaw, 0.0f);
        }
    }
}

TEST_F(CameraModeSwitcherTest, ReverseWithoutATruckLogsAnErrorAndChangesNothing) {
    // No truck has been spawned, so the handler has to give up before it stores the reversing
    // flag.
    TruckEvents::GetInstance()->RaiseOnGearboxStateChanged(0);
    EXPECT_FALSE(switcher->reversing);
    EXPECT_FALSE(switcher->IsLookingBack());
    EXPECT_EQ(CountLog(LogType::Error, "gear change without a player truck"), 1);
}

TEST_F(CameraModeSwitcherTest, AWindowSwitchesTheSceneCameraOffWhateverTheMode) {
    SpawnTruck({0, 0, 0});
    // Mode 2 is included because neither view behaviour is on there, yet closing the window must
    // still switch the Camera component back on.
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        switcher->SetMode(mode);
        windows->RaiseOnWindowOpened();
        EXPECT_FALSE(camera->enabled());
        windows->RaiseOnWindowClosed();
        EXPECT_TRUE(camera->enabled());
        EXPECT_EQ(switcher->mode, mode);
    }
}

TEST_F(CameraModeSwitcherTest, TheToggleButtonAppliesAndAnnouncesTheModeOnceMore) {
    SpawnTruck({0, 0, 0});
    Ref<CameraModeToggleButton> button = GameObject::Create("CameraButton")->AddComponent<CameraModeToggleButton>();
    EXPECT_EQ(CameraModeToggleButton::MainSwitcher(), switcher);
    button->Toggle();
    EXPECT_EQ(switcher->mode, 1);
    // One toggle gives two announcements: applying the mode makes the first and the button adds
    // its own. Listeners must therefore cope with the same mode arriving twice.
    EXPECT_EQ(modes, (std::vector<int>{1, 1}));
    switcher->SetMode(2);
    modes.clear();
    button->Toggle();
    EXPECT_EQ(switcher->mode, 1) << "any mode but the cab goes to the cab";
    button->Toggle();
    EXPECT_EQ(modes, (std::vector<int>{1, 1, 0, 0}));
}

TEST_F(CameraModeSwitcherTest, GetCameraComponentReachesTheTrucksComponents) {
    EXPECT_FALSE(switcher->GetCameraComponent());
    Ref<GameObject> truck = SpawnTruck({0, 0, 0});
    EXPECT_EQ(switcher->GetCameraComponent(), truck->GetComponent<PlayerTruckController>());
    Ref<Drivetrain> drivetrain = truck->AddComponent<Drivetrain>();
    EXPECT_EQ(switcher->GetCameraComponent<Drivetrain>(), drivetrain);
    // A window manager does exist in the scene, but on its own object, so the empty result shows
    // that the lookup does not search the whole scene.
    EXPECT_FALSE(switcher->GetCameraComponent<UIWindowManager>());
}

// The cabin view before any truck is refused; a seated camera leaves the cab with its world pose
// when the view changes or the truck goes, and the main camera outlives every truck.
TEST_F(CameraModeSwitcherTest, TheMainCameraNeverDiesWithATruck) {
    // Without a truck there is no anchor to sit on. The refusal has to come before the mode is
    // stored or announced, or listeners would believe in a view that is not there.
    EXPECT_FALSE(switcher->SetMode(1));
    EXPECT_EQ(switcher->mode, 0);
    EXPECT_TRUE(modes.empty());
    EXPECT_EQ(CountLog(LogType::Warning, "cabin"), 1);

    Ref<GameObject> first = SpawnTruck({10, 0, 0});
    ASSERT_TRUE(switcher->SetMode(1));
    EXPECT_EQ(rig->transform()->parent(), first->GetComponent<PlayerTruckController>()->cabinCameraPoint);
    EXPECT_LT(Vector3::Distance(rig->transform()->position(), {9.55f, 2.35f, 1.9f}), 1e-4f);

    // Leaving the cab unparents it.
    ASSERT_TRUE(switcher->SetMode(0));
    EXPECT_FALSE(rig->transform()->parent());
    EXPECT_LT(Vector3::Distance(rig->transform()->position(), {9.55f, 2.35f, 1.9f}), 1e-4f);

    // The truck is changed while the camera sits in its cab.
    ASSERT_TRUE(switcher->SetMode(1));
    // A turned head makes the seated rotation differ from the cab's, so the later comparison would
    // notice a rotation lost on release.
    rig->transform()->SetLocalEulerAngles({5, 20, 0});
    const Vector3 seatedAt = rig->transform()->position();
    const Quaternion seatedTurn = rig->transform()->rotation();
    // Despite its name, this call gets rid of the spawned truck: once the next frame has run, the
    // reference to it reads as empty.
    manager->GetSelectedTruckRotation();
    PlayerLoop::RunFrame(1.0 / 30.0);
    EXPECT_FALSE(first);
    ASSERT_TRUE(rig) << "the main camera outlives the truck";
    ASSERT_TRUE(switcher);
    EXPECT_FALSE(rig->transform()->parent());
    EXPECT_LT(Vector3::Distance(rig->transform()->position(), seatedAt), 1e-4f);
    // A quaternion and its negative describe the same rotation, so the absolute dot product is
    // compared with 1.
    EXPECT_GT(std::fabs(Quaternion::Dot(rig->transform()->rotation(), seatedTurn)), 0.99999f);
    // The mode stays on the cabin although no cab is left. That is why the next spawn seats the
    // camera without another SetMode call.
    EXPECT_EQ(switcher->mode, 1);

    Ref<GameObject> second = SpawnTruck({-20, 0, 5});
    EXPECT_EQ(rig->transform()->parent(), second->GetComponent<PlayerTruckController>()->cabinCameraPoint)
        << "the cabin view goes under the new truck's anchor";

    // The truck's own teardown releases the camera too.
    Object::Destroy(second);
    PlayerLoop::RunFrame(1.0 / 30.0);
    ASSERT_TRUE(rig);
    EXPECT_FALSE(rig->transform()->parent());
    EXPECT_TRUE(rig->activeInHierarchy());
    EXPECT_TRUE(switcher->isActiveAndEnabled());
}

// The gear read-out takes the drivetrain of the main camera's switcher's truck.
TEST_F(CameraModeSwitcherTest, TheGearLabelShowsTheSwitchersTruckGearAndTheHudTexts) {
    struct Case {
        bool truck, running;
        int gear;
        std::string shown;
    };
    // The label shows the gear index less one, so index 3 reads 2 and index 0, reverse, reads -1.
    // Without a truck the placeholder text stays.
    const Case cases[] = {
        {true, true, 3, "2"}, {true, true, 0, "-1"}, {true, false, 3, std::string(GearLabel::kEngineOffText)},
        {false, true, 3, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Ref<GameObject> truck;
        if (c.truck) {
            truck = SpawnTruck({0, 0, 0});
            Ref<Drivetrain> drivetrain = truck->AddComponent<Drivetrain>();
            drivetrain->SetEnabled(false);  // holds the values set here
            drivetrain->engineRunning = c.running;
            drivetrain->gear = c.gear;
        }
        Ref<GameObject> hud = GameObject::Create("GearLabel");
        Ref<Text> text = hud->AddComponent<Text>();
        text->SetText("-");
        Ref<GearLabel> label = hud->AddComponent<GearLabel>();
        label->label = text;
        // The truck, its drivetrain values and the label's text reference are all in place before
        // this, because the first text is checked right after the starts.
        PlayerLoop::RunPendingStarts();
        EXPECT_EQ(text->text, c.shown);

        // The gauge alert makes the label write the raw index: gear 3 now reads 3 instead of 2,
        // and it replaces the engine-off text as well.
        UIEvents::GetInstance()->RaiseOnGaugeAlert();
        EXPECT_EQ(text->text, c.truck ? std::to_string(c.gear) : c.shown) << "a refresh shows the index itself";
        UIEvents::GetInstance()->RaiseOnStatusMessage("N");
        EXPECT_EQ(text->text, "N");
        // An inactive label must stop listening, so the text raised next does not reach it.
        hud->SetActive(false);
        UIEvents::GetInstance()->RaiseOnGearLabelText("R");
        EXPECT_EQ(text->text, "N");

        // Label and truck go at once, and the manager's references are emptied, so that the next
        // case, which may have no truck, does not pick up this one.
        Object::DestroyImmediate(hud);
        if (truck) Object::DestroyImmediate(truck);
        manager->spawnedTruck = nullptr;
        manager->truckObject = nullptr;
        manager->playerTruck = nullptr;
    }
}

}  // namespace
}  // namespace longhaul::test
