#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/window/WindowFixture.h"
#include "platform/assets/Shader.h"
#include "platform/assets/Texture2D.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/GL.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/Font.h"

namespace engine::test {
namespace {

constexpr Color32 kBlack(0, 0, 0, 255);

// Water, clouds and lamp glass, and the camera depth texture water reads.
class BuiltinShadersTest : public WindowTest {
protected:
    static Ref<Material> MaterialOf(const Ref<GameObject>& go) { return go->GetComponent<MeshRenderer>()->sharedMaterial(); }
    static Color32 Mix(Color32 a, Color32 b, float t) {
        auto channel = [t](int x, int y) { return uint8_t(std::lround(float(x) + (float(y) - float(x)) * t)); };
        return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), 255};
    }
};

// The main camera 2 m above a water plane, a red quad 1 m above it 10 m ahead. The reflection
// camera sees the world mirrored in the plane (its faces turned, so drawn with inverted culling)
// into a texture the water samples where it is on the screen: the red quad shows where its
// mirror image would be seen.
TEST_F(BuiltinShadersTest, WaterShowsTheReflectionAtTheMirroredScreenPositionUnlessSimple) {
    constexpr int kWaterLayer = 4;
    Ref<Camera> camera = MakeCamera({0, 2, -6}, Color::black);
    Ref<GameObject> water = MakeQuad("Water", {0, 0, 4}, 20.0f, "Longhaul/WaterSurface", Color(0, 0, 1, 1));
    water->transform()->SetEulerAngles({90, 0, 0});  // facing up
    water->SetLayer(kWaterLayer);
    MakeQuad("Red", {0, 1, 4}, 1.0f, "Unlit/Color", Color(1, 0, 0, 1));
    Ref<Camera> mirror = MakeCamera({0, -2, -6}, Color::black);
    mirror->SetEnabled(false);
    mirror->cullingMask = ~(1 << kWaterLayer);
    mirror->targetTexture = Object::Create<RenderTexture>(kWidth, kHeight, 24);
    mirror->SetWorldToCameraMatrix(camera->worldToCameraMatrix() * Matrix4x4::Scale({1, -1, 1}));
    Ref<Material> material = MaterialOf(water);
    material->SetTexture(GlRenderer::kWaterReflectionTexture, mirror->targetTexture);

    // The mirror image's centre (0, -1, 4) is 3 m below the eye 10 m ahead; the quad itself 1 m.
    const float halfHeight = std::tan(30.0f * 3.14159265f / 180.0f);
    const int mirrored = int(std::lround((0.5f + 0.3f / halfHeight * 0.5f) * kHeight));
    const int direct = int(std::lround((0.5f + 0.1f / halfHeight * 0.5f) * kHeight));
    const Color32 red(255, 0, 0, 255), blue(0, 0, 255, 255);
    auto draw = [&](bool inverted) {
        GL::SetInvertCulling(inverted);
        mirror->Render();
        GL::SetInvertCulling(false);
        Draw();
    };
    Shader::EnableKeyword(GlRenderer::kWaterReflectiveKeywords[0]);
    draw(true);
    EXPECT_TRUE(Near(Pixel(kWidth / 2, direct), red));
    const Color32 seen = Pixel(kWidth / 2, mirrored);
    EXPECT_TRUE(Near(seen, Mix(red, blue, GlRenderer::kWaterTint))) << int(seen.r) << "," << int(seen.b);
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight - 2), Mix(kBlack, blue, GlRenderer::kWaterTint)));
    // Without inverted culling the mirrored quad shows its back to the reflection camera.
    draw(false);
    EXPECT_TRUE(Near(Pixel(kWidth / 2, mirrored), Mix(kBlack, blue, GlRenderer::kWaterTint)));
    // The simple mode is the water's colour.
    Shader::DisableKeyword(GlRenderer::kWaterReflectiveKeywords[0]);
    draw(true);
    EXPECT_TRUE(Near(Pixel(kWidth / 2, mirrored), blue));
    // Refraction shares the colour with the reflection; a reflective mode without its texture
    // drawn falls back to the simple one.
    Shader::EnableKeyword(GlRenderer::kWaterRefractiveKeyword);
    Ref<RenderTexture> below = Object::Create<RenderTexture>(kWidth, kHeight, 24);
    below->Fill(Color(0, 1, 0, 1));
    Ref<Camera> under = MakeCamera({0, 2, -6}, Color(0, 1, 0, 1));
    under->SetEnabled(false);
    under->targetTexture = below;
    under->cullingMask = 0;
    under->Render();
    material->SetTexture(GlRenderer::kWaterRefractionTexture, below);
    draw(true);
    const Color32 both = Mix(Mix(Color32(0, 255, 0, 255), red, GlRenderer::kWaterReflectionShare), blue, GlRenderer::kWaterTint);
    EXPECT_TRUE(Near(Pixel(kWidth / 2, mirrored), both)) << int(Pixel(kWidth / 2, mirrored).g);
    material->SetTexture(GlRenderer::kWaterReflectionTexture, nullptr);
    draw(true);
    EXPECT_TRUE(Near(Pixel(kWidth / 2, mirrored), blue));
    Shader::DisableKeyword(GlRenderer::kWaterRefractiveKeyword);
}

// Water seen from straight above reflects a texture whose red counts its columns and green its
// rows, so each pixel tells where the water read it. Still water reads the pixel's own place;
// waves move the place by at most the distortion each way, differently as their offsets scroll
// with time, and not at all at a distortion of 0.
TEST_F(BuiltinShadersTest, WavesMoveWhereTheWaterReadsItsReflectionWithinTheDistortion) {
    Ref<Camera> camera = MakeCamera({0, 5, 0}, Color::black);
    camera->transform()->SetEulerAngles({90, 0, 0});  // looking down
    Ref<GameObject> water = MakeQuad("Water", {0, 0, 0}, 40.0f, "Longhaul/WaterSurface", Color(0, 0, 0, 1));
    water->transform()->SetEulerAngles({90, 0, 0});  // facing up
    Ref<Texture2D> places = Object::Create<Texture2D>(kWidth, kHeight, TextureFormat::RGBA32, false);
    places->filterMode = FilterMode::Point;
    places->wrapMode = TextureWrapMode::Clamp;
    std::vector<Color32> texels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            texels.emplace_back(uint8_t(std::lround(x * 255.0 / (kWidth - 1))),
                                uint8_t(std::lround(y * 255.0 / (kHeight - 1))), 0, 255);
    places->SetPixels32(texels);
    places->Apply();
    Ref<Material> material = MaterialOf(water);
    material->SetTexture(GlRenderer::kWaterReflectionTexture, places);
    Shader::EnableKeyword(GlRenderer::kWaterReflectiveKeywords[0]);

    // The place read by each pixel of a grid inside the border, minus the pixel's own place, in
    // texels (the reflection is 1 - tint of the black water's colour).
    struct Shift {
        float x, y;
    };
    auto shifts = [&] {
        Draw();
        std::vector<Shift> out;
        const float seen = 255.0f * (1.0f - GlRenderer::kWaterTint);
        for (int top = 4; top < kHeight - 4; top += 6)
            for (int x = 4; x < kWidth - 4; x += 6) {
                const Color32 p = Pixel(x, top);
                out.push_back({float(p.r) / seen * float(kWidth - 1) - float(x),
                               float(p.g) / seen * float(kHeight - 1) - float(kHeight - 1 - top)});
            }
        return out;
    };
    auto largest = [](const std::vector<Shift>& list, float Shift::*axis) {
        float most = 0.0f;
        for (const Shift& s : list) most = std::max(most, std::abs(s.*axis));
        return most;
    };
    constexpr float kRounding = 1.5f;  // texels lost to the 8-bit channels
    const std::vector<Shift> still = shifts();
    EXPECT_LT(largest(still, &Shift::x), kRounding) << "no wave scales: still water";
    EXPECT_LT(largest(still, &Shift::y), kRounding);

    // Offsets as the water writes them: speed x scale x seconds / 20 for each component.
    const float scale = 0.1f;
    const Vector4 scales(scale, scale, scale * 0.4f, scale * 0.45f);
    auto offsetsAt = [&](float seconds) {
        const Vector4 speed(9.0f, 4.5f, -8.0f, -3.5f);
        const float t = seconds / 20.0f;
        return Vector4(speed.x * scales.x * t, speed.y * scales.y * t, speed.z * scales.z * t, speed.w * scales.w * t);
    };
    constexpr float kDistortion = 0.05f;
    material->SetVector(GlRenderer::kWaterWaveScales, scales);
    material->SetFloat(GlRenderer::kWaterWaveDistortion, kDistortion);
    material->SetVector(GlRenderer::kWaterWaveOffset, offsetsAt(10.0f));
    const std::vector<Shift> early = shifts();
    EXPECT_LE(largest(early, &Shift::x), kDistortion * kWidth + kRounding);
    EXPECT_LE(largest(early, &Shift::y), kDistortion * kHeight + kRounding);
    EXPECT_GT(largest(early, &Shift::x), kDistortion * kWidth * 0.25f) << "the waves move the reflection";
    EXPECT_GT(largest(early, &Shift::y), kDistortion * kHeight * 0.25f);

    material->SetVector(GlRenderer::kWaterWaveOffset, offsetsAt(20.0f));
    const std::vector<Shift> later = shifts();
    EXPECT_LE(largest(later, &Shift::x), kDistortion * kWidth + kRounding);
    EXPECT_LE(largest(later, &Shift::y), kDistortion * kHeight + kRounding);
    int moved = 0;
    for (size_t i = 0; i < early.size(); ++i)
        if (std::abs(later[i].x - early[i].x) + std::abs(later[i].y - early[i].y) > 2.0f * kRounding) ++moved;
    EXPECT_GT(moved, int(early.size()) / 2) << "ten seconds on, the ripples read elsewhere";

    material->SetFloat(GlRenderer::kWaterWaveDistortion, 0.0f);
    const std::vector<Shift> flat = shifts();
    EXPECT_LT(largest(flat, &Shift::x), kRounding) << "distortion 0";
    EXPECT_LT(largest(flat, &Shift::y), kRounding);
    Shader::DisableKeyword(GlRenderer::kWaterReflectiveKeywords[0]);
}

// A quad 5 m ahead: its depth in the texture is the projection's, the background's 1; water
// with edge blending fades where the scene lies close behind it.
TEST_F(BuiltinShadersTest, ACameraAskingForDepthGetsTheDepthOfItsOpaqueObjects) {
    Ref<Camera> camera = MakeCamera({0, 0, -5}, Color::black);
    MakeQuad("Wall", {0, 0, 0}, 2.0f, "Unlit/Color", Color(0, 1, 0, 1));
    Draw();
    EXPECT_EQ(renderer_->DepthTextureOf(*camera), 0u) << "no depth texture unasked";
    camera->depthTextureMode = DepthTextureMode::Depth;
    Draw();
    const uint32_t id = renderer_->DepthTextureOf(*camera);
    ASSERT_NE(id, 0u);
    std::vector<float> depth(size_t(kWidth) * kHeight);
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    const float n = camera->nearClipPlane, f = camera->farClipPlane, d = 5.0f;
    const float expected = 0.5f * ((f + n) / (f - n) - 2.0f * f * n / ((f - n) * d)) + 0.5f;
    EXPECT_NEAR(depth[size_t(kHeight / 2) * kWidth + kWidth / 2], expected, 1e-4f);
    EXPECT_NEAR(depth[0], 1.0f, 1e-6f);

    // Water a quarter metre in front of the wall: half faded at edge fade 2 per metre.
    Ref<GameObject> water = MakeQuad("Water", {0, 0, -0.25f}, 1.0f, "Longhaul/WaterTiles", Color(0, 0, 1, 1));
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), Color32(0, 0, 255, 255)));
    Shader::EnableKeyword(GlRenderer::kWaterEdgeBlendKeyword);
    Draw();
    const float alpha = 0.25f * GlRenderer::kWaterEdgeFade;
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), Mix(Color32(0, 255, 0, 255), Color32(0, 0, 255, 255), alpha)))
        << int(Pixel(kWidth / 2, kHeight / 2).g);
    // The texture goes with its camera.
    Object::DestroyImmediate(camera->gameObject());
    MakeCamera({0, 0, -5}, Color::black);
    Draw();
    EXPECT_FALSE(glIsTexture(id));
    Shader::DisableKeyword(GlRenderer::kWaterEdgeBlendKeyword);
}

// A cloud layer overhead, seen from below: nothing above a cutout of 1 or at density 0; some
// cover at cutout 0 that moves with the offsets.
TEST_F(BuiltinShadersTest, CloudsShowTheirCoverByDensityAndCutoutAndScrollWithTheirOffsets) {
    Ref<Camera> camera = MakeCamera({0, 0, 0}, Color::black);
    camera->transform()->SetEulerAngles({-90, 0, 0});  // looking up
    Ref<GameObject> layer = MakeQuad("Clouds", {0, 100, 0}, 4000.0f, "Longhaul/Clouds", Color::white);
    layer->transform()->SetEulerAngles({90, 0, 0});  // facing up, away from the camera
    Ref<Material> clouds = MaterialOf(layer);
    clouds->SetFloat(GlRenderer::kCloudSize, 1.0f);
    auto frame = [&] {
        Draw();
        return frame_;
    };
    auto lit = [](const std::vector<uint8_t>& rgba) {
        int count = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) count += rgba[i] > 8;
        return count;
    };
    clouds->SetFloat(GlRenderer::kCloudDensity, 1.0f);
    clouds->SetFloat(GlRenderer::kCloudContrast, 0.0f);
    clouds->SetFloat(GlRenderer::kCloudCutout, 1.0f);
    EXPECT_EQ(lit(frame()), 0);
    clouds->SetFloat(GlRenderer::kCloudCutout, 0.0f);
    const std::vector<uint8_t> covered = frame();
    EXPECT_GT(lit(covered), kWidth * kHeight / 2);
    clouds->SetFloat(GlRenderer::kCloudOffsetX, 0.37f);
    EXPECT_NE(frame(), covered);
    clouds->SetFloat(GlRenderer::kCloudDensity, 0.0f);
    EXPECT_EQ(lit(frame()), 0);
}

// Black glass whose emission is red: strength plus the light-state vector's chosen component,
// brighter under dark shading.
TEST_F(BuiltinShadersTest, LampGlassGlowsByItsStrengthAndTheLightStateVector) {
    RenderSettings::ambientSkyColor = RenderSettings::ambientEquatorColor = RenderSettings::ambientGroundColor = Color::black;
    MakeCamera({0, 0, -5}, Color::black);
    Ref<GameObject> lamp = MakeQuad("Lamp", {0, 0, 0}, 2.0f, "Longhaul/Lamp", Color::black);
    Ref<Material> glass = MaterialOf(lamp);
    glass->SetColor(GlRenderer::kLampEmissionColor, Color(1, 0, 0, 1));
    glass->SetFloat(GlRenderer::kLampEmissionStrength, 0.2f);
    Shader::SetGlobalVector(GlRenderer::kLightStateVector, Vector4(0.1f, 0.0f, 0.4f, 0.0f));
    struct Case {
        const char* name;
        float channel;  // below 0: none set
        float dark;
        float level;
    };
    const Case cases[] = {{"strength only", -1, 0, 0.2f},
                          {"tail channel", 2, 0, 0.6f},
                          {"headlight channel", 0, 0, 0.3f},
                          {"dark shading", 2, 1, 0.6f * GlRenderer::kDarkGlow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.channel >= 0) glass->SetFloat(GlRenderer::kLampChannel, c.channel);
        Shader::SetGlobalFloat(GlRenderer::kDarkShading, c.dark);
        Draw();
        const Color32 pixel = Pixel(kWidth / 2, kHeight / 2);
        EXPECT_TRUE(Near(pixel, Color32(uint8_t(std::lround(std::min(c.level, 1.0f) * 255)), 0, 0, 255))) << int(pixel.r);
    }
    // Switched off with its object, the glass draws nothing.
    lamp->SetActive(false);
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), kBlack));
}

// "HUD 123" at 24 px, half a metre to ten glyph pixels, centred on an orthographic view of 20
// pixels a metre: one screen pixel a glyph pixel. Its pixels lie inside its block, as wide as
// the face's layout, turned toward the camera however its object is turned.
TEST_F(BuiltinShadersTest, ATextMeshIsCameraFacingTextAsWideAsItsLayout) {
    Ref<Camera> camera = MakeCamera({0, 0, -5}, Color::black);
    camera->orthographic = true;
    camera->orthographicSize = 3.0f;
    Ref<TextMesh> label = GameObject::Create("Label")->AddComponent<TextMesh>();
    label->text = "HUD 123";
    label->fontSize = 24;
    label->characterSize = 0.5f;
    label->anchor = TextAnchor::MiddleCenter;
    label->color = Color(1, 0, 0, 1);
    const std::shared_ptr<Font> font = Font::Load("");
    ASSERT_TRUE(font);
    std::vector<Font::PlacedGlyph> placed;
    const float width = font->Layout(U"HUD 123", 24, placed), height = font->LineHeight(24);
    for (float turn : {0.0f, 60.0f}) {
        SCOPED_TRACE(turn);
        label->transform()->SetEulerAngles({0, turn, 0});
        Draw();
        int minX = kWidth, maxX = -1, outside = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (Pixel(x, y).r < 128) continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                const bool inside = std::abs(float(x) + 0.5f - kWidth / 2.0f) <= width / 2 + 1 &&
                                    std::abs(float(y) + 0.5f - kHeight / 2.0f) <= height / 2 + 1;
                outside += !inside;
            }
        }
        EXPECT_EQ(outside, 0);
        // The ink runs from the first glyph's left bearing to the last glyph's right edge.
        Font::GlyphBitmap first, last;
        ASSERT_TRUE(font->RenderGlyph(placed.front().index, 24, first));
        ASSERT_TRUE(font->RenderGlyph(placed.back().index, 24, last));
        const float blockLeft = kWidth / 2.0f - width / 2;
        EXPECT_NEAR(float(minX), blockLeft + placed.front().x + float(first.left), 1.5f);
        EXPECT_NEAR(float(maxX + 1), blockLeft + placed.back().x + float(last.left + last.width), 1.5f);
    }
    // A character the face lacks draws its replacement glyph, with one warning however often.
    label->text = "HUD \xEE\x80\x80";
    Draw();
    Draw();
    EXPECT_EQ(CountLog(LogType::Warning), 1);
}

}  // namespace
}  // namespace engine::test
