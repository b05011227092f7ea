/*
 * Writes a prefab as JSON into a temporary content pack, loads it through Resources and
 * instantiates it, to show that renderer settings survive the path from file to live object. The
 * streaming assets path must point at the pack before anything is loaded, which SetUp sees to.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/io/Application.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class RenderContentTest : public test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        pack = dataDir() / "pack";
        Application::SetStreamingAssetsPath(pack.string());
    }
    Ref<GameObject> LoadPrefab(const std::string& name, const std::string& text) {
        auto file = pack / "prefabs" / (name + ".prefab.json");
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the load below reads it.
        std::ofstream(file) << text;
        Ref<GameObject> prefab = Resources::Load<GameObject>("prefabs/" + name);
        // An EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
        // value. Callers therefore check the result again before using it.
        EXPECT_TRUE(prefab) << (log().entries().empty() ? "" : log().entries().back().message);
        return prefab;
    }
    std::filesystem::path pack;
};

TEST_F(RenderContentTest, APrefabAuthorsTheRendererRecords) {
    Ref<GameObject> prefab = LoadPrefab("Body", R"({ "object": { "name": "Body", "components": [
        { "type": "MeshFilter" },
        { "type": "MeshRenderer", "enabled": false, "fields": { "shadowCastingMode": "Off", "receiveShadows": false } }
    ] } })");
    ASSERT_TRUE(prefab);
    Ref<GameObject> copy = Object::Instantiate(prefab);
    // The checks read the copy, so they cover both the parsing and the copying of the fields.
    ASSERT_TRUE(copy->GetComponent<MeshFilter>());
    Ref<MeshRenderer> renderer = copy->GetComponent<MeshRenderer>();
    ASSERT_TRUE(renderer);
    EXPECT_FALSE(renderer->enabled());
    EXPECT_EQ(renderer->shadowCastingMode, ShadowCastingMode::Off);
    EXPECT_FALSE(renderer->receiveShadows);
    EXPECT_TRUE(copy->GetComponent<Renderer>()) << "found by its base";
}

}  // namespace
}  // namespace engine
