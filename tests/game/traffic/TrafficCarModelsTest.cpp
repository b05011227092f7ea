// The traffic vehicles' drawn shapes from the content pack: each body is a generated mesh with
// paint, glass and trim; the lamps have a mesh of their own; the wheels are visuals apart from
// the wheel colliders, turned so that the driver's spin (about the visual's z) rolls them.
#include <gtest/gtest.h>

#include <string>

#include "game/traffic/TrafficCarDriver.h"
#include "game/traffic/TrafficVehicle.h"
#include "game/traffic/TrafficVehicleLights.h"
#include "game/traffic/cars/TrafficCarTrailer.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Resources.h"
#include "platform/io/Application.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

// The mesh an object draws, when it draws one with a material for each of its sub-meshes.
Ref<Mesh> DrawnMesh(const GameObject& object) {
    // A null result stands for any way of drawing nothing: no filter, no renderer, no mesh or a
    // mesh without vertices. The callers turn it into a test failure.
    const Ref<MeshFilter> filter = object.GetComponent<MeshFilter>();
    const Ref<MeshRenderer> renderer = object.GetComponent<MeshRenderer>();
    if (!filter || !renderer || !filter->sharedMesh() || filter->sharedMesh()->vertexCount() == 0) return nullptr;
    // Spare materials are accepted, too few are not. The cast keeps the comparison between signed
    // numbers.
    if (int(renderer->sharedMaterials().size()) < filter->sharedMesh()->subMeshCount()) return nullptr;
    // Counting the slots is not enough, because a slot may exist and hold no material.
    for (const Ref<Material>& material : renderer->sharedMaterials()) {
        if (!material) return nullptr;
    }
    return filter->sharedMesh();
}

class TrafficCarModelsTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The prefabs come from the content folder, so the path has to be in place before a test
        // calls Resources::Load.
        Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    }
};

// Works on instances for the drawn parts and on the prefabs for the comparison of shapes. A failed
// ASSERT ends the whole test, so the vehicles after it in the list go unchecked; the trace names
// the one that failed.
TEST_F(TrafficCarModelsTest, EveryTrafficVehicleDrawsAGeneratedBodyAndLamps) {
    for (const char* name : {"TrafficCarA", "TrafficCarB", "SpeedCheckCar", "TrafficTruck"}) {
        SCOPED_TRACE(name);
        Ref<GameObject> car = Object::Instantiate(Resources::Load<GameObject>(std::string("prefabs/traffic/") + name));
        ASSERT_TRUE(car);
        const Ref<TrafficVehicle> vehicle = car->GetComponent<TrafficVehicle>();
        // The order of the conditions matters: the list is indexed only once it is known to hold
        // exactly one entry.
        ASSERT_TRUE(vehicle && vehicle->renderers.size() == 1u && vehicle->renderers[0]);
        const Ref<Mesh> body = DrawnMesh(*vehicle->renderers[0]->gameObject());
        ASSERT_TRUE(body);
        EXPECT_GE(body->subMeshCount(), 3) << "paint, glass and trim";
        EXPECT_GT(body->vertexCount(), 100);
        // As long as the vehicle it stands for.
        EXPECT_NEAR(body->bounds.size().z, vehicle->vehicleLength, 0.6f);
        const Ref<TrafficVehicleLights> lights = car->GetComponent<TrafficVehicleLights>();
        ASSERT_TRUE(lights && lights->lightRenderers.size() == 1u);
        EXPECT_TRUE(DrawnMesh(*lights->lightRenderers[0]->gameObject()));
    }
    // Three car bodies of their own shape.
    std::vector<Ref<Mesh>> shapes;
    // The truck is left out, since only the three cars are compared. Reading sharedMesh from the
    // prefabs needs no instances, and the checks below cover each pair once.
    for (const char* name : {"TrafficCarA", "TrafficCarB", "SpeedCheckCar"}) {
        Ref<GameObject> prefab = Resources::Load<GameObject>(std::string("prefabs/traffic/") + name);
        shapes.push_back(prefab->transform()->Find("Body")->gameObject()->GetComponent<MeshFilter>()->sharedMesh());
    }
    EXPECT_NE(shapes[0], shapes[1]);
    EXPECT_NE(shapes[1], shapes[2]);
    EXPECT_NE(shapes[0], shapes[2]);
}

TEST_F(TrafficCarModelsTest, TheDriverTurnsWheelVisualsThatStayShownWhileTheCarMovesOnItsOwn) {
    for (const char* name : {"TrafficCarA", "TrafficCarB", "SpeedCheckCar", "TrafficTruck"}) {
        SCOPED_TRACE(name);
        Ref<GameObject> car = Object::Instantiate(Resources::Load<GameObject>(std::string("prefabs/traffic/") + name));
        ASSERT_TRUE(car);
        const Ref<TrafficCarDriver> driver = car->GetComponent<TrafficCarDriver>();
        ASSERT_TRUE(driver);
        // The loop below uses one index for both lists, so equal lengths are a precondition for it
        // and not just a result to check.
        ASSERT_EQ(driver->steerWheelVisuals.size(), driver->steerWheels.size());
        ASSERT_EQ(driver->driveWheelVisuals.size(), driver->driveWheels.size());
        // The pairs hold pointers to the driver's own lists, which lets one loop body serve
        // steered and driven wheels without copying them.
        for (const auto& [colliders, visuals] : {std::pair{&driver->steerWheels, &driver->steerWheelVisuals},
                                                 std::pair{&driver->driveWheels, &driver->driveWheelVisuals}}) {
            for (size_t i = 0; i < visuals->size(); ++i) {
                const Ref<Transform> visual = (*visuals)[i];
                const Ref<WheelCollider> collider = (*colliders)[i];
                ASSERT_TRUE(visual && collider);
                const Ref<Mesh> mesh = DrawnMesh(*visual->gameObject());
                ASSERT_TRUE(mesh);
                EXPECT_EQ(mesh->subMeshCount(), 2) << "tyre and rim";
                // Extents are half sizes, so the y extent of an upright wheel is its radius. For a
                // collider radius of 0.5 the mesh may be 0.9 to 1.1 high.
                EXPECT_NEAR(mesh->bounds.extents().y, collider->radius, 0.05f);
                // A visual below its collider's transform would vanish together with it once that
                // object is switched off.
                EXPECT_FALSE(visual->IsChildOf(*collider->transform())) << "the colliders sleep in the kinematic mode";
                // Since the visual hangs elsewhere in the hierarchy, nothing but its own placement
                // keeps it on the collider; the two may be at most a centimetre apart.
                EXPECT_LT((visual->position() - collider->transform()->position()).magnitude(), 0.01f);
                // The spin axis lies along the axle.
                EXPECT_GT(std::abs(Vector3::Dot(visual->forward(), car->transform()->right())), 0.99f);
            }
        }
        // Has to follow the checks above, which look at the car as instantiated. activeInHierarchy
        // also takes the parents into account, so a visual under a switched-off parent fails here
        // even if its own flag is on.
        driver->EnterKinematicMode();
        for (const Ref<Transform>& visual : driver->steerWheelVisuals) EXPECT_TRUE(visual->gameObject()->activeInHierarchy());
        for (const Ref<Transform>& visual : driver->driveWheelVisuals) EXPECT_TRUE(visual->gameObject()->activeInHierarchy());
    }
}

// The two trailers are checked by different routes: the box trailer's wheels are found by their
// path in the hierarchy, the small trailer's through the list on its component.
TEST_F(TrafficCarModelsTest, TheTrafficTrailersDrawTheirBodiesAndWheels) {
    Ref<GameObject> box = Object::Instantiate(Resources::Load<GameObject>("prefabs/traffic/TrafficTrailerBox"));
    ASSERT_TRUE(box);
    // Asserted on its own first, because the next line dereferences the result of the same search.
    ASSERT_TRUE(box->transform()->Find("Body"));
    EXPECT_TRUE(DrawnMesh(*box->transform()->Find("Body")->gameObject()));
    for (const char* wheel : {"Wheels/WheelLeft/Visual", "Wheels/WheelRight/Visual"}) {
        ASSERT_TRUE(box->transform()->Find(wheel)) << wheel;
        EXPECT_TRUE(DrawnMesh(*box->transform()->Find(wheel)->gameObject())) << wheel;
    }
    Ref<GameObject> small = Object::Instantiate(Resources::Load<GameObject>("prefabs/traffic/SensorCarTrailer"));
    ASSERT_TRUE(small);
    EXPECT_TRUE(DrawnMesh(*small->transform()->Find("Body")->gameObject()));
    const Ref<cars::TrafficCarTrailer> trailer = small->GetComponent<cars::TrafficCarTrailer>();
    ASSERT_TRUE(trailer);
    // The entries are transforms, not meshes, so the loop goes through each one's game object to
    // find what it draws.
    ASSERT_EQ(trailer->wheelMeshes.size(), 2u);
    for (const Ref<Transform>& mesh : trailer->wheelMeshes) {
        ASSERT_TRUE(mesh);
        EXPECT_TRUE(DrawnMesh(*mesh->gameObject())) << "the wheels the trailer puts on its colliders' poses";
    }
}

}  // namespace
}  // namespace longhaul
