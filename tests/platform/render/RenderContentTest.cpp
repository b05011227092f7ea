#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/io/Application.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/LODGroup.h"
#include "platform/render/LensFlare.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEmitter.h"
#include "platform/render/ParticleSystem.h"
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
        std::ofstream(file) << text;
        Ref<GameObject> prefab = Resources::Load<GameObject>("prefabs/" + name);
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
    ASSERT_TRUE(copy->GetComponent<MeshFilter>());
    Ref<MeshRenderer> renderer = copy->GetComponent<MeshRenderer>();
    ASSERT_TRUE(renderer);
    EXPECT_FALSE(renderer->enabled());
    EXPECT_EQ(renderer->shadowCastingMode, ShadowCastingMode::Off);
    EXPECT_FALSE(renderer->receiveShadows);
    EXPECT_TRUE(copy->GetComponent<Renderer>()) << "found by its base";
}

TEST_F(RenderContentTest, APrefabAuthorsCamerasLinesLevelsAndEffects) {
    Ref<GameObject> prefab = LoadPrefab("Rig", R"({ "object": { "name": "Rig", "tag": "MainCamera", "components": [
        { "type": "Camera", "fields": { "clearFlags": "SolidColor", "backgroundColor": [0.5, 0.25, 0, 1],
            "fieldOfView": 40, "orthographic": true, "orthographicSize": 3, "cullingMask": 5 } },
        { "type": "LODGroup", "fields": { "lods": [
            { "screenRelativeTransitionHeight": 0.1, "renderers": [ { "ref": "Rig/Body" } ] },
            { "screenRelativeTransitionHeight": 0.004 } ] } },
        { "type": "Animator", "enabled": false },
        { "type": "LensFlare", "fields": { "brightness": 0.3 } }
      ],
      "children": [
        { "name": "Body", "components": [ { "type": "MeshFilter" }, { "type": "MeshRenderer" } ] },
        { "name": "Spring", "components": [ { "type": "LineRenderer", "fields": {
            "positions": [ [0, 0, 0], [0, 2, 0] ], "startWidth": 0.01, "endWidth": 0.1, "useWorldSpace": false } } ] },
        { "name": "Smoke", "components": [
            { "type": "ParticleSystem", "fields": { "maxParticles": 50,
                "main": { "startLifetime": 2, "playOnAwake": false }, "emission": { "enabled": false, "rateOverTime": 4 } } },
            { "type": "ParticleEmitter", "fields": { "minSize": 0.2, "maxSize": 0.6, "minEnergy": 1, "maxEnergy": 2,
                "localVelocity": [0, 0, 1], "worldVelocity": [0, 1, 0] } } ] }
      ] } })");
    ASSERT_TRUE(prefab);
    Ref<GameObject> copy = Object::Instantiate(prefab);
    Ref<Camera> camera = copy->GetComponent<Camera>();
    ASSERT_TRUE(camera);
    EXPECT_EQ(Camera::main(), camera);
    EXPECT_EQ(camera->clearFlags, CameraClearFlags::SolidColor);
    EXPECT_EQ(camera->backgroundColor, Color(0.5f, 0.25f, 0, 1));
    EXPECT_FLOAT_EQ(camera->fieldOfView, 40);
    EXPECT_TRUE(camera->orthographic);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 3);
    EXPECT_EQ(camera->cullingMask, 5);

    Ref<LODGroup> group = copy->GetComponent<LODGroup>();
    ASSERT_EQ(group->lodCount(), 2);
    EXPECT_EQ(group->GetLODs()[0].renderers.at(0), copy->transform()->Find("Body")->GetComponent<Renderer>())
        << "the copy's levels name the copy's renderers";
    EXPECT_FALSE(copy->GetComponent<Animator>()->enabled());
    EXPECT_FLOAT_EQ(copy->GetComponent<LensFlare>()->brightness, 0.3f);

    Ref<LineRenderer> line = copy->transform()->Find("Spring")->GetComponent<LineRenderer>();
    ASSERT_EQ(line->positionCount(), 2);
    EXPECT_EQ(line->GetPosition(1), Vector3(0, 2, 0));
    EXPECT_FLOAT_EQ(line->endWidth, 0.1f);
    EXPECT_FALSE(line->useWorldSpace);

    Ref<GameObject> smoke = copy->transform()->Find("Smoke")->gameObject();
    Ref<ParticleSystem> system = smoke->GetComponent<ParticleSystem>();
    EXPECT_EQ(system->maxParticles, 50);
    EXPECT_FLOAT_EQ(system->main.startLifetime, 2);
    EXPECT_FALSE(system->isPlaying()) << "not played on awake";
    EXPECT_FALSE(system->emission.enabled);
    EXPECT_FLOAT_EQ(system->emission.rateOverTime, 4);
    Ref<ParticleEmitter> emitter = smoke->GetComponent<ParticleEmitter>();
    EXPECT_FLOAT_EQ(emitter->maxSize, 0.6f);
    EXPECT_FLOAT_EQ(emitter->maxEnergy, 2);
    EXPECT_EQ(emitter->worldVelocity, Vector3(0, 1, 0));
}

}  // namespace
}  // namespace engine
