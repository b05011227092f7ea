/*
 * Checks that a mesh keeps its vertices, per-vertex lists and triangles in step with each other.
 * Triangle indices are checked against the vertices already set, so vertices come first. A refused
 * list logs an error and leaves the mesh as it was. Setting triangles also renews the bounds,
 * which setting vertices does not. The last test ties this to the version number, which moves on
 * with an accepted change and stays put on a refused one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/assets/Mesh.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class MeshTest : public test::PlatformTest {
protected:
    // A unit quad in the XY plane, clockwise as seen from -Z (where a default camera looks from).
    static void MakeQuad(Mesh& mesh) {
        mesh.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
        mesh.SetTriangles({0, 1, 2, 0, 2, 3});
    }
};

TEST_F(MeshTest, QuadNormalsFaceTheViewer) {
    Mesh mesh;
    MakeQuad(mesh);
    mesh.RecalculateNormals();
    // Without this check an empty list would pass, as the loop below would have nothing to
    // compare. For the first triangle the edges (0, 1, 0) and (1, 1, 0) have the cross product (0,
    // 0, -1).
    ASSERT_EQ(mesh.normals().size(), 4u);
    for (const Vector3& n : mesh.normals()) EXPECT_EQ(n, Vector3(0, 0, -1));
}

TEST_F(MeshTest, NormalsAreWeightedByTriangleArea) {
    // Vertex 0 is shared by a large triangle facing -Z and a small one facing +Y.
    Mesh mesh;
    // Vertex 5 repeats the position of vertex 0 but no triangle names it, so its zero normal shows
    // that faces are summed by index and not by position.
    mesh.SetVertices({{0, 0, 0}, {0, 4, 0}, {4, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}});
    mesh.SetTriangles({0, 1, 2, 0, 3, 4});
    mesh.RecalculateNormals();
    // Face vectors (twice the areas): (0, 0, -16) and (0, 1, 0).
    const Vector3 expected = Vector3(0, 1, -16).normalized();
    // Averaging unit normals would instead give the direction (0, 1, -1), halfway between the
    // faces. Vertices 1 and 3 each belong to a single triangle and so take its normal unchanged.
    EXPECT_EQ(mesh.normals()[0], expected);
    EXPECT_EQ(mesh.normals()[1], Vector3(0, 0, -1));
    EXPECT_EQ(mesh.normals()[3], Vector3(0, 1, 0));
    EXPECT_EQ(mesh.normals()[5], Vector3::zero);  // in no triangle
}

TEST_F(MeshTest, BoundsEncloseEveryVertex) {
    Mesh mesh;
    mesh.SetVertices({{-1, 2, 3}, {4, -5, 6}, {0, 0, -7}});
    EXPECT_EQ(mesh.bounds.size(), Vector3::zero);  // not recalculated by setting vertices
    mesh.RecalculateBounds();
    // The corners are found axis by axis and need not be vertices: the minimum takes x from the
    // first vertex, y from the second and z from the third.
    EXPECT_EQ(mesh.bounds.min(), Vector3(-1, -5, -7));
    EXPECT_EQ(mesh.bounds.max(), Vector3(4, 2, 6));
    mesh.SetVertices({{1, 1, 1}, {3, 3, 3}, {2, 2, 2}});
    mesh.SetTriangles({0, 1, 2});  // setting triangles recalculates
    EXPECT_EQ(mesh.bounds.center(), Vector3(2, 2, 2));
    EXPECT_EQ(mesh.bounds.extents(), Vector3(1, 1, 1));
    mesh.Clear();
    EXPECT_EQ(mesh.vertexCount(), 0);
    EXPECT_TRUE(mesh.triangles().empty());
    EXPECT_EQ(mesh.bounds.size(), Vector3::zero);
}

TEST_F(MeshTest, BadTrianglesAreRefusedAndChangeNothing) {
    // The submesh field picks the overload to call. -2 marks the one without a sub-mesh, since -1
    // is itself a bad value under test.
    const struct Case {
        const char* name;
        std::vector<int> triangles;
        int submesh;  // -2: set all triangles
    } cases[] = {
        {"index equal to the vertex count", {0, 1, 4}, -2},
        {"negative index", {0, -1, 2}, -2},
        {"not whole triangles", {0, 1, 2, 3}, -2},
        {"index past the end in a submesh", {3, 2, 99}, 1},
        {"missing submesh", {0, 1, 2}, 2},
        {"negative submesh", {0, 1, 2}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        MakeQuad(mesh);
        mesh.SetSubMeshCount(2);
        // Gives the second sub-mesh its own triangles, so a refused call that touched either list
        // would be noticed.
        mesh.SetTriangles({0, 2, 3}, 1);
        const Bounds before = mesh.bounds;
        // Starts after the set-up, so the count covers the refused call alone.
        LogCapture capture;
        if (c.submesh == -2) mesh.SetTriangles(c.triangles);
        else mesh.SetTriangles(c.triangles, c.submesh);
        EXPECT_EQ(capture.Count(LogType::Error), 1);
        // An accepted call without a sub-mesh would bring the count back to one, so 2 shows that
        // the refusal came before any change.
        EXPECT_EQ(mesh.subMeshCount(), 2);
        EXPECT_EQ(mesh.GetTriangles(0), (std::vector<int>{0, 1, 2, 0, 2, 3}));
        EXPECT_EQ(mesh.GetTriangles(1), (std::vector<int>{0, 2, 3}));
        EXPECT_EQ(mesh.bounds, before);
    }
}

TEST_F(MeshTest, SubmeshesKeepTheirOwnTriangles) {
    Mesh mesh;
    MakeQuad(mesh);
    mesh.SetSubMeshCount(2);
    mesh.SetTriangles({0, 1, 2}, 0);
    mesh.SetTriangles({0, 2, 3}, 1);
    // The joined list runs in sub-mesh order. Sub-mesh 0 held the whole quad until its own call
    // cut it to one triangle.
    EXPECT_EQ(mesh.triangles(), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh.GetTriangles(1), (std::vector<int>{0, 2, 3}));
    mesh.SetTriangles({3, 2, 1});  // the whole list: back to one submesh
    EXPECT_EQ(mesh.subMeshCount(), 1);
    EXPECT_EQ(mesh.triangles(), (std::vector<int>{3, 2, 1}));
    LogCapture capture;
    // Sub-mesh 1 went away with the call above, so asking for it gives an empty list and an error.
    EXPECT_TRUE(mesh.GetTriangles(1).empty());
    EXPECT_EQ(capture.Count(LogType::Error), 1);
}

TEST_F(MeshTest, PerVertexListsMustMatchTheVertices) {
    Mesh mesh;
    MakeQuad(mesh);
    mesh.SetUV({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    LogCapture capture;
    mesh.SetUV({{0, 0}});
    // One normal too many for four vertices: a longer list is refused just as a shorter one is.
    mesh.SetNormals(std::vector<Vector3>(5));
    mesh.SetColors32(std::vector<Color32>(3));
    mesh.SetBoneWeights(std::vector<BoneWeight>(1));
    // Two vertices would leave indices 2 and 3 pointing at nothing, so the change is refused. It
    // is the fifth error counted below.
    mesh.SetVertices({{0, 0, 0}, {1, 1, 1}});  // the triangles use vertex 3
    EXPECT_EQ(capture.Count(LogType::Error), 5);
    EXPECT_EQ(mesh.vertexCount(), 4);
    EXPECT_EQ(mesh.uv().size(), 4u);
    EXPECT_TRUE(mesh.normals().empty());
    EXPECT_TRUE(mesh.colors32().empty());

    mesh.SetTriangles({});
    mesh.SetVertices(std::vector<Vector3>(6));  // a new count resizes the other lists
    // The four old entries keep their places and two zeros are added behind them. The normals were
    // never set, so they stay empty instead of growing to six.
    EXPECT_EQ(mesh.uv().size(), 6u);
    EXPECT_EQ(mesh.uv()[2], Vector2(1, 1));
    EXPECT_EQ(mesh.uv()[5], Vector2::zero);
    EXPECT_TRUE(mesh.normals().empty());
}

TEST_F(MeshTest, ColoursReadBackExactlyAsSet) {
    Mesh mesh;
    mesh.SetVertices(std::vector<Vector3>(3));
    const std::vector<Color32> bytes = {{0, 1, 2, 3}, {127, 128, 129, 130}, {253, 254, 255, 255}};
    mesh.SetColors32(bytes);
    EXPECT_EQ(mesh.colors32(), bytes);
    EXPECT_EQ(mesh.colors()[1], Color(127 / 255.0f, 128 / 255.0f, 129 / 255.0f, 130 / 255.0f));
    const std::vector<Color> floats = {{0.1f, 0.2f, 0.3f, 0.4f}, {2, 0, 0, 1}, {0.999f, 0, 0, 0}};
    mesh.SetColors(floats);
    EXPECT_EQ(mesh.colors(), floats);  // HDR and fine values kept
    // 0.999 * 255 is 254.7, and the fraction is cut off: rounding would give 255.
    EXPECT_EQ(mesh.colors32()[2].r, 254);
}

TEST_F(MeshTest, EveryChangeOfTheDataMovesTheVersionOnAndARefusedOneDoesNot) {
    Mesh mesh;
    MakeQuad(mesh);
    struct Change {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*apply)(Mesh&);
        bool changes;
    };
    // The changes run in this order on one mesh, each starting from what the one before left.
    // Clear stands last because the lists of four need the four vertices.
    const Change changes[] = {
        {"SetVertices", [](Mesh& m) { m.SetVertices({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}); }, true},
        {"SetNormals", [](Mesh& m) { m.SetNormals(std::vector<Vector3>(4, Vector3(0, 0, -1))); }, true},
        {"SetUV", [](Mesh& m) { m.SetUV(std::vector<Vector2>(4)); }, true},
        {"SetColors", [](Mesh& m) { m.SetColors(std::vector<Color>(4, Color::red)); }, true},
        {"SetTriangles", [](Mesh& m) { m.SetTriangles({0, 2, 1, 0, 3, 2}); }, true},
        {"SetTriangles of a submesh", [](Mesh& m) { m.SetTriangles({0, 1, 2}, 0); }, true},
        {"SetSubMeshCount", [](Mesh& m) { m.SetSubMeshCount(2); }, true},
        {"RecalculateNormals", [](Mesh& m) { m.RecalculateNormals(); }, true},
        {"a normal list of the wrong size", [](Mesh& m) { m.SetNormals(std::vector<Vector3>(3)); }, false},
        {"a triangle outside the vertices", [](Mesh& m) { m.SetTriangles({0, 1, 9}); }, false},
        {"Clear", [](Mesh& m) { m.Clear(); }, true},
    };
    for (const Change& change : changes) {
        const uint64_t before = mesh.version();
        change.apply(mesh);
        // Asks only for a higher number, so one call may move the version by more than one step.
        if (change.changes) EXPECT_GT(mesh.version(), before) << change.name;
        else EXPECT_EQ(mesh.version(), before) << change.name;
    }
}

}  // namespace
}  // namespace engine
