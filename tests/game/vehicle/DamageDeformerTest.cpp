#include <gtest/gtest.h>

#include "TruckBodyFixture.h"
#include "game/vehicle/TruckLodBuilder.h"
#include "game/vehicle/VehicleDamageDeformer.h"
#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/physics/Collision.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace longhaul::test {
namespace {

// A panel of 21 x 21 vertices 5 cm apart in the plane x = 1 of the truck (its right side), on a
// body child; the same panel as the collider of a hull child; a cab panel on the wheels' layer.
class DamageDeformerTest : public TruckBodyTest {
protected:
    static constexpr int kWheelLayer = 9;

    void SetUp() override {
        TruckBodyTest::SetUp();
        truck = Truck(6000.0f, false);
        for (const auto& w : truck.wheels) w->gameObject()->SetLayer(kWheelLayer);
        Ref<Transform> marker = GameObject::Create("CentreOfMass")->transform();
        marker->SetParent(truck.object->transform(), false);
        marker->SetLocalPosition(Vector3(0.0f, 0.3f, -0.2f));
        truck.chassis->comMarker = marker;
        panel = Panel("Body", 0);
        cabPanel = Panel("CabPanel", kWheelLayer);
        Ref<GameObject> hull = GameObject::Create("Hull");
        hull->transform()->SetParent(truck.object->transform(), false);
        collider = hull->AddComponent<MeshCollider>();
        collider->SetSharedMesh(PanelMesh());
        deformer = truck.object->AddComponent<VehicleDamageDeformer>();
        deformer->meshCollider = collider;
        deformer->CollectMeshes();
    }
    static Ref<Mesh> PanelMesh() {
        std::vector<Vector3> vertices;
        std::vector<int> triangles;
        for (int y = 0; y <= 20; ++y) {
            for (int z = 0; z <= 20; ++z) vertices.emplace_back(1.0f, -0.5f + 0.05f * y, -0.5f + 0.05f * z);
        }
        for (int y = 0; y < 20; ++y) {
            for (int z = 0; z < 20; ++z) {
                const int a = y * 21 + z;
                triangles.insert(triangles.end(), {a, a + 21, a + 1, a + 1, a + 21, a + 22});
            }
        }
        Ref<Mesh> mesh = Object::Create<Mesh>();
        mesh->SetVertices(vertices);
        mesh->SetTriangles(triangles);
        return mesh;
    }
    Ref<MeshFilter> Panel(const std::string& name, int layer) {
        Ref<GameObject> object = GameObject::Create(name);
        object->transform()->SetParent(truck.object->transform(), false);
        object->SetLayer(layer);
        Ref<MeshFilter> filter = object->AddComponent<MeshFilter>();
        filter->SetSharedMesh(PanelMesh());
        return filter;
    }
    // A hit at the panel's centre, the other body closing at `velocity`, the contact normal `normal`.
    Collision Hit(Vector3 velocity, Vector3 normal) const {
        Collision c;
        c.relativeVelocity = velocity;
        ContactPoint contact;
        contact.point = truck.object->transform()->TransformPoint(Vector3(1.0f, 0.0f, 0.0f));
        contact.normal = normal;
        c.contacts.push_back(contact);
        return c;
    }
    static float MaxOffset(const Mesh& mesh, const std::vector<Vector3>& rest) {
        float most = 0.0f;
        for (size_t j = 0; j < rest.size(); ++j) most = std::max(most, (mesh.vertices()[j] - rest[j]).magnitude());
        return most;
    }
    // The vertex at (y, z) of the panel.
    static Vector3 At(const Mesh& mesh, int y, int z) { return mesh.vertices()[static_cast<size_t>(y * 21 + z)]; }

    TruckBody truck;
    Ref<MeshFilter> panel, cabPanel;
    Ref<MeshCollider> collider;
    Ref<VehicleDamageDeformer> deformer;
};

TEST_F(DamageDeformerTest, AFlatLandingDoesNotDent) {
    deformer->OnImpact(Hit(Vector3(0.0f, 40.0f, 0.0f), Vector3::up));
    EXPECT_TRUE(deformer->undamaged);
    EXPECT_EQ(MaxOffset(*panel->mesh(), deformer->restVertices[0].permaVerts), 0.0f);
}

TEST_F(DamageDeformerTest, ASideHitDentsTheBodyAndTheColliderAlongTheImpact) {
    const std::vector<Vector3> rest = panel->sharedMesh()->vertices();
    deformer->OnImpact(Hit(Vector3(-20.0f, 0.0f, 0.0f), Vector3::left));
    EXPECT_FALSE(deformer->undamaged);
    EXPECT_NEAR(deformer->deformVector.magnitude(), 0.2f, 1e-5f);
    const Mesh& mesh = *panel->mesh();
    // 0.25 from the contact: 0.2 x (0.5 - 0.25) / 0.5, plus up to 5 mm of jitter.
    EXPECT_NEAR((At(mesh, 10, 15) - rest[10 * 21 + 15]).magnitude(), 0.1f, 0.0051f);
    EXPECT_NEAR((At(mesh, 10, 0) - rest[10 * 21]).magnitude(), 0.0f, 1e-6f);  // 0.5 away: out of range
    // The collider takes a new, dented mesh; after the body is rebuilt on it, the centre of mass
    // stands on its marker again.
    EXPECT_GT(MaxOffset(*collider->sharedMesh(), deformer->colliderRestVertices), 0.15f);
    Frames(1);
    EXPECT_EQ(truck.body->centerOfMass(), truck.chassis->comMarker->localPosition());
    // The panel on the wheels' layer is left alone.
    EXPECT_EQ(MaxOffset(*cabPanel->mesh(), deformer->restVertices[1].permaVerts), 0.0f);
}

TEST_F(DamageDeformerTest, MeshesOnTheWheelsLayerDentWhenTheWheelsShareTheTrucksLayer) {
    for (const auto& w : truck.wheels) w->gameObject()->SetLayer(0);
    deformer->CollectMeshes();
    deformer->OnImpact(Hit(Vector3(-20.0f, 0.0f, 0.0f), Vector3::left));
    EXPECT_GT(MaxOffset(*cabPanel->mesh(), deformer->restVertices[1].permaVerts), 0.15f);
}

// The truck's LOD build merges the gathered body panel into one mesh per level and destroys it:
// the dents reach the merged meshes, measured from their own rest shape.
TEST_F(DamageDeformerTest, TheDentsReachTheMeshesOfTheLevelMerge) {
    panel->gameObject()->SetTag(std::string(TruckLodBuilder::kMergeableTag));
    panel->gameObject()->AddComponent<MeshRenderer>()->SetSharedMaterial(Object::Create<Material>(Ref<Shader>()));
    TruckLodBuilder().BuildLods(truck.object);
    ASSERT_FALSE(panel) << "the merge destroys the original";
    const Ref<Transform> lods = truck.object->transform()->Find(std::string(TruckLodBuilder::kLodRootName));
    ASSERT_TRUE(lods);
    const std::vector<Ref<MeshFilter>> merged = lods->gameObject()->GetComponentsInChildren<MeshFilter>();
    ASSERT_EQ(merged.size(), 2u);
    std::vector<std::vector<Vector3>> rest;
    for (const Ref<MeshFilter>& filter : merged) rest.push_back(filter->sharedMesh()->vertices());

    deformer->OnImpact(Hit(Vector3(-20.0f, 0.0f, 0.0f), Vector3::left));
    for (std::size_t level = 0; level < merged.size(); ++level) {
        const Mesh& mesh = *merged[level]->mesh();
        ASSERT_EQ(mesh.vertexCount(), 21 * 21);
        EXPECT_NEAR((At(mesh, 10, 15) - rest[level][10 * 21 + 15]).magnitude(), 0.1f, 0.0051f) << "level " << level;
        EXPECT_GT(MaxOffset(mesh, rest[level]), 0.15f) << "level " << level;
    }
    EXPECT_EQ(deformer->meshFilters.size(), 3u) << "the two merged levels and the cab panel";
    EXPECT_EQ(deformer->restVertices.size(), 3u);
}

TEST_F(DamageDeformerTest, NoVertexEverEndsFartherThanTheLimitFromRest) {
    for (int i = 0; i < 40; ++i) deformer->OnImpact(Hit(Vector3(-30.0f, 0.0f, 0.0f), Vector3::left));
    const float most = MaxOffset(*panel->mesh(), deformer->restVertices[0].permaVerts);
    EXPECT_LE(most, 0.5f + 1e-5f);
    EXPECT_GT(most, 0.45f);
}

TEST_F(DamageDeformerTest, ARepairHalvesTheDentsInAThirdOfASecondAndClearsTheRequest) {
    deformer->OnImpact(Hit(Vector3(-20.0f, 0.0f, 0.0f), Vector3::left));
    const std::vector<Vector3>& rest = deformer->restVertices[0].permaVerts;
    const float dent = MaxOffset(*panel->mesh(), rest);
    deformer->repairRequested = true;
    Frames(10);  // 1/3 s at 1/30 s: (1 - 2/30)^10
    EXPECT_NEAR(MaxOffset(*panel->mesh(), rest) / dent, 0.5f, 0.01f);
    EXPECT_TRUE(deformer->repairRequested);
    Frames(120);
    EXPECT_FALSE(deformer->repairRequested);
    EXPECT_TRUE(deformer->undamaged);
    EXPECT_LT(MaxOffset(*panel->mesh(), rest), 0.002f);
    EXPECT_EQ(collider->sharedMesh()->vertices(), deformer->colliderRestVertices);
}

}  // namespace
}  // namespace longhaul::test
