/*
 * Loads the sensor car prefab from the project's assets, checks that its components and references
 * are wired, then initialises it and puts it on a lane of a group to make it take a trailer. The
 * order matters: Init comes before the speed and engine sound checks, and the group exists before
 * Put places the car.
 */
#include <gtest/gtest.h>

#include "CarControllerFixture.h"
#include "game/traffic/cars/TrafficCarKinematicMover.h"
#include "game/traffic/cars/TrafficCarTrailer.h"
#include "game/vehicle/WheelColliderVehicle.h"
#include "platform/assets/Resources.h"
#include "platform/audio/AudioSource.h"
#include "platform/io/Application.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul::cars::test {
namespace {

class TrafficCarPrefabTest : public CarTest {
protected:
    void SetUp() override {
        CarTest::SetUp();
        // Set before a test body runs, so that Resources::Load finds the prefab in the assets
        // directory given by the build.
        Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    }
};

TEST_F(TrafficCarPrefabTest, TheSensorCarIsWiredAndTakesItsTrailerOnAGroupLane) {
    Ref<GameObject> prefab = Resources::Load<GameObject>("prefabs/traffic/SensorCar");
    ASSERT_TRUE(prefab);
    Ref<GameObject> object = Object::Instantiate(prefab);
    Ref<TrafficCarController> car = object->GetComponent<TrafficCarController>();
    ASSERT_TRUE(car);
    ASSERT_TRUE(object->GetComponent<TrafficCarKinematicMover>());
    ASSERT_TRUE(object->GetComponent<WheelColliderVehicle>());
    EXPECT_TRUE(car->leftBlinker);
    EXPECT_TRUE(car->rightBlinker);
    EXPECT_FALSE(car->leftBlinker->activeSelf());
    EXPECT_TRUE(car->hitchPoint);
    EXPECT_EQ(car->trailerPrefabs.size(), 1u);
    ASSERT_TRUE(car->engineSoundPrefab);
    // An empty mask selects no layer, so the car's rays would hit nothing.
    EXPECT_NE(int(car->sensorMask), 0);

    // Moved off the origin before Init, so that an engine sound left at the world origin would
    // show up as a local offset of 100 m in the check below.
    object->transform()->SetPosition(Vector3(0, 0, 100));
    car->Init();
    EXPECT_GE(car->maxSpeed(), car->maxSpeedLow);
    EXPECT_LE(car->maxSpeed(), car->maxSpeedHigh);
    ASSERT_TRUE(car->engineSound());
    EXPECT_EQ(car->engineSound()->transform()->parent(), object->transform());
    EXPECT_LT(car->engineSound()->transform()->localPosition().magnitude(), 1e-5f);

    Ref<TrafficCarLane> left = Lane("Left", -3.5f, 500);
    Ref<TrafficCarLane> right = Lane("Right", 0, 500);
    Group({left, right});
    // A chance of 1 takes the luck out of the trailer draw.
    car->trailerChance = 1.0f;
    Put(car, right, 100, 0);
    ASSERT_TRUE(car->trailer());
    EXPECT_EQ(car->trailer()->wheelColliders.size(), 2u);
    EXPECT_LT(Vector3::Distance(car->trailer()->hitch->position(), car->hitchPoint->position()), 1e-3f);
    EXPECT_EQ(car->joint()->connectedBody(), car->trailer()->GetRigidbody());
    EXPECT_EQ(car->trailer()->GetCar(), car.get());
}

}  // namespace
}  // namespace longhaul::cars::test
