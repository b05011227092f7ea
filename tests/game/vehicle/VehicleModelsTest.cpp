// The vehicles' drawn shapes from the content pack: the starter truck's cab, chassis, lamps and
// six wheels, and the trailers' bodies and wheels, are generated meshes; the wheels are objects
// of their own that the tyre wheels turn and steer, and the cab is the mesh the deformer dents.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "game/career/GameServices.h"
#include "game/career/PaintHelper.h"
#include "game/career/PartShop.h"
#include "game/vehicle/PaintSwitcher.h"
#include "game/vehicle/TruckSpawner.h"
#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleDamageDeformer.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Resources.h"
#include "platform/physics/Collision.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// The mesh an object draws, when it draws one with a material for each of its sub-meshes.
Ref<Mesh> DrawnMesh(const GameObject& object) {
    const Ref<MeshFilter> filter = object.GetComponent<MeshFilter>();
    const Ref<MeshRenderer> renderer = object.GetComponent<MeshRenderer>();
    if (!filter || !renderer || !filter->sharedMesh()) return nullptr;
    const Ref<Mesh> mesh = filter->sharedMesh();
    if (mesh->vertexCount() == 0 || int(renderer->sharedMaterials().size()) < mesh->subMeshCount()) return nullptr;
    for (const Ref<Material>& material : renderer->sharedMaterials()) {
        if (!material) return nullptr;
    }
    return mesh;
}

class VehicleModelsTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        UseContentPack();
    }

    std::shared_ptr<TruckRecord> StarterRecord() {
        Ref<TruckDefinition> definition = Resources::Load<TruckDefinition>("definitions/trucks/Starter");
        if (!definition) return nullptr;
        auto truck = MakeTruck(definition, {});
        truck->cachedEnginePower = definition->enginePower;
        truck->cachedFuelCapacity = 400.0f;
        GameServices::GetPartShop().InitDefaultParts(*truck);
        return truck;
    }

    TruckSpawner spawner;
};

// More vertices than a box has: a shape, not a placeholder.
constexpr int kBoxVertices = 24;

TEST_F(VehicleModelsTest, TheStarterTruckDrawsItsCabChassisLampsMirrorsAndExhaustsFromGeneratedMeshes) {
    const Ref<GameObject> prefab = Resources::Load<GameObject>("prefabs/trucks/StarterTruck");
    ASSERT_TRUE(prefab);
    const Ref<Transform> root = prefab->transform();
    for (const char* part : {"Body/ExteriorTrim", "Body/Exterior/Cab", "Body/Exterior/Chassis", "Body/Exterior/GrilleLOD0",
                             "Body/Exterior/Exhausts", "Body/Exterior/RearLamps", "Body/Mirrors"}) {
        const Ref<Transform> object = root->Find(part);
        ASSERT_TRUE(object) << part;
        const Ref<Mesh> mesh = DrawnMesh(*object->gameObject());
        ASSERT_TRUE(mesh) << part << " draws nothing";
        EXPECT_GT(mesh->vertexCount(), kBoxVertices) << part;
    }
    // The cab: paint, glass, dark trim and lamp housings, two kinds of lens, and chrome.
    const Ref<Mesh> cab = DrawnMesh(*root->Find("Body/ExteriorTrim")->gameObject());
    EXPECT_EQ(cab->subMeshCount(), 6);
    EXPECT_GT(cab->vertexCount(), 500) << "panels fine enough for a dent to find vertices";
    // A housing stands at each lamp point of the truck's front: a vertex of the cab lies near it.
    for (const char* lamp : {"LampHeadlightLeft", "LampHeadlightRight", "LampSignalLeft", "LampSignalRight", "LampMarker"}) {
        const Ref<Transform> point = root->Find(lamp);
        ASSERT_TRUE(point) << lamp;
        float nearest = 1e9f;
        for (const Vector3& v : cab->vertices()) nearest = std::min(nearest, (v - point->position()).magnitude());
        EXPECT_LT(nearest, 0.4f) << lamp;
    }
}

TEST_F(VehicleModelsTest, EachWheelOfTheTruckAndTheTrailersIsAnObjectOfItsOwnWithTyreAndRim) {
    for (const char* path : {"prefabs/trucks/StarterTruck", "prefabs/trailers/BoxTrailer", "prefabs/trailers/TankTrailer",
                             "prefabs/trailers/FlatbedTrailer", "prefabs/trailers/LowLoaderTrailer",
                             "prefabs/wheels/StarterFront", "prefabs/wheels/StarterRear"}) {
        const Ref<GameObject> prefab = Resources::Load<GameObject>(path);
        ASSERT_TRUE(prefab) << path;
        const auto wheels = prefab->GetComponentsInChildren<TyreWheel>(true);
        if (std::string(path).find("wheels/") != std::string::npos) {
            const Ref<Mesh> mesh = DrawnMesh(*prefab);
            ASSERT_TRUE(mesh) << path;
            EXPECT_EQ(mesh->subMeshCount(), 2) << path << ": tyre and rim";
            continue;
        }
        EXPECT_EQ(wheels.size(), 6u) << path;
        for (const Ref<TyreWheel>& wheel : wheels) {
            ASSERT_TRUE(wheel->visual) << path << " " << wheel->gameObject()->name();
            EXPECT_NE(wheel->visual, wheel->gameObject()) << "the visual turns apart from the wheel object";
            const Ref<Mesh> mesh = DrawnMesh(*wheel->visual);
            ASSERT_TRUE(mesh) << path << " " << wheel->gameObject()->name();
            EXPECT_EQ(mesh->subMeshCount(), 2) << "tyre and rim";
            // Round the axle (x), as wide as the tyre.
            EXPECT_NEAR(mesh->bounds.extents().y, wheel->radius, 0.02f) << path;
            EXPECT_NEAR(mesh->bounds.extents().z, wheel->radius, 0.02f) << path;
        }
    }
}

TEST_F(VehicleModelsTest, TheTrailersDrawABodyOfTheirOwnShape) {
    for (const char* name : {"BoxTrailer", "TankTrailer", "FlatbedTrailer", "LowLoaderTrailer"}) {
        const Ref<GameObject> prefab = Resources::Load<GameObject>(std::string("prefabs/trailers/") + name);
        ASSERT_TRUE(prefab) << name;
        Ref<Transform> body = prefab->transform()->Find("Model");
        if (!body) body = prefab->transform()->Find("Body");
        ASSERT_TRUE(body) << name;
        const Ref<Mesh> mesh = DrawnMesh(*body->gameObject());
        ASSERT_TRUE(mesh) << name;
        EXPECT_GT(mesh->vertexCount(), 100) << name << ": body and chassis";
        EXPECT_GT(mesh->bounds.size().z, 10.0f) << name;
    }
}

// The spawned truck: the wheel visuals spin with the wheel and turn with the steering; the merge
// keeps them, the mirrors and the cab body; the deformer dents the cab body, which carries the
// truck's saved paint.
TEST_F(VehicleModelsTest, TheSpawnedTrucksWheelsTurnAndItsPaintedCabIsTheMeshTheDeformerDents) {
    auto truck = StarterRecord();
    ASSERT_TRUE(truck);
    const std::shared_ptr<TruckPartRecord> paint = PaintHelper::FindPaintRecord(*truck);
    ASSERT_TRUE(paint);
    const Color saved(0.8f, 0.2f, 0.1f, 1.0f);
    paint->savedColours[0] = saved;
    profile->GetTrucks() = {truck};
    Ref<GameObject> object = spawner.SpawnDrivingTruck(truck);
    ASSERT_TRUE(object);

    Frames(1);
    const auto wheels = object->GetComponentsInChildren<TyreWheel>(true);
    ASSERT_EQ(wheels.size(), 6u);
    for (const Ref<TyreWheel>& wheel : wheels) {
        ASSERT_TRUE(wheel->visual && wheel->visualTransform) << wheel->gameObject()->name();
        EXPECT_TRUE(DrawnMesh(*wheel->visual)) << wheel->gameObject()->name();
        // A frame's display of a wheel spinning at 10 rad/s with the steering at full lock.
        wheel->angularVelocity = 10.0f;
        wheel->steerInput = 1.0f;
        wheel->UpdateVisuals();
    }
    for (const Ref<TyreWheel>& wheel : wheels) {
        const Vector3 angles = wheel->visualTransform->localRotation().eulerAngles();
        EXPECT_GT(Quaternion::Angle(wheel->visualTransform->localRotation(), Quaternion::identity), 1.0f)
            << wheel->gameObject()->name() << " spins";
        const bool steers = wheel->maxSteerAngle > 0.0f;
        EXPECT_EQ(std::abs(Mathf::DeltaAngle(angles.y, 0.0f)) > 1.0f, steers) << wheel->gameObject()->name();
    }

    const Ref<Transform> cab = object->transform()->Find("Body/ExteriorTrim");
    ASSERT_TRUE(cab);
    EXPECT_TRUE(object->transform()->Find("Body/Mirrors")) << "the mirrors are switched with the camera, never merged";
    const Ref<MeshRenderer> renderer = cab->gameObject()->GetComponent<MeshRenderer>();
    ASSERT_TRUE(renderer && renderer->sharedMaterial());
    EXPECT_EQ(renderer->sharedMaterial()->GetColor(PaintHelper::kColourA), saved) << "the cab takes the paint";
    EXPECT_EQ(renderer->sharedMaterials().size(), 6u) << "glass, trim, lenses and chrome keep their materials";

    const Ref<VehicleDamageDeformer> deformer = object->GetComponent<VehicleDamageDeformer>();
    ASSERT_TRUE(deformer);
    ASSERT_EQ(deformer->meshFilters.size(), 1u);
    EXPECT_EQ(deformer->meshFilters[0]->gameObject(), cab->gameObject());
    const std::vector<Vector3> rest = deformer->meshFilters[0]->sharedMesh()->vertices();
    // A hit in the middle of the driver's door, away from any corner of the cab.
    Collision hit;
    hit.relativeVelocity = 15.0f * object->transform()->right();
    ContactPoint contact;
    contact.point = cab->TransformPoint(Vector3(-1.2f, 1.7f, 1.6f));
    contact.normal = object->transform()->right();
    hit.contacts.push_back(contact);
    deformer->OnImpact(hit);
    const std::vector<Vector3> now = deformer->meshFilters[0]->mesh()->vertices();
    ASSERT_EQ(now.size(), rest.size());
    int moved = 0;
    for (size_t i = 0; i < now.size(); ++i) moved += (now[i] - rest[i]).magnitude() > 0.01f ? 1 : 0;
    EXPECT_GE(moved, 4) << "the door panel has vertices near the hit";
}

}  // namespace
}  // namespace longhaul::test
