/*
 * Checks how weather effects change shader values on materials and globally, and how they give
 * them back. Applying an effect starts its changes and also undoes those of the effect before it,
 * either over the return duration or at once. The first fixture has a manager without zones, so
 * only ApplyEffect moves anything; the second starts from full rain and undoes float, vector and
 * texture changes together. Time advances only through PlayerLoop frames of kDt, so the expected
 * times allow for a frame or two.
 */
#include <gtest/gtest.h>

#include "WeatherFixture.h"
#include "platform/assets/Material.h"
#include "platform/assets/Shader.h"
#include "platform/assets/Texture2D.h"
#include "platform/time/PlayerLoop.h"

namespace longhaul::test {
namespace {

constexpr double kDt = 0.1;

// A started manager without zones (nothing is selected by itself); effects are applied by hand.
class WeatherShaderChangesTest : public WeatherTest {
protected:
    void SetUp() override {
        WeatherTest::SetUp();
        MakeManager({});
        // Lets the manager start before a test applies its first effect.
        PlayerLoop::RunFrame(kDt);
    }

    static Ref<Material> MakeMaterial(const std::string& property, float value) {
        Ref<Material> material = Object::Create<Material>(Object::Create<Shader>("Road"));
        material->SetFloat(property, value);
        return material;
    }
    static Ref<Texture> MakeTexture() { return Object::Create<Texture2D>(2, 2); }

    // Describes a change of "_Wet" that takes the same time in both directions. The previous
    // argument is the value an undo goes back to; it is authored here and not read from the
    // material, so it has to match what the test put there.
    static MaterialEffects FloatChange(Ref<Material> material, float target, float duration, float delay = 0.0f,
                                       float previous = 0.0f) {
        MaterialEffects e;
        e.type = kWeatherFloat;
        e.material = std::move(material);
        e.property = "_Wet";
        e.value = target;
        e.changeDuration = duration;
        e.returnDuration = duration;
        e.delay = delay;
        e.previousFloat = previous;
        return e;
    }
    static GlobalShaderChanges GlobalFloat(float target, float duration, float previous = 0.0f) {
        GlobalShaderChanges g;
        g.type = kWeatherFloat;
        g.property = "_GlobalWetness";
        g.value = target;
        g.changeDuration = g.returnDuration = duration;
        g.previousFloat = previous;
        return g;
    }

    // Seconds of frames until the predicate holds (-1 when it never does within the limit).
    static double SecondsUntil(const std::function<bool()>& done, double limit = 10.0) {
        for (double t = 0.0; t < limit; t += kDt) {
            if (done()) return t;
            PlayerLoop::RunFrame(kDt);
        }
        return -1.0;
    }
};

// Paused for 0.5 s from 1.5 s: the change holds still and keeps its elapsed time.
TEST_F(WeatherShaderChangesTest, ATimedChangeWaitsItsDelayAndHoldsWhilePaused) {
    for (const double pause : {0.0, 0.5}) {
        Ref<Material> road = MakeMaterial("_Wet", 0.0f);
        Ref<WeatherEffect> rain = MakeEffect("Rain");
        // Target 1 over 2 s after a delay of 1 s: the first movement is due on the frame ending at
        // 1.1 s and the target at 3.0 s, or at 3.5 s with the pause.
        rain->materialEffects = {FloatChange(road, 1.0f, 2.0f, 1.0f)};
        weather->ApplyEffect(rain, false);
        double moved = -1.0, reached = -1.0;
        for (double t = 0.0; t < 6.0 && reached < 0.0; t += kDt) {
            // An entry in shelters holds the change until it is removed. The time is a sum of 0.1
            // steps and may miss 1.5 by a rounding error, so it is compared within 1e-6; an exact
            // test could skip the pause.
            if (pause > 0.0 && std::abs(t - 1.5) < 1e-6) weather->shelters.Add(road.get());
            if (pause > 0.0 && std::abs(t - 1.5 - pause) < 1e-6) weather->shelters.Remove(road.get());
            PlayerLoop::RunFrame(kDt);
            const float v = road->GetFloat("_Wet");
            // The value is read after the frame has run, so it belongs to the end of the frame at
            // t + kDt.
            if (moved < 0.0 && v > 0.0f) moved = t + kDt;
            if (v == 1.0f) reached = t + kDt;
        }
        EXPECT_NEAR(moved, 1.1, 0.11) << pause;
        EXPECT_NEAR(reached, 3.0 + pause, 0.25) << pause;
        weather->ApplyEffect(MakeEffect("Clear"), true);
    }
}

TEST_F(WeatherShaderChangesTest, ANewChangeDuringAnUndoStartsFromTheCurrentValue) {
    Ref<Material> road = MakeMaterial("_Wet", 0.0f);
    Ref<WeatherEffect> rain = MakeEffect("Rain"), clear = MakeEffect("Clear"), drizzle = MakeEffect("Drizzle");
    rain->materialEffects = {FloatChange(road, 1.0f, 0.5f)};
    // The slow return leaves time to interrupt it: falling from 1 to 0 over 2 s, the value is near
    // 0.5 after one second.
    rain->materialEffects[0].returnDuration = 2.0f;
    drizzle->materialEffects = {FloatChange(road, 0.8f, 1.0f)};
    weather->ApplyEffect(rain, false);
    PlayerLoop::RunSeconds(1.0, kDt);
    ASSERT_FLOAT_EQ(road->GetFloat("_Wet"), 1.0f);
    weather->ApplyEffect(clear, false);
    PlayerLoop::RunSeconds(1.0, kDt);
    const float halfway = road->GetFloat("_Wet");
    EXPECT_NEAR(halfway, 0.5f, 0.06f);
    weather->ApplyEffect(drizzle, false);
    // The pending undo has to be dropped as soon as the new change is applied. If both ran, the
    // undo would pull the value towards 0 while drizzle raises it from 0.5 to 0.8.
    EXPECT_FALSE(weather->materialRevertSet.Contains(road.get()));
    float last = halfway;
    // 12 frames are 1.2 s, enough for the 1 s change to reach its target.
    for (int i = 0; i < 12; ++i) {
        PlayerLoop::RunFrame(kDt);
        const float v = road->GetFloat("_Wet");
        EXPECT_GE(v, last - 1e-6f) << "the undo no longer pulls it down";
        last = v;
    }
    EXPECT_FLOAT_EQ(last, 0.8f);
}

TEST_F(WeatherShaderChangesTest, GlobalChangesRunTogetherAndHoldTheirTargetUntilUndone) {
    Ref<WeatherEffect> rain = MakeEffect("Rain"), clear = MakeEffect("Clear");
    Shader::SetGlobalFloat("_GlobalWetness", 0.0f);
    // Both entries drive the same global over the same second. They run side by side instead of
    // one after the other, and the later entry in the list decides the value that remains.
    rain->globalChanges = {GlobalFloat(1.0f, 1.0f), GlobalFloat(2.0f, 1.0f)};
    weather->ApplyEffect(rain, false);
    PlayerLoop::RunSeconds(0.5, kDt);
    // The first entry never writes above 1: a value between 1 and 2 is the second's, written last.
    EXPECT_GT(Shader::GetGlobalFloat("_GlobalWetness"), 1.0f);
    EXPECT_LT(Shader::GetGlobalFloat("_GlobalWetness"), 2.0f);
    PlayerLoop::RunSeconds(1.0, kDt);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_GlobalWetness"), 2.0f);
    Shader::SetGlobalFloat("_GlobalWetness", 9.0f);  // another writer
    // A finished change keeps writing its target on each frame until it is undone, so a value set
    // from elsewhere lasts only until the next frame.
    PlayerLoop::RunFrame(kDt);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_GlobalWetness"), 2.0f) << "overwritten the next frame";
    weather->ApplyEffect(clear, false);
    PlayerLoop::RunSeconds(1.3, kDt);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_GlobalWetness"), 0.0f) << "the authored previous value";
}

TEST_F(WeatherShaderChangesTest, AMaterialWithoutThePropertyOnlySwitchesItsShader) {
    Ref<Shader> plain = Object::Create<Shader>("Plain"), wet = Object::Create<Shader>("Wet");
    Ref<Material> sign = Object::Create<Material>(plain);
    Ref<WeatherEffect> rain = MakeEffect("Rain");
    // The sign material never had "_Wet" set, so there is no value to animate and the change must
    // not create one. The shader still switches inside ApplyEffect, before a frame has run.
    MaterialEffects e = FloatChange(sign, 1.0f, 1.0f);
    e.shader = wet;
    e.originalShader = plain;
    rain->materialEffects = {e};
    weather->ApplyEffect(rain, false);
    EXPECT_EQ(sign->shader.get(), wet.get());
    EXPECT_FALSE(sign->HasProperty("_Wet"));
    weather->ApplyEffect(MakeEffect("Clear"), false);
    // The return time is 1 s: 0.5 s is before it and the further 0.7 s make 1.2 s, past it.
    PlayerLoop::RunSeconds(0.5, kDt);
    EXPECT_EQ(sign->shader.get(), wet.get()) << "the shader returns after the return time";
    PlayerLoop::RunSeconds(0.7, kDt);
    EXPECT_EQ(sign->shader.get(), plain.get());
    EXPECT_FALSE(sign->HasProperty("_Wet"));
}

// Rain with a float, a vector and a texture on materials and a float and a texture as globals;
// each undo gives back the authored float and vector and the texture held before the change.
class WeatherRainUndoTest : public WeatherShaderChangesTest {
protected:
    void SetUp() override {
        // Calls the base of the parent fixture on purpose. The parent's own SetUp would start a
        // manager without zones, and a manager made after it destroys itself.
        WeatherTest::SetUp();
        MakeAreas(1);
        MakeCamera();
        // A main phase of 100 s keeps rain from ending by itself, so each change of weather in
        // these tests is one they ask for.
        rain = MakeEffect("Rain", 1.0f, 100.0f);
        clear = MakeEffect("Clear", 1.0f, 100.0f);
        road = MakeMaterial("_Wet", 0.0f);
        lines = Object::Create<Material>(Object::Create<Shader>("Lines"));
        lines->SetVector("_Tint", Vector4(1.0f, 1.0f, 1.0f, 1.0f));
        kerb = Object::Create<Material>(Object::Create<Shader>("Kerb"));
        dryTexture = MakeTexture();
        wetTexture = MakeTexture();
        kerb->SetTexture("_Puddles", dryTexture);
        globalDry = MakeTexture();
        globalWet = MakeTexture();
        Shader::SetGlobalTexture("_GlobalPuddles", globalDry);
        Shader::SetGlobalFloat("_GlobalWetness", 0.0f);

        MaterialEffects tint;
        tint.type = kWeatherVector;
        tint.material = lines;
        tint.property = "_Tint";
        tint.vector = Vector4(0.5f, 0.5f, 0.6f, 1.0f);
        tint.previousVector = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
        tint.changeDuration = tint.returnDuration = 0.5f;
        // No previous texture is given, unlike the float and the vector: the undo has to return
        // the one the kerb held when the change began.
        MaterialEffects puddles;
        puddles.type = kWeatherTexture;
        puddles.material = kerb;
        puddles.property = "_Puddles";
        puddles.texture = wetTexture;
        puddles.returnDuration = 0.5f;
        GlobalShaderChanges globalPuddles;
        globalPuddles.type = kWeatherTexture;
        globalPuddles.property = "_GlobalPuddles";
        globalPuddles.tex = globalWet;
        globalPuddles.changeDuration = globalPuddles.returnDuration = 0.5f;
        rain->materialEffects = {FloatChange(road, 1.0f, 0.5f), tint, puddles};
        rain->globalChanges = {GlobalFloat(1.0f, 0.5f), globalPuddles};

        // Rain starts before the manager's first frame, so no start-up selection comes first.
        MakeManager({MakeZone({Row(rain, {{clear, 1.0f}}), Row(clear, {{rain, 1.0f}})})});
        weather->ApplyEffect(rain, false);
        // Outlasts the 1 s blend and the 0.5 s changes, so each test begins with all targets
        // reached.
        PlayerLoop::RunSeconds(1.5, kDt);
    }

    // Called before an undo is tested, since a rain that changed nothing would also pass
    // ExpectDry.
    void ExpectRaining() {
        EXPECT_FLOAT_EQ(road->GetFloat("_Wet"), 1.0f);
        EXPECT_EQ(lines->GetVector("_Tint"), Vector4(0.5f, 0.5f, 0.6f, 1.0f));
        EXPECT_EQ(kerb->GetTexture("_Puddles").get(), wetTexture.get());
        EXPECT_EQ(Shader::GetGlobalTexture("_GlobalPuddles").get(), globalWet.get());
        EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_GlobalWetness"), 1.0f);
    }
    void ExpectDry(const std::string& when) {
        EXPECT_FLOAT_EQ(road->GetFloat("_Wet"), 0.0f) << when;
        EXPECT_EQ(lines->GetVector("_Tint"), Vector4(1.0f, 1.0f, 1.0f, 1.0f)) << when;
        EXPECT_EQ(kerb->GetTexture("_Puddles").get(), dryTexture.get()) << when;
        EXPECT_EQ(Shader::GetGlobalTexture("_GlobalPuddles").get(), globalDry.get()) << when;
        EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_GlobalWetness"), 0.0f) << when;
    }

    Ref<WeatherEffect> rain, clear;
    Ref<Material> road, lines, kerb;
    Ref<Texture> dryTexture, wetTexture, globalDry, globalWet;
};

TEST_F(WeatherRainUndoTest, AnInstantWeatherChangeUndoesEveryTypeInTheSameFrame) {
    ExpectRaining();
    // Clear is the only follower in rain's row, so the choice is certain. No frame runs before the
    // first ExpectDry, so the undo has to be complete when this call returns.
    weather->SetWeather(true, {}, 0.0f);
    ASSERT_EQ(weather->GetCurrentEffect().get(), clear.get());
    ExpectDry("instant");
    // Frames run on to show that no leftover change or undo writes to the values afterwards.
    PlayerLoop::RunSeconds(1.0, kDt);
    ExpectDry("a second later");
}

TEST_F(WeatherRainUndoTest, ATimedUndoEndsWithEveryTypeRestored) {
    ExpectRaining();
    weather->SetWeather(false, clear, 0.0f);
    // One second is twice the 0.5 s return duration.
    PlayerLoop::RunSeconds(1.0, kDt);
    ExpectDry("timed");
}

TEST_F(WeatherRainUndoTest, DisablingTheManagerMidRainWritesEverythingBack) {
    Ref<Material> sky = Object::Create<Material>(Ref<Shader>());
    weather->skyboxMaterial = sky;
    // Values the sky material does not hold yet, so finding them there later proves that disabling
    // wrote them.
    weather->prevSkyBlendUpper = 0.7f;
    weather->prevSkyBlendLower = 0.2f;
    weather->ApplyEffect(clear, false);
    // Rain returns with no frame in between, so its changes meet an undo that has only just begun.
    // ExpectDry still wants the dry textures, so a wet one must not be remembered as the texture
    // held before.
    weather->ApplyEffect(rain, false);  // rain again, half blended in
    PlayerLoop::RunSeconds(0.2, kDt);
    // The values have to be back when this call returns, with 0.2 s of the 0.5 s changes gone and
    // no further frame to finish an undo.
    weather->SetEnabled(false);
    ExpectDry("disabled");
    EXPECT_FLOAT_EQ(sky->GetFloat(weather->skyBlendUpperProperty), 0.7f);
    EXPECT_FLOAT_EQ(sky->GetFloat(weather->skyBlendLowerProperty), 0.2f);
    PlayerLoop::RunSeconds(1.0, kDt);
    ExpectDry("and it stays");
}

}  // namespace
}  // namespace longhaul::test
