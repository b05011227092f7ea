/*
 * Runs RunCombineTool on a small pack written to disk and checks the prefab it saves by loading it
 * back through Resources. The fixture writes the pack and points the streaming assets path at it,
 * so a test can name prefabs and output folders relative to the pack. The tests read the outcome
 * from the return value, 0 for done and 1 for refused, and from the error string. Vertex counts
 * then show which pieces were merged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/worldgen/MeshCombineTool.h"
#include "game/environment/MeshCombiner.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Resources.h"
#include "platform/render/LODGroup.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "support/PlatformFixture.h"

namespace longhaul::worldgen {
namespace {

// A pack with a model prefab of two tagged pieces (a cab in every level, a level-1 wheel on an
// object named shorter than its mesh), a quad mesh and a material.
class MeshCombineToolTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        pack = dataDir() / "pack";
        Application::SetStreamingAssetsPath(pack.string());
        // Four vertices and two triangles. Both pieces use this shape, so a mesh that merged them
        // has 4 + 4 = 8 vertices, the number the tests look for.
        const std::string quad = R"({"type": "Mesh", "vertices": [[0,0,0],[1,0,0],[0,1,0],[1,1,0]], "triangles": [0,2,1,1,2,3]})";
        Write("meshes/Cab.asset.json", quad);
        Write("meshes/wheel_LOD1.asset.json", quad);
        Write("materials/Paint.asset.json", R"({"type": "Material", "shader": "Longhaul/Paint"})");
        const std::string piece = R"({"name": "%s", "tag": "MergeMesh", "position": [0, %s, 0], "components": [
            {"type": "MeshFilter", "fields": {"sharedMesh": {"asset": "meshes/%s"}}},
            {"type": "MeshRenderer", "fields": {"sharedMaterials": [{"asset": "materials/Paint"}]}}]})";
        auto fill = [&](const char* name, const char* y, const char* mesh) {
            std::string out = piece;
            // Each pass replaces the first "%s" still left, so the values must come in the
            // template's order: name, height, mesh. The 2 is the length of "%s".
            for (const char* value : {name, y, mesh}) out.replace(out.find("%s"), 2, value);
            return out;
        };
        Write("prefabs/Model.prefab.json", R"({"object": {"name": "Model", "children": [)" + fill("Cab", "1", "Cab") +
                                               ", " + fill("A", "0", "wheel_LOD1") + "]}}");
    }
    void Write(const std::string& relative, const std::string& text) {
        const auto file = pack / relative;
        // An ofstream does not create folders, so the parent has to exist first. The unnamed
        // stream below closes at the end of its statement, which leaves the file complete for the
        // next reader.
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    std::filesystem::path pack;
};

TEST_F(MeshCombineToolTest, KeepsTheLevelsInANewPrefabOfThePack) {
    std::string error;
    ASSERT_EQ(RunCombineTool(CombineMode::KeepLevels, "prefabs/Model", "combined", 2, error), 0) << error;
    const std::string name = "Model_" + std::string(MeshCombiner::kLodResultName);
    ASSERT_TRUE(std::filesystem::exists(pack / "combined" / (name + ".prefab.json")));
    const Ref<GameObject> prefab = Resources::Load<GameObject>("combined/" + name);
    ASSERT_TRUE(prefab);
    const Ref<LODGroup> group = prefab->GetComponent<LODGroup>();
    ASSERT_TRUE(group);
    ASSERT_EQ(group->lodCount(), 2);
    // Cab and wheel share one material and end up in a single renderer. The assertion also guards
    // the index on the next line.
    ASSERT_EQ(group->GetLODs()[1].renderers.size(), 1u);
    const Ref<Renderer> level1 = group->GetLODs()[1].renderers[0];
    ASSERT_TRUE(level1);
    EXPECT_EQ(level1->GetComponent<MeshFilter>()->sharedMesh()->vertexCount(), 8) << "the cab and the wheel";
    EXPECT_TRUE(level1->sharedMaterial());
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

TEST_F(MeshCombineToolTest, RefusesFoldersOutsideThePackAndMissingPrefabs) {
    for (const std::string folder : {"../out", "/tmp/out", "", "a\\b"}) {
        // Declared inside the loop so that a message left by one folder cannot satisfy the check
        // for the next.
        std::string error;
        EXPECT_EQ(RunCombineTool(CombineMode::ByMaterial, "prefabs/Model", folder, 0, error), 1) << folder;
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_EQ(RunCombineTool(CombineMode::ByMaterial, "prefabs/None", "combined", 0, error), 1);
    EXPECT_FALSE(std::filesystem::exists(pack / "combined"));
    // Slash, dot, dot and slash each become an underscore, giving four in a row, and the space
    // gives the fifth.
    EXPECT_EQ(FileNameOf("Paint/../x y"), "Paint____x_y");
}

TEST_F(MeshCombineToolTest, CombinesByMaterial) {
    std::string error;
    ASSERT_EQ(RunCombineTool(CombineMode::ByMaterial, "prefabs/Model", "combined", 0, error), 0) << error;
    const Ref<GameObject> prefab =
        Resources::Load<GameObject>("combined/Model_" + std::string(MeshCombiner::kMaterialResultName));
    ASSERT_TRUE(prefab);
    // Both pieces use the Paint material, so combining by material leaves one child that holds all
    // 8 vertices.
    ASSERT_EQ(prefab->transform()->childCount(), 1);
    EXPECT_EQ(prefab->transform()->GetChild(0)->GetComponent<MeshFilter>()->sharedMesh()->vertexCount(), 8);
}

}  // namespace
}  // namespace longhaul::worldgen
