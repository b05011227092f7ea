// The day-and-night manager's dark shading as the window draws it: the truck's brake-lamp glass
// glows brighter while the scene is shaded dark.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/environment/DayNightManager.h"
#include "game/environment/TruckLights.h"
#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Shader.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Application.h"
#include "platform/math/Vector4.h"
#include "platform/render/Camera.h"
#include "platform/render/CullingPass.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Light.h"
#include "platform/render/RenderSettings.h"
#include "platform/window/GlRenderer.h"
#include "platform/window/SdlWindow.h"
#include "support/DisplayCheck.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

using namespace engine;

class DarkShadingWindowTest : public engine::test::PlatformTest {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;
    static constexpr float kBrakeLevel = 0.5f;  // the brake channel of the light-state vector

    void SetUp() override {
        PlatformTest::SetUp();
        if (const std::string missing = engine::test::DisplayMissing(); !missing.empty()) GTEST_SKIP() << missing;
        Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
        std::string error;
        window_ = SdlWindow::Open({kWidth, kHeight, false}, error);
        ASSERT_TRUE(window_) << error;
        renderer_ = std::make_unique<GlRenderer>(window_.get());
    }

    void TearDown() override {
        renderer_.reset();
        window_.reset();
        PlatformTest::TearDown();
    }

    // A 2 m square of the brake-lamp material facing the camera 5 m ahead of it.
    Ref<Material> MakeLampGlass() {
        Ref<GameObject> cameraObject = GameObject::Create("Camera");
        cameraObject->transform()->SetPosition({0, 0, -5});
        Ref<Camera> camera = cameraObject->AddComponent<Camera>();
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = Color::black;
        Ref<Mesh> mesh = Object::Create<Mesh>();
        mesh->SetVertices({{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}});
        mesh->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
        mesh->SetTriangles({0, 2, 1, 1, 2, 3});
        Ref<Material> glass = Resources::Load<Material>("materials/lamps/BrakeLamp");
        if (!glass) return nullptr;
        Ref<GameObject> lamp = GameObject::Create("BrakeLamp");
        lamp->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
        lamp->AddComponent<MeshRenderer>()->SetSharedMaterial(glass);
        return glass;
    }

    // The red channel at the middle of a drawn frame.
    int CentreRed() {
        CullingPass::RunAll();
        renderer_->DrawFrame();
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        if (!renderer_->ReadFrame(rgba, width, height) || width != kWidth || height != kHeight) {
            ADD_FAILURE() << "the frame could not be read back";
            return -1;
        }
        return rgba[(size_t(height / 2) * size_t(width) + size_t(width / 2)) * 4];
    }

    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<GlRenderer> renderer_;
};

// The manager has no sun light: its brightness is (1 + 3 x grey of the sky ambient) / 2. The
// scene's only directional light is dark (so no fallback sun) and the glass faces sideways, so
// only the equator ambient, black here, would reach its base colour: the sky colour changes
// nothing but the brightness the manager reads, and the glass shows its emission alone.
TEST_F(DarkShadingWindowTest, TheLampGlassGlowsBrighterWhileTheDayNightManagerShadesDark) {
    RenderSettings::ambientEquatorColor = RenderSettings::ambientGroundColor = Color::black;
    RenderSettings::ambientSkyColor = Color(0.4f, 0.4f, 0.4f, 1.0f);
    Ref<Light> sun = GameObject::Create("Sun")->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->intensity = 0.0f;
    const Ref<Material> glass = MakeLampGlass();
    ASSERT_TRUE(glass);
    const Color emission = glass->GetColor(GlRenderer::kLampEmissionColor);
    Shader::SetGlobalVector(TruckLightState::kShaderVector, Vector4(0.0f, 0.0f, kBrakeLevel, 0.0f));
    Ref<DayNightManager> manager = GameObject::Create("DayNight")->AddComponent<DayNightManager>();
    Shader::SetGlobalFloat(DayNightManager::kDarkShadingProperty, 0.0f);

    const int lit = CentreRed();
    ASSERT_GE(lit, 0);
    EXPECT_NEAR(lit, emission.r * kBrakeLevel * 255.0f, 3);
    // The glow dark shading adds, below saturation.
    const int glow = int(std::lround(emission.r * kBrakeLevel * (GlRenderer::kDarkGlow - 1.0f) * 255.0f));
    ASSERT_LT(lit + glow, 250);

    // Darkening, but still at a brightness of 0.8: the glass keeps its day glow.
    RenderSettings::ambientSkyColor = Color(0.2f, 0.2f, 0.2f, 1.0f);
    EXPECT_FALSE(manager->UpdateDarkShading(true));
    EXPECT_NEAR(CentreRed(), lit, 3);

    // Darkening to a brightness of 0.5: dark shading and its keyword on.
    RenderSettings::ambientSkyColor = Color::black;
    EXPECT_TRUE(manager->UpdateDarkShading(true));
    EXPECT_TRUE(Shader::IsKeywordEnabled(DayNightManager::kDarkKeyword));
    EXPECT_FALSE(Shader::IsKeywordEnabled(DayNightManager::kLitKeyword));
    EXPECT_NEAR(CentreRed(), lit + glow, 3);

    // Brightening, but still at 0.5: it stays dark.
    EXPECT_TRUE(manager->UpdateDarkShading(false));
    EXPECT_NEAR(CentreRed(), lit + glow, 3);

    // Brightening to 0.95: lit again, the glass back to its day glow.
    RenderSettings::ambientSkyColor = Color(0.3f, 0.3f, 0.3f, 1.0f);
    EXPECT_FALSE(manager->UpdateDarkShading(false));
    EXPECT_FALSE(Shader::IsKeywordEnabled(DayNightManager::kDarkKeyword));
    EXPECT_TRUE(Shader::IsKeywordEnabled(DayNightManager::kLitKeyword));
    EXPECT_NEAR(CentreRed(), lit, 3);
}

}  // namespace
}  // namespace longhaul::test
