/*
 * Checks which light counts as the sun and what the settings report without one. A light assigned
 * to the settings wins; otherwise the first enabled directional light is used, and failing that a
 * fixed direction, colour and intensity. The lookup reflects the lights present at the time of the
 * call, so the tests create lights and ask again.
 */
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Light.h"
#include "platform/render/RenderSettings.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class RenderSettingsTest : public test::PlatformTest {
protected:
    static Ref<Light> MakeLight(const char* name, LightType type, float intensity) {
        Ref<Light> light = GameObject::Create(name)->AddComponent<Light>();
        light->type = type;
        light->intensity = intensity;
        return light;
    }
};

TEST_F(RenderSettingsTest, WithNoLightTheFixedSunAndGreyAmbientHold) {
    EXPECT_FALSE(RenderSettings::ActiveSun());
    // Already of unit length: 0.64 + 0.36 = 1.
    EXPECT_EQ(RenderSettings::SunDirection(), Vector3(0.0f, -0.8f, 0.6f));
    EXPECT_EQ(RenderSettings::SunColor(), Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(RenderSettings::SunIntensity(), 1.0f);
    for (const Color& c : {RenderSettings::ambientSkyColor, RenderSettings::ambientEquatorColor,
                           RenderSettings::ambientGroundColor, RenderSettings::ambientLight})
        EXPECT_EQ(c, Color(0.4f, 0.4f, 0.4f, 1.0f));
    RenderSettings::ambientLight = Color(0.1f, 0.2f, 0.3f, 1.0f);
    EXPECT_EQ(RenderSettings::ambientSkyColor, Color(0.1f, 0.2f, 0.3f, 1.0f)) << "the older name is the sky colour";
    EXPECT_FALSE(RenderSettings::fog);
    EXPECT_EQ(RenderSettings::fogMode, FogMode::ExponentialSquared);
}

TEST_F(RenderSettingsTest, TheSunIsTheSetLightElseTheFirstEnabledDirectionalOne) {
    MakeLight("Lamp", LightType::Point, 3.0f);
    Ref<Light> off = MakeLight("Off", LightType::Directional, 2.0f);
    // Comes before the real sun in creation order, so it would be picked if disabled lights were
    // not passed over. The point light before it tests the type in the same way.
    off->SetEnabled(false);
    Ref<Light> sun = MakeLight("Sun", LightType::Directional, 0.7f);
    sun->color = Color(1.0f, 0.9f, 0.8f, 1.0f);
    // A light shines along its forward axis, and 90 degrees about x turns that axis from +z to
    // straight down.
    sun->transform()->SetRotation(Quaternion::Euler(90.0f, 0.0f, 0.0f));
    Ref<Light> later = MakeLight("Later", LightType::Directional, 0.2f);
    EXPECT_EQ(RenderSettings::ActiveSun(), sun);
    EXPECT_FLOAT_EQ(RenderSettings::SunIntensity(), 0.7f);
    EXPECT_EQ(RenderSettings::SunColor(), Color(1.0f, 0.9f, 0.8f, 1.0f));
    EXPECT_NEAR(RenderSettings::SunDirection().y, -1.0f, 1e-5f) << "a light turned 90 degrees down shines down";
    // The assigned light wins although it is weaker and was created later.
    RenderSettings::sun = later;
    EXPECT_EQ(RenderSettings::ActiveSun(), later);
    // The reset clears the assignment but leaves the lights alone, so the search finds the first
    // directional one again.
    RenderSettings::ResetToDefaults();
    EXPECT_EQ(RenderSettings::ActiveSun(), sun);
}

}  // namespace
}  // namespace engine
