// What the built-in shaders make of the values the game writes: wet and glossy surfaces with the
// reflection probe's strength, the camera's colour grading, the zone layout, spot lights'
// cones, particles and the cloud layer beyond the far plane. Each test leaves its frames as PNGs
// in the test output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/assets/Shader.h"
#include "platform/assets/Texture2D.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/FileUtil.h"
#include "platform/render/ColorGradingEffect.h"
#include "platform/render/ComputeBuffer.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/ParticleSystemRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/time/PlayerLoop.h"
#include "platform/window/Screenshot.h"
#include "support/window/WindowFixture.h"

namespace engine::test {
namespace {

class SurfaceShadingTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // No sun but the one a test makes, no ambient unless a test sets it.
        Ref<Light> sun = GameObject::Create("Sun")->AddComponent<Light>();
        sun->type = LightType::Directional;
        sun->intensity = 0.0f;
        sun_ = sun;
        RenderSettings::ambientSkyColor = RenderSettings::ambientEquatorColor = RenderSettings::ambientGroundColor =
            Color::black;
    }

    // The last frame drawn, for a look.
    void Save(const std::string& name) const {
        const std::string path = std::string(LONGHAUL_TEST_OUTPUT_DIR) + "/" + name + ".png";
        EXPECT_TRUE(FileUtil::WriteAllBytes(path, EncodeFramePng(frame_, frameWidth_, frameHeight_))) << path;
    }

    static int Grey(Color32 p) { return (int(p.r) + int(p.g) + int(p.b)) / 3; }

    // The mean grey of a row band of the frame (rows from the top), over its middle half.
    int BandGrey(int top, int bottom) const {
        long sum = 0, count = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = kWidth / 4; x < kWidth * 3 / 4; ++x, ++count) sum += Grey(Pixel(x, y));
        return count ? int(sum / count) : 0;
    }

    // A horizontal square of `size` facing up, its middle at `centre`.
    static Ref<GameObject> MakeGround(const char* name, const Vector3& centre, float size, const Ref<Material>& material) {
        Ref<GameObject> ground = MakeQuad(name, centre, size, material);
        ground->transform()->SetEulerAngles({90, 0, 0});
        return ground;
    }

    Ref<Light> sun_;
};

// A road 1.5 m under the camera, lit by a sun from above: wet, it is darker where it is seen
// from above and shows more of the sky towards the horizon, as far as a reflection probe holds
// the sky; a surface without a wetness of its own takes a share of the global one.
TEST_F(SurfaceShadingTest, AWetRoadIsDarkerAndGlossierThanADryOne) {
    sun_->intensity = 1.0f;
    sun_->transform()->SetEulerAngles({90, 0, 0});  // straight down
    RenderSettings::ambientSkyColor = Color(0.3f, 0.3f, 0.3f, 1.0f);
    Ref<Camera> camera = MakeCamera({0, 1.5f, -20}, Color::black);
    camera->transform()->SetEulerAngles({20, 0, 0});  // looking down a little
    Ref<Material> road = Object::Create<Material>(Shader::Find("Longhaul/Road"));
    road->SetColor(Color(0.32f, 0.32f, 0.34f, 1.0f));
    road->SetFloat(GlRenderer::kGlossiness, 0.2f);
    road->SetFloat(GlRenderer::kWetness, 0.0f);
    MakeGround("Road", {0, 0, 0}, 60.0f, road);
    Ref<ReflectionProbe> probe = GameObject::Create("Probe")->AddComponent<ReflectionProbe>();
    probe->intensity = 1.0f;
    const int nearTop = kHeight * 7 / 8, nearBottom = kHeight - 1;  // the road just ahead
    const int farTop = kHeight * 3 / 8, farBottom = kHeight * 3 / 8 + 4;  // towards the horizon
    auto draw = [&](const char* name) {
        Draw();
        Save(name);
        return std::pair(BandGrey(nearTop, nearBottom), BandGrey(farTop, farBottom));
    };
    const auto [dryNear, dryFar] = draw("road-dry");
    road->SetFloat(GlRenderer::kWetness, 1.0f);
    const auto [wetNear, wetFar] = draw("road-wet");
    EXPECT_LT(wetNear, dryNear - 15) << "wet, the road is darker";
    EXPECT_GT(wetFar - wetNear, dryFar - dryNear + 10) << "and reflects more of the sky at a grazing view";

    // Without a probe there is nothing to reflect; a weaker probe reflects less.
    probe->SetEnabled(false);
    const auto [unprobedNear, unprobedFar] = draw("road-wet-no-probe");
    EXPECT_LT(unprobedFar, wetFar - 10);
    probe->SetEnabled(true);
    probe->intensity = 0.3f;
    const auto weakFar = draw("road-wet-weak-probe").second;
    EXPECT_LT(weakFar, wetFar - 5);
    EXPECT_GT(weakFar, unprobedFar);
    (void)unprobedNear;

    // A material without its own wetness: the global wetness wets it by its share.
    probe->intensity = 1.0f;
    Ref<Material> other = Object::Create<Material>(Shader::Find("Standard"));
    other->SetColor(Color(0.32f, 0.32f, 0.34f, 1.0f));
    road->CopyPropertiesFromMaterial(*other);
    Shader::SetGlobalFloat(GlRenderer::kGlobalWetness, 0.0f);
    const int globallyDry = draw("ground-dry").first;
    Shader::SetGlobalFloat(GlRenderer::kGlobalWetness, 1.0f);
    const int globallyWet = draw("ground-wet").first;
    Shader::SetGlobalFloat(GlRenderer::kGlobalWetness, 0.0f);
    EXPECT_NEAR(globallyWet, globallyDry * (1.0f - GlRenderer::kWetDarkening * GlRenderer::kGlobalWetShare), 4);
}

// A lookup texture of 16 slices of 16 x 16 (red across a slice, blue by slice, green down the
// rows from the top, as the grading textures are stored), each entry f of its place.
template <class F>
Ref<Texture2D> MakeLut(F f) {
    constexpr int n = 16;
    Ref<Texture2D> lut = Object::Create<Texture2D>(n * n, n, TextureFormat::RGBA32, false);
    std::vector<Color32> texels(size_t(n * n * n));
    for (int row = 0; row < n; ++row)  // from the bottom
        for (int x = 0; x < n * n; ++x) {
            const Color place(float(x % n) / (n - 1), float(n - 1 - row) / (n - 1), float(x / n) / (n - 1), 1.0f);
            texels[size_t(row) * n * n + size_t(x)] = Color32(f(place));
        }
    lut->SetPixels32(texels);
    lut->Apply();
    return lut;
}

// A camera's grading blends its picture towards the second lookup by the amount; a first lookup
// of its own looks the picture up first.
TEST_F(SurfaceShadingTest, TheCameraGradesItsPictureThroughTheLookupTexturesByTheBlendAmount) {
    Ref<Camera> camera = MakeCamera({0, 0, -5}, Color(0.2f, 0.4f, 0.8f, 1.0f));
    MakeQuad("Swatch", {-1.5f, 0, 0}, 2.0f, "Unlit/Color", Color(0.9f, 0.5f, 0.1f, 1.0f));
    Ref<ColorGradingEffect> grading = camera->gameObject()->AddComponent<ColorGradingEffect>();
    auto invert = [](Color c) { return Color(1.0f - c.r, 1.0f - c.g, 1.0f - c.b, 1.0f); };
    auto swap = [](Color c) { return Color(c.b, c.g, c.r, 1.0f); };  // red and blue changed round
    const int swatchX = kWidth / 2 - int(kWidth * 0.26f), backgroundX = kWidth - 8, y = kHeight / 2;
    const Color32 swatch(229, 127, 25, 255), background(51, 102, 204, 255);

    Draw();
    Save("grading-none");
    EXPECT_TRUE(Near(Pixel(swatchX, y), swatch, 4));
    EXPECT_TRUE(Near(Pixel(backgroundX, y), background, 4));

    grading->blendLookupTexture = MakeLut(invert);
    grading->blendAmount = 0.0f;
    Draw();
    EXPECT_TRUE(Near(Pixel(swatchX, y), swatch, 4)) << "a blend of 0 leaves the picture";
    grading->blendAmount = 1.0f;
    Draw();
    Save("grading-inverted");
    EXPECT_TRUE(Near(Pixel(swatchX, y), Color32(26, 128, 230, 255), 6));
    EXPECT_TRUE(Near(Pixel(backgroundX, y), Color32(204, 153, 51, 255), 6));
    grading->blendAmount = 0.5f;
    Draw();
    Save("grading-half");
    EXPECT_TRUE(Near(Pixel(backgroundX, y), Color32(128, 128, 128, 255), 6));

    // A first lookup of its own: red and blue changed round, half way to the picture's inverse.
    grading->lookupTexture = MakeLut(swap);
    Draw();
    Save("grading-swapped-half");
    EXPECT_TRUE(Near(Pixel(backgroundX, y), Color32(204, 128, 51, 255), 6)) << int(Pixel(backgroundX, y).b);

    grading->SetEnabled(false);
    Draw();
    EXPECT_TRUE(Near(Pixel(backgroundX, y), background, 4)) << "a grading switched off grades nothing";
}

// Two zones seen from above, the first red and the second green by their indices' points:
// each shows in its colour at its centre, they mix between, and nothing is drawn where neither
// reaches.
TEST_F(SurfaceShadingTest, TheZoneLayoutShowsEachZoneInItsIndexsColour) {
    Ref<Camera> camera = MakeCamera({0, 50, 0}, Color::black);
    camera->transform()->SetEulerAngles({90, 0, 0});  // looking down, +z at the top
    Ref<Material> map = Object::Create<Material>(Shader::Find("Longhaul/ZoneMap"));
    MakeGround("Map", {0, 0, 0}, 200.0f, map);
    struct Record {
        float forwardX, forwardZ, rightX, rightZ, centreX, centreZ, extentX, extentZ;
        int32_t index;
    };
    const std::vector<Record> records = {{0, 1, 1, 0, -12, 0, 5, 5, 0}, {0, 1, 1, 0, 12, 0, 5, 5, 1}};
    Ref<ComputeBuffer> zones = ComputeBuffer::Create(2, int(sizeof(Record)));
    ASSERT_TRUE(zones->SetData(records));
    const std::vector<Color> points = {Color(1, 0, 0, 1), Color(0, 1, 0, 1)};
    Ref<ComputeBuffer> colours = ComputeBuffer::Create(2, int(sizeof(Color)));
    ASSERT_TRUE(colours->SetData(points));
    map->SetBuffer(GlRenderer::kZoneBuffer, zones);
    map->SetBuffer(GlRenderer::kZonePoints, colours);
    map->SetInt(GlRenderer::kZoneCount, 2);
    map->SetFloat(GlRenderer::kZoneParameter, 1.0f);
    Draw();
    Save("zone-layout");
    // 50 m up with a 60 degree view: the half height of the view is 28.9 m.
    const float metresPerPixel = 2.0f * 50.0f * std::tan(30.0f * 3.14159265f / 180.0f) / kHeight;
    auto column = [&](float x) { return kWidth / 2 + int(std::lround(x / metresPerPixel)); };
    EXPECT_TRUE(Near(Pixel(column(-12), kHeight / 2), Color32(255, 0, 0, 255), 4));
    EXPECT_TRUE(Near(Pixel(column(12), kHeight / 2), Color32(0, 255, 0, 255), 4));
    // Halfway, 12 m from both centres (2.4 extents): each weighs exp(-2.88), 0.056; the colours
    // mix equally, at the opacity of the weights' sum.
    const Color32 between = Pixel(column(0), kHeight / 2);
    const int share = int(std::lround(0.5f * 2.0f * std::exp(-0.5f * 2.4f * 2.4f) * 255.0f));
    EXPECT_TRUE(Near(between, Color32(uint8_t(share), uint8_t(share), 0, 255), 4))
        << int(between.r) << "," << int(between.g) << "," << int(between.b);
    EXPECT_TRUE(Near(Pixel(column(-37), kHeight / 2), Color32(0, 0, 0, 255), 1)) << "5 extents out: no zone";

    map->SetInt(GlRenderer::kZoneCount, 1);
    Draw();
    EXPECT_TRUE(Near(Pixel(column(12), kHeight / 2), Color32(0, 0, 0, 255), 2)) << "the count bounds the zones";
}

// A wall lit by a spot light from the camera's place: bright inside the cone, dark outside it,
// where a point light as strong lights it too.
TEST_F(SurfaceShadingTest, ASpotLightLightsItsConeOnly) {
    MakeCamera({0, 0, -10}, Color::black);
    MakeQuad("Wall", {0, 0, 0}, 14.0f, "Standard", Color::white);
    Ref<Light> lamp = GameObject::Create("Lamp")->AddComponent<Light>();
    lamp->transform()->SetPosition({0, 0, -9});
    lamp->type = LightType::Spot;
    lamp->spotAngle = 20.0f;
    lamp->range = 40.0f;
    lamp->intensity = 2.0f;
    Draw();
    Save("spot-light");
    // 9 m away a 20 degree cone is 1.6 m across the middle; the wall's edge, 4 m out, is outside.
    const int inside = Grey(Pixel(kWidth / 2, kHeight / 2));
    const int outside = Grey(Pixel(kWidth / 2 + int(kWidth * 0.3f), kHeight / 2));
    EXPECT_GT(inside, 150);
    EXPECT_LT(outside, 3);
    // Turned away, it lights nothing of the wall.
    lamp->transform()->SetEulerAngles({0, 180, 0});
    Draw();
    EXPECT_LT(Grey(Pixel(kWidth / 2, kHeight / 2)), 3);
    lamp->type = LightType::Point;
    Draw();
    Save("point-light");
    EXPECT_GT(Grey(Pixel(kWidth / 2 + int(kWidth * 0.3f), kHeight / 2)), 20) << "a point light has no cone";
}

// Particles are soft round spots in their colour and size over their life, blended over what
// is behind them; a renderer's material texture gives their cover, and stretched particles lie
// along their velocity.
TEST_F(SurfaceShadingTest, ParticlesAreSoftBlendedAndFollowTheirColourAndSizeOverLife) {
    MakeCamera({0, 0, -5}, Color::black);
    MakeQuad("Backdrop", {0, 0, 2}, 20.0f, "Unlit/Color", Color(0, 0, 1, 1));
    Ref<GameObject> smoke = GameObject::Create("Smoke");
    Ref<ParticleSystem> particles = smoke->AddComponent<ParticleSystem>();
    particles->Stop();
    particles->emission.rateOverTime = 0.0f;
    ParticleSystem::EmitParams one;
    one.position = Vector3::zero;
    one.velocity = Vector3::zero;
    one.startSize = 2.0f;
    one.startLifetime = 2.0f;
    one.startColor = Color32(255, 255, 255, 255);
    particles->Emit(one, 1);
    // 5 m away a 60 degree view is 5.77 m high: 2 m is 42 pixels.
    const float pixelsPerMetre = kHeight / (2.0f * 5.0f * std::tan(30.0f * 3.14159265f / 180.0f));
    const int cx = kWidth / 2, cy = kHeight / 2;
    auto at = [&](float dx, float dy) { return Pixel(cx + int(std::lround(dx * pixelsPerMetre)), cy - int(std::lround(dy * pixelsPerMetre))); };
    Draw();
    Save("particle-soft");
    EXPECT_GT(at(0, 0).r, 200) << "solid in the middle";
    EXPECT_LT(at(0.8f, 0).r, at(0.4f, 0).r) << "softer towards the rim";
    EXPECT_LT(at(0.85f, 0.85f).r, 3) << "the square's corner shows nothing";
    EXPECT_GT(at(0.85f, 0.85f).b, 250) << "and the backdrop shows through";

    // Half way through its life: a gradient from white to transparent red, a size from 1 to 0.5.
    Gradient fade;
    fade.SetColorKeys({{Color(1, 1, 1, 1), 0.0f}, {Color(1, 0, 0, 1), 1.0f}});
    fade.SetAlphaKeys({{1.0f, 0.0f}, {0.0f, 1.0f}});
    particles->colorOverLifetime.enabled = true;
    particles->colorOverLifetime.color = fade;
    particles->sizeOverLifetime.enabled = true;
    particles->sizeOverLifetime.size = AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.5f);
    for (int i = 0; i < 4; ++i) PlayerLoop::RunFrame(0.25);
    ASSERT_EQ(particles->particleCount(), 1);
    Draw();
    Save("particle-half-life");
    const Color32 middle = at(0, 0);
    EXPECT_NEAR(middle.r, 128, 12) << "half covered";
    EXPECT_NEAR(middle.g, 64, 12) << "half way to red";
    EXPECT_NEAR(middle.b, 192, 12) << "the backdrop blended in with the particle's own blue";
    EXPECT_LT(at(0.7f, 0).r, 3) << "three quarters of its size: 0.75 m across its half";

    // A material's texture: opaque on the left, clear on the right.
    particles->colorOverLifetime.enabled = false;
    particles->sizeOverLifetime.enabled = false;
    Ref<Texture2D> half = Object::Create<Texture2D>(2, 1, TextureFormat::RGBA32, false);
    half->filterMode = FilterMode::Point;
    half->SetPixels32(std::vector<Color32>{Color32(0, 255, 0, 255), Color32(0, 255, 0, 0)});
    half->Apply();
    Ref<ParticleSystemRenderer> look = smoke->AddComponent<ParticleSystemRenderer>();
    look->material = Object::Create<Material>(Shader::Find("Particles/Alpha Blended"));
    look->material->SetTexture("_MainTex", half);
    Draw();
    Save("particle-textured");
    EXPECT_GT(at(-0.6f, 0.6f).g, 250) << "the texture's opaque half, to its corner";
    EXPECT_TRUE(Near(at(0.6f, 0), Color32(0, 0, 255, 255), 3)) << "its clear half";

    // Stretched: a drop falling at 10 m/s is 0.1 m wide and 1 m long.
    particles->Clear();
    one.startSize = 0.1f;
    one.velocity = Vector3(0, -10, 0);
    particles->Emit(one, 1);
    look->material = nullptr;
    look->renderMode = ParticleRenderMode::Stretch;
    look->lengthScale = 0.0f;
    look->velocityScale = 0.1f;
    Draw();
    Save("particle-stretched");
    EXPECT_GT(at(0, 0.2f).r, 50) << "along its fall";
    EXPECT_TRUE(Near(at(0.3f, 0), Color32(0, 0, 255, 255), 3)) << "narrow across";
}

// A cloud layer far beyond the camera's far plane is still drawn, behind what is nearer, and
// the scene's fog does not cover it.
TEST_F(SurfaceShadingTest, TheCloudLayerIsDrawnBeyondTheFarPlaneUnfogged) {
    Ref<Camera> camera = MakeCamera({0, 0, -5}, Color::black);
    camera->farClipPlane = 100.0f;
    Ref<Material> clouds = Object::Create<Material>(Shader::Find("Longhaul/Clouds"));
    clouds->SetFloat(GlRenderer::kCloudDensity, 1.0f);
    clouds->SetFloat(GlRenderer::kCloudCutout, -1.0f);  // cover everywhere
    Ref<GameObject> layer = MakeQuad("Clouds", {0, 0, 600}, 2000.0f, clouds);
    MakeQuad("Near", {-2, 0, 5}, 2.0f, "Unlit/Color", Color(1, 0, 0, 1));
    RenderSettings::ambientSkyColor = Color(0.5f, 0.5f, 0.5f, 1.0f);
    RenderSettings::fog = true;
    RenderSettings::fogColor = Color(0, 1, 0, 1);
    RenderSettings::fogDensity = 0.05f;
    Draw();
    Save("clouds-beyond-far-plane");
    RenderSettings::fog = false;
    const Color32 sky = Pixel(kWidth - 10, 10);
    EXPECT_GT(sky.r, 100) << "the clouds are drawn";
    EXPECT_NEAR(sky.r, sky.g, 3) << "grey, not the fog's green";
    const Color32 nearQuad = Pixel(kWidth / 2 - int(kWidth * 0.14f), kHeight / 2);
    EXPECT_GT(nearQuad.r, 150) << "the near quad stays in front";
    EXPECT_LT(nearQuad.b, 10);
    (void)layer;
}

}  // namespace
}  // namespace engine::test
