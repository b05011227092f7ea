// The game's sky as the window draws it: the day and night manager turns the sun, the background
// component colours the content's sky material, and the main camera clears to it. At noon and at
// dusk the gradient runs from the horizon colour to the zenith colour and the sun's disc shows
// where the sun is; after dusk the disc is gone; in fog the far ground meets the horizon in the
// fog's colour. Each case leaves its frame as a PNG in the test output.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/environment/DayNightManager.h"
#include "game/environment/SkyBackgroundColor.h"
#include "game/events/GameEvents.h"
#include "platform/assets/Material.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Application.h"
#include "platform/render/Light.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Skybox.h"
#include "platform/time/PlayerLoop.h"
#include "support/window/WindowFixture.h"

namespace longhaul::test {
namespace {

using namespace engine;

constexpr float kPi = 3.14159265f;

class SkyWindowTest : public engine::test::WindowTest {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 180;

    SkyWindowTest() : WindowTest(kWidth, kHeight) {}

    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
        GameObject::Create("GameEvents")->AddComponent<GameEvents>();
        sky_ = Resources::Load<Material>("materials/sky/Skybox");
        ASSERT_TRUE(sky_);
        ASSERT_GT(sky_->GetFloat(Skybox::kSunSize), 0.0f) << "the content's sky has a sun";
    }

    // The world's sky at this time of day (minutes): the manager with its pivot and sun light,
    // and a main camera at the eye clearing to the content's sky, its colours from the background
    // component. The sun takes its colour on the second tick, as the manager's first one is dark.
    Ref<Camera> MakeSky(int minutes, const Vector3& eye) {
        Ref<GameObject> skyObject = GameObject::Create("Sky");
        dayNight_ = skyObject->AddComponent<DayNightManager>();
        dayNight_->dayStart = 360;
        dayNight_->dayEnd = 1080;
        dayNight_->clockStartOffset = minutes;
        dayNight_->smoothTransitions = false;
        const Color low(1.0f, 0.55f, 0.32f), high(1.0f, 0.96f, 0.88f);
        dayNight_->sunColors.SetKeys({{low, 0.0f}, {high, 0.5f}, {low, 1.0f}}, {{1.0f, 0.0f}, {1.0f, 1.0f}});
        Ref<GameObject> pivot = GameObject::Create("SunPivot");
        pivot->transform()->SetParent(skyObject->transform(), false);
        dayNight_->sunPivot = pivot->transform();
        Ref<GameObject> sun = GameObject::Create("Sun");
        sun->transform()->SetParent(pivot->transform(), false);
        sun->transform()->SetLocalPosition({0.0f, 0.0f, -1.0f});
        sun_ = sun->AddComponent<Light>();
        sun_->type = LightType::Directional;

        Ref<Camera> camera = MakeCamera(eye, Color::black);
        camera->gameObject()->SetTag(std::string(Camera::kMainCameraTag));
        camera->clearFlags = CameraClearFlags::Skybox;
        camera->gameObject()->AddComponent<Skybox>()->material = sky_;
        Ref<GameObject> holder = GameObject::Create("Background");
        holder->SetActive(false);
        background_ = holder->AddComponent<SkyBackgroundColor>();
        background_->cameras = {camera};
        holder->SetActive(true);

        PlayerLoop::RunFrame(0.02);  // the manager starts
        for (int tick = 0; tick < 2; ++tick) GameEvents::GetInstance()->RaiseOnGameClockTick();
        PlayerLoop::RunFrame(0.02);
        return camera;
    }

    static std::string Text(Color32 p) {
        return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
    }

    // Down the middle column of a 90-degree view looking 45 degrees up (the bottom row is the
    // horizon, the top row the zenith): the horizon and zenith colours at the ends, and between
    // them every channel moving one way only, from the horizon's value towards the zenith's.
    void ExpectGradient() {
        const Color32 horizon = Bytes(sky_->GetColor(Skybox::kBottomColor));
        const Color32 zenith = Bytes(sky_->GetColor(Skybox::kTopColor));
        const int x = kWidth / 2;
        EXPECT_TRUE(Near(Pixel(x, kHeight - 1), horizon, 4)) << Text(Pixel(x, kHeight - 1)) << " vs " << Text(horizon);
        EXPECT_TRUE(Near(Pixel(x, 0), zenith, 4)) << Text(Pixel(x, 0)) << " vs " << Text(zenith);
        auto channel = [](Color32 p, int c) { return c == 0 ? int(p.r) : c == 1 ? int(p.g) : int(p.b); };
        for (int c = 0; c < 3; ++c) {
            const int sign = channel(zenith, c) >= channel(horizon, c) ? 1 : -1;
            for (int y = kHeight - 2; y >= 0; --y)
                ASSERT_GE(sign * (channel(Pixel(x, y), c) - channel(Pixel(x, y + 1), c)), 0) << "channel " << c << " row " << y;
        }
    }

    // The sky at this time of day, whose sun stands at this elevation (degrees).
    void ExpectSkyAt(const char* name, int minutes, float sunElevation) {
        Ref<Camera> camera = MakeSky(minutes, Vector3::zero);
        const Vector3 toward = TowardsSun();
        EXPECT_NEAR(std::asin(toward.y) * 180.0f / kPi, sunElevation, 0.5f) << "the sun follows the manager";
        const Color zenith = sky_->GetColor(Skybox::kTopColor), horizon = sky_->GetColor(Skybox::kBottomColor);
        EXPECT_TRUE(Near(Bytes(zenith), Bytes(background_->currentColor), 1));
        EXPECT_TRUE(Near(Bytes(horizon), Bytes(background_->currentHorizonColor), 1));

        // The gradient, the camera turned away from the sun so the disc stays out of it.
        camera->fieldOfView = 90.0f;
        camera->transform()->SetRotation(Quaternion::Euler(-45.0f, std::atan2(-toward.x, -toward.z) * 180.0f / kPi, 0.0f));
        Draw();
        Save(std::string(name) + "-gradient");
        ExpectGradient();

        // The disc: looking at the sun.
        camera->fieldOfView = 60.0f;
        camera->transform()->SetRotation(Quaternion::LookRotation(toward));
        Draw();
        Save(name);
        int sx = 0, sy = 0;
        ASSERT_TRUE(Project(*camera, toward, sx, sy));
        const Color32 disc = Pixel(sx, sy), light = Bytes(sun_->color * std::min(sun_->intensity, 1.0f));
        EXPECT_TRUE(disc.r >= light.r - 3 && disc.g >= light.g - 3 && disc.b >= light.b - 3) << Text(disc);
        EXPECT_GE(Brightness(disc), 3 * 180) << Text(disc);
        const Color32 off = Pixel(std::min(sx + kWidth / 6, kWidth - 1), sy);
        EXPECT_LT(Brightness(off), Brightness(disc) - 120) << Text(off);
    }

    // The sun as the renderer takes it: the direction towards it.
    static Vector3 TowardsSun() { return -RenderSettings::SunDirection().normalized(); }

    Ref<Material> sky_;
    Ref<DayNightManager> dayNight_;
    Ref<Light> sun_;
    Ref<SkyBackgroundColor> background_;
};

// Noon and dusk: the sky's colours are the background component's, the gradient runs from the
// horizon to the zenith, and the disc is bright where the manager's sun projects, brighter than
// the sky a little way off it.
TEST_F(SkyWindowTest, AtNoonTheGradientAndTheSunsDiscShow) { ExpectSkyAt("sky-noon", 660, 75.0f); }
TEST_F(SkyWindowTest, AtDuskTheGradientAndTheSunsDiscShow) { ExpectSkyAt("sky-dusk", 1050, 7.5f); }

// Half an hour after the day's end the sun is below the horizon, dark, and no disc shows.
TEST_F(SkyWindowTest, AfterDuskTheSunsDiscIsGone) {
    Ref<Camera> camera = MakeSky(1110, Vector3::zero);
    const Vector3 toward = TowardsSun();
    ASSERT_LT(toward.y, 0.0f) << "the sun has set";
    camera->transform()->SetRotation(Quaternion::LookRotation(Vector3(toward.x, 0.0f, toward.z)));
    Draw();
    Save("sky-after-dusk");
    int sx = 0, sy = 0;
    ASSERT_TRUE(Project(*camera, toward, sx, sy));
    EXPECT_GT(sy, kHeight / 2) << "below the horizon";
    int brightest = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) brightest = std::max(brightest, Brightness(Pixel(x, y)));
    EXPECT_LT(brightest, 3 * 120) << "a night sky without a sun";
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2 - 1), Bytes(sky_->GetColor(Skybox::kBottomColor)), 4));
}

// In the weather's fog the sky up to the content's lower fog limit is the fog colour, and the far
// ground, fogged to the full, is the same colour: the two meet at the horizon.
TEST_F(SkyWindowTest, TheFarGroundInFogMeetsTheHorizon) {
    Ref<Camera> camera = MakeSky(660, {0.0f, 2.0f, 0.0f});
    camera->transform()->SetRotation(Quaternion::identity);
    RenderSettings::fog = true;
    RenderSettings::fogColor = Color(0.62f, 0.72f, 0.82f, 1.0f);  // the lowland's day fog
    RenderSettings::fogDensity = 0.01f;
    RenderSettings::fogMode = FogMode::ExponentialSquared;
    Ref<GameObject> ground = MakeQuad("Ground", {0, 0, 450}, 900.0f, "Unlit/Color", Color(0.2f, 0.45f, 0.15f, 1.0f));
    ground->transform()->SetRotation(Quaternion::Euler(90.0f, 0.0f, 0.0f));
    Draw();
    Save("sky-fog");
    const Color32 fog = Bytes(RenderSettings::fogColor);
    const int x = kWidth / 2;
    // The rows just above and just below the horizon: sky, and ground some 400 m off.
    const Color32 skyAtHorizon = Pixel(x, kHeight / 2 - 1), farGround = Pixel(x, kHeight / 2);
    EXPECT_TRUE(Near(skyAtHorizon, fog, 3)) << Text(skyAtHorizon);
    EXPECT_TRUE(Near(farGround, fog, 3)) << Text(farGround);
    EXPECT_TRUE(Near(farGround, skyAtHorizon, 2));
    EXPECT_FALSE(Near(Pixel(x, kHeight - 1), fog, 20)) << "the near ground keeps its colour";
}

}  // namespace
}  // namespace longhaul::test
