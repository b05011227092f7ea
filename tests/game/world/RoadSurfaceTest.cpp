/*
 * Checks the mesh that a road surface builds from its points, and what happens to it when a scene
 * is loaded. With a positive width the points are the middle line of a strip; with width 0 they
 * are the outline of a filled area. Most tests call BuildMesh directly and compare vertices, index
 * counts and winding, while the last one goes through a scene file and looks at the filter and the
 * renderer's bounds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "game/world/RoadSurface.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"
#include "support/GameFixture.h"

namespace longhaul {
namespace {

namespace fs = std::filesystem;

class RoadSurfaceTest : public test::GameTest {
protected:
    // Sets the fields by hand, so BuildMesh can be called without loading a scene.
    static Ref<RoadSurface> Surface(std::vector<Vector3> points, float width) {
        Ref<RoadSurface> surface = GameObject::Create("Piece")->AddComponent<RoadSurface>();
        surface->points = std::move(points);
        surface->width = width;
        return surface;
    }

    // Every triangle faces up (its normal from the winding, as the renderer culls).
    static void ExpectFacesUp(const Mesh& mesh) {
        const std::vector<int> t = mesh.triangles();
        const auto& v = mesh.vertices();
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            // Edges along +z and then +x give a cross product of +y, so corners that run clockwise
            // seen from above face up.
            const Vector3 normal = Vector3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            EXPECT_GT(normal.y, 0.0f) << "triangle " << i / 3;
        }
        // The stored normals are separate data from the winding, so a mesh could pass one check
        // and fail the other.
        for (const Vector3& n : mesh.normals()) EXPECT_NEAR(n.y, 1.0f, 1e-4f);
    }
};

TEST_F(RoadSurfaceTest, AStripRunsAlongTheLineAtItsWidthSquareToEveryPoint) {
    // Along +z, then a right-angle turn to +x: the corner's edge lies across the bisector.
    const Ref<Mesh> mesh = Surface({Vector3(0, 1, 0), Vector3(0, 1, 10), Vector3(10, 1, 10)}, 8.0f)->BuildMesh();
    ASSERT_TRUE(mesh);
    // Two vertices for each of the three points; two segments of two triangles give 4 * 3 = 12
    // indices.
    ASSERT_EQ(mesh->vertexCount(), 6);
    EXPECT_EQ(mesh->triangles().size(), 12u);
    const auto& v = mesh->vertices();
    // Left, then right of travel (right of +z is +x).
    EXPECT_EQ(v[0], Vector3(-4, 1, 0));
    EXPECT_EQ(v[1], Vector3(4, 1, 0));
    // The half width of 4 is laid along the bisector, so each of x and z moves by 4 / sqrt(2),
    // about 2.83. The corner's edge is thus 8 long like the others and is not stretched to keep
    // the legs at full width.
    const float d = 4.0f / std::sqrt(2.0f);
    EXPECT_NEAR(Vector3::Distance(v[2], Vector3(-d, 1, 10 + d)), 0.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(v[3], Vector3(d, 1, 10 - d)), 0.0f, 1e-4f);
    EXPECT_EQ(v[4], Vector3(10, 1, 14));
    EXPECT_EQ(v[5], Vector3(10, 1, 6));
    ExpectFacesUp(*mesh);
}

TEST_F(RoadSurfaceTest, AnOutlineIsFilledFromItsMiddle) {
    const Ref<Mesh> mesh =
        Surface({Vector3(-2, 0, -3), Vector3(-2, 0, 3), Vector3(2, 0, 3), Vector3(2, 0, -3)}, 0.0f)->BuildMesh();
    ASSERT_TRUE(mesh);
    // The four outline points plus the middle as vertex 0; a fan of four triangles around it gives
    // 12 indices.
    ASSERT_EQ(mesh->vertexCount(), 5);
    EXPECT_EQ(mesh->vertices()[0], Vector3::zero);
    EXPECT_EQ(mesh->triangles().size(), 12u);
    EXPECT_EQ(mesh->bounds.size(), Vector3(4, 0, 6));
    ExpectFacesUp(*mesh);
}

TEST_F(RoadSurfaceTest, TooFewPointsMakeNoMesh) {
    struct Case {
        std::vector<Vector3> points;
        float width;
    };
    // One point or none makes no line, and two points with width 0 enclose no area.
    for (const Case& c : {Case{{Vector3::zero}, 5.0f}, Case{{}, 5.0f}, Case{{Vector3::zero, Vector3::one}, 0.0f}}) {
        EXPECT_FALSE(Surface(c.points, c.width)->BuildMesh()) << c.points.size() << " points, width " << c.width;
    }
}

TEST_F(RoadSurfaceTest, ALoadedSurfaceGivesItsRendererTheBoxOfItsOutline) {
    // The process id keeps test runs at the same time from writing to the same file.
    const fs::path file = fs::temp_directory_path() / ("road-surface-" + std::to_string(::getpid()) + ".scene.json");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is loaded.
    std::ofstream(file) << R"({"objects": [
        {"name": "Road", "position": [100, 5, 200], "components": [
            {"type": "MeshFilter"},
            {"type": "RoadSurface", "fields": {"points": [[0, 0, -50], [0, 0, 50]], "width": 9}},
            {"type": "MeshRenderer", "fields": {"sharedMaterials": [{"asset": "materials/world/Road"}]}}]},
        {"name": "Short", "components": [{"type": "RoadSurface", "fields": {"points": [[0, 0, 0]], "width": 9}}]}]})";
    engine::Scene scene = engine::SceneManager::CreateScene("Surfaces");
    std::string error;
    ASSERT_TRUE(engine::SceneFile::LoadInto(file, scene.handle(), error)) << error;
    fs::remove(file);
    const Ref<GameObject> road = GameObject::Find("Road");
    ASSERT_TRUE(road);
    const auto filters = road->GetComponents<MeshFilter>();
    // The object already has a filter, which the surface must fill instead of adding a second one.
    ASSERT_EQ(filters.size(), 1u);
    ASSERT_TRUE(filters[0]->sharedMesh());
    const Bounds box = road->GetComponent<MeshRenderer>()->bounds();
    // The points run from z = -50 to 50 and the strip reaches 4.5 to either side, so the box is 9
    // x 0 x 100 around the object's position.
    EXPECT_NEAR(Vector3::Distance(box.center(), Vector3(100, 5, 200)), 0.0f, 1e-3f);
    EXPECT_NEAR(Vector3::Distance(box.size(), Vector3(9, 0, 100)), 0.0f, 1e-3f);
    // A surface of one point makes nothing and says so once.
    EXPECT_FALSE(GameObject::Find("Short")->GetComponent<MeshFilter>());
    EXPECT_EQ(CountLog(LogType::Warning, "RoadSurface"), 1);
}

}  // namespace
}  // namespace longhaul
