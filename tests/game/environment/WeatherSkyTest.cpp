/*
 * Checks what the weather manager does to the sky: scrolling and blending clouds, moving the sky
 * plane and the particles root, ramping particle emission and hiding the sun flare. The fixture
 * hands the manager a sky plane and a particles root before its first frame, then takes the cloud
 * material from it. Tests set manager fields or apply an effect and read the result after frames.
 * With no zones, nothing changes the weather except the tests themselves.
 */
#include <gtest/gtest.h>

#include "WeatherFixture.h"
#include "game/environment/DayNightManager.h"
#include "platform/assets/Material.h"
#include "platform/render/LensFlare.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/time/PlayerLoop.h"

namespace longhaul::test {
namespace {

constexpr double kDt = 0.1;

// A started manager without zones, with a sky plane carrying the cloud material, a particles root
// and a main camera.
class WeatherSkyTest : public WeatherTest {
protected:
    void SetUp() override {
        WeatherTest::SetUp();
        MakeCamera(Vector3(0.0f, 5.0f, 0.0f));
        Ref<GameObject> plane = GameObject::Create("SkyPlane");
        plane->transform()->SetPosition(Vector3(0.0f, 300.0f, 0.0f));
        Ref<Material> clouds = Object::Create<Material>(Object::Create<Shader>("Clouds"));
        plane->AddComponent<MeshRenderer>()->SetSharedMaterial(clouds);
        root = GameObject::Create("Particles")->transform();
        MakeManager({});
        // Both transforms have to be set before the first frame, in which the manager starts and
        // takes its cloud material from the sky plane.
        weather->skyPlane = plane->transform();
        weather->particlesRoot = root;
        PlayerLoop::RunFrame(kDt);
        // Taken from the manager and not from the local clouds, so the tests read the very
        // material it writes to.
        cloudMaterial = weather->cloudMaterial;
        // Sets the six properties to 0, which gives each test a known starting value to scroll or
        // blend from.
        for (const std::string* p : {&weather->cloudDensityProperty, &weather->cloudContrastProperty,
                                     &weather->cloudCutoutProperty, &weather->cloudOffsetXProperty,
                                     &weather->cloudOffsetZProperty, &weather->cloudSizeProperty}) {
            cloudMaterial->SetFloat(*p, 0.0f);
        }
    }

    // An effect with a prefab of one particle system emitting 40 a second.
    Ref<WeatherEffect> MakeRain(float ramp, int spawnPhase, float transition = 1.0f) {
        Ref<WeatherEffect> rain = MakeEffect("Rain", transition, 100.0f);
        Ref<GameObject> prefab = GameObject::Create("RainPrefab");
        Ref<GameObject> child = GameObject::Create("Drops");
        child->transform()->SetParent(prefab->transform(), false);
        Ref<ParticleSystem> drops = child->AddComponent<ParticleSystem>();
        drops->emission.rateOverTime = 40.0f;
        drops->main.startLifetime = 0.5f;
        // The system neither starts by itself nor runs in the prefab, so a playing system in a
        // test means that the manager started it.
        drops->main.playOnAwake = false;
        drops->Stop(true);
        rain->particlesPrefab = prefab;
        rain->particleRampTime = ramp;
        rain->particleSpawnPhase = spawnPhase;
        return rain;
    }

    Ref<Rigidbody> MakeTruckBody(Vector3 position, Vector3 velocity) {
        Ref<GameObject> truck = GameObject::Create("Truck");
        truck->transform()->SetPosition(position);
        Ref<Rigidbody> body = truck->AddComponent<Rigidbody>();
        // Without gravity the body keeps the height and velocity that the tests calculate with.
        body->SetUseGravity(false);
        body->SetVelocity(velocity);
        return body;
    }

    Ref<Transform> root;
    Ref<Material> cloudMaterial;
};

TEST_F(WeatherSkyTest, CloudOffsetsScrollAndKeepTheirSign) {
    ASSERT_TRUE(cloudMaterial);
    // 5 s at 0.3 is 1.5, which wraps to 0.5; at -0.3 it wraps to -0.5 and not to a positive
    // remainder. The other axis reaches 0.1 x 5 = 0.5 without wrapping.
    for (const float speed : {0.3f, -0.3f}) {
        weather->cloudOffset = Vector2();
        weather->cloudSpeed = Vector2(speed, 0.1f);
        PlayerLoop::RunSeconds(5.0, kDt);
        EXPECT_NEAR(weather->cloudOffset.x, speed > 0 ? 0.5f : -0.5f, 1e-4f);
        EXPECT_NEAR(weather->cloudOffset.y, 0.5f, 1e-4f);
        EXPECT_NEAR(cloudMaterial->GetFloat(weather->cloudOffsetXProperty), weather->cloudOffset.x, 1e-6f);
    }
}

TEST_F(WeatherSkyTest, TheSkyPlaneFollowsTheTruckOnTheGround) {
    weather->followedRigidbody = MakeTruckBody(Vector3(40.0f, 2.0f, -25.0f), Vector3::zero);
    PlayerLoop::RunFrame(kDt);
    // The plane takes x and z from the truck but keeps its own height of 300 instead of the
    // truck's 2.
    const Vector3 p = weather->skyPlane->position();
    EXPECT_NEAR(p.x, 40.0f, 1e-4f);
    EXPECT_NEAR(p.y, 300.0f, 1e-4f);
    EXPECT_NEAR(p.z, -25.0f, 1e-4f);
}

TEST_F(WeatherSkyTest, ParticlesRideAheadOfTheCameraByTheTrucksVelocity) {
    // The pitch of 10 degrees is there to be ignored: the root may take the yaw of 90 but has to
    // stay level.
    camera->transform()->SetRotation(Quaternion::Euler(10.0f, 90.0f, 0.0f));
    weather->followedRigidbody = MakeTruckBody(Vector3::zero, Vector3(10.0f, 0.0f, 0.0f));
    Ref<WeatherEffect> rain = MakeRain(0.0f, 0);
    rain->particleVelocityOffsetScale = 1.0f;
    weather->ApplyEffect(rain, false);
    PlayerLoop::RunFrame(kDt);
    const Vector3 p = root->position();
    EXPECT_NEAR(p.x, 10.0f, 1e-3f) << "10 m/s forward, scale 1: 10 m ahead";
    EXPECT_NEAR(p.y, 5.0f, 1e-3f);
    EXPECT_NEAR(root->eulerAngles().y, 90.0f, 1e-2f);
    EXPECT_NEAR(root->eulerAngles().x, 0.0f, 1e-2f) << "only the camera's yaw";
}

TEST_F(WeatherSkyTest, TheRampTimeRampsTheEmissionInAndOut) {
    struct Case {
        float ramp;
        float rateAfterOneSecond;
        bool playingOneSecondAfterTheEnd;
    };
    for (const Case& c : {Case{0.0f, 40.0f, false}, Case{2.0f, 20.0f, true}}) {
        Ref<WeatherEffect> rain = MakeRain(c.ramp, 0);
        weather->ApplyEffect(rain, false);
        Ref<ParticleSystem> drops = weather->particleSystem;
        ASSERT_TRUE(drops);
        // The manager destroys the system later, so the Ref is tested before it is used.
        const auto playing = [&] { return drops && drops->isPlaying(); };
        PlayerLoop::RunFrame(kDt);
        EXPECT_TRUE(playing());
        // With a ramp of 2 s the first frame gives 40 x 0.1 / 2 = 2 and ten frames give 20;
        // without one the full 40 is there at once.
        EXPECT_NEAR(drops->emission.rateOverTimeMultiplier(), c.ramp == 0.0f ? 40.0f : 2.0f, 1e-3f);
        PlayerLoop::RunFrames(9, kDt);
        EXPECT_NEAR(drops->emission.rateOverTimeMultiplier(), c.rateAfterOneSecond, 1e-3f) << c.ramp;
        weather->ApplyEffect(MakeEffect("Clear"), false);
        EXPECT_EQ(playing(), c.ramp > 0.0f) << "without a ramp the particles stop at once";
        PlayerLoop::RunSeconds(1.0, kDt);
        EXPECT_EQ(playing(), c.playingOneSecondAfterTheEnd) << c.ramp;
        if (c.ramp > 0.0f) {
            EXPECT_NEAR(drops->emission.rateOverTimeMultiplier(), 10.0f, 1.5f) << "half of the 20 it had";
        }
        // Three seconds have now passed since the end, more than the 2 s ramp. The extra second
        // below outlasts the 0.5 s particle lifetime, after which the system can be destroyed.
        PlayerLoop::RunSeconds(2.0, kDt);
        EXPECT_FALSE(playing());
        PlayerLoop::RunSeconds(1.0, kDt);
        EXPECT_FALSE(drops) << "retired and destroyed once no particle is alive";
    }
}

TEST_F(WeatherSkyTest, ParticlesOfTheMainPhaseStartOnItsFirstFrame) {
    Ref<WeatherEffect> rain = MakeRain(0.0f, 1, 1.0f);
    weather->ApplyEffect(rain, false);
    Ref<ParticleSystem> drops = weather->particleSystem;
    for (int frame = 0; frame < 12; ++frame) {
        PlayerLoop::RunFrame(kDt);
        // Compares with the phase on each frame instead of naming one, so starting a frame early
        // or late fails. The check after the loop makes sure that the main phase was reached
        // within the 12 frames.
        EXPECT_EQ(drops->isPlaying(), rain->GetPhase() == 1) << frame;
    }
    EXPECT_TRUE(drops->isPlaying());
}

TEST_F(WeatherSkyTest, TheCloudCutoutDecidesTheSunFlare) {
    Ref<GameObject> sky = GameObject::Create("DayNight");
    Ref<DayNightManager> dayNight = sky->AddComponent<DayNightManager>();
    Ref<GameObject> sun = GameObject::Create("Sun");
    sun->transform()->SetParent(sky->transform(), false);
    sun->AddComponent<Light>();
    Ref<LensFlare> flare = sun->AddComponent<LensFlare>();
    // Lets the DayNightManager start with the sun and its flare already below it.
    PlayerLoop::RunFrame(kDt);
    struct Case {
        float cutout;
        float onMaterial;
        bool shown;
    };
    // The flare needs a cutout above 0.38, as 0.38 itself hides it. A negative argument means the
    // value on the material is used, so 0.5 there shows the sun and 0.2 hides it; otherwise the
    // material's 0 is ignored.
    for (const Case& c : {Case{0.39f, 0.0f, true}, Case{0.38f, 0.0f, false}, Case{-1.0f, 0.5f, true},
                          Case{-1.0f, 0.2f, false}}) {
        cloudMaterial->SetFloat(weather->cloudCutoutProperty, c.onMaterial);
        EXPECT_EQ(weather->IsSunVisibleThroughClouds(c.cutout), c.shown) << c.cutout << " " << c.onMaterial;
    }
    CloudSettings thin;
    thin.cutout = 0.39f;
    weather->ApplyCloudSettings(thin);
    EXPECT_TRUE(flare->enabled());
    thin.cutout = 0.38f;
    weather->ApplyCloudSettings(thin);
    EXPECT_FALSE(flare->enabled());
}

TEST_F(WeatherSkyTest, CloudsBlendWithTheEffectOrComeAtOnce) {
    Ref<WeatherEffect> overcast = MakeEffect("Overcast", 1.0f, 100.0f);
    overcast->clouds = CloudSettings{0.8f, 0.6f, Vector2(0.1f, 0.2f), 0.2f, 3.0f};
    weather->ApplyEffect(overcast, true);
    EXPECT_FLOAT_EQ(cloudMaterial->GetFloat(weather->cloudDensityProperty), 0.8f) << "before the next frame";
    EXPECT_FLOAT_EQ(cloudMaterial->GetFloat(weather->cloudSizeProperty), 3.0f);
    EXPECT_EQ(weather->cloudSpeed, Vector2(0.1f, 0.2f));
    Ref<WeatherEffect> clear = MakeEffect("Clear", 1.0f, 100.0f);
    weather->ApplyEffect(clear, false);
    PlayerLoop::RunFrames(5, kDt);
    // Clear has a density of 0, so the value falls with its blend from 0.8. One frame moves it by
    // 0.08, and the tolerance of 0.09 allows the two to be a frame apart.
    EXPECT_NEAR(cloudMaterial->GetFloat(weather->cloudDensityProperty), 0.8f * (1.0f - clear->blend), 0.09f);
    PlayerLoop::RunFrames(7, kDt);
    EXPECT_FLOAT_EQ(cloudMaterial->GetFloat(weather->cloudDensityProperty), 0.0f);
    EXPECT_FALSE(weather->cloudTransitionRunning);
}

}  // namespace
}  // namespace longhaul::test
