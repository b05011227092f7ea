/*
 * Exercises the camera's input and placement components on one shared main camera: tap detection,
 * touch drags and pinches, target framing, view modes, the parking orbit and a steering-driven
 * part. The base fixture creates the event hubs before anything listens to them, fixes the screen
 * density and steps frames of 1/30 s, so expected values can be worked out by hand. Pointer tests
 * feed two sources that can disagree, the pointer events called on a component and the touches
 * held by Input, and check how the component brings its count back in line. The derived fixtures
 * add their components and run a frame before the test body starts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/environment/CameraModeSwitcher.h"
#include "game/environment/CameraRig.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "game/vehicle/CameraParking.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/input/Input.h"
#include "platform/io/Screen.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// A camera control that records what it is asked to do.
class RecordingCameraControl : public MonoBehaviour, public CameraControl {
public:
    void DragHorizontal(float dx) override { horizontal.push_back(dx); }
    void DragVertical(float dy) override { vertical.push_back(dy); }
    void Zoom(float amount) override { zooms.push_back(amount); }
    // Values are kept in call order, so a test can check how often a gesture was passed on as well
    // as its amount.
    std::vector<float> horizontal, vertical, zooms;
};

// The event hubs, a 326-dpi screen and a main camera with the rig's components, in 1/30 s frames.
class CameraRigTest : public engine::test::PlatformTest {
protected:
    static constexpr double kFrame = 1.0 / 30.0;

    void SetUp() override {
        PlatformTest::SetUp();
        GameObject::Create("GameEvents")->AddComponent<GameEvents>();
        GameObject::Create(std::string(TruckEvents::kObjectName))->AddComponent<TruckEvents>();
        // The hub has to exist before this listener is added. Whatever the event's name suggests,
        // the tap tests expect it after two quick taps.
        GameEvents::AddOnDebugTripleTap([this] { ++taps; });
        Screen::SetDpi(326.0f);
        rig = GameObject::Create("Main Camera");
        rig->SetTag(std::string(Camera::kMainCameraTag));
        rig->AddComponent<Camera>();
        Frames(1, kFrame);
    }

    static PointerEventData Drag(float dx, float dy) {
        PointerEventData e;
        // Only the movement is filled in; the other fields keep their defaults.
        e.delta = Vector2(dx, dy);
        return e;
    }

    Ref<GameObject> rig;
    int taps = 0;
};

// ---- QuadTapTrigger ----

TEST_F(CameraRigTest, QuadTapRaisesOnTwoQuickTapsOfOneFingerOnly) {
    Ref<QuadTapTrigger> tap = rig->AddComponent<QuadTapTrigger>();
    const PointerEventData e;
    // The number passed is how many fingers are down after the press; for release it is how many
    // remain. Each step then lasts three frames, 0.1 s, which keeps consecutive taps quick enough
    // to belong together.
    const auto press = [&](int down) {
        tap->OnPointerState(e, down);
        Frames(3, kFrame);  // 0.1 s
    };
    const auto release = [&](int still) {
        tap->OnPointer(e, still);
        Frames(3, kFrame);
    };
    press(1), release(0), press(1), release(0);
    EXPECT_EQ(taps, 1);
    // The count returns to 0 when the event is raised, so a third tap opens a new pair instead of
    // completing another one with the second tap.
    EXPECT_EQ(tap->tapCount, 0);

    // Two fingers, four quick presses: never.
    for (int i = 0; i < 4; ++i) press(2), release(1);
    EXPECT_EQ(taps, 1);

    // A drag between the taps starts over.
    press(1), release(0);
    // Clearing drops the tap just made. The next tap is then a first one and raises nothing, and
    // the tap after that completes the pair.
    tap->ClearPressed();
    press(1), release(0);
    EXPECT_EQ(taps, 1);
    press(1), release(0);
    EXPECT_EQ(taps, 2);

    // A press 0.3 s after the last release starts a new sequence.
    press(1), release(0);
    // The release has already waited three frames; six more make nine, or 0.3 s. The following
    // press therefore counts as 1 and not 2.
    Frames(6, kFrame);
    press(1);
    EXPECT_EQ(tap->tapCount, 1);
    release(0), press(1), release(0);
    EXPECT_EQ(taps, 3);
}

// ---- TouchCameraControl ----

TEST_F(CameraRigTest, TouchControlPinchZoomsByScreenDensity) {
    Ref<RecordingCameraControl> control = rig->AddComponent<RecordingCameraControl>();
    Ref<TouchCameraControl> touch = rig->AddComponent<TouchCameraControl>();
    touch->EnableGestures();
    // Two touches are put on the screen before the presses, because a press does not count more
    // pointers than Input reports, as the lost-release test below shows.
    SpreadTouches(0.0f);
    touch->OnPointerDown({});
    touch->OnPointerDown({});
    EXPECT_TRUE(touch->pinchActive);
    SpreadTouches(10.0f);
    EXPECT_NEAR(CameraGestureAdapter::PinchDelta(), -20.0f, 1e-4f);
    touch->Update();
    ASSERT_EQ(control->zooms.size(), 1u);
    // The pinch delta of -20 becomes -7.5 per second at 326 dpi, a factor of 0.375. Over a frame
    // of 1/30 s that is -0.25.
    EXPECT_NEAR(control->zooms[0], -7.5f / 30.0f, 1e-5f);

    // With a density of 0 there is nothing to scale by, so the same spread must give no zoom at
    // all.
    Screen::SetDpi(0.0f);
    SpreadTouches(10.0f);
    EXPECT_EQ(touch->ZoomAmount(), 0.0f);
}

// A release that never came, or one too many, leaves later one-finger drags working.
TEST_F(CameraRigTest, TouchControlCountRecoversFromLostAndUnmatchedReleases) {
    Ref<RecordingCameraControl> control = rig->AddComponent<RecordingCameraControl>();
    Ref<TouchCameraControl> touch = rig->AddComponent<TouchCameraControl>();
    touch->EnableGestures();
    Touch one;
    Input::SetTouches({one});

    // Lost release: down, (no up), down again with one finger on the screen.
    touch->OnPointerDown({});
    // Counting both presses would give 2 with one finger on the screen, and the drag would no
    // longer be a one-finger drag. The count is held to the single touch Input knows of.
    touch->OnPointerDown({});
    EXPECT_EQ(touch->activePointers, 1);
    touch->OnDrag(Drag(3.0f, 4.0f));
    ASSERT_EQ(control->horizontal.size(), 1u);
    EXPECT_EQ(control->horizontal[0], 3.0f);
    EXPECT_EQ(control->vertical[0], 4.0f);

    // Unmatched releases: the count stays at 0 and the next press drags.
    touch->OnPointerUp({});
    // Only the first release is due. Without a lower bound the count would fall to -2 here, and
    // the next press would bring it to -1 instead of 1, so its drag would be lost.
    touch->OnPointerUp({});
    touch->OnPointerUp({});
    EXPECT_EQ(touch->activePointers, 0);
    touch->OnPointerDown({});
    touch->OnDrag(Drag(1.0f, 0.0f));
    EXPECT_EQ(control->horizontal.size(), 2u);

    // A count left high while no finger touches is repaired by the poll.
    touch->activePointers = 3;
    Input::SetTouches({});
    touch->Poll();
    EXPECT_EQ(touch->activePointers, 0);
}

// ---- CameraGestureAdapter ----

class GestureAdapterTest : public CameraRigTest {
protected:
    void SetUp() override {
        CameraRigTest::SetUp();
        follower = rig->AddComponent<SmoothFollower>();
        orbit = rig->AddComponent<CameraParking>();
        tap = rig->AddComponent<QuadTapTrigger>();
        // The adapter comes last so that the follower, the orbit and the tap trigger are already
        // on the object when it starts; camerasReady reports the outcome.
        adapter = rig->AddComponent<TouchGestureInput>();
        Frames(1, kFrame);
    }
    Ref<SmoothFollower> follower;
    Ref<CameraParking> orbit;
    Ref<QuadTapTrigger> tap;
    Ref<CameraGestureAdapter> adapter;
};

TEST_F(GestureAdapterTest, DragsOrbitOrLookAroundAndTwoFingersPinch) {
    ASSERT_TRUE(adapter->camerasReady);
    adapter->OnPointerDown({});
    adapter->OnDrag(Drag(2.0f, 0.0f));
    // The adapter hands over the negated drag and AddYaw subtracts what it is given, so the two
    // signs cancel: 2 * 15 / 30 raises the target yaw by 1 degree.
    EXPECT_NEAR(orbit->targetYaw, 2.0f * 15.0f / 30.0f, 1e-4f);  // -(-dx)

    // With the orbit disabled the same gesture goes to the follower. A drag of (3, 1.5) then gives
    // a yaw of 1 and a pitch of -0.5.
    orbit->SetEnabled(false);
    adapter->OnDrag(Drag(3.0f, 1.5f));
    EXPECT_NEAR(follower->yaw, 10.0f * 3.0f / 30.0f, 1e-4f);
    EXPECT_NEAR(follower->pitch, -10.0f * 1.5f / 30.0f, 1e-4f);

    orbit->SetEnabled(true);
    // Ten lies well inside the orbit's limits, so clamping cannot hide the pinch result.
    orbit->distance = 10.0f;
    SpreadTouches(0.0f);
    adapter->OnPointerDown({});
    EXPECT_TRUE(adapter->pinchActive);
    SpreadTouches(10.0f);
    adapter->OnDrag(Drag(10.0f, 0.0f));
    // The change comes from the pinch delta of 20, not from the drag's own 10: 20 * 0.25 / 30 is
    // about 0.167, which leaves a distance of about 9.833.
    EXPECT_NEAR(orbit->distance, 10.0f - 20.0f * 0.25f / 30.0f, 1e-4f);

    // Releases never drive the count below 0.
    for (int i = 0; i < 4; ++i) adapter->OnPointerUp({});
    EXPECT_EQ(adapter->activePointers, 0);
    EXPECT_FALSE(adapter->pinchActive);
}

TEST_F(GestureAdapterTest, ThePollRepairsACountLeftHighByLostReleases) {
    adapter->OnPointerDown({});
    adapter->OnPointerDown({});
    Input::SetTouches({});
    adapter->Poll();
    EXPECT_EQ(adapter->activePointers, 0);
    EXPECT_FALSE(adapter->pointerDown);
    // Repairs are counted apart from polls, so a poll that finds nothing to correct raises only
    // the poll count.
    EXPECT_EQ(adapter->resyncCount, 1);
    EXPECT_EQ(adapter->pollCount, 1);
}

// A mouse button held over the resynchronisation is a pointer down: its drag goes on.
TEST_F(GestureAdapterTest, AMouseHeldOverThePollKeepsDragging) {
    Ref<RecordingCameraControl> control = rig->AddComponent<RecordingCameraControl>();
    Ref<TouchCameraControl> touch = rig->AddComponent<TouchCameraControl>();
    touch->EnableGestures();
    Input::SetTouches({});
    // With no touches reported, the held button is the only sign that the pointer is real. A poll
    // that looked at touches alone would reset the count and cut the drag short.
    Input::SetMouseButton(0, true);
    adapter->OnPointerDown({});
    touch->OnPointerDown({});
    adapter->Poll();
    touch->Poll();
    EXPECT_EQ(adapter->activePointers, 1);
    EXPECT_EQ(touch->activePointers, 1);
    adapter->OnDrag(Drag(2.0f, 0.0f));
    touch->OnDrag(Drag(2.0f, 0.0f));
    EXPECT_NEAR(orbit->targetYaw, 2.0f * 15.0f / 30.0f, 1e-4f);
    EXPECT_EQ(control->horizontal, std::vector<float>{2.0f});

    // Released without its up event reaching either: the next poll repairs the count.
    Input::SetMouseButton(0, false);
    adapter->Poll();
    touch->Poll();
    EXPECT_EQ(adapter->activePointers, 0);
    EXPECT_EQ(touch->activePointers, 0);
    // Two polls have run but only one repair is counted, since the first found the button still
    // held.
    EXPECT_EQ(adapter->resyncCount, 1);
}

// ---- CameraTargetSelector ----

class TargetSelectorTest : public CameraRigTest {
protected:
    void SetUp() override {
        CameraRigTest::SetUp();
        follow = rig->AddComponent<FollowOrbitCamera>();
        selector = rig->AddComponent<CameraTargetSelector>();
        target = GameObject::Create("Truck")->transform();
        int wheels = LayerMask::NameToLayer(kCenterSumIgnoredLayer);
        if (wheels < 0) {
            // The ignored layer is given a name here only if none carries it yet, so an existing
            // layer setup is left alone.
            LayerMask::SetLayerName(29, std::string(kCenterSumIgnoredLayer));
            wheels = 29;
        }
        Ref<GameObject> wheel = GameObject::Create("Wheel");
        wheel->transform()->SetParent(target, false);
        wheel->SetLayer(wheels);
        // The box is far larger than the closest framing. If its layer were not skipped, the
        // distances expected below would come out larger.
        wheel->AddComponent<BoxCollider>()->SetSize(Vector3(30.0f, 30.0f, 30.0f));
        follow->targetCopy = target;
        Frames(1, kFrame);
    }
    Ref<FollowOrbitCamera> follow;
    Ref<CameraTargetSelector> selector;
    Ref<Transform> target;
};

TEST_F(TargetSelectorTest, ExcludedCollidersLeaveTheSmallestFraming) {
    for (auto [view, distance] : {std::pair{0, 4.0f}, std::pair{5, 4.0f}, std::pair{2, 8.0f}}) {
        selector->SetTarget(view, target, false);
        EXPECT_EQ(follow->mode, FollowOrbitCamera::kFollow) << view;
        EXPECT_FLOAT_EQ(follow->distance, distance) << view;
        EXPECT_FLOAT_EQ(follow->height, distance * 0.5f) << view;
    }
    // The loop ended on view 2, after view 5 had already run. The 0 shows that each switch sets
    // the offset anew and does not keep the 90 of view 5.
    EXPECT_EQ(follow->yawOffset, 0.0f);
    selector->SetTarget(5, target, false);
    EXPECT_EQ(follow->yawOffset, 90.0f);
}

TEST_F(TargetSelectorTest, TheCKeyCyclesViewsExceptInTheFixedMode) {
    follow->distance = 7.0f;
    selector->SetTarget(6, target, false);
    EXPECT_EQ(follow->mode, FollowOrbitCamera::kOrbit);
    EXPECT_EQ(follow->distance, 7.0f);  // inside the limits
    // Keys fed outside a frame are read by calling the frame step directly.
    Input::SetKey(KeyCode::C, true);
    selector->Update();
    // From view 6 the key goes round to 0. It does not step on to 7, the fixed view, which is
    // reached here only through SetTarget.
    EXPECT_EQ(selector->viewMode, 0);
    EXPECT_EQ(follow->mode, FollowOrbitCamera::kFollow);
    Frames(1, kFrame);
    Input::SetKey(KeyCode::C, false);

    selector->SetTarget(7, target, false);
    EXPECT_EQ(follow->mode, FollowOrbitCamera::kFixed);
    Input::SetKey(KeyCode::C, true);
    selector->Update();
    EXPECT_EQ(selector->viewMode, 7);
}

// ---- CameraModeSwitcher ----

TEST_F(CameraRigTest, TheModeSwitcherReachesTheTrucksComponents) {
    Ref<CameraModeSwitcher> switcher = rig->AddComponent<CameraModeSwitcher>();
    EXPECT_FALSE(switcher->GetCameraComponent<PlayerTruckController>());
    CareerState career;
    // The context is pointed at a local object, so it is cleared again further down, before that
    // object goes out of scope.
    CareerContext::Set(&career);
    career.truckObject = GameObject::Create("Truck");
    Ref<PlayerTruckController> controller = career.truckObject->AddComponent<PlayerTruckController>();
    controller->cabinCameraPoint = GameObject::Create("CabinCamera")->transform();
    controller->cabinCameraPoint->SetParent(career.truckObject->transform());
    GameEvents::GetInstance()->RaiseOnPlayerTruckSpawned();
    EXPECT_EQ(switcher->GetCameraComponent<PlayerTruckController>(), controller);
    EXPECT_EQ(switcher->cabinAnchor, controller->cabinCameraPoint);
    CareerContext::Set(nullptr);

    // Every applied mode is announced, the same one again too.
    std::vector<int> modes;
    GameEvents::AddOnCameraModeChanged([&](int m) { modes.push_back(m); });
    // The career context is already cleared here: the anchor remembered from the spawn event is
    // enough for the cabin view.
    switcher->SetMode(CameraModeSwitcher::kCabinMode);
    switcher->SetMode(CameraModeSwitcher::kCabinMode);
    EXPECT_EQ(modes, (std::vector<int>{1, 1}));
}

TEST_F(CameraRigTest, TheCameraButtonTakesTheOutsideViewIntoTheCabAndBack) {
    GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
    Ref<CameraModeSwitcher> switcher = rig->AddComponent<CameraModeSwitcher>();
    // Setting the anchor directly stands in for a truck spawn; without one the cabin view would be
    // refused.
    switcher->cabinAnchor = GameObject::Create("CabinCamera")->transform();
    std::vector<int> modes;
    GameEvents::AddOnCameraModeChanged([&](int m) { modes.push_back(m); });
    for (int press = 0; press < 3; ++press) UIEvents::GetInstance()->RaiseOnCameraButtonPressed();
    EXPECT_EQ(modes, (std::vector<int>{1, 0, 1}));
    switcher->SetMode(2);
    UIEvents::GetInstance()->RaiseOnCameraButtonPressed();
    EXPECT_EQ(switcher->mode, 2) << "the button leaves a mode without cameras as it is";
    switcher->SetEnabled(false);
    // SetMode still works on a disabled switcher. Starting from 0 with an anchor present, a press
    // that was heard would give 1, so the 0 below proves it was not.
    switcher->SetMode(0);
    UIEvents::GetInstance()->RaiseOnCameraButtonPressed();
    EXPECT_EQ(switcher->mode, 0) << "a disabled switcher does not hear the button";
}

// ---- CameraParking ----

class CameraParkingTest : public CameraRigTest {
protected:
    void SetUp() override {
        CameraRigTest::SetUp();
        CareerContext::Set(&career);
        // The truck has to exist before the parking camera starts, because the pivot is built as
        // its child.
        career.truckObject = GameObject::Create("Truck");
        parking = GameObject::Create("Parking")->AddComponent<CameraParking>();
        parking->pitch = 30.0f;
        parking->distance = 10.0f;
        Frames(1, kFrame);
    }
    void TearDown() override {
        // The context points at a member of this fixture, so it is emptied before the fixture goes
        // away.
        CareerContext::Set(nullptr);
        CameraRigTest::TearDown();
    }
    CareerState career;
    Ref<CameraParking> parking;
};

TEST_F(CameraParkingTest, DragsTurnTheTargetAndThePivotFollows) {
    ASSERT_TRUE(parking->pivot);
    EXPECT_EQ(Camera::main()->transform()->parent(), parking->arm);
    for (int f = 0; f < 30; ++f) {
        parking->AddYaw(1.0f);
        Frames(1, kFrame);
    }
    // Each call lowers the target by 15 / 30 = 0.5 degrees, so 30 calls take it from 0 to -15,
    // which is stored as 345.
    EXPECT_NEAR(parking->targetYaw, 345.0f, 1e-3f);
    EXPECT_LT(parking->currentYaw, 360.0f);
    EXPECT_GT(parking->currentYaw, 345.0f);  // still closing in at rate 5
    // DeltaAngle takes the short way round, so the result holds even where the two yaws lie on
    // either side of 360.
    const float before = Mathf::DeltaAngle(parking->currentYaw, parking->targetYaw);
    Frames(1, kFrame);
    // The target is left alone for this frame, so the current yaw closes 5 / 30 of the gap and
    // five sixths of it remain.
    EXPECT_NEAR(Mathf::DeltaAngle(parking->currentYaw, parking->targetYaw), before * (1.0f - 5.0f / 30.0f), 1e-2f);

    // Each value is pushed hard one way for 300 steps and then back, with the limits checked at
    // every step, so a brief overshoot would be caught too.
    for (int f = 0; f < 600; ++f) {
        parking->AddPitch(f < 300 ? 10.0f : -10.0f);
        parking->AddZoom(f < 300 ? 100.0f : -100.0f);
        EXPECT_GE(parking->targetPitch, 10.0f);
        EXPECT_LE(parking->targetPitch, 70.0f);
        EXPECT_GE(parking->distance, 3.0f);
        EXPECT_LE(parking->distance, 18.0f);
    }
}

TEST_F(CameraParkingTest, SetUpTwiceBuildsOnePivotAndArm) {
    const Ref<Transform> pivot = parking->pivot;
    // The start has already run the setup once. A second run must reuse the pivot and arm, or the
    // truck would collect extra children and the camera could hang from the wrong arm.
    parking->Setup();
    EXPECT_EQ(parking->pivot, pivot);
    EXPECT_EQ(career.truckObject->transform()->childCount(), 1);
    EXPECT_EQ(pivot->childCount(), 1);
}

TEST_F(CameraParkingTest, TheViewSettingsBesideItReceiveTheArmAndTheirReverseFlagPicksTheYawReset) {
    Ref<GameObject> object = GameObject::Create("ParkingWithSettings");
    const Ref<CameraViewSettings> view = object->AddComponent<CameraViewSettings>();
    const Ref<CameraParking> withSettings = object->AddComponent<CameraParking>();
    withSettings->distance = 8.0f;
    Frames(1, kFrame);
    ASSERT_TRUE(withSettings->arm);
    EXPECT_EQ(withSettings->viewSettings, view);
    EXPECT_EQ(view->arm, withSettings->arm);
    // Starting with true makes both resets visible: the yaw first goes to 180 and then has to come
    // back to 0.
    for (bool reverse : {true, false}) {
        view->reverseView = reverse;
        withSettings->ResetYaw();
        EXPECT_FLOAT_EQ(withSettings->targetYaw, reverse ? 180.0f : 0.0f) << reverse;
    }
}

// ---- InputRotationFollower ----

TEST_F(CameraRigTest, TheRotationFollowerTurnsItsPartByRangeTimesValue) {
    Ref<GameObject> wheel = GameObject::Create("SteeringWheel");
    Ref<SteeringWheelFollower> follower = wheel->AddComponent<InputRotationFollower>();
    Ref<VehicleInput> input = GameObject::Create("Input")->AddComponent<VehicleInput>();
    // The input is disabled so that the steering values written by the test stay as they are.
    input->SetEnabled(false);
    follower->source = input;
    input->steering = 0.5f;
    Frames(1, kFrame);
    // Half steering gives 135 degrees, so the full range is 270.
    EXPECT_FLOAT_EQ(follower->currentAngle, 135.0f);
    EXPECT_NEAR(wheel->transform()->localEulerAngles().z, 135.0f, 1e-3f);
    follower->invert = true;
    follower->useYAxis = true;
    input->steering = 0.25f;
    Frames(1, kFrame);
    // A quarter of 270 is 67.5, and the invert flag turns the sign.
    EXPECT_FLOAT_EQ(follower->currentAngle, -67.5f);
}

}  // namespace
}  // namespace longhaul::test
