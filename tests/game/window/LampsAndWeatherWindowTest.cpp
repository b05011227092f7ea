// The truck's lamps and the weather as the window draws them: at night the headlights light the
// road ahead, the tail lamps glow red and brighter on braking, and rain and its clouds show
// while it rains and not while it is clear. Each test leaves its frames as PNGs in the test output.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/environment/TruckLights.h"
#include "game/environment/WeatherEffect.h"
#include "game/environment/WeatherManager.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "platform/assets/Material.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Application.h"
#include "platform/math/Vector4.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/time/PlayerLoop.h"
#include "support/window/WindowFixture.h"

namespace longhaul::test {
namespace {

using namespace engine;

class LampsAndWeatherWindowTest : public engine::test::WindowTest {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 180;
    static constexpr double kDt = 1.0 / 30.0;

    LampsAndWeatherWindowTest() : WindowTest(kWidth, kHeight) {}

    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
        GameObject::Create("GameEvents")->AddComponent<GameEvents>();
        GameObject::Create(std::string(TruckEvents::kObjectName))->AddComponent<TruckEvents>();
        GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
    }

    static int Grey(Color32 p) { return (int(p.r) + int(p.g) + int(p.b)) / 3; }

    // The screen row (from the top) of a world point seen by the camera; -1 when off the screen.
    int RowOf(const Camera& camera, const Vector3& point) const {
        const Vector3 local = camera.transform()->InverseTransformPoint(point);
        if (!(local.z > 0.0f)) return -1;
        const float halfHeight = std::tan(camera.fieldOfView * 0.5f * 3.14159265f / 180.0f);
        const float y = local.y / (local.z * halfHeight);  // -1 bottom .. 1 top
        return int(std::lround((1.0f - y) * 0.5f * float(kHeight)));
    }
    // The mean grey of the rows between two distances ahead on the road, over the middle third.
    int RoadGrey(const Camera& camera, float nearZ, float farZ) const {
        const int top = RowOf(camera, {0, 0, farZ}), bottom = RowOf(camera, {0, 0, nearZ});
        long sum = 0, count = 0;
        for (int y = std::max(top, 0); y <= std::min(bottom, kHeight - 1); ++y)
            for (int x = kWidth / 3; x < kWidth * 2 / 3; ++x, ++count) sum += Grey(Pixel(x, y));
        return count ? int(sum / count) : -1;
    }
    // A night: no sun, a dark ambient.
    static void MakeNight() {
        Ref<Light> sun = GameObject::Create("Sun")->AddComponent<Light>();
        sun->type = LightType::Directional;
        sun->intensity = 0.0f;
        const Color night(0.05f, 0.06f, 0.08f, 1.0f);
        RenderSettings::ambientSkyColor = RenderSettings::ambientEquatorColor = night;
        RenderSettings::ambientGroundColor = night * 0.6f;
    }
};

// The starter truck's front lamps (headlights, low and high beams, where the truck carries
// them), with the lamp table's prefabs, over the road at night; the camera behind and above the
// cab, as the driving view has it.
TEST_F(LampsAndWeatherWindowTest, AtNightTheHeadlightsLightTheRoadAhead) {
    MakeNight();
    const char* prefabs[] = {"", "", "", "prefabs/vehicle/lamps/Headlight", "", "", "", "prefabs/vehicle/lamps/LowBeam",
                             "prefabs/vehicle/lamps/HighBeam"};
    std::vector<LightPreset> table;
    for (int kind : {TruckLightObject::kHeadlight, TruckLightObject::kLowBeam, TruckLightObject::kHighBeam}) {
        Ref<GameObject> prefab = Resources::Load<GameObject>(prefabs[kind]);
        ASSERT_TRUE(prefab) << prefabs[kind];
        table.push_back({kind, 1, prefab});
    }
    LightPresetTable::Set(table);
    Ref<GameObject> truck = GameObject::Create("Truck");
    const struct {
        int kind;
        float x;
    } lamps[] = {{TruckLightObject::kHeadlight, -0.9f}, {TruckLightObject::kHeadlight, 0.9f},
                 {TruckLightObject::kLowBeam, -0.7f},   {TruckLightObject::kLowBeam, 0.7f},
                 {TruckLightObject::kHighBeam, -0.5f},  {TruckLightObject::kHighBeam, 0.5f}};
    for (const auto& lamp : lamps) {
        Ref<GameObject> go = GameObject::Create("Lamp");
        go->transform()->SetParent(truck->transform(), false);
        go->transform()->SetLocalPosition({lamp.x, 1.1f, 3.1f});
        Ref<TruckLightObject> object = go->AddComponent<TruckLightObject>();
        object->lightKind = lamp.kind;
        object->lightVariant = 1;
    }
    Ref<Material> road = Resources::Load<Material>("materials/world/Road");
    ASSERT_TRUE(road);
    Ref<GameObject> ground = MakeQuad("Road", {0, 0, 30}, 80.0f, road);
    ground->transform()->SetEulerAngles({90, 0, 0});  // facing up
    Ref<Camera> camera = MakeCamera({0, 4.5f, -9.0f}, Color(0.01f, 0.01f, 0.02f, 1.0f));
    camera->transform()->SetEulerAngles({8, 0, 0});
    PlayerLoop::RunFrame(kDt);  // the lamps start and make their lights, dark

    // From 10 to 30 m ahead of the cab's front, which stands 3.1 m ahead of the truck's centre.
    const float nearZ = 3.1f + 10.0f, farZ = 3.1f + 30.0f;
    Draw();
    Save("lamps-off-night");
    const int off = RoadGrey(*camera, nearZ, farZ);
    ASSERT_GE(off, 0);

    TruckEvents::GetInstance()->RaiseOnHeadlightModeChanged(1);
    Draw();
    Save("lamps-low-night");
    const int low = RoadGrey(*camera, nearZ, farZ);
    EXPECT_GT(low, off + 12) << "the low beams light the road ahead";

    TruckEvents::GetInstance()->RaiseOnHeadlightModeChanged(2);
    Draw();
    Save("lamps-high-night");
    const int high = RoadGrey(*camera, nearZ, farZ);
    EXPECT_GT(high, low) << "the high beams add to them";

    TruckEvents::GetInstance()->RaiseOnHeadlightModeChanged(0);
    Draw();
    EXPECT_NEAR(RoadGrey(*camera, nearZ, farZ), off, 1) << "switched off, the road is as dark as before";
}

// The starter truck's brake lamp as it is built: its lens in the brake-lamp material, seen from
// behind, glows red, and brighter while the brake ramps the material's strength up.
TEST_F(LampsAndWeatherWindowTest, TheTailLampsAreRedAndBrightenOnBraking) {
    MakeNight();
    Ref<GameObject> truck = Resources::Load<GameObject>("prefabs/trucks/StarterTruck");
    ASSERT_TRUE(truck);
    Ref<GameObject> lampPrefab = truck->transform()->Find("BrakeLampLeft") ? truck->transform()->Find("BrakeLampLeft")->gameObject()
                                                                          : Ref<GameObject>();
    ASSERT_TRUE(lampPrefab) << "the truck has a left brake lamp";
    Ref<GameObject> lamp = Object::Instantiate(lampPrefab);
    lamp->transform()->SetPosition({0, 0, 0});
    lamp->transform()->SetRotation(Quaternion::identity);
    Ref<Material> glass = lamp->GetComponent<MeshRenderer>()->sharedMaterial();
    ASSERT_TRUE(glass);
    // The camera behind the truck, 1 m from the lens.
    Ref<Camera> camera = MakeCamera({0, 0, -1.0f}, Color::black);
    (void)camera;
    glass->SetFloat(GlRenderer::kLampEmissionStrength, 0.0f);
    auto centre = [&](const char* name) {
        Draw();
        Save(name);
        return Pixel(kWidth / 2, kHeight / 2);
    };
    // Headlights off: the lens in its own dark red; braking, it glows.
    Shader::SetGlobalVector(TruckLightState::kShaderVector, Vector4(0, 0, 0, 0));
    const Color32 dark = centre("tail-lamp-off");
    glass->SetFloat(GlRenderer::kLampEmissionStrength, 1.0f);  // the brake's ramp at its top
    const Color32 braking = centre("tail-lamp-braking");
    glass->SetFloat(GlRenderer::kLampEmissionStrength, 0.0f);
    EXPECT_GT(braking.r, dark.r + 100) << "brighter on braking";
    EXPECT_GT(braking.r, 3 * std::max(braking.g, braking.b)) << "red";
    // Headlights on: the tail lamps glow red without the brake.
    Shader::SetGlobalVector(TruckLightState::kShaderVector, Vector4(1, 0, 1, 0));
    const Color32 tail = centre("tail-lamp-on");
    Shader::SetGlobalVector(TruckLightState::kShaderVector, Vector4(0, 0, 0, 0));
    EXPECT_GT(tail.r, dark.r + 100) << "lit with the headlights";
    EXPECT_GT(tail.r, 3 * std::max(tail.g, tail.b)) << "red";
}

// The rain effect's particles, spawned and at their full rate as the weather has them, and its
// clouds on the cloud layer 600 m up, against the clear effect's: streaks of rain in front of a
// dark wall and clouds over the sky show only while it rains.
TEST_F(LampsAndWeatherWindowTest, RainAndItsCloudsShowWhenRainingAndNotWhenClear) {
    RenderSettings::ambientSkyColor = RenderSettings::ambientEquatorColor = RenderSettings::ambientGroundColor =
        Color(0.5f, 0.5f, 0.5f, 1.0f);
    const Color skyBlue(0.35f, 0.55f, 0.85f, 1.0f);
    Ref<Camera> camera = MakeCamera({0, 1.5f, 0}, skyBlue);
    camera->gameObject()->SetTag(std::string(Camera::kMainCameraTag));
    // The wall fills the view's lower half; the sky is above it.
    MakeQuad("Wall", {0, 1.5f - 30.0f, 40.0f}, 60.0f, "Unlit/Color", Color(0.05f, 0.05f, 0.06f, 1.0f));
    Ref<Material> cloudAsset = Resources::Load<Material>("materials/sky/Clouds");
    ASSERT_TRUE(cloudAsset);
    Ref<GameObject> layer = MakeQuad("Sky Plane", {0, 600, 0}, 4000.0f, Object::Create<Material>(*cloudAsset));
    layer->transform()->SetEulerAngles({90, 0, 0});
    // The weather's own objects: its particle root at the camera, its cloud material the layer's.
    Ref<GameObject> weatherObject = GameObject::Create("Weather");
    weatherObject->SetActive(false);  // its pieces are driven here, not by its frame update
    Ref<WeatherManager> weather = weatherObject->AddComponent<WeatherManager>();
    Ref<GameObject> root = GameObject::Create("Particles");
    root->transform()->SetPosition(camera->transform()->position());
    weather->particlesRoot = root->transform();
    weather->cloudMaterial = layer->GetComponent<MeshRenderer>()->sharedMaterial();

    const int wallRowTop = kHeight / 2 + 20, wallRowBottom = kHeight - 10;
    auto look = [&](const char* name) {
        Draw();
        Save(name);
        struct Seen {
            int rainPixels = 0;
            int cloudPixels = 0;
        } seen;
        for (int y = wallRowTop; y <= wallRowBottom; ++y)
            for (int x = kWidth / 4; x < kWidth * 3 / 4; ++x)
                if (Grey(Pixel(x, y)) > 40) ++seen.rainPixels;  // the wall is at 13
        const Color32 sky(skyBlue);
        for (int y = 2; y < 30; ++y)
            for (int x = 0; x < kWidth; x += 2) {
                const Color32 p = Pixel(x, y);
                if (std::abs(int(p.b) - int(p.r)) < int(sky.b - sky.r) / 2) ++seen.cloudPixels;  // greyer than the sky
            }
        return seen;
    };
    auto apply = [&](const char* effectPath) {
        Ref<WeatherEffect> effect = Resources::Load<WeatherEffect>(effectPath);
        EXPECT_TRUE(effect) << effectPath;
        if (!effect) return;
        weather->ApplyCloudSettings(effect->clouds);
        weather->SpawnParticles(effect);
        if (weather->particleSystem && effect->particlesPrefab) {
            weather->particleSystem->Play();
            weather->particleSystem->emission.SetRateOverTimeMultiplier(weather->particleMaxRate);
        }
        for (int i = 0; i < 45; ++i) PlayerLoop::RunFrame(kDt);  // the drops fall their whole way
    };

    apply("definitions/weather/Clear");
    const auto clear = look("weather-clear");
    EXPECT_EQ(clear.rainPixels, 0) << "no rain while it is clear";
    ASSERT_FALSE(weather->particleSystem) << "the clear weather has no particles";

    apply("definitions/weather/Rain");
    ASSERT_TRUE(weather->particleSystem);
    const auto rain = look("weather-rain");
    EXPECT_GT(rain.rainPixels, 60) << "streaks of rain in front of the wall";
    EXPECT_GT(rain.cloudPixels, clear.cloudPixels * 3 + 100) << "an overcast sky";
}

}  // namespace
}  // namespace longhaul::test
