// The day-and-night manager's dark shading as the window draws it: the truck's brake-lamp glass
// glows brighter while the scene is shaded dark.
#include <gtest/gtest.h>

#include <cmath>

#include "game/environment/DayNightManager.h"
#include "game/environment/TruckLights.h"
#include "platform/assets/Material.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Shader.h"
#include "platform/core/GameObject.h"
#include "platform/io/Application.h"
#include "platform/math/Vector4.h"
#include "platform/render/Light.h"
#include "platform/render/RenderSettings.h"
#include "platform/window/GlRenderer.h"
#include "support/window/WindowFixture.h"

namespace longhaul::test {
namespace {

using namespace engine;

class DarkShadingWindowTest : public engine::test::WindowTest {
protected:
    static constexpr float kBrakeLevel = 0.5f;  // the brake channel of the light-state vector

    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    }

    // A 2 m square of the brake-lamp material facing the camera 5 m ahead of it.
    Ref<Material> MakeLampGlass() {
        MakeCamera({0, 0, -5}, Color::black);
        Ref<Material> glass = Resources::Load<Material>("materials/lamps/BrakeLamp");
        if (glass) MakeQuad("BrakeLamp", Vector3::zero, 2.0f, glass);
        return glass;
    }

    // The red channel at the middle of a drawn frame; -1 when it could not be read back.
    int CentreRed() {
        Draw();
        return HasFatalFailure() ? -1 : Pixel(kWidth / 2, kHeight / 2).r;
    }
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
