/*
 * Tests the chase camera, the follow and orbit camera and the touch-driven mover against a vehicle
 * whose rigidbody has gravity off. Most tests disable the component and call its step or place
 * method with a chosen frame time, so the results follow from the arguments and not from the
 * player loop. Frames are run only where a component must start or where physics must take up a
 * new collider. The chase camera moves the main camera found in the scene, while the follow camera
 * moves its own object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/environment/CameraRig.h"
#include "game/environment/ChaseCamera.h"
#include "platform/input/Input.h"
#include "platform/io/Screen.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/time/PlayerLoop.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

class FollowCamerasTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Ref<GameObject> eye = GameObject::Create("Main Camera");
        eye->SetTag(std::string(Camera::kMainCameraTag));
        camera = eye->AddComponent<Camera>();
        vehicle = GameObject::Create("Vehicle");
        body = vehicle->AddComponent<Rigidbody>();
        // Keeps the vehicle where a test puts it while frames run.
        body->SetUseGravity(false);
    }
    Ref<Camera> camera;
    Ref<GameObject> vehicle;
    Ref<Rigidbody> body;
};

TEST_F(FollowCamerasTest, TheChaseCamerasViewAndDistanceFollowTheSpeed) {
    struct Case {
        float speed, fov, distance;
    };
    // The values fit a share t = speed / 60 kept between 0.01 and 1, with a view of 40 + 25 t and
    // a distance of 7.5 - t. At rest t is 0.01, which gives 40.25 and 7.49; 30 m/s gives 52.5 and
    // 7; from 60 m/s on nothing changes.
    for (const Case c : {Case{0, 40.25f, 7.49f}, Case{30, 52.5f, 7.0f}, Case{60, 65, 6.5f}, Case{90, 65, 6.5f}}) {
        SCOPED_TRACE(::testing::Message() << c.speed << " m/s");
        EXPECT_NEAR(ChaseCamera::FieldOfViewFor(c.speed), c.fov, 1e-4f);
        EXPECT_NEAR(ChaseCamera::DistanceFor(c.speed), c.distance, 1e-4f);
    }
}

TEST_F(FollowCamerasTest, AWallPutsTheChaseCameraAtTheHitOnThePivotsHeightAndAStandingVehicleKeepsItsDirection) {
    Ref<ChaseCamera> chase = GameObject::Create("Chase")->AddComponent<ChaseCamera>();
    chase->target = vehicle->transform();
    chase->ignoredLayers = ~1;  // the ray tests the default layer
    // The component needs one frame to start; after that it is disabled so that only the direct
    // calls below move the camera.
    PlayerLoop::RunFrame(0.02);
    chase->SetEnabled(false);
    chase->lookDirection = chase->smoothedVelocity = Vector3(0, 0, 1);
    chase->StepVelocity(0.02f);
    EXPECT_LT(Vector3::Distance(chase->lookDirection, {0, 0, 1}), 1e-6f) << "standing still keeps the direction";

    chase->Place();
    // The pivot is 1 m above the vehicle, and the camera stands the resting distance of 7.49 m
    // behind it along the look direction.
    EXPECT_LT(Vector3::Distance(camera->transform()->position(), {0, 1, -7.49f}), 1e-3f);
    EXPECT_NEAR(camera->fieldOfView, 40.25f, 1e-4f);

    Ref<GameObject> wall = GameObject::Create("Wall");
    wall->transform()->SetPosition({0, 1, -4.5f});
    wall->AddComponent<BoxCollider>()->SetSize({10, 10, 1});
    // Gives physics a frame to register the wall before the ray is cast.
    PlayerLoop::RunFrame(0.02);
    chase->Place();
    // The wall is 1 m thick around z = -4.5, so its near face is at -4. The camera goes exactly
    // there and keeps its height of 1 m.
    EXPECT_LT(Vector3::Distance(camera->transform()->position(), {0, 1, -4.0f}), 1e-3f);
}

TEST_F(FollowCamerasTest, AChaseCameraWithoutARigidbodyStopsWithOneLine) {
    // Removed before the camera exists, so its start already finds no body. Five frames must still
    // log a single line.
    Object::DestroyImmediate(body);
    Ref<ChaseCamera> chase = GameObject::Create("Chase")->AddComponent<ChaseCamera>();
    chase->target = vehicle->transform();
    PlayerLoop::RunFrames(5, 0.02);
    EXPECT_EQ(CountLog(LogType::Error, "no Rigidbody"), 1);
}

TEST_F(FollowCamerasTest, TheOrbitKeepsItsPitchAndZoomLimits) {
    Ref<FollowOrbitCamera> orbit = GameObject::Create("Orbit")->AddComponent<FollowOrbitCamera>();
    orbit->SetEnabled(false);
    orbit->target = vehicle->transform();
    orbit->mode = FollowOrbitCamera::kOrbit;
    orbit->minDistance = 4.0f;
    orbit->maxDistance = 30.0f;
    orbit->distance = 10.0f;
    orbit->Place(0.0f, 0.0f, 1.0f, 0.02f);
    EXPECT_FLOAT_EQ(orbit->distance, 5.0f) << "5 m per zoom unit per frame";
    // A negative vertical input raises the pitch, here into its upper limit. The zoom would take
    // the distance from 5 to 0, and the minimum holds it at 4.
    orbit->Place(0.0f, -100.0f, 1.0f, 0.02f);
    EXPECT_FLOAT_EQ(orbit->orbitY, 80.0f);
    EXPECT_FLOAT_EQ(orbit->distance, 4.0f);
    // Zooming out by 10 units adds 50 m, 4 + 50 = 54, which the maximum cuts to 30.
    orbit->Place(0.0f, 100.0f, -10.0f, 0.02f);
    EXPECT_FLOAT_EQ(orbit->orbitY, -20.0f);
    EXPECT_FLOAT_EQ(orbit->distance, 30.0f);
    // A full turn is added first, -370 + 360 = -10, and only then are the limits applied; clamping
    // the raw angle would give -20.
    EXPECT_FLOAT_EQ(FollowOrbitCamera::ClampAngle(-370.0f, -20.0f, 80.0f), -10.0f);
}

// As it comes, the smooth follow rises to 2.5 m over the vehicle at 2 per second and looks down
// at the vehicle's own origin, and the orbit zooms in no closer than 4 m.
TEST_F(FollowCamerasTest, TheFollowCameraAsItComesFollowsLowAndLooksAtTheVehicle) {
    vehicle->transform()->SetPosition({0, 1, 0});
    Ref<FollowOrbitCamera> follow = GameObject::Create("Follow")->AddComponent<FollowOrbitCamera>();
    follow->SetEnabled(false);
    follow->target = vehicle->transform();
    follow->Place(0.0f, 0.0f, 0.0f, 0.25f);
    EXPECT_NEAR(follow->transform()->position().y, 0.5f * 3.5f, 1e-4f) << "half way from 0 to 1 + 2.5 m";
    // 2 per second for 0.5 s makes a whole step, so the remaining height is covered at once.
    follow->Place(0.0f, 0.0f, 0.0f, 0.5f);
    const Vector3 eye = follow->transform()->position();
    EXPECT_NEAR(eye.y, 3.5f, 1e-4f);
    const Vector3 toVehicle = (Vector3(0, 1, 0) - eye).normalized();
    EXPECT_LT(Vector3::Distance(follow->transform()->forward(), toVehicle), 1e-4f);

    Ref<FollowOrbitCamera> orbit = GameObject::Create("Orbit")->AddComponent<FollowOrbitCamera>();
    orbit->SetEnabled(false);
    orbit->target = vehicle->transform();
    orbit->mode = FollowOrbitCamera::kOrbit;
    // Ten zoom units ask for 50 m at once, so the distance ends at the default minimum.
    orbit->Place(0.0f, 0.0f, 10.0f, 0.02f);
    EXPECT_FLOAT_EQ(orbit->distance, 4.0f);
}

// A drag on the right half of the screen turns the flown object, one on the left half (the middle
// included) moves it along its own axes; speeds are per pixel of drag per second.
TEST_F(FollowCamerasTest, TheTouchDragMoverTurnsOnTheRightHalfAndMovesOnTheLeft) {
    Screen::SetSize(800, 600);
    struct Case {
        float x;
        Vector2 delta;
        Vector3 position;  // after half a second at the default speeds
        Vector3 angles;
    };
    // The screen is 800 wide, so x = 600 is on the right half and 400 is the middle. Two pixels
    // sideways on the right for 0.5 s turn 10 degrees, that is 10 degrees per pixel per second. On
    // the left, sideways moves along x and upwards along z at 10 m per pixel per second.
    for (const Case& c : {Case{600, {2, 0}, {0, 0, 0}, {0, 10, 0}}, Case{600, {0, -1}, {0, 0, 0}, {5, 0, 0}},
                          Case{100, {1, 2}, {5, 0, 10}, {0, 0, 0}}, Case{400, {0, 1}, {0, 0, 5}, {0, 0, 0}}}) {
        SCOPED_TRACE(::testing::Message() << "x " << c.x << " delta " << c.delta.x << ", " << c.delta.y);
        Ref<TouchDragMover> mover = GameObject::Create("Flyer")->AddComponent<TouchDragMover>();
        mover->SetEnabled(false);
        Touch touch;
        touch.position = Vector2(c.x, 300);
        touch.deltaPosition = c.delta;
        touch.phase = TouchPhase::Moved;
        Input::SetTouches({touch});
        mover->Step(0.5f);
        EXPECT_LT(Vector3::Distance(mover->transform()->position(), c.position), 1e-4f);
        const Quaternion expected = Quaternion::Euler(c.angles.x, c.angles.y, c.angles.z);
        // A quaternion and its negative describe the same rotation, so the sign of the dot product
        // is dropped.
        EXPECT_GT(std::abs(Quaternion::Dot(mover->transform()->rotation(), expected)), 1.0f - 1e-6f);
        // Clears the drag so that it cannot reach into the next case, which builds a new mover at
        // the origin.
        Input::SetTouches({});
        Object::DestroyImmediate(mover->gameObject());
    }
}

TEST_F(FollowCamerasTest, AHardBrakeWithInertiaLagsAndTiltsWithinLimits) {
    Ref<FollowOrbitCamera> cab = GameObject::Create("Cab")->AddComponent<FollowOrbitCamera>();
    cab->SetEnabled(false);
    cab->target = vehicle->transform();
    cab->mode = FollowOrbitCamera::kAttached;
    cab->useInertia = true;
    body->SetVelocity({0, 0, 10});
    // The first step gives the camera a speed to compare with; the next one then sees 10 m/s lost
    // within 0.02 s.
    cab->StepInertia(0.02f);
    body->SetVelocity({0, 0, 0});
    cab->StepInertia(0.02f);
    EXPECT_FLOAT_EQ(cab->inertiaOffset.z, -0.2f);
    EXPECT_FLOAT_EQ(cab->tilt, 4.0f);
    // A far larger change of speed, with a vertical part, which must still leave the tilt within 5
    // degrees either way.
    body->SetVelocity({0, -50, 100});
    cab->StepInertia(0.02f);
    EXPECT_LE(cab->tilt, 5.0f);
    EXPECT_GE(cab->tilt, -5.0f);
}

TEST_F(FollowCamerasTest, TheOverheadModeKeepsItsHeightAndTakesTheHeading) {
    Ref<FollowOrbitCamera> overhead = GameObject::Create("Overhead")->AddComponent<FollowOrbitCamera>();
    overhead->SetEnabled(false);
    overhead->target = vehicle->transform();
    overhead->mode = FollowOrbitCamera::kFixed;
    overhead->transform()->SetPosition({0, 40, 0});
    overhead->transform()->SetEulerAngles({90, 0, 0});
    vehicle->transform()->SetPosition({5, 2, -3});
    vehicle->transform()->SetEulerAngles({0, 30, 0});
    overhead->Place(0.0f, 0.0f, 0.0f, 0.02f);
    // x and z come from the vehicle, while the height of 40 stays the camera's own although the
    // vehicle is at 2.
    EXPECT_LT(Vector3::Distance(overhead->transform()->position(), {5, 40, -3}), 1e-4f);
    EXPECT_NEAR(overhead->transform()->forward().y, -1.0f, 1e-4f);
    // Looking straight down, the camera's up vector lies flat and points along the heading, so its
    // x is the sine of the vehicle's 30 degrees.
    EXPECT_NEAR(overhead->transform()->up().x, std::sin(30.0f * Mathf::Deg2Rad), 1e-4f);
}

}  // namespace
}  // namespace longhaul::test
