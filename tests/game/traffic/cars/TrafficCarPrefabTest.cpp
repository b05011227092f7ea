#include <gtest/gtest.h>

#include <algorithm>

#include "CarControllerFixture.h"
#include "game/traffic/cars/TrafficCarKinematicMover.h"
#include "game/traffic/cars/TrafficCarTrailer.h"
#include "game/vehicle/WheelColliderVehicle.h"
#include "platform/assets/Resources.h"
#include "platform/audio/AudioSource.h"
#include "platform/io/Application.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"

namespace longhaul::cars::test {
namespace {

class TrafficCarPrefabTest : public CarTest {
protected:
    void SetUp() override {
        CarTest::SetUp();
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
    EXPECT_NE(int(car->sensorMask), 0);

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
    car->trailerChance = 1.0f;
    Put(car, right, 100, 0);
    ASSERT_TRUE(car->trailer());
    EXPECT_EQ(car->trailer()->wheelColliders.size(), 2u);
    EXPECT_LT(Vector3::Distance(car->trailer()->hitch->position(), car->hitchPoint->position()), 1e-3f);
    EXPECT_EQ(car->joint()->connectedBody(), car->trailer()->GetRigidbody());
    EXPECT_EQ(car->trailer()->GetCar(), car.get());
}

// The lane cars' bodies meet the player's rig: each car's box reaches above the underside of the
// truck's frame and of the trailer's body, so that a car pushed along behind the standing truck
// stops against it instead of passing under it. Heights over the road, each prefab's origin on it.
TEST_F(TrafficCarPrefabTest, TheLaneCarsBodiesReachAboveTheUndersideOfThePlayersRig) {
    const auto lowest = [](const char* prefab, const char* child) {
        Ref<GameObject> object = Object::Instantiate(Resources::Load<GameObject>(prefab));
        EXPECT_TRUE(object) << prefab;
        if (!object) return 0.0f;
        Ref<Transform> part = object->transform()->Find(child);
        EXPECT_TRUE(part) << prefab << " " << child;
        Ref<BoxCollider> box = part ? part->GetComponent<BoxCollider>() : Ref<BoxCollider>();
        return box ? box->bounds().min().y : 0.0f;
    };
    const float frame = lowest("prefabs/trucks/StarterTruck", "Frame");
    float trailer = 0.0f;  // the highest underside of the trailers' bodies
    for (const char* prefab : {"prefabs/trailers/BoxTrailer", "prefabs/trailers/FlatbedTrailer",
                               "prefabs/trailers/LowLoaderTrailer", "prefabs/trailers/TankTrailer"})
        trailer = std::max(trailer, lowest(prefab, "Body"));
    ASSERT_GT(frame, 0.0f);
    ASSERT_GT(trailer, 0.0f);
    for (const char* name : {"prefabs/traffic/SensorCar", "prefabs/traffic/EnforcementCar"}) {
        SCOPED_TRACE(name);
        Ref<GameObject> car = Object::Instantiate(Resources::Load<GameObject>(name));
        ASSERT_TRUE(car);
        Ref<Transform> body = car->transform()->Find("Body");
        ASSERT_TRUE(body);
        const float top = body->GetComponent<BoxCollider>()->bounds().max().y;
        EXPECT_GT(top, frame + 0.2f) << "above the truck's frame";
        EXPECT_GT(top, trailer + 0.2f) << "above the trailers' undersides";
    }
}

}  // namespace
}  // namespace longhaul::cars::test
