/*
 * Checks how Mesh::CombineMeshes joins several meshes into one. Each entry names a mesh, one of
 * its sub-meshes and a matrix; the entry's vertices are appended to the output and its triangle
 * indices are shifted by the number of vertices already there. The tests follow positions,
 * normals, colours and indices through that step, with sub-meshes merged or kept apart and with
 * matrices applied or ignored.
 */
#include <gtest/gtest.h>

#include "platform/assets/Mesh.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

// EXPECT_NEAR does not end the test, so one call can report a mismatch on all three axes.
void ExpectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

class CombineMeshesTest : public test::PlatformTest {
protected:
    // Two triangles of a unit quad in the xy plane, one per sub-mesh, facing -z.
    static Ref<Mesh> TwoPartQuad() {
        Ref<Mesh> mesh = Object::Create<Mesh>();
        mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
        mesh->SetNormals(std::vector<Vector3>(4, Vector3(0, 0, -1)));
        mesh->SetUV({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
        mesh->SetSubMeshCount(2);
        mesh->SetTriangles({0, 2, 1}, 0);
        mesh->SetTriangles({1, 2, 3}, 1);
        return mesh;
    }
};

TEST_F(CombineMeshesTest, SubMeshesOfTheEntriesAreMergedIntoOneAndCarriedByTheirMatrices) {
    Ref<Mesh> quad = TwoPartQuad();
    const CombineInstance entries[] = {
        {quad, 0, Matrix4x4::Translate({10, 0, 0})},
        {quad, 1, Matrix4x4::TRS({0, 0, 5}, Quaternion::Euler(0, 90, 0), {2, 2, 2})},
    };
    Ref<Mesh> merged = Object::Create<Mesh>();
    // Each entry brings all four vertices of the quad although it uses one triangle, which makes
    // 8. The second triangle 1, 2, 3 is shifted by 4 and becomes 5, 6, 7.
    merged->CombineMeshes(entries);

    ASSERT_EQ(merged->vertexCount(), 8);
    EXPECT_EQ(merged->subMeshCount(), 1);
    EXPECT_EQ(merged->GetTriangles(0), (std::vector<int>{0, 2, 1, 5, 6, 7})) << "second entry's indices follow its vertices";
    ExpectNear(merged->vertices()[1], {11, 0, 0});
    ExpectNear(merged->vertices()[5], {0, 0, 3});  // (1, 0, 0) doubled, turned to -z, then moved
    ExpectNear(merged->normals()[5], {-1, 0, 0});  // turned, and unit length under the scale
    EXPECT_EQ(merged->uv()[7], Vector2(1, 1));
    ExpectNear(merged->bounds.min(), {0, 0, 0});
    // The first quad spans x 10 to 11 and y 0 to 1 at z 0; the second, doubled and turned, spans y
    // 0 to 2 and z 3 to 5 at x 0. Together they reach (11, 2, 5).
    ExpectNear(merged->bounds.max(), {11, 2, 5});

    Ref<Mesh> parts = Object::Create<Mesh>();
    // With merging off each entry becomes its own sub-mesh, but the indices still point into one
    // shared vertex list, hence 5, 6, 7 again.
    parts->CombineMeshes(entries, false);
    ASSERT_EQ(parts->subMeshCount(), 2);
    EXPECT_EQ(parts->GetTriangles(0), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(parts->GetTriangles(1), (std::vector<int>{5, 6, 7}));

    Ref<Mesh> unmoved = Object::Create<Mesh>();
    unmoved->CombineMeshes(entries, true, false);
    ExpectNear(unmoved->vertices()[5], {1, 0, 0});  // matrices unused
}

TEST_F(CombineMeshesTest, NonUniformScaleKeepsNormalsPerpendicularToTheSurface) {
    Ref<Mesh> slope = Object::Create<Mesh>();
    slope->SetVertices({{0, 0, 0}, {1, 1, 0}, {0, 0, 1}});
    const Vector3 n = Vector3(-1, 1, 0).normalized();
    slope->SetNormals({n, n, n});
    slope->SetTriangles({0, 1, 2});
    // Doubling x turns the edge (1, 1, 0) into (2, 1, 0). Scaling the normal the same way would
    // give a direction of (-2, 1, 0), whose dot product with the edge is -3; the inverse transpose
    // gives (-0.5, 1, 0) and a dot product of 0.
    const CombineInstance entry{slope, 0, Matrix4x4::Scale({2, 1, 1})};
    Ref<Mesh> out = Object::Create<Mesh>();
    out->CombineMeshes(std::span(&entry, 1));
    const Vector3 edge = out->vertices()[1] - out->vertices()[0];
    EXPECT_NEAR(Vector3::Dot(out->normals()[0], edge), 0.0f, 1e-5f);
    EXPECT_NEAR(out->normals()[0].magnitude(), 1.0f, 1e-5f);
}

TEST_F(CombineMeshesTest, MissingListsAreFilledAndBadEntriesSkipped) {
    Ref<Mesh> plain = Object::Create<Mesh>();
    plain->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    plain->SetTriangles({0, 1, 2});
    Ref<Mesh> painted = Object::Create<Mesh>();
    painted->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    painted->SetColors(std::vector<Color>(3, Color::red));
    painted->SetTriangles({0, 1, 2});
    const CombineInstance entries[] = {
        {plain, 0, Matrix4x4::identity},
        {Ref<Mesh>(), 0, Matrix4x4::identity},
        {painted, 3, Matrix4x4::identity},
        {painted, 0, Matrix4x4::identity},
    };
    Ref<Mesh> out = Object::Create<Mesh>();
    out->CombineMeshes(entries);
    // The entry without a mesh and the one asking for sub-mesh 3 of a mesh that has one are each
    // logged and add no vertices; the entries after them are still combined.
    EXPECT_EQ(CountLog(LogType::Error, "CombineMeshes"), 2);
    ASSERT_EQ(out->vertexCount(), 6);
    const std::vector<Color> colors = out->colors();
    ASSERT_EQ(colors.size(), 6u);
    // One entry has colours, so the output needs one for each vertex, and the mesh without any is
    // filled with white.
    EXPECT_EQ(colors[0], Color::white);
    EXPECT_EQ(colors[3], Color::red);
    EXPECT_TRUE(out->normals().empty()) << "no entry has normals";
    EXPECT_EQ(out->triangles(), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    // A mesh may be combined into itself.
    const CombineInstance twice[] = {{painted, 0, Matrix4x4::identity}, {painted, 0, Matrix4x4::Translate({0, 0, 1})}};
    // The source is also the destination, so its old data must be read before it is replaced.
    // Vertex 5 is the source's third vertex (1, 0, 0) moved by 1 along z.
    painted->CombineMeshes(twice);
    EXPECT_EQ(painted->vertexCount(), 6);
    ExpectNear(painted->vertices()[5], {1, 0, 1});
}

}  // namespace
}  // namespace engine
