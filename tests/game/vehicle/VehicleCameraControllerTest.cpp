/*
 * Checks how the camera controller turns touches, target motion and zoom input into orbit
 * distance, heading and field of view. The fixture puts the controller beside a Camera, assigns
 * the target and runs one frame, after which the tests set fields on the controller and its mode
 * objects. Some tests call a controller method directly, others run fixed frames so that speeds
 * and easing steps can be worked out by hand.
 */
#include <gtest/gtest.h>

#include "game/vehicle/VehicleCameraController.h"
#include "platform/input/Input.h"
#include "platform/io/Screen.h"
#include "platform/render/Camera.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// A camera with the controller 10 m behind a target at the origin, in 1/60 s frames.
class VehicleCameraControllerTest : public engine::test::PlatformTest {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override {
        PlatformTest::SetUp();
        Screen::SetDpi(326.0f);
        target = GameObject::Create("Vehicle")->transform();
        Ref<GameObject> rig = GameObject::Create("Camera");
        rig->transform()->SetPosition(Vector3(0.0f, 5.0f, -10.0f));
        camera = rig->AddComponent<Camera>();
        controller = rig->AddComponent<VehicleCameraController>();
        controller->target = target;
        controller->followCentreOfMass = false;
        Frames(1, kFrame);
    }

    Ref<Transform> target;
    Ref<Camera> camera;
    Ref<VehicleCameraController> controller;
};

TEST_F(VehicleCameraControllerTest, APinchAddsToTheOrbitDistanceByScreenDensity) {
    controller->touchZoom = true;
    Touch a, b;
    b.fingerId = 1;
    a.position = Vector2(105.0f, 0.0f);
    a.deltaPosition = Vector2(5.0f, 0.0f);
    b.position = Vector2(195.0f, 0.0f);
    b.deltaPosition = Vector2(-5.0f, 0.0f);
    // Each finger moved 5 pixels inward, closing the gap from 100 to 90. Closing gives a positive
    // distance, which moves the camera away.
    Input::SetTouches({a, b});
    EXPECT_NEAR(controller->PinchDistance(), 0.1667f, 1e-4f);
    controller->orbitMode->distance = 10.0f;
    // Reading PinchDistance above did not use up the gesture, so LateStep adds the same amount
    // once.
    controller->LateStep();
    EXPECT_NEAR(controller->orbitMode->distance, 10.1667f, 1e-4f);
    // A density of 0 must yield no zoom, not a division by zero.
    Screen::SetDpi(0.0f);
    EXPECT_EQ(controller->PinchDistance(), 0.0f);
}

TEST_F(VehicleCameraControllerTest, NextModeWrapsFromTheLastMode) {
    ASSERT_EQ(controller->modes.size(), 4u);
    controller->modeIndex = 3;
    controller->NextMode();
    EXPECT_EQ(controller->modeIndex, 0);
    controller->NextMode();
    EXPECT_EQ(controller->modeIndex, 1);
}

TEST_F(VehicleCameraControllerTest, AFollowTargetSlowerThanOneMetrePerSecondKeepsItsHeading) {
    CameraFollowMode& follow = *controller->followMode;
    const float heading = follow.headingAngle;
    for (int f = 0; f < 60; ++f) {
        // The target has no body, so its speed shows only in its movement per frame: 0.015 m in
        // 1/60 s is 0.9 m/s.
        target->SetPosition(target->position() + Vector3(0.9f / 60.0f, 0.0f, 0.0f));
        Frames(1, kFrame);
    }
    EXPECT_EQ(follow.headingAngle, heading);
    for (int f = 0; f < 60; ++f) {
        target->SetPosition(target->position() + Vector3(10.0f / 60.0f, 0.0f, 0.0f));
        Frames(1, kFrame);
    }
    EXPECT_GT(follow.headingAngle, 45.0f);  // swinging round toward +x
}

TEST_F(VehicleCameraControllerTest, LookAtZoomLowersTheFieldOfViewTwentyDegreesPerFrame) {
    // The current mode is left before the index is overwritten; look-at is then entered by hand,
    // because writing modeIndex does not call OnEnter.
    controller->ExitMode();
    controller->modeIndex = 3;
    CameraLookAtMode& look = *controller->lookAtMode;
    look.OnEnter(controller->cameraTransform, target, Vector3::zero);
    look.useZoomOverride = true;
    look.zoomOverride = 1.0f;
    // The target starts from 60 and stops at 10.
    const float expected[] = {40.0f, 20.0f, 10.0f, 10.0f};
    for (float fov : expected) {
        const float before = camera->fieldOfView;
        Frames(1, kFrame);
        EXPECT_FLOAT_EQ(look.targetFov, fov);
        // The camera covers 4/60 of the remaining gap each frame, so the first goes from 60 to
        // about 58.67.
        EXPECT_NEAR(camera->fieldOfView, before + (fov - before) * 4.0f / 60.0f, 1e-3f);
    }
    controller->ExitMode();
    EXPECT_EQ(camera->fieldOfView, 60.0f);
}

}  // namespace
}  // namespace longhaul::test
