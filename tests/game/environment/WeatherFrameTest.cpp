/*
 * Checks what the weather manager writes to the render settings in a frame: fog, ambient light,
 * sky blend limits and sun colour. Most cases set zone weights, an effect's blend or a light by
 * hand, call one update step and compare the result with a value worked out from those inputs.
 * Others run whole frames through the player loop, to show what stays untouched without weather
 * areas or with time stopped, and how a fog zone shares the fog colour with the weather.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "WeatherFixture.h"
#include "game/environment/DayNightManager.h"
#include "game/environment/FogZoneTrigger.h"
#include "platform/assets/Material.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"
#include "platform/render/Light.h"
#include "platform/time/PlayerLoop.h"

namespace longhaul::test {
namespace {

// A started manager with a camera; the cases set the zone weights and the effect's blend by hand
// and run one fog or ambient step. Without a day/night manager or light the day factor is 1.
class WeatherFrameTest : public WeatherTest {
protected:
    // The camera and both zones exist before the manager is woken, and the single frame lets its
    // Start run. No weather areas are made, so the zones have no weights until a case supplies
    // them.
    void SetUp() override {
        WeatherTest::SetUp();
        MakeCamera();
        zoneA = MakeZone({});
        zoneB = MakeZone({});
        MakeManager({zoneA, zoneB});
        PlayerLoop::RunFrame(0.1);
    }

    void UseWeights(std::vector<float> weights) {
        weather->zoneWeights = std::move(weights);
        // The flag goes with the array: it tells the update steps that the weights are valid.
        // Nothing here checks that there is one weight per zone, and the ambient case passes too
        // few on purpose.
        weather->hasZoneWeights = true;
    }

    // Takes the density first because most cases need nothing else; the struct itself starts with
    // the colour.
    static FogSettings Fog(float density, float upper = 0.0f, float lower = 0.0f, Color color = Color::black) {
        return FogSettings{color, density, upper, lower};
    }

    Ref<WeatherZone> zoneA, zoneB;
};

// The fog moves from the stored previous density to the weighted zone density by the effect's
// blend: 0.01 + 0.5 * (0.02 - 0.01) = 0.015. Zone B is dense but has weight 0, so any share of it
// would show at once.
TEST_F(WeatherFrameTest, TheZoneFogBlendsInFromTheSnapshot) {
    zoneA->dayFog = Fog(0.02f);
    zoneB->dayFog = Fog(0.5f);
    Ref<WeatherEffect> effect = MakeEffect("Rain");
    effect->blend = 0.5f;
    weather->currentEffect = effect;
    weather->prevFogDensity = 0.01f;
    UseWeights({1.0f, 0.0f});
    weather->UpdateFog();
    EXPECT_NEAR(RenderSettings::fogDensity, 0.015f, 1e-6f);
    EXPECT_TRUE(RenderSettings::fog);
}

TEST_F(WeatherFrameTest, ZoneFogAndAmbientAreWeightedByDay) {
    zoneA->dayFog = Fog(0.04f, 0.8f, 0.2f, Color(1.0f, 0.0f, 0.0f, 0.0f));
    // With the day factor at 1 this dense night fog must add nothing; the expected density is 0.03
    // + 0.02 = 0.05 from the two day values alone.
    zoneA->nightFog = Fog(0.9f);
    zoneB->dayFog = Fog(0.08f, 0.4f, 0.6f, Color(0.0f, 1.0f, 0.0f, 0.0f));
    zoneA->dayAmbient.sky = Color(1.0f, 1.0f, 1.0f, 1.0f);
    zoneB->dayAmbient.sky = Color(0.0f, 0.0f, 1.0f, 1.0f);
    zoneA->nightAmbient.sky = Color(0.5f, 0.5f, 0.5f, 1.0f);
    UseWeights({0.75f, 0.25f});
    weather->UpdateFog();
    weather->UpdateAmbient();
    EXPECT_NEAR(RenderSettings::fogDensity, 0.75f * 0.04f + 0.25f * 0.08f, 1e-6f);
    EXPECT_NEAR(RenderSettings::fogColor.r, 0.75f, 1e-6f);
    EXPECT_NEAR(RenderSettings::fogColor.g, 0.25f, 1e-6f);
    EXPECT_NEAR(RenderSettings::fogColor.a, 1.0f, 1e-6f) << "opaque black plus the weighted alphas";
    EXPECT_NEAR(RenderSettings::ambientSkyColor.r, 0.75f, 1e-6f);
    // Both zones have full blue: 0.75 + 0.25 = 1. Red comes from zone A only.
    EXPECT_NEAR(RenderSettings::ambientSkyColor.b, 1.0f, 1e-6f);
    // A weight array shorter than the zone list clears the ambient colours.
    UseWeights({1.0f});
    weather->UpdateAmbient();
    EXPECT_EQ(RenderSettings::ambientSkyColor, Color(0.0f, 0.0f, 0.0f, 0.0f));
}

// A directional light of intensity 0.5 gives the day factor without a day/night manager.
TEST_F(WeatherFrameTest, AnEffectsOwnFogLiesBetweenItsNightAndDayByTheDayFactor) {
    GameObject::Create("Sun")->AddComponent<Light>()->intensity = 0.5f;
    Ref<Material> sky = Object::Create<Material>(Ref<Shader>());
    // Both limits start at 0, a value that neither result has, so the checks below can pass only
    // if the fog step wrote them.
    sky->SetFloat(weather->skyBlendUpperProperty, 0.0f);
    sky->SetFloat(weather->skyBlendLowerProperty, 0.0f);
    weather->skyboxMaterial = sky;
    Ref<WeatherEffect> fog = MakeEffect("Fog");
    fog->overrideFog = true;
    fog->dayFog = Fog(0.02f, 0.6f, 0.2f, Color(1.0f, 1.0f, 1.0f, 1.0f));
    fog->nightFog = Fog(0.04f, 0.2f, 0.0f, Color(0.0f, 0.0f, 0.0f, 1.0f));
    // At full blend nothing of the earlier fog remains, and the effect's own fog needs no zone
    // weights, so none are set. A day factor of 0.5 gives the midpoints: density (0.02 + 0.04) / 2
    // = 0.03, upper limit (0.6 + 0.2) / 2 = 0.4.
    fog->blend = 1.0f;
    weather->currentEffect = fog;
    weather->UpdateFog();
    EXPECT_NEAR(RenderSettings::fogDensity, 0.03f, 1e-6f);
    EXPECT_NEAR(RenderSettings::fogColor.r, 0.5f, 1e-6f);
    EXPECT_NEAR(sky->GetFloat(weather->skyBlendUpperProperty), 0.4f, 1e-6f);
    EXPECT_NEAR(sky->GetFloat(weather->skyBlendLowerProperty), 0.1f, 1e-6f);
}

TEST_F(WeatherFrameTest, WithoutWeatherAreasFogAndAmbientStayAndTheLimitsReset) {
    Ref<Material> sky = Object::Create<Material>(Ref<Shader>());
    weather->skyboxMaterial = sky;
    RenderSettings::fogColor = Color(0.3f, 0.2f, 0.1f, 1.0f);
    RenderSettings::fogDensity = 0.07f;
    RenderSettings::ambientSkyColor = Color(0.1f, 0.2f, 0.3f, 1.0f);
    // A whole frame runs here, so the manager itself finds that there are no weights. It must
    // leave the colours and density set above alone, yet still put the sky limits back to 0.35 and
    // 0.
    PlayerLoop::RunFrame(0.1);
    EXPECT_EQ(RenderSettings::fogColor, Color(0.3f, 0.2f, 0.1f, 1.0f));
    EXPECT_FLOAT_EQ(RenderSettings::fogDensity, 0.07f);
    EXPECT_FLOAT_EQ(sky->GetFloat(weather->skyBlendUpperProperty), 0.35f);
    EXPECT_FLOAT_EQ(sky->GetFloat(weather->skyBlendLowerProperty), 0.0f);
    EXPECT_EQ(RenderSettings::ambientSkyColor, Color(0.1f, 0.2f, 0.3f, 1.0f));
}

TEST_F(WeatherFrameTest, TheSunColourFollowsTheWeatherOnlyWhenComputedEveryFrame) {
    weather->defaultSunGradient.SetKeys({{Color(1.0f, 0.5f, 0.0f), 0.0f}, {Color(0.0f, 0.5f, 1.0f), 1.0f}},
                                        {{1.0f, 0.0f}, {1.0f, 1.0f}});
    Ref<WeatherEffect> storm = MakeEffect("Storm");
    storm->overrideSunGradient = true;
    // One key makes the gradient constant, so the expected 0.2 holds at any time of day.
    storm->sunGradient.SetKeys({{Color(0.2f, 0.2f, 0.2f), 0.0f}}, {{1.0f, 0.0f}});
    storm->blend = 1.0f;
    weather->currentEffect = storm;
    // A stored colour unlike both gradients shows which source is read: with the option off,
    // GetSunColor evaluates the default gradient and ignores both this value and the storm. With
    // it on, the result comes from what UpdateSunColor computed.
    weather->sunColor = Color(0.9f, 0.9f, 0.9f, 1.0f);
    const Color atHalf = weather->defaultSunGradient.Evaluate(0.5f);
    EXPECT_EQ(weather->GetSunColor(0.5f), atHalf);
    weather->calculateSunColorEveryFrame = true;
    weather->UpdateSunColor();
    EXPECT_NEAR(weather->GetSunColor(0.5f).r, 0.2f, 1e-5f) << "the effect's gradient once it is blended in";
}

TEST_F(WeatherFrameTest, NothingMovesWhileTheTimeScaleIsZero) {
    Ref<WeatherEffect> rain = MakeEffect("Rain");
    weather->ApplyEffect(rain, false);
    RenderSettings::fogDensity = 0.123f;
    Time::SetTimeScale(0.0f);
    PlayerLoop::RunFrames(10, 0.1);
    EXPECT_FLOAT_EQ(rain->totalTime, 0.0f);
    EXPECT_FLOAT_EQ(rain->blend, 0.0f);
    EXPECT_FLOAT_EQ(RenderSettings::fogDensity, 0.123f);
    // The last frame proves that the effect was really running, so the zeros above come from the
    // stopped time and not from an effect that never started.
    Time::SetTimeScale(1.0f);
    PlayerLoop::RunFrame(0.1);
    EXPECT_GT(rain->totalTime, 0.0f);
}

// Falls back in steps: 1 with no light at all, still 1 with only a point light, then the intensity
// of the directional light.
TEST_F(WeatherFrameTest, TheDayFactorWithoutADayNightManagerIsTheFirstDirectionalLight) {
    EXPECT_FLOAT_EQ(WeatherManager::GetDayFactor(), 1.0f);
    Ref<Light> lamp = GameObject::Create("Lamp")->AddComponent<Light>();
    lamp->type = LightType::Point;
    lamp->intensity = 0.2f;
    EXPECT_FLOAT_EQ(WeatherManager::GetDayFactor(), 1.0f) << "a point light does not count";
    GameObject::Create("Sun")->AddComponent<Light>()->intensity = 0.3f;
    EXPECT_FLOAT_EQ(WeatherManager::GetDayFactor(), 0.3f);
}


// The weather owns the fog colour and the fog zone blends over it: 10 s inside give the zone's
// colour and it holds; leaving after 5 s gives the weather's colour back within 5 s.
TEST_F(WeatherFrameTest, AFogZoneBlendsItsColourOverTheWeathersFogAndBackAfterLeaving) {
    const Color weatherFog(0.6f, 0.6f, 0.7f, 0.0f), zoneFog(0.2f, 0.3f, 0.2f, 1.0f);
    // All four fogs are the same, so neither the zone weights nor the day factor can change the
    // weather's colour during the blend.
    zoneA->dayFog = zoneA->nightFog = zoneB->dayFog = zoneB->nightFog = Fog(0.02f, 0.0f, 0.0f, weatherFog);
    // Real areas are needed because whole frames run: they give the manager weights at the camera,
    // so it keeps writing its fog each frame.
    MakeAreas(2);
    PlayerLoop::RunSeconds(1.0, 0.05);
    const Color weatherColour = RenderSettings::fogColor;
    ASSERT_NEAR(weatherColour.r, 0.6f, 1e-4f) << "the weather writes its fog";
    EXPECT_EQ(FogZoneTrigger::FogOwner(), weather.get());

    // The trigger looks for a layer by name, so the name is bound to layer 10 and the truck's body
    // is put on that layer. The enter and exit calls are made by hand, without physics.
    LayerMask::SetLayerName(10, std::string(FogZoneTrigger::kTriggerLayer));
    Ref<FogZoneTrigger> zone = GameObject::Create("Valley")->AddComponent<FogZoneTrigger>();
    zone->zoneFogColor = zoneFog;
    Ref<GameObject> body = GameObject::Create("Truck");
    body->SetLayer(10);
    Ref<Collider> truck = body->AddComponent<BoxCollider>();
    auto near = [](const Color& a, const Color& b, float tolerance) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    };
    zone->OnTriggerEnter(truck);
    // One step more than 10 s, so that rounding in the summed steps cannot leave the blend just
    // short of its end.
    PlayerLoop::RunSeconds(10.05, 0.05);
    EXPECT_TRUE(near(RenderSettings::fogColor, zoneFog, 1e-3f)) << RenderSettings::fogColor.r;
    PlayerLoop::RunSeconds(5.0, 0.05);
    EXPECT_TRUE(near(RenderSettings::fogColor, zoneFog, 1e-3f)) << "it holds while inside";
    zone->OnTriggerExit(truck);
    PlayerLoop::RunSeconds(10.05, 0.05);
    EXPECT_TRUE(near(RenderSettings::fogColor, weatherColour, 1e-4f));

    zone->OnTriggerEnter(truck);
    PlayerLoop::RunSeconds(5.0, 0.05);
    EXPECT_FALSE(near(RenderSettings::fogColor, weatherColour, 1e-2f)) << "half way to the zone's";
    zone->OnTriggerExit(truck);
    // After 5 s inside the blend is only half way, and it runs back from there, so about 5 s are
    // enough and not the full 10.
    PlayerLoop::RunSeconds(5.05, 0.05);
    EXPECT_TRUE(near(RenderSettings::fogColor, weatherColour, 1e-4f)) << RenderSettings::fogColor.r;
    weather->SetEnabled(false);
    // Disabling the manager must give up the fog ownership, or the trigger would keep pointing at
    // a manager that no longer writes.
    EXPECT_EQ(FogZoneTrigger::FogOwner(), nullptr);
}

}  // namespace
}  // namespace longhaul::test
