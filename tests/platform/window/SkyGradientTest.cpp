// The sky a skybox camera clears to: a gradient by the direction looked in, from the bottom
// colour at the horizon to the top colour at the zenith, the sun's disc where the sun is seen,
// and the fog meeting the horizon. Each test leaves its frame as a PNG in the test output.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/assets/Material.h"
#include "platform/assets/Shader.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/math/Quaternion.h"
#include "platform/render/RenderSettings.h"
#include "support/window/WindowFixture.h"

namespace engine::test {
namespace {

constexpr float kPi = 3.14159265f;

class SkyGradientTest : public WindowTest {
protected:
    const Color kTop{0.9f, 0.1f, 0.1f, 1.0f};
    const Color kBottom{0.1f, 0.1f, 0.9f, 1.0f};

    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        sky_ = Object::Create<Material>(Shader::Find("Skybox/Gradient"));
        sky_->SetColor(GlRenderer::kSkyTopColor, kTop);
        sky_->SetColor(GlRenderer::kSkyBottomColor, kBottom);
        RenderSettings::skybox = sky_;
    }

    // A skybox camera at the eye, pitched up by `pitch` degrees, with this vertical field of view.
    static Ref<Camera> SkyCamera(const Vector3& eye, float pitch, float fieldOfView) {
        Ref<Camera> camera = MakeCamera(eye, Color::black);
        camera->clearFlags = CameraClearFlags::Skybox;
        camera->fieldOfView = fieldOfView;
        camera->transform()->SetRotation(Quaternion::Euler(-pitch, 0.0f, 0.0f));
        return camera;
    }

    // The direction towards a point of the sky at this elevation and azimuth (degrees; azimuth 0
    // straight ahead, positive to the right).
    static Vector3 Towards(float elevation, float azimuth) {
        const float e = elevation * kPi / 180.0f, a = azimuth * kPi / 180.0f;
        return {std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a)};
    }


    Ref<Material> sky_;
};

// Looking 45 degrees up through a 90-degree view, the bottom row is the horizon and the top row
// the zenith: the bottom colour below, the top colour above, each channel moving one way only
// between them, and at the centre the share of the direction's height, not of the screen's.
TEST_F(SkyGradientTest, TheGradientRunsFromTheHorizonToTheZenith) {
    Ref<Camera> camera = SkyCamera(Vector3::zero, 45.0f, 90.0f);
    Draw();
    Save("sky-gradient");
    const int x = kWidth / 2;
    EXPECT_TRUE(Near(Pixel(x, kHeight - 1), Bytes(kBottom), 4));
    EXPECT_TRUE(Near(Pixel(x, 0), Bytes(kTop), 4));
    for (int y = kHeight - 2; y >= 0; --y) {
        ASSERT_GE(Pixel(x, y).r, Pixel(x, y + 1).r) << "row " << y;
        ASSERT_LE(Pixel(x, y).b, Pixel(x, y + 1).b) << "row " << y;
    }
    const float share = std::sin(45.0f * kPi / 180.0f);
    const Color middle = Color::Lerp(kBottom, kTop, share);
    const Color32 drawn = Pixel(x, kHeight / 2);
    EXPECT_TRUE(Near(drawn, Bytes(middle), 6)) << int(drawn.r) << "," << int(drawn.b);
    // Turning about the vertical changes nothing: the sky is the same all round.
    camera->transform()->SetRotation(Quaternion::Euler(-45.0f, 120.0f, 0.0f));
    Draw();
    EXPECT_TRUE(Near(Pixel(x, kHeight / 2), drawn, 2));
}

// The disc shows bright where the sun's direction projects, in the sun's colour over the sky,
// and is gone when the sun is below the horizon; at noon and at dusk alike.
TEST_F(SkyGradientTest, TheSunsDiscFollowsTheSun) {
    sky_->SetFloat(GlRenderer::kSkySunSize, 2.0f);
    RenderSettings::sunColor = Color(1.0f, 0.85f, 0.6f, 1.0f);
    RenderSettings::sunIntensity = 1.0f;
    struct Case {
        const char* name;
        float pitch, elevation, azimuth;
        bool shown;
    };
    const Case cases[] = {
        {"sky-sun-noon", 60.0f, 70.0f, -10.0f, true},
        {"sky-sun-dusk", 0.0f, 8.0f, 15.0f, true},
        {"sky-sun-set", 0.0f, -8.0f, 15.0f, false},
    };
    Ref<Camera> camera = SkyCamera(Vector3::zero, 0.0f, 60.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera->transform()->SetRotation(Quaternion::Euler(-c.pitch, 0.0f, 0.0f));
        const Vector3 toward = Towards(c.elevation, c.azimuth);
        RenderSettings::sunDirection = -toward;
        Draw();
        Save(c.name);
        int sx = 0, sy = 0;
        ASSERT_TRUE(Project(*camera, toward, sx, sy));
        // Beside the disc, 10 degrees off towards the horizontal: the sky alone.
        int bx = 0, by = 0;
        ASSERT_TRUE(Project(*camera, Towards(std::max(c.elevation, 0.5f), c.azimuth + 10.0f), bx, by));
        const Color32 sun = Pixel(sx, sy), beside = Pixel(bx, by);
        if (c.shown) {
            const Color32 light = Bytes(RenderSettings::sunColor);
            EXPECT_TRUE(sun.r >= light.r - 3 && sun.g >= light.g - 3 && sun.b >= light.b - 3)
                << int(sun.r) << "," << int(sun.g) << "," << int(sun.b);
            EXPECT_LT(Brightness(beside), Brightness(sun) - 150);
        } else {
            // Below the horizon the sky is its bottom colour, and no pixel of the frame is the sun's.
            EXPECT_TRUE(Near(sun, Bytes(kBottom), 3));
            int brightest = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) brightest = std::max(brightest, Brightness(Pixel(x, y)));
            EXPECT_LT(brightest, 3 * 200);
        }
    }
    // A sun without light (the night's) draws no disc even above the horizon.
    RenderSettings::sunDirection = -Towards(8.0f, 15.0f);
    RenderSettings::sunIntensity = 0.0f;
    Draw();
    int sx = 0, sy = 0;
    ASSERT_TRUE(Project(*camera, Towards(8.0f, 15.0f), sx, sy));
    EXPECT_LT(Brightness(Pixel(sx, sy)), 3 * 200);
}

// With fog on, the sky under its lower fog limit is the fog colour, and so is the far ground,
// fogged to the full: the two meet at the horizon in one colour, while the near ground and the
// sky high up keep their own.
TEST_F(SkyGradientTest, TheFogMeetsTheHorizon) {
    sky_->SetFloat(GlRenderer::kSkyFogLower, 0.0f);
    sky_->SetFloat(GlRenderer::kSkyFogUpper, 0.35f);
    RenderSettings::fog = true;
    RenderSettings::fogColor = Color(0.55f, 0.6f, 0.5f, 1.0f);
    RenderSettings::fogDensity = 0.01f;
    RenderSettings::fogMode = FogMode::ExponentialSquared;
    SkyCamera({0, 2, 0}, 0.0f, 60.0f);
    Ref<GameObject> ground = MakeQuad("Ground", {0, 0, 450}, 900.0f, "Unlit/Color", Color(0.1f, 0.5f, 0.1f, 1.0f));
    ground->transform()->SetRotation(Quaternion::Euler(90.0f, 0.0f, 0.0f));
    Draw();
    Save("sky-fog-horizon");
    const Color32 fog = Bytes(RenderSettings::fogColor);
    const int x = kWidth / 2;
    // Row 59 looks a quarter of a degree up, row 60 as far down onto the ground, some 400 m away.
    const Color32 skyAtHorizon = Pixel(x, kHeight / 2 - 1), farGround = Pixel(x, kHeight / 2);
    EXPECT_TRUE(Near(skyAtHorizon, fog, 3)) << int(skyAtHorizon.r) << "," << int(skyAtHorizon.g) << "," << int(skyAtHorizon.b);
    EXPECT_TRUE(Near(farGround, fog, 3)) << int(farGround.r) << "," << int(farGround.g) << "," << int(farGround.b);
    EXPECT_TRUE(Near(farGround, skyAtHorizon, 2));
    EXPECT_FALSE(Near(Pixel(x, kHeight - 1), fog, 20)) << "the near ground is its own colour";
    EXPECT_FALSE(Near(Pixel(x, 0), fog, 20)) << "the sky high up is the gradient's";
    // Without fog the horizon is the bottom colour again.
    RenderSettings::fog = false;
    Draw();
    EXPECT_TRUE(Near(Pixel(x, kHeight / 2 - 1), Bytes(kBottom), 3));
}

}  // namespace
}  // namespace engine::test
