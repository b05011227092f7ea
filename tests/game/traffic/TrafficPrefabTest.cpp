/*
 * Loads the traffic prefabs from the game's assets and checks that they are wired and sized as the
 * driving code needs. One test follows the references between a vehicle's components, and one
 * compares wheel and body heights with a road at the origin's height. Another lets the vehicles
 * settle under simulated physics, the truck with a trailer on its hitch, and the last looks at the
 * trailer prefab alone. Apart from that simulation no frames are run, so the values are those the
 * prefabs were saved with.
 */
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
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/PlayerLoop.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

class TrafficPrefabTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Points asset loading at the game's asset directory, so the tests read the real prefabs.
        // It has to be set before the first Resources::Load.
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
        // The references are compared with the copy's own components: instantiating has to
        // redirect them into the copy, and one that still pointed at the prefab would fail here.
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
        // Checked both ways: the manager's constant has to match the speed-check car's name and
        // none of the other three.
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
                // The spawner puts the origin on the road, so the local height is the height above
                // the road. As an example, a centre at 0.5 m with a radius of 0.35 m and 0.2 m of
                // travel gives 0.5 - 0.35 - 0.2 = -0.05, a ray that ends 5 cm below the surface
                // and so finds it.
                const float centre = wheel->transform()->localPosition().y;
                EXPECT_GT(centre, 0.0f) << wheel->gameObject()->name() << " starts above the road";
                EXPECT_LT(centre - wheel->radius - wheel->suspensionDistance, 0.0f) << wheel->gameObject()->name() << " reaches it";
            }
        }
        Ref<BoxCollider> box = car->GetComponent<BoxCollider>();
        ASSERT_TRUE(box);
        // The centre less half the height is the underside of the box.
        EXPECT_GT(box->center().y - box->size().y / 2.0f, 0.0f) << "the body rides above the road";
    }
}

// Near the player a vehicle drives on its wheels: on flat ground each prefab, the truck with its
// trailer on the hitch, settles on its springs, every wheel off its bump stop and every body's box
// clear of the road. A spring too soft for its load leaves the body dragging on the road, where a
// car stalls with its wheels spinning.
TEST_F(TrafficPrefabTest, EveryTrafficVehicleStandsOnItsSpringsInPhysicsMode) {
    Ref<GameObject> ground = GameObject::Create("Ground");
    Ref<BoxCollider> slab = ground->AddComponent<BoxCollider>();
    slab->SetSize(Vector3(400.0f, 1.0f, 400.0f));
    // The slab is 1 m thick, so a centre at -0.5 puts its top at y = 0, the height the vehicles
    // are placed at.
    slab->SetCenter(Vector3(0.0f, -0.5f, 0.0f));

    struct Placed {
        Ref<GameObject> object;
        std::vector<Ref<WheelCollider>> wheels;
    };
    std::vector<Placed> placed;
    auto load = [](const char* name) { return Object::Instantiate(Resources::Load<GameObject>(std::string("prefabs/traffic/") + name)); };
    float x = 0.0f;
    for (const char* name : {"TrafficCarA", "TrafficCarB", "TrafficTruck", "SpeedCheckCar"}) {
        Ref<GameObject> car = load(name);
        ASSERT_TRUE(car) << name;
        car->transform()->SetPosition(Vector3(x, 0.0f, 0.0f));
        // Vehicles stand 20 m apart so that they cannot touch; the last one, at x = 60, is still
        // well inside the slab, which reaches 200 m from its middle.
        x += 20.0f;
        Ref<TrafficVehicle> vehicle = car->GetComponent<TrafficVehicle>();
        vehicle->SetEnabled(false);  // no lanes here: only the body on its wheels
        vehicle->driver->EnterPhysicsMode();
        vehicle->driver->kinematicMode = false;
        Placed p{car, {}};
        for (const auto* wheels : {&vehicle->driver->steerWheels, &vehicle->driver->driveWheels})
            p.wheels.insert(p.wheels.end(), wheels->begin(), wheels->end());
        placed.push_back(p);
        if (!vehicle->towsTrailer) continue;
        Ref<GameObject> towed = load("TrafficTrailerBox");
        ASSERT_TRUE(towed);
        Ref<TrafficTrailer> trailer = towed->GetComponent<TrafficTrailer>();
        // With no manager to attach the trailer, the test links both sides itself: the trailer
        // knows its vehicle and the vehicle its trailer.
        trailer->vehicle = vehicle;
        vehicle->trailer = trailer;
        // The order matters: the trailer is turned and aligned while nothing holds it, then its
        // body is made dynamic, and the joint is connected last. A joint closed while the two were
        // apart would drag them together with a jolt and upset the settling.
        trailer->transform()->SetRotation(car->transform()->rotation());
        trailer->AlignToVehicle();
        trailer->followedKinematic = false;
        trailer->body->SetIsKinematic(false);
        trailer->body->SetUseGravity(true);
        trailer->joint->SetConnectedBody(vehicle->driver->body);
        placed.push_back({towed, trailer->wheels});
    }
    // 150 frames of 0.02 s are 3 s, time for the springs to come to rest.
    for (int i = 0; i < 150; ++i) PlayerLoop::RunFrame(0.02);

    for (const Placed& p : placed) {
        SCOPED_TRACE(p.object->name());
        for (const Ref<WheelCollider>& wheel : p.wheels) {
            ASSERT_TRUE(wheel);
            WheelHit hit;
            ASSERT_TRUE(wheel->GetGroundHit(hit)) << wheel->gameObject()->name() << " on the road";
            // Spring rate times travel is the spring's force when fully compressed, and the load
            // has to stay below 90 % of it. For example, 30000 N/m over 0.2 m gives 6000 N, so a
            // wheel carrying 5400 N or more would fail.
            EXPECT_LT(hit.force, 0.9f * wheel->suspensionSpring.spring * wheel->suspensionDistance)
                << wheel->gameObject()->name() << " short of its bump stop";
        }
        Ref<BoxCollider> box = p.object->GetComponent<BoxCollider>();
        ASSERT_TRUE(box);
        // The world-space box is used here, so sagging and tilting on the springs count, unlike in
        // the check of the saved heights above.
        EXPECT_GT(box->bounds().min().y, 0.03f) << "the body's box clear of the road";
    }
}

TEST_F(TrafficPrefabTest, TheTrailerPrefabHangsOnItsJoint) {
    Ref<GameObject> prefab = Resources::Load<GameObject>("prefabs/traffic/TrafficTrailerBox");
    ASSERT_TRUE(prefab);
    Ref<TrafficTrailer> trailer = Object::Instantiate(prefab)->GetComponent<TrafficTrailer>();
    ASSERT_TRUE(trailer);
    EXPECT_TRUE(trailer->joint);
    EXPECT_TRUE(trailer->body);
    // The joint, the body and the coupling point are what the standing test above relies on when
    // it hangs the trailer on the truck.
    EXPECT_TRUE(trailer->couplingPoint);
    EXPECT_EQ(trailer->wheels.size(), 2u);
    EXPECT_FLOAT_EQ(trailer->length, 10.0f);
}

}  // namespace
}  // namespace longhaul
