/*
 * Checks rays, overlaps and shape tests against boxes and a small mesh placed at known spots, so
 * each expected distance or count follows from the geometry. No test steps the simulation: queries
 * must see objects as soon as they are created, moved or destroyed.
 */
#include "platform/assets/Mesh.h"
#include "platform/physics/PhysicsFixture.h"

namespace engine::test {
namespace {

using QueryTest = PhysicsTest;

TEST_F(QueryTest, Raycasts) {
    auto near = Box({0, 0, 5});
    auto far = Box({0, 0, 10});
    auto hidden = Box({3, 0, 5});
    // Rays without an explicit mask pass over layer 2, so this box is found only when bit 2 is
    // asked for.
    hidden->SetLayer(2);
    auto trigger = Box({-3, 0, 5});
    trigger->GetComponent<BoxCollider>()->SetIsTrigger(true);
    auto ground = Box({10, -1.5f, 0}, {1, 1, 1});

    RaycastHit hit;
    // The nearest hit is reported.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, near->GetComponent<BoxCollider>());
    // The box is 1 m deep and centred at z = 5, so its front face is at 4.5; the normal points
    // back at the ray.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-5f);
    // A mask excludes.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Mathf::Infinity, 1 << 0));
    // Bit n of the mask selects layer n. The boxes ahead are on layer 0, so bit 3 alone finds
    // nothing.
    ASSERT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Mathf::Infinity, 1 << 3));
    // The default mask skips layer 2; an explicit one hits it.
    EXPECT_FALSE(Physics::Raycast({3, 0, 0}, {0, 0, 1}));
    EXPECT_TRUE(Physics::Raycast({3, 0, 0}, {0, 0, 1}, 100.0f, 1 << 2));
    // Triggers: Collide and UseGlobal hit, Ignore skips.
    EXPECT_TRUE(Physics::Raycast({-3, 0, 0}, {0, 0, 1}, 100.0f, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Collide));
    EXPECT_TRUE(Physics::Raycast({-3, 0, 0}, {0, 0, 1}, 100.0f, Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal));
    EXPECT_FALSE(Physics::Raycast({-3, 0, 0}, {0, 0, 1}, 100.0f, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore));
    // An unnormalised direction reports metres.
    ASSERT_TRUE(Physics::Raycast({10, 0, 0}, Vector3::up * -3.0f, hit, 2.0f));
    // The ground's top is at -1.5 + 0.5 = -1, 1 m below the origin. The direction has length 3,
    // and neither the distance nor the limit may scale with it: 2 m reaches, 0.9 m does not.
    EXPECT_NEAR(hit.distance, 1.0f, 1e-5f);
    EXPECT_FALSE(Physics::Raycast({10, 0, 0}, Vector3::up * -3.0f, hit, 0.9f));
    // A zero direction hits nothing; a ray from inside misses that box.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::zero, hit));
    ASSERT_TRUE(Physics::Raycast({0, 0, 5}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, far->GetComponent<BoxCollider>());
    // Every hit, nearest first.
    auto all = Physics::RaycastAll({0, 0, -1}, {0, 0, 1});
    // The other boxes are off to the side in x, so the ray along z meets two.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_LT(all[0].distance, all[1].distance);
    RaycastHit buffer[1];
    // With room for one of two hits, the count is what was stored, and the nearest is kept.
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, -1}, {0, 0, 1}, buffer), 1);
    EXPECT_EQ(buffer[0].collider, near->GetComponent<BoxCollider>());
}

// A wheel's ray from just above a wide ground box must land on it, static or part of a body.
TEST_F(QueryTest, RaysHitWideBoxes) {
    for (bool body : {false, true}) {
        for (float width : {1.0f, 100.0f, 4000.0f}) {
            SCOPED_TRACE(testing::Message() << (body ? "body" : "static") << " box " << width);
            auto ground = Box({0, -0.5f, 0}, {width, 1, width}, body);
            if (body) ground->GetComponent<Rigidbody>()->SetIsKinematic(true);
            RaycastHit hit;
            // The offset of 0.3 and 0.2 stays inside even the 1 m box. The top is at 0, so the hit
            // is 0.75 m down: within 0.8 but beyond 0.7.
            ASSERT_TRUE(Physics::Raycast({0.3f, 0.75f, 0.2f}, Vector3::down, hit, 0.8f));
            EXPECT_NEAR(hit.distance, 0.75f, 1e-4f);
            EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
            EXPECT_EQ(Physics::RaycastAll({0.3f, 0.75f, 0.2f}, Vector3::down, 0.8f).size(), 1u);
            EXPECT_FALSE(Physics::Raycast({0.3f, 0.75f, 0.2f}, Vector3::down, hit, 0.7f));
            // The next box takes the same place, so this one must be gone at once or the count of
            // one hit would fail.
            Object::DestroyImmediate(ground);
        }
    }
}

TEST_F(QueryTest, MeshHitReportsTriangleAndTextureCoordinate) {
    auto mesh = Object::Create<Mesh>();
    // A flat 4 m square whose texture coordinates are x / 4 and z / 4. The corner order makes both
    // triangles face up, towards the rays.
    mesh->SetVertices({{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}});
    mesh->SetUV({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    auto go = GameObject::Create("Quad");
    go->AddComponent<MeshCollider>()->SetSharedMesh(mesh);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 5, 3}, Vector3::down, hit));
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
    // The hit at x = 1, z = 3 gives 1 / 4 and 3 / 4. The diagonal runs along x = z, so this point
    // lies in triangle 0, and x = 3, z = 1 in triangle 1.
    EXPECT_NEAR(hit.textureCoord.x, 0.25f, 1e-4f);
    EXPECT_NEAR(hit.textureCoord.y, 0.75f, 1e-4f);
    EXPECT_EQ(hit.triangleIndex, 0);
    ASSERT_TRUE(Physics::Raycast({3, 5, 1}, Vector3::down, hit));
    EXPECT_EQ(hit.triangleIndex, 1);
    // A box has no texture coordinate.
    Box({20, 0, 0});
    ASSERT_TRUE(Physics::Raycast({20, 5, 0}, Vector3::down, hit));
    EXPECT_EQ(hit.textureCoord.x, 0.0f);
    // A hit without a mesh triangle reports -1, since 0 is a real index.
    EXPECT_EQ(hit.triangleIndex, -1);
}

TEST_F(QueryTest, OverlapsAndChecks) {
    auto a = Box({0, 0, 0});
    auto b = Box({3, 0, 0});
    auto hits = Physics::OverlapSphere({0, 0, 0}, 1.0f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], a->GetComponent<BoxCollider>());
    // The sphere spans x from 0.4 to 2.6 and so reaches the faces at 0.5 and 2.5. The first sphere
    // ended at 1 and missed the second box.
    EXPECT_EQ(Physics::OverlapSphere({1.5f, 0, 0}, 1.1f).size(), 2u);
    // The box top is at 0.5. The sphere's lowest point is 1.2 - 0.8 = 0.4, inside; from a height
    // of 2 it is 1.2, clear of it.
    EXPECT_TRUE(Physics::CheckSphere({3, 1.2f, 0}, 0.8f));
    EXPECT_FALSE(Physics::CheckSphere({3, 2.0f, 0}, 0.8f));
    // The second argument is half the size: 1.1 spans 0.4 to 2.6 and cuts both boxes, while 0.9
    // spans 0.6 to 2.4 and fits in the gap.
    EXPECT_TRUE(Physics::CheckBox({1.5f, 0, 0}, {1.1f, 0.1f, 0.1f}));
    EXPECT_FALSE(Physics::CheckBox({1.5f, 0, 0}, {0.9f, 0.1f, 0.1f}));
    // Queries see the latest transforms.
    b->transform()->SetPosition({0, 10, 0});
    // Neither a step nor a sync runs after the move, so the query itself must pick it up.
    EXPECT_TRUE(Physics::CheckSphere({0, 10, 0}, 0.1f));
}

}  // namespace
}  // namespace engine::test
