/*
 * Checks two things about drawn meshes: the world bounds a renderer reports, and who owns the mesh
 * or material it uses. Bounds come from the MeshFilter's mesh on the same object, carried by the
 * transform and its parents. For ownership, the shared accessors hand out the asset as it is,
 * while mesh() and material() replace it with a private copy on first access and keep returning
 * that copy. The tests change the copy and then look at the asset and at a second user of it.
 */
#include <gtest/gtest.h>

#include "platform/assets/Shader.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

// The tolerance is wide enough for the rounding left by sines and cosines and by positions around
// 100.
void ExpectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class MeshRendererTest : public test::PlatformTest {
protected:
    // A box of the given size around a local centre.
    static Ref<Mesh> Box(const Vector3& center, const Vector3& size) {
        Ref<Mesh> mesh = Object::Create<Mesh>();
        mesh->SetName("Box");
        const Vector3 h = size * 0.5f;
        std::vector<Vector3> vertices;
        for (int corner = 0; corner < 8; ++corner)
            vertices.push_back(center + Vector3(corner & 1 ? h.x : -h.x, corner & 2 ? h.y : -h.y, corner & 4 ? h.z : -h.z));
        mesh->SetVertices(vertices);
        mesh->SetTriangles({0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7});
        return mesh;
    }
    // The material gets an empty shader reference, as the tests look only at its name, colour and
    // identity.
    static Ref<Material> Paint(const char* name) {
        Ref<Material> material = Object::Create<Material>(Ref<Shader>());
        material->SetName(name);
        return material;
    }
};

TEST_F(MeshRendererTest, WorldBoundsFollowPositionRotationScaleAndParents) {
    struct Case {
        const char* what;
        Vector3 position;
        Vector3 euler;
        Vector3 scale;
        Vector3 center;
        Vector3 size;
    };
    // Box of 2 x 4 x 6 centred at local (1, 0, 0).
    const Case cases[] = {
        {"moved", {10, 0, -5}, {0, 0, 0}, {1, 1, 1}, {11, 0, -5}, {2, 4, 6}},
        {"scaled", {0, 0, 0}, {0, 0, 0}, {2, 0.5f, 1}, {2, 0, 0}, {4, 2, 6}},
        {"turned 90 about y", {0, 0, 0}, {0, 90, 0}, {1, 1, 1}, {0, 0, -1}, {6, 4, 2}},
        {"turned 45 about z", {0, 0, 0}, {0, 0, 45}, {1, 1, 1}, {0.70710677f, 0.70710677f, 0}, {4.2426405f, 4.2426405f, 6}},
        {"scaled, then turned", {1, 2, 3}, {0, 90, 0}, {3, 1, 1}, {1, 2, 0}, {6, 4, 6}},
    };
    // World bounds are the axis-aligned box around the turned one. At 90 degrees about y the x and
    // z sizes swap; at 45 about z both x and y become (2 + 4) * 0.7071 = 4.2426. In the last case
    // the centre goes from (1, 0, 0) to (3, 0, 0) by scale, to (0, 0, -3) by the turn and to (1,
    // 2, 0) by the move.
    Ref<Mesh> mesh = Box({1, 0, 0}, {2, 4, 6});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<GameObject> go = GameObject::Create("Body");
        go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
        Ref<MeshRenderer> renderer = go->AddComponent<MeshRenderer>();
        // The transform is set after the mesh and the renderer are in place, so bounds must follow
        // later changes.
        go->transform()->SetPosition(c.position);
        go->transform()->SetEulerAngles(c.euler);
        go->transform()->SetLocalScale(c.scale);
        ExpectNear(renderer->bounds().center(), c.center);
        ExpectNear(renderer->bounds().size(), c.size);
    }

    Ref<GameObject> parent = GameObject::Create("Truck");
    parent->transform()->SetPosition({100, 0, 0});
    parent->transform()->SetLocalScale({2, 2, 2});
    Ref<GameObject> child = GameObject::Create("Cab");
    // Passing false keeps the child's local values, so it takes on the parent's move and scale.
    // The centre lands at 100 + 2 * 1 = 102 and the size doubles; keeping the world pose would
    // cancel both.
    child->transform()->SetParent(parent->transform(), false);
    child->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
    Ref<MeshRenderer> renderer = child->AddComponent<MeshRenderer>();
    ExpectNear(renderer->bounds().center(), {102, 0, 0});
    ExpectNear(renderer->bounds().size(), {4, 8, 12});
}

TEST_F(MeshRendererTest, WithoutAMeshTheBoundsAreEmptyAtThePosition) {
    Ref<GameObject> go = GameObject::Create("Empty");
    go->transform()->SetPosition({3, 4, 5});
    Ref<MeshRenderer> renderer = go->AddComponent<MeshRenderer>();
    ExpectNear(renderer->bounds().center(), {3, 4, 5});
    ExpectNear(renderer->bounds().size(), Vector3::zero);
    // A filter that holds no mesh must give the same empty bounds as having no filter at all.
    go->AddComponent<MeshFilter>();
    ExpectNear(renderer->bounds().size(), Vector3::zero);
}

TEST_F(MeshRendererTest, TheFilterCopiesItsMeshOnFirstAccessAndLeavesTheAssetAlone) {
    Ref<Mesh> asset = Box(Vector3::zero, {1, 1, 1});
    Ref<MeshFilter> a = GameObject::Create("A")->AddComponent<MeshFilter>();
    Ref<MeshFilter> b = GameObject::Create("B")->AddComponent<MeshFilter>();
    a->SetSharedMesh(asset);
    b->SetSharedMesh(asset);
    EXPECT_FALSE(a->ownsMesh());

    // The first read makes the copy and also puts it in place of the shared mesh, so from here on
    // sharedMesh() no longer returns the asset.
    Ref<Mesh> own = a->mesh();
    EXPECT_NE(own, asset);
    EXPECT_EQ(own->name(), "Box Instance");
    EXPECT_EQ(own->vertices(), asset->vertices());
    EXPECT_EQ(own->triangles(), asset->triangles());
    EXPECT_EQ(a->mesh(), own) << "the second read keeps the instance";
    EXPECT_EQ(a->sharedMesh(), own) << "the filter now draws its own mesh";

    // Collapses the copy into a single point; the asset and the other filter must not notice.
    own->SetVertices(std::vector<Vector3>(8, Vector3(9, 9, 9)));
    EXPECT_EQ(asset->vertices().front(), Vector3(-0.5f, -0.5f, -0.5f));
    EXPECT_EQ(b->sharedMesh(), asset);

    Ref<Mesh> made = Object::Create<Mesh>();
    // Unlike SetSharedMesh, this marks the mesh as the filter's own, so reading it makes no copy.
    b->SetMesh(made);
    EXPECT_EQ(b->mesh(), made) << "a mesh given as the filter's own is not copied";

    Ref<MeshFilter> empty = GameObject::Create("C")->AddComponent<MeshFilter>();
    EXPECT_FALSE(empty->sharedMesh());
    // With nothing to copy, the access creates an empty mesh instead of returning null, so a
    // caller can fill it straight away.
    Ref<Mesh> fresh = empty->mesh();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->vertexCount(), 0);
}

TEST_F(MeshRendererTest, MaterialsAreCopiedOnFirstAccessAndSharedOnesStayShared) {
    Ref<Material> paint = Paint("Paint");
    Ref<Material> glass = Paint("Glass");
    Ref<MeshRenderer> a = GameObject::Create("A")->AddComponent<MeshRenderer>();
    Ref<MeshRenderer> b = GameObject::Create("B")->AddComponent<MeshRenderer>();
    EXPECT_FALSE(a->material()) << "no slot, no material";
    a->SetSharedMaterials({paint, glass});
    b->SetSharedMaterial(paint);

    EXPECT_EQ(a->sharedMaterial(), paint);
    // Copies the first slot's material and stores the copy in that slot, which is why
    // sharedMaterial() returns it afterwards.
    Ref<Material> own = a->material();
    EXPECT_NE(own, paint);
    EXPECT_EQ(own->name(), "Paint (Instance)");
    EXPECT_EQ(a->material(), own);
    EXPECT_EQ(a->sharedMaterial(), own);
    EXPECT_EQ(a->sharedMaterials()[1], glass) << "only the first slot was read";

    // Changing the copy's colour must leave the shared material white for the other renderer.
    own->SetColor(Color::red);
    EXPECT_EQ(paint->color(), Color::white);
    EXPECT_EQ(b->sharedMaterial(), paint);

    // Reading the whole list copies only the slots still shared: slot 0 already has its own
    // material and keeps it, while the glass in slot 1 is copied now.
    std::vector<Ref<Material>> all = a->materials();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], own);
    EXPECT_NE(all[1], glass);
    EXPECT_EQ(all[1]->name(), "Glass (Instance)");

    Ref<Material> given = Paint("Given");
    b->SetMaterial(given);
    EXPECT_EQ(b->material(), given) << "a material set as the renderer's own is not copied";
    // Assigning a shared material ends the renderer's ownership of that slot, so the next
    // material() call has to copy once more.
    b->SetSharedMaterial(paint);
    EXPECT_NE(b->material(), paint) << "a shared material is copied again on access";
}

}  // namespace
}  // namespace engine
