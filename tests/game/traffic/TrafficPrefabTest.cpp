#include <gtest/gtest.h>

#include "game/traffic/TrafficCarDriver.h"
#include "game/traffic/TrafficManager.h"
#include "game/traffic/TrafficTrailer.h"
#include "game/traffic/TrafficVehicle.h"
#include "game/traffic/TrafficVehicleLights.h"
#include "platform/assets/Resources.h"
#include "platform/io/Application.h"
#include "platform/physics/Collider.h"
#include "platform/physics/WheelCollider.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

class TrafficPrefabTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    }
};

TEST_F(TrafficPrefabTest, EveryTrafficVehiclePrefabIsWiredForTheManager) {
    const struct {
        const char* name;
        bool towsTrailer;
    } cases[] = {{"TrafficCarA", false}, {"TrafficCarB", false}, {"TrafficTruck", true}, {"SpeedCheckCar", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<GameObject> prefab = Resources::Load<GameObject>(std::string("prefabs/traffic/") + c.name);
        ASSERT_TRUE(prefab);
        Ref<GameObject> car = Object::Instantiate(prefab);
        Ref<TrafficVehicle> vehicle = car->GetComponent<TrafficVehicle>();
        Ref<TrafficCarDriver> driver = car->GetComponent<TrafficCarDriver>();
        ASSERT_TRUE(vehicle);
        ASSERT_TRUE(driver);
        EXPECT_EQ(vehicle->driver, driver);
        EXPECT_EQ(driver->agent, vehicle);
        EXPECT_EQ(driver->body, car->GetComponent<Rigidbody>());
        EXPECT_EQ(driver->steerWheels.size(), 2u);
        EXPECT_EQ(driver->driveWheels.size(), 2u);
        for (const auto& wheel : driver->steerWheels) EXPECT_TRUE(wheel);
        EXPECT_EQ(vehicle->towsTrailer, c.towsTrailer);
        ASSERT_EQ(vehicle->renderers.size(), 1u);
        EXPECT_TRUE(vehicle->renderers[0]);
        EXPECT_TRUE(vehicle->hitchPoint);
        Ref<TrafficVehicleLights> lights = car->GetComponent<TrafficVehicleLights>();
        ASSERT_TRUE(lights);
        EXPECT_EQ(lights->lightRenderers.size(), 1u);
        EXPECT_TRUE(car->GetComponent<TrafficEngineSound>()->engineAudio);
        EXPECT_EQ(car->layer(), 11) << "the traffic layer";
        EXPECT_EQ(prefab->name() == TrafficManager::kSpeedCheckPrefabName, std::string(c.name) == "SpeedCheckCar");
    }
}

// Near the player a traffic vehicle drives on its wheels. The spawner puts the body's origin on
// the road, so each wheel's suspension ray (down from its centre, radius plus travel long) has to
// start above the road and reach it, and the body's box has to ride above it.
TEST_F(TrafficPrefabTest, EveryTrafficVehiclesWheelsReachTheRoadUnderItsOrigin) {
    for (const char* name : {"TrafficCarA", "TrafficCarB", "TrafficTruck", "SpeedCheckCar"}) {
        SCOPED_TRACE(name);
        Ref<GameObject> car = Object::Instantiate(Resources::Load<GameObject>(std::string("prefabs/traffic/") + name));
        ASSERT_TRUE(car);
        Ref<TrafficCarDriver> driver = car->GetComponent<TrafficCarDriver>();
        for (const auto* wheels : {&driver->steerWheels, &driver->driveWheels}) {
            for (const Ref<WheelCollider>& wheel : *wheels) {
                const float centre = wheel->transform()->localPosition().y;
                EXPECT_GT(centre, 0.0f) << wheel->gameObject()->name() << " starts above the road";
                EXPECT_LT(centre - wheel->radius - wheel->suspensionDistance, 0.0f) << wheel->gameObject()->name() << " reaches it";
            }
        }
        Ref<BoxCollider> box = car->GetComponent<BoxCollider>();
        ASSERT_TRUE(box);
        EXPECT_GT(box->center().y - box->size().y / 2.0f, 0.0f) << "the body rides above the road";
    }
}

TEST_F(TrafficPrefabTest, TheTrailerPrefabHangsOnItsJoint) {
    Ref<GameObject> prefab = Resources::Load<GameObject>("prefabs/traffic/TrafficTrailerBox");
    ASSERT_TRUE(prefab);
    Ref<TrafficTrailer> trailer = Object::Instantiate(prefab)->GetComponent<TrafficTrailer>();
    ASSERT_TRUE(trailer);
    EXPECT_TRUE(trailer->joint);
    EXPECT_TRUE(trailer->body);
    EXPECT_TRUE(trailer->couplingPoint);
    EXPECT_EQ(trailer->wheels.size(), 2u);
    EXPECT_FLOAT_EQ(trailer->length, 10.0f);
}

}  // namespace
}  // namespace longhaul
