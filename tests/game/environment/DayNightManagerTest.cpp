/*
 * Drives a day and night manager by hand, with no clock component. MakeSky builds a sky and runs
 * one frame so that it starts; Tick then writes the profile's clock and calls the tick handler
 * directly. The time of day is the clock plus the offset of 720, modulo 1440 minutes, so clock 0
 * means noon here. Results are read back from the manager's fields, the light, the probes, the
 * shader globals, the cloud preferences and the two event counters. Fades and turns need further
 * frames from the player loop after a tick.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/environment/DayNightManager.h"
#include "game/events/GameEvents.h"
#include "game/save/CloudPrefs.h"
#include "platform/assets/Material.h"
#include "platform/assets/Shader.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/time/PlayerLoop.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// A manager (window 360..1080) with a pivot holding the sun light, a moon with a material and
// two probes, over a game manager whose profile's clock the cases set; the offset is 720.
class DayNightManagerTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        AddHubs();
        AddManagerWithProfile();
        // Must be set before a sky starts, because the manager takes its own offset from this
        // configuration at start-up.
        manager->config.clockStartOffset = 720;
        GameEvents::AddOnNightEnded([this] { ++daybreaks; });
        GameEvents::AddOnNightStarted([this] { ++nightfalls; });
    }

    // The world's sky; `withSun` false leaves out the light.
    Ref<DayNightManager> MakeSky(int clock, bool withSun = true) {
        // The clock goes in before the component exists, since the start at the end of this
        // function already reads it.
        profile->GetStats()->clock = clock;
        Ref<GameObject> sky = GameObject::Create("Sky");
        Ref<DayNightManager> dn = sky->AddComponent<DayNightManager>();
        dn->dayStart = 360;
        dn->dayEnd = 1080;
        // Both ends of the gradient hold the same keys, so the expected colour and intensity do
        // not depend on the phase. The alpha keys carry the intensity: 0.8 is what the light gets
        // in the cases below.
        dn->sunColors.SetKeys({{Color(1.0f, 0.9f, 0.8f), 0.0f}, {Color(1.0f, 0.9f, 0.8f), 1.0f}},
                              {{0.8f, 0.0f}, {0.8f, 1.0f}});
        Ref<GameObject> pivot = GameObject::Create("SunPivot");
        pivot->transform()->SetParent(sky->transform(), false);
        dn->sunPivot = pivot->transform();
        if (withSun) {
            Ref<GameObject> sun = GameObject::Create("Sun");
            sun->transform()->SetParent(pivot->transform(), false);
            sun->transform()->SetLocalPosition(Vector3(0.0f, 0.0f, -1.0f));
            light = sun->AddComponent<Light>();
            sun->AddComponent<LensFlare>();
        }
        Ref<GameObject> moon = GameObject::Create("Moon");
        moon->AddComponent<MeshRenderer>()->SetSharedMaterial(Object::Create<Material>(Ref<Shader>()));
        dn->moon = moon->transform();
        dn->dayProbe = GameObject::Create("DayProbe")->AddComponent<ReflectionProbe>();
        dn->nightProbe = GameObject::Create("NightProbe")->AddComponent<ReflectionProbe>();
        // The sun, moon and probes have to be wired up by now, because the manager's start runs
        // inside this frame.
        PlayerLoop::RunFrame(0.02);  // Start
        return dn;
    }

    // Stands in for the game clock: one call is one tick. It runs no frame, so anything that moves
    // over time is still at its old value when this returns.
    void Tick(const Ref<DayNightManager>& dn, int clock) {
        profile->GetStats()->clock = clock;
        dn->OnClockTick();
    }

    // Belongs to the sky made last with a sun; it stays unset in a test that asks for none.
    Ref<Light> light;
    int daybreaks = 0;
    int nightfalls = 0;
};

TEST_F(DayNightManagerTest, TheClockGivesTheTimeOfDayPhaseAndSunAngle) {
    struct Case {
        int clock;
        int timeOfDay;
        float phase;
        float angle;
        bool day;
    };
    // The day includes both ends of the window, 360 and 1080. Its phase is (time - 360) / 720 and
    // its angle 180 times that: noon gives 360 / 720 = 0.5 and 90 degrees. The night counts from
    // 1080 across midnight and adds 180 degrees: time 0 gives (1440 - 1080) / 720 = 0.5 and 270
    // degrees.
    const Case cases[] = {
        {0, 720, 0.5f, 90.0f, true},       {720, 0, 0.5f, 270.0f, false},
        {1079, 359, 719.0f / 720.0f, 180.0f + 719.0f / 4.0f, false},
        {1080, 360, 0.0f, 0.0f, true},     {360, 1080, 1.0f, 180.0f, true},
        {361, 1081, 1.0f / 720.0f, 180.25f, false},
    };
    Ref<DayNightManager> dn = MakeSky(0);
    EXPECT_EQ(dn->clockStartOffset, 720) << "taken from the configuration";
    // One manager takes the cases in an order that jumps back and forth in time, so each result
    // has to come from the clock value and not from the tick before.
    for (const Case& c : cases) {
        Tick(dn, c.clock);
        EXPECT_EQ(DayNightManager::GetTimeOfDay(), c.timeOfDay) << c.clock;
        EXPECT_NEAR(dn->phase, c.phase, 1e-5f) << c.clock;
        EXPECT_NEAR(dn->sunAngles.x, c.angle, 1e-3f) << c.clock;
        EXPECT_EQ(dn->IsDaytime(), c.day) << c.clock;
        EXPECT_EQ(dn->AreLightsOn(), !c.day) << c.clock;
    }
    // Still the last case, time 1081: 1 / 720 = 0.0013889, checked here to a finer tolerance than
    // in the loop.
    EXPECT_NEAR(dn->phase, 0.0013889f, 1e-6f);
}

TEST_F(DayNightManagerTest, StartUpPreparesAFadeOnlyStrictlyInsideTheDaylightWindow) {
    struct Case {
        int clock;
        float target;
    };
    // In times of day these are 720, 360, 1080 and 0. The two ends of the window count as day on a
    // tick, yet at start-up they prepare no fade and leave the target at 0.
    const Case cases[] = {{0, 0.8f}, {1080, 0.0f}, {360, 0.0f}, {720, 0.0f}};
    for (const Case& c : cases) {
        // The target is prepared at start-up, so every case needs a fresh sky.
        Ref<DayNightManager> dn = MakeSky(c.clock);
        EXPECT_FLOAT_EQ(dn->targetIntensity, c.target) << c.clock;
        Object::DestroyImmediate(dn->gameObject());
    }
}

TEST_F(DayNightManagerTest, DaybreakShowsTheMoonPhaseAndStoresTheNextOne) {
    // The shown phase is the whole part of the stored value, modulo 8: 8.5 becomes 8 and then 0,
    // 15.2 becomes 15 and then 7. Rounding 3.99 to 4 would fail the first case.
    const std::pair<float, int> cases[] = {{3.99f, 3}, {8.5f, 0}, {0.0f, 0}, {15.2f, 7}};
    for (const auto& [stored, shown] : cases) {
        // Written before the sky is made, because the manager reads the key when it starts.
        CloudPrefs::SetFloat(DayNightManager::kMoonPhaseKey, stored);
        Ref<DayNightManager> dn = MakeSky(0);
        EXPECT_FLOAT_EQ(dn->moonPhase, stored) << "a start with the key present takes its value";
        dn->moonPhaseStep = 0.5f;
        Tick(dn, 0);
        ASSERT_TRUE(dn->moonMaterial);
        EXPECT_EQ(dn->moonMaterial->GetInt(DayNightManager::kMoonPhaseProperty), shown) << stored;
        // The stored value grows by the step without being wrapped: 8.5 is kept as 9.0, and only
        // the number given to the material is reduced.
        EXPECT_FLOAT_EQ(CloudPrefs::GetFloat(DayNightManager::kMoonPhaseKey), stored + 0.5f);
        Object::DestroyImmediate(dn->gameObject());
    }
}

TEST_F(DayNightManagerTest, TheFirstTickRunsDaybreakAndTheDayEndsAfterItsLastMinute) {
    Ref<DayNightManager> dn = MakeSky(0);
    Tick(dn, 0);
    EXPECT_EQ(daybreaks, 1) << "the first update begins the day even though nothing changed";
    EXPECT_TRUE(dn->dayProbe->enabled());
    EXPECT_FALSE(dn->nightProbe->enabled());
    Tick(dn, 360);  // 1080, the last minute of the day
    EXPECT_EQ(nightfalls, 0);
    // Night begins one minute after the window's end, at time 1081. The events and the probe
    // switch hang on this change, so the tick at 1080 must leave the counter at 0.
    Tick(dn, 361);
    EXPECT_EQ(nightfalls, 1);
    EXPECT_FALSE(dn->dayProbe->enabled());
    EXPECT_TRUE(dn->nightProbe->enabled());
    Tick(dn, 1080);  // 360
    EXPECT_EQ(daybreaks, 2);
}

// Brightness = sun intensity / 2 with a black sky ambient.
TEST_F(DayNightManagerTest, DarkShadingSwitchesWithHysteresis) {
    struct Case {
        bool dark;       // state before
        bool darkening;
        float brightness;
        bool after;
    };
    // While it darkens, shading switches on only below 0.70, and 0.70 itself leaves it off. While
    // it brightens, shading goes off only above 0.60, and 0.60 itself keeps it on. The last two
    // cases are already in the right state and must stay there.
    const Case cases[] = {{false, true, 0.69f, true},  {false, true, 0.70f, false}, {true, false, 0.61f, false},
                          {true, false, 0.60f, true},  {true, true, 0.10f, true},   {false, false, 0.90f, false}};
    RenderSettings::ambientSkyColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
    Ref<DayNightManager> dn = MakeSky(0);
    for (const Case& c : cases) {
        dn->darkShading = c.dark;
        const float before = c.dark ? 1.0f : 0.0f;
        // The global is put in line with the state forced just above, so that a case without a
        // switch also finds the value it expects.
        Shader::SetGlobalFloat(DayNightManager::kDarkShadingProperty, before);
        // The sky ambient is black, so the light alone sets the brightness, at half its intensity.
        light->intensity = c.brightness * 2.0f;
        EXPECT_NEAR(dn->GetBrightness(), c.brightness, 1e-6f);
        EXPECT_EQ(dn->UpdateDarkShading(c.darkening), c.after) << c.brightness;
        EXPECT_EQ(Shader::GetGlobalFloat(DayNightManager::kDarkShadingProperty), c.after ? 1.0f : 0.0f);
        // The keywords are compared only after a switch, because the forced state above does not
        // set them.
        if (c.after != c.dark) {
            EXPECT_EQ(Shader::IsKeywordEnabled(DayNightManager::kDarkKeyword), c.after);
            EXPECT_EQ(Shader::IsKeywordEnabled(DayNightManager::kLitKeyword), !c.after);
        }
    }
    dn->SetEnabled(false);
    EXPECT_EQ(Shader::GetGlobalFloat(DayNightManager::kDarkShadingProperty), 0.0f) << "disabling clears dark shading";
}

TEST_F(DayNightManagerTest, TheSunLightTakesTheGradientAtOnceOrFadesOverOneTick) {
    for (bool smooth : {false, true}) {
        Ref<DayNightManager> dn = MakeSky(0);
        dn->smoothTransitions = smooth;
        dn->intensityMultiplier = 2.0f;
        Tick(dn, 0);  // the first tick takes the night colour
        Tick(dn, 1);
        if (!smooth) {
            EXPECT_FLOAT_EQ(light->intensity, 0.8f) << "the multiplier is not applied";
        } else {
            // 0.8 from the gradient times the multiplier of 2. Only the fading path applies the
            // multiplier; the direct path above ends at 0.8.
            EXPECT_FLOAT_EQ(dn->targetIntensity, 1.6f);
            // The fade lasts one tick interval of 0.5 s. Five frames of 0.05 s stop half way, so
            // the intensity must lie between its ends; six more make 0.55 s and pass the end.
            PlayerLoop::RunFrames(5, 0.05);
            EXPECT_GT(light->intensity, 0.0f);
            EXPECT_LT(light->intensity, 1.6f);
            PlayerLoop::RunFrames(6, 0.05);
            EXPECT_FLOAT_EQ(light->intensity, 1.6f);
            EXPECT_NEAR(light->color.g, 0.9f, 1e-6f);
        }
        // Removes this sky before the next round builds its own and replaces the light member.
        Object::DestroyImmediate(dn->gameObject());
    }
}

// At 07:00 (15 degrees up) one tick moves the target 0.25 degrees; the pivot turns at that
// step per tick interval. (Angles under about 0.16 degrees read as none, so the last part of the
// turn snaps to the target.)
TEST_F(DayNightManagerTest, ThePivotCoversOneTicksStepInOneTickInterval) {
    // Clock 1140 plus 720 is 1860, which wraps to 420, or 07:00. That is 60 minutes into the day
    // at 0.25 degrees a minute, hence 15 degrees.
    Ref<DayNightManager> dn = MakeSky(1140);
    Tick(dn, 1140);
    EXPECT_NEAR(dn->sunPivot->localRotation().eulerAngles().x, 15.0f, 1e-3f) << "the first target is taken at once";
    Tick(dn, 1141);
    EXPECT_NEAR(dn->angleStep, 0.25f, 1e-4f);
    EXPECT_NEAR(dn->sunAngles.x, 15.25f, 1e-4f);
    // 0.1 s of the 0.5 s interval covers a fifth of the 0.25 degree step: 15 + 0.05. The eight
    // frames after that complete the interval and the step.
    PlayerLoop::RunFrames(2, 0.05);
    EXPECT_NEAR(dn->sunPivot->localRotation().eulerAngles().x, 15.05f, 5e-3f);
    PlayerLoop::RunFrames(8, 0.05);
    EXPECT_NEAR(dn->sunPivot->localRotation().eulerAngles().x, 15.25f, 1e-3f);
}

TEST_F(DayNightManagerTest, GettersFallBackWithoutASunLight) {
    Ref<DayNightManager> dn = MakeSky(0, false);
    EXPECT_EQ(CountLog(LogType::Log, "no sun light"), 1);
    EXPECT_FLOAT_EQ(dn->GetNormalizedSunIntensity(), 1.0f);
    EXPECT_EQ(dn->GetSunColor(), Color(1.0f, 0.97f, 0.65f, 1.0f));
    // Two ticks take the manager through daybreak and an ordinary update with no light to write
    // to.
    Tick(dn, 0);
    Tick(dn, 1);
    EXPECT_FLOAT_EQ(dn->GetNormalizedSunIntensity(), 1.0f);
}

TEST_F(DayNightManagerTest, TheDayProbeFollowsTheSunIntensity) {
    Ref<DayNightManager> dn = MakeSky(0);
    dn->probeIntensityRange = Vector2(0.2f, 0.8f);
    // The sun's intensity is held to 1 and mapped onto the range: 0.2 + 0.6 * 0.5 = 0.5, and 3.0
    // gives the same 0.8 as 1.0.
    const std::pair<float, float> cases[] = {{0.0f, 0.2f}, {0.5f, 0.5f}, {1.0f, 0.8f}, {3.0f, 0.8f}};
    for (const auto& [sun, probe] : cases) {
        light->intensity = sun;
        dn->UpdateProbeIntensity();
        EXPECT_FLOAT_EQ(dn->dayProbe->intensity, probe) << sun;
    }
}

TEST_F(DayNightManagerTest, ClockTextsFormatHoursAndMinutes) {
    // A plain duration is not wrapped, so 1500 minutes read 25 hours; as a time of day the same
    // number loses 1440 first and reads 01:00.
    EXPECT_EQ(DayNightManager::FormatHoursMinutes(1500), "25:00");
    EXPECT_EQ(DayNightManager::FormatTimeOfDay(1500), "01:00");
    EXPECT_EQ(DayNightManager::FormatHoursMinutes(65), "01:05");
    profile->GetStats()->clock = 100;
    // 100 + 720 = 820 minutes, which is 13 hours and 40 minutes.
    EXPECT_EQ(DayNightManager::GetCurrentTimeText(), "13:40");
    // Without a profile there is no clock to read, and the text falls back to the placeholder.
    manager->profile.reset();
    EXPECT_EQ(DayNightManager::GetCurrentTimeText(), std::string(DayNightManager::kClockPlaceholder));
}

// Before a clock hands over its interval (or with none at all) the sun turns and fades on the
// default half second; an interval that is not a positive number is refused.
TEST_F(DayNightManagerTest, WithoutAClockTheSunStaysFinite) {
    Ref<DayNightManager> dn = MakeSky(0);
    EXPECT_FLOAT_EQ(dn->tickInterval, 0.5f);
    for (int i = 0; i < 3; ++i) Tick(dn, i);
    // About 1.67 s, more than three default intervals, so both the turn and the fade run past
    // their ends. A division by a zero interval would show up here as a value that is not finite.
    PlayerLoop::RunFrames(100, 1.0 / 60.0);
    const Quaternion q = dn->sunPivot->localRotation();
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
    EXPECT_TRUE(std::isfinite(light->intensity) && std::isfinite(light->color.r));

    dn->SetTickInterval(0.0f);
    EXPECT_EQ(CountLog(LogType::Error, "SetTickInterval"), 1);
    dn->SetTickInterval(std::nanf(""));
    dn->SetTickInterval(-1.0f);
    EXPECT_FLOAT_EQ(dn->tickInterval, 0.5f);
    // The intensity factor's setter changes the tick interval as well.
    dn->SetIntensityFactor(0.25f);
    EXPECT_FLOAT_EQ(dn->tickInterval, 0.25f);
    dn->SetTickInterval(0.25f);
    EXPECT_FLOAT_EQ(dn->intensityFactor, 0.25f);
}

}  // namespace
}  // namespace longhaul::test
