/*
 * Covers the garage's orbit camera and the probes that look for a free place for it. The orbit
 * tests call the camera's methods directly, as the fixture leaves the component disabled; one test
 * enables it to let frames move it. The setters store raw values, and limits are applied when
 * Orbit runs. The probe tests build walls from box colliders, run a frame so that physics knows
 * them, and compare the returned distance or pitch with the debug lines and the logged errors. A
 * second fixture adds a distance follower and a placement probe under the camera.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "game/environment/GarageOrbitCamera.h"
#include "game/environment/GarageProbes.h"
#include "game/vehicle/VehicleChassis.h"
#include "platform/input/Input.h"
#include "platform/io/Screen.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// A 326-dpi screen and the menu's main camera with the orbit camera (left to the test's own
// calls: its frame message is off), orbiting a truck stand-in at the origin, in 0.02 s frames.
class GarageCameraTest : public engine::test::PlatformTest {
protected:
    static constexpr double kFrame = 0.02;

    void SetUp() override {
        PlatformTest::SetUp();
        // The pinch zoom divides by the screen density, so the tests need a fixed one.
        Screen::SetDpi(326.0f);
        truck = GameObject::Create("Truck");
        cameraObject = GameObject::Create("Main Camera");
        cameraObject->SetTag(std::string(Camera::kMainCameraTag));
        cameraObject->AddComponent<Camera>();
        orbit = cameraObject->AddComponent<GarageOrbitCamera>();
        orbit->SetEnabled(false);
        orbit->target = truck->transform();
        Frames(1, kFrame);
    }


    Ref<GameObject> truck;
    Ref<GameObject> cameraObject;
    Ref<GarageOrbitCamera> orbit;
};

// ---- GarageOrbitCamera ----

TEST_F(GarageCameraTest, PinchZoomIsScaledByTheScreenDensityAndClamped) {
    orbit->pinchEnabled = true;
    SpreadTouches(20.0f);  // 40 px apart
    // Spreading the fingers gives a negative delta, which shortens the distance: the camera comes
    // closer.
    EXPECT_FLOAT_EQ(orbit->GetPinchDelta(), -20.0f);

    struct Case {
        float dpi, from, expected;
    };
    // At 326 dpi the pinch takes off 1.5 m, and at half that density twice as much: 15 - 3 = 12.
    // From 10.5 the result would be 9, which the minimum lifts to 10. An unknown density of 0
    // gives no zoom, but the limit still applies, so 25 becomes 20.
    for (const Case c : {Case{326.0f, 15.0f, 13.5f}, Case{326.0f, 10.5f, 10.0f}, Case{163.0f, 15.0f, 12.0f},
                         Case{0.0f, 15.0f, 15.0f}, Case{0.0f, 25.0f, 20.0f}}) {
        Screen::SetDpi(c.dpi);
        orbit->desiredDistance = c.from;
        orbit->Orbit();
        EXPECT_NEAR(orbit->desiredDistance, c.expected, 1e-4f) << "dpi " << c.dpi << " from " << c.from;
    }
}

TEST_F(GarageCameraTest, PinchNeedsExactlyTwoTouchesAndThePinchSwitch) {
    SpreadTouches(20.0f);
    EXPECT_EQ(orbit->GetPinchDelta(), 0.0f) << "pinch off";
    orbit->pinchEnabled = true;
    Touch one;
    Input::SetTouches({one});
    EXPECT_EQ(orbit->GetPinchDelta(), 0.0f);
    Touch a, b, c;
    b.fingerId = 1;
    c.fingerId = 2;
    // The first two touches move apart as in a real pinch, so only the third finger can be the
    // reason for the zero.
    a.deltaPosition = Vector2(-20.0f, 0.0f);
    b.position = Vector2(100.0f, 0.0f);
    b.deltaPosition = Vector2(20.0f, 0.0f);
    Input::SetTouches({a, b, c});
    EXPECT_EQ(orbit->GetPinchDelta(), 0.0f);
}

TEST_F(GarageCameraTest, HorizontalTurnsClampTheInputAndWrapOnce) {
    // The input is held to 230 and halved, so the angle goes from 0 to 115. The first turn back
    // returns it to 0, the second leads to -115, and adding 360 gives 245.
    orbit->RotateHorizontal(1000.0f);
    EXPECT_NEAR(orbit->horizontalAngle, 115.0f, 1e-3f) << "1000 acts as 230";
    orbit->RotateHorizontal(-1000.0f);
    orbit->RotateHorizontal(-1000.0f);
    EXPECT_NEAR(orbit->horizontalAngle, 245.0f, 1e-3f) << "-115 from 0 wraps to 245";

    // At most one full turn is taken off or added: 725 ends at 365, not at 5. Exactly 360 is left
    // as it is.
    for (const auto& [from, wrapped] : {std::pair{365.0f, 5.0f}, {725.0f, 365.0f}, {-10.0f, 350.0f}, {360.0f, 360.0f}}) {
        orbit->horizontalAngle = from;
        orbit->WrapHorizontalAngle();
        EXPECT_FLOAT_EQ(orbit->horizontalAngle, wrapped) << from;
        orbit->SetYaw(from);
        EXPECT_FLOAT_EQ(orbit->horizontalAngle, wrapped) << "set yaw " << from;
    }
    orbit->RotateVertical(10.0f);
    // Below the lower limit of 0, because turning does not clamp; the next Orbit does.
    EXPECT_NEAR(orbit->verticalAngle, -1.2f, 1e-5f);
}

TEST_F(GarageCameraTest, ControlValuesAreClampedOnTheNextUpdate) {
    orbit->SetVerticalAngle(-10.0f);
    orbit->SetDistance(25.0f);
    // The getter returns the raw value until Orbit brings it into 0 to 80; the distance is held to
    // 10 to 20 in the same call.
    EXPECT_EQ(orbit->GetVerticalAngle(), -10.0f);
    EXPECT_EQ(orbit->desiredDistance, 25.0f);
    orbit->Orbit();
    EXPECT_EQ(orbit->GetVerticalAngle(), 0.0f);
    EXPECT_EQ(orbit->desiredDistance, 20.0f);
    orbit->SetPitch(95.0f);
    orbit->Orbit();
    EXPECT_EQ(orbit->GetVerticalAngle(), 80.0f);
}

TEST_F(GarageCameraTest, TheCameraCirclesItsTargetInUnscaledTime) {
    truck->transform()->SetPosition({3.0f, 0.0f, 4.0f});
    orbit->SetYaw(90.0f);
    orbit->SetEnabled(true);
    // With the time scale at 0, scaled frame time would be 0 and the camera would never arrive.
    Time::SetTimeScale(0.0f);
    // Long enough for the smoothed motion to settle, which is why the checks below can use small
    // tolerances.
    Seconds(10.0, kFrame);
    // Heading 90: the camera sits 10 m to the truck's -x, 5 m up, looking along +x.
    EXPECT_NEAR(orbit->GetDistance(), 10.0f, 1e-4f);
    EXPECT_LT(Vector3::Distance(cameraObject->transform()->position(), {-7.0f, 5.0f, 4.0f}), 1e-2f);
    EXPECT_LT(Vector3::Distance(cameraObject->transform()->forward(), {1.0f, 0.0f, 0.0f}), 1e-3f);
    EXPECT_EQ(orbit->targetPosition, truck->transform()->position());

    orbit->target = nullptr;
    cameraObject->transform()->SetPosition(Vector3::zero);
    orbit->SetDistance(15.0f);
    Frames(5, kFrame);
    EXPECT_EQ(cameraObject->transform()->position(), Vector3::zero) << "no target: nothing moves";
    EXPECT_EQ(orbit->desiredDistance, 15.0f);
}

TEST_F(GarageCameraTest, TheDistanceFollowerSitsOnTheViewAxisAtTheOrbitDistance) {
    Ref<GameObject> child = GameObject::Create("Follower");
    child->transform()->SetParent(cameraObject->transform());
    Ref<OrbitDistanceFollower> follower = child->AddComponent<OrbitDistanceFollower>();
    // The follower finds its camera as soon as it is added, with no frame in between.
    ASSERT_EQ(follower->orbitCamera, orbit);
    orbit->currentDistance = 12.0f;
    cameraObject->transform()->SetRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    // A yaw of 90 degrees turns the view axis to +x, so 12 m ahead is (12, 0, 0) in the world.
    // Asking for the position also moves the child there, as the local position below shows.
    EXPECT_LT(Vector3::Distance(follower->GetPosition(), {12.0f, 0.0f, 0.0f}), 1e-4f);
    EXPECT_EQ(child->transform()->localPosition(), Vector3(0.0f, 0.0f, 12.0f));
}

// ---- GarageObstructionProbe ----

// Walls across the z axis at z = +-0.2 m around the origin.
void AddWallsAroundOrigin() {
    // Close enough to the origin that the casts to both +0.5 and -0.5 hit a wall; the search can
    // then never succeed.
    for (float z : {0.2f, -0.2f}) {
        Ref<GameObject> wall = GameObject::Create("Wall");
        wall->transform()->SetPosition({0.0f, 0.0f, z});
        wall->AddComponent<BoxCollider>()->SetSize({10.0f, 10.0f, 0.05f});
    }
}

TEST_F(GarageCameraTest, ObstructionDistanceSearchShortensByAMetreAndThenFlips) {
    Ref<GarageObstructionProbe> probe = cameraObject->AddComponent<GarageObstructionProbe>();
    AddWallsAroundOrigin();
    Frames(1, kFrame);
    Debug::ClearDrawnLines();
    EXPECT_EQ(probe->FindClearDistance(Vector3::zero, {0.0f, 0.0f, 3.5f}), 0.0f);
    const std::vector<DebugLine> lines = Debug::drawnLines();
    ASSERT_EQ(lines.size(), 10u);
    // Each cast is 1 m shorter than the one before, starting from 3.5. Taking 1 m off the 0.5 m
    // vector turns it round to -0.5, and from then on it flips between the two. The search gives
    // up after ten casts, logs an error and returns 0.
    const float ends[] = {2.5f, 1.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LT(Vector3::Distance(lines[i].end, {0.0f, 0.0f, ends[i]}), 1e-4f) << "cast " << i;
        EXPECT_EQ(lines[i].color, Color::red);
    }
    EXPECT_EQ(CountLog(LogType::Error, "no clear distance"), 1);

    // One wall at 2 m: the 2.5 m cast is blocked, the 1.5 m one is clear.
    Ref<GameObject> wall = GameObject::Create("Far wall");
    // The cast starts at z = 10, so this wall is 2 m ahead, and the two walls around the origin
    // are out of the way.
    wall->transform()->SetPosition({0.0f, 0.0f, 12.0f});
    wall->AddComponent<BoxCollider>()->SetSize({10.0f, 10.0f, 0.05f});
    Frames(1, kFrame);
    EXPECT_NEAR(probe->FindClearDistance({0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 13.5f}), 1.5f, 1e-4f);
}

TEST_F(GarageCameraTest, ObstructionPitchSearchStepsADegreeUntilTheEyeSeesThePoint) {
    Ref<GarageObstructionProbe> probe = cameraObject->AddComponent<GarageObstructionProbe>();
    Frames(1, kFrame);
    // The probe creates this helper when it starts, so the frame above has to come first.
    ASSERT_TRUE(probe->pivotHelper);
    // Nothing in the way: the first step (1 degree) is clear.
    const float clear = probe->FindClearPitch(0, {0.0f, 0.0f, -10.0f}, Vector3::zero, {0.0f, 1.0f, -20.0f}, 0.0f,
                                              0.0f, 80.0f);
    EXPECT_NEAR(clear, 1.0f, 1e-3f);
    // A wall between the eye and every turned point: direction 0 runs past the maximum.
    Ref<GameObject> wall = GameObject::Create("Wall");
    wall->transform()->SetPosition({0.0f, 0.0f, -15.0f});
    wall->AddComponent<BoxCollider>()->SetSize({100.0f, 100.0f, 0.1f});
    Frames(1, kFrame);
    // The last argument is the largest pitch, here 10 degrees, so the search is soon exhausted.
    // Direction 0 then returns -1 and direction 1 returns 0, each with its own error.
    EXPECT_EQ(probe->FindClearPitch(0, {0.0f, 0.0f, -10.0f}, Vector3::zero, {0.0f, 1.0f, -20.0f}, 0.0f, 0.0f, 10.0f),
              -1.0f);
    EXPECT_EQ(CountLog(LogType::Error, "no clear pitch"), 1);
    EXPECT_EQ(probe->FindClearPitch(1, {0.0f, 0.0f, -10.0f}, Vector3::zero, {0.0f, 1.0f, -20.0f}, 0.0f, 0.0f, 10.0f),
              0.0f);
    EXPECT_EQ(CountLog(LogType::Error, "every pitch step is blocked"), 1);
}

TEST_F(GarageCameraTest, CeilingsAndClearances) {
    // A hit counts as a ceiling when its normal points down with y below about -0.8: -0.81 does,
    // -0.79 does not.
    for (const auto& [y, ceiling] : {std::pair{-0.81f, true}, {-0.79f, false}, {-1.0f, true}, {0.5f, false}}) {
        RaycastHit hit;
        hit.normal = Vector3(0.0f, y, 0.0f);
        EXPECT_EQ(GarageObstructionProbe::IsCeilingHit(hit), ceiling) << y;
    }
    Ref<GarageObstructionProbe> probe = cameraObject->AddComponent<GarageObstructionProbe>();
    cameraObject->transform()->SetPosition({0.0f, 50.0f, 0.0f});
    Ref<GameObject> roof = GameObject::Create("Roof");
    // The roof is 0.1 m thick, so its underside is at 50.75, or 0.75 m above the camera, which is
    // too little headroom. Nothing lies below, so the floor check passes.
    roof->transform()->SetPosition({0.0f, 50.8f, 0.0f});
    roof->AddComponent<BoxCollider>()->SetSize({10.0f, 0.1f, 10.0f});
    Frames(1, kFrame);
    EXPECT_FALSE(probe->HasHeadroom());
    EXPECT_TRUE(probe->HasFloorClearance());
    EXPECT_EQ(CountLog(LogType::Error, "headroom"), 1);
}

// ---- CameraPlacementProbe ----

// The orbit camera at (0, 0, -10) looking along +z with a follower 10 m ahead and the probe.
class PlacementProbeTest : public GarageCameraTest {
protected:
    void SetUp() override {
        GarageCameraTest::SetUp();
        cameraObject->transform()->SetPosition({0.0f, 0.0f, -10.0f});
        // Puts the follower, and with it the point the camera circles, at the origin: -10 + 10
        // along z.
        orbit->currentDistance = 10.0f;
        Ref<GameObject> follow = GameObject::Create("Follower");
        follow->transform()->SetParent(cameraObject->transform(), false);
        follower = follow->AddComponent<OrbitDistanceFollower>();
        Ref<GameObject> probeObject = GameObject::Create("Probe");
        probeObject->transform()->SetParent(cameraObject->transform(), false);
        probe = probeObject->AddComponent<CameraPlacementProbe>();
        // The probe looks up its camera and follower when it starts, so both are in place before
        // this frame.
        Frames(1, kFrame);
        // Drops lines drawn during start-up, so a test counts only its own.
        Debug::ClearDrawnLines();
    }

    Ref<OrbitDistanceFollower> follower;
    Ref<CameraPlacementProbe> probe;
};

TEST_F(PlacementProbeTest, FindsItsCameraFollowerAndPivot) {
    EXPECT_EQ(probe->orbitCamera, orbit);
    EXPECT_EQ(probe->orbitTransform, cameraObject->transform());
    EXPECT_EQ(probe->distanceFollower, follower);
    ASSERT_TRUE(probe->pivotObject);
    EXPECT_EQ(probe->pivotObject->parent(), follower->transform());
    EXPECT_EQ(probe->transform()->position(), cameraObject->transform()->position());
    probe->PlacePivotObject();
    EXPECT_LT(Vector3::Distance(probe->pivotObject->position(), Vector3::zero), 1e-4f);
}

TEST_F(PlacementProbeTest, RangeFollowsTheTruckSpeedWithinItsLimits) {
    // Without a chassis the speed is 0, and the range falls to its minimum.
    EXPECT_EQ(probe->GetTruckSpeed(), 0.0f);
    EXPECT_EQ(probe->GetProbeRange(), 0.5f);
    Ref<GameObject> truckObject = GameObject::Create("Truck chassis");
    // Kept inactive so that the chassis only holds the speed the cases write and runs no vehicle
    // logic.
    truckObject->SetActive(false);
    probe->truckChassis = truckObject->AddComponent<VehicleChassis>();
    // The range is a quarter of the speed, between 0.5 and 60 m: 1 gives 0.25 and is raised to
    // 0.5, 10 gives 2.5, and 1000 gives 250 and is cut to 60.
    for (const auto& [speed, range] : {std::pair{1.0f, 0.5f}, {10.0f, 2.5f}, {1000.0f, 60.0f}}) {
        probe->truckChassis->forwardSpeed = speed;
        EXPECT_FLOAT_EQ(probe->GetProbeRange(), range) << speed;
        Debug::ClearDrawnLines();
        EXPECT_FALSE(probe->IsBlocked());
        const std::vector<DebugLine> lines = Debug::drawnLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].color, Color::green);
        EXPECT_FLOAT_EQ(lines[0].duration, 0.4f);
        // The ray runs backwards from the camera, towards -z, over exactly the range.
        EXPECT_NEAR(lines[0].end.z - lines[0].start.z, -range, 1e-4f);
    }
}

TEST_F(PlacementProbeTest, SphereChecksUseTheirTwoRadii) {
    Ref<GameObject> rock = GameObject::Create("Rock");
    // The camera is at z = -10, so the rock is 0.6 m to its side: outside the inner sphere but
    // within the wider one. At 0.3 m it is within the inner one too.
    rock->transform()->SetPosition({0.6f, 0.0f, -10.0f});
    rock->AddComponent<SphereCollider>()->SetRadius(0.01f);
    Frames(1, kFrame);
    EXPECT_FALSE(probe->IsInsideObstacle());
    EXPECT_TRUE(probe->IsNearObstacle());
    rock->transform()->SetPosition({0.3f, 0.0f, -10.0f});
    // Physics needs a frame to see the rock at its new place.
    Frames(1, kFrame);
    EXPECT_TRUE(probe->IsInsideObstacle());
}

TEST_F(PlacementProbeTest, ShortenVectorTakesOffALengthAndRefusesZero) {
    // The length of (3, 4, 0) is 5; taking off 1 leaves 4 / 5 of each part, (2.4, 3.2, 0). A zero
    // vector has no direction to shorten along, so it comes back unchanged with an error.
    EXPECT_LT(Vector3::Distance(CameraPlacementProbe::ShortenVector({3.0f, 4.0f, 0.0f}, 1.0f), {2.4f, 3.2f, 0.0f}),
              1e-5f);
    EXPECT_EQ(CameraPlacementProbe::ShortenVector(Vector3::zero, 2.0f), Vector3::zero);
    EXPECT_EQ(CountLog(LogType::Error, "zero vector"), 1);
}

TEST_F(PlacementProbeTest, DistanceSearchShortensCumulativelyAndDrawsItsStart) {
    // A wall 0.5 m behind the first try (9 m from the centre) blocks it; the next (7 m) is clear.
    Ref<GameObject> wall = GameObject::Create("Wall");
    wall->transform()->SetPosition({0.0f, 0.0f, -9.5f});
    wall->AddComponent<BoxCollider>()->SetSize({10.0f, 10.0f, 0.05f});
    Frames(1, kFrame);
    Debug::ClearDrawnLines();
    // The amount taken off grows with each try and adds up: 10 - 1 = 9 is blocked, and 9 - 2 = 7
    // is clear.
    EXPECT_NEAR(probe->FindClearDistance(), 7.0f, 1e-4f);
    const std::vector<DebugLine> lines = Debug::drawnLines();
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0].color, Color::blue);
    for (const DebugLine& line : lines) EXPECT_FLOAT_EQ(line.duration, 0.4f);
}

TEST_F(PlacementProbeTest, PitchSearchRaisesTheCameraUntilClear) {
    // A wall just behind the camera's start: pitching up lifts the camera over it.
    Ref<GameObject> wall = GameObject::Create("Wall");
    wall->transform()->SetPosition({0.0f, 0.0f, -10.5f});
    wall->AddComponent<BoxCollider>()->SetSize({10.0f, 2.0f, 0.05f});
    Frames(1, kFrame);
    Debug::ClearDrawnLines();
    const float pitch = probe->FindClearPitch(80.0f);
    EXPECT_GT(pitch, 0.0f);
    EXPECT_LE(pitch, 80.0f);
    // Vectors of the three channels can be ordered, which a set needs. Other colours may turn up
    // as well, so only the presence of red and green is checked.
    std::set<std::vector<float>> colours;
    for (const DebugLine& line : Debug::drawnLines()) {
        colours.insert({line.color.r, line.color.g, line.color.b});
        EXPECT_FLOAT_EQ(line.duration, 0.4f);
    }
    EXPECT_TRUE(colours.count({1.0f, 0.0f, 0.0f})) << "a blocked step is red";
    EXPECT_TRUE(colours.count({0.0f, 1.0f, 0.0f})) << "the clear step is green";
}

TEST_F(PlacementProbeTest, PitchSearchBoxedInEndsAfterAFullTurn) {
    Ref<GameObject> box = GameObject::Create("Box");
    // The box reaches 50 m from its centre in each direction, so the whole 10 m circle around the
    // origin lies inside it. No step can be clear, and only the step limit ends the search.
    box->transform()->SetPosition({0.0f, 0.0f, -5.0f});
    box->AddComponent<BoxCollider>()->SetSize({100.0f, 100.0f, 100.0f});
    Frames(1, kFrame);
    Debug::ClearDrawnLines();
    EXPECT_EQ(probe->FindClearPitch(95.0f), -1.0f);
    int red = 0;
    for (const DebugLine& line : Debug::drawnLines()) red += line.color == Color::red ? 1 : 0;
    // One red line for each step shows that the search tried the full number before it returned
    // -1.
    EXPECT_EQ(red, CameraPlacementProbe::kMaxPitchSteps);
    EXPECT_EQ(CountLog(LogType::Error, "full turn"), 1);
}

}  // namespace
}  // namespace longhaul::test
