/*
 * Checks that the names shared by the game and the window's renderer are the same strings, without
 * drawing a frame. The first test compares constants, and the fields of a freshly made weather
 * component, with the renderer's own names. The second loads the rain definition from the game's
 * assets and checks the property names stored in that data. The tests share no state beyond the
 * platform fixture they both run on.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "game/environment/DayNightManager.h"
#include "game/environment/TruckLights.h"
#include "game/environment/WaterSurface.h"
#include "game/environment/WaterTiles.h"
#include "game/environment/WeatherEffect.h"
#include "game/environment/WeatherManager.h"
#include "game/environment/ZoneBufferFeeder.h"
#include "platform/assets/Resources.h"
#include "platform/io/Application.h"
#include "platform/core/GameObject.h"
#include "platform/window/GlRenderer.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

using engine::GlRenderer;

// The window's built-in shaders read by name what the game writes: a name drifting apart on
// either side leaves the lamps dark, the water plain or the clouds still.
using BuiltinShaderNamesTest = engine::test::PlatformTest;

TEST_F(BuiltinShaderNamesTest, TheWindowsShadersReadTheNamesTheGameWrites) {
    // The cloud property names are fields of an instance, so a component has to exist to read
    // them. The reference outlives the temporary handle it is taken from, and the component must
    // stay alive until the loop below has compared its names.
    const WeatherManager& weather = *engine::GameObject::Create("Weather")->AddComponent<WeatherManager>();
    // The renderer accepts two reflective keywords: the water surface's must be entry 0 and the
    // water tiles' entry 1, so reordering that array fails here. The reflection texture is listed
    // twice because two game constants must both equal one shader name.
    const struct {
        std::string_view game, shader;
    } pairs[] = {
        {TruckLightState::kShaderVector, GlRenderer::kLightStateVector},
        {DayNightManager::kDarkShadingProperty, GlRenderer::kDarkShading},
        {WaterSurface::kReflectionTexture, GlRenderer::kWaterReflectionTexture},
        {WaterSurface::kRefractionTexture, GlRenderer::kWaterRefractionTexture},
        {WaterSurface::kReflectiveKeyword, GlRenderer::kWaterReflectiveKeywords[0]},
        {water_keys::kReflective, GlRenderer::kWaterReflectiveKeywords[1]},
        {WaterSurface::kRefractiveKeyword, GlRenderer::kWaterRefractiveKeyword},
        {WaterSurface::kWaveScale4, GlRenderer::kWaterWaveScales},
        {WaterSurface::kWaveOffset, GlRenderer::kWaterWaveOffset},
        {water_keys::kEdgeBlendOn, GlRenderer::kWaterEdgeBlendKeyword},
        {water_keys::kReflectionTexture, GlRenderer::kWaterReflectionTexture},
        {weather.cloudDensityProperty, GlRenderer::kCloudDensity},
        {weather.cloudContrastProperty, GlRenderer::kCloudContrast},
        {weather.cloudCutoutProperty, GlRenderer::kCloudCutout},
        {weather.cloudSizeProperty, GlRenderer::kCloudSize},
        {weather.cloudOffsetXProperty, GlRenderer::kCloudOffsetX},
        {weather.cloudOffsetZProperty, GlRenderer::kCloudOffsetZ},
        {PointBufferFeeder::kZoneBufferProperty, GlRenderer::kZoneBuffer},
        {PointBufferFeeder::kZoneCountProperty, GlRenderer::kZoneCount},
        {PointBufferFeeder::kPointBufferProperty, GlRenderer::kZonePoints},
        {PointBufferFeeder::kParameterProperty, GlRenderer::kZoneParameter},
    };
    // string_view compares characters, not addresses, and EXPECT lets the loop go on, so one run
    // reports every mismatched pair.
    for (const auto& pair : pairs) EXPECT_EQ(pair.game, pair.shader);
}

// The rain's material and global changes name values the lit shader reads: the road's wetness,
// the markings' wet tint and the global wetness.
TEST_F(BuiltinShaderNamesTest, TheRainWetsWhatTheLitShaderReads) {
    engine::Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    const Ref<WeatherEffect> rain = engine::Resources::Load<WeatherEffect>("definitions/weather/Rain");
    ASSERT_TRUE(rain);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(rain->materialEffects.empty());
    for (const MaterialEffects& change : rain->materialEffects) {
        // Either name passes for each change; a list holding only wetness changes would pass too.
        EXPECT_TRUE(change.property == GlRenderer::kWetness || change.property == GlRenderer::kWetTint) << change.property;
    }
    ASSERT_FALSE(rain->globalChanges.empty());
    for (const GlobalShaderChanges& change : rain->globalChanges) EXPECT_EQ(change.property, GlRenderer::kGlobalWetness);
}

}  // namespace
}  // namespace longhaul
