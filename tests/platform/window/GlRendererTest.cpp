#include <gtest/gtest.h>

#include "WindowFixture.h"
#include "platform/assets/Texture2D.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/RenderTexture.h"

namespace engine::test {
namespace {

constexpr Color32 kSky(133, 188, 229, 255);
constexpr Color32 kBlue(0, 0, 255, 255);
const Color kSkyColor = Color(133 / 255.0f, 188 / 255.0f, 229 / 255.0f, 1.0f);

using GlRendererTest = WindowTest;

TEST_F(GlRendererTest, ACameraClearsToItsBackgroundColour) {
    MakeCamera({0, 0, -5}, kSkyColor);
    Draw();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < kWidth; ++x) ASSERT_TRUE(Near(Pixel(x, y), kSky)) << x << "," << y;
}

TEST_F(GlRendererTest, AnUnlitQuadFillsItsProjectedRectangleOnly) {
    Ref<Camera> camera = MakeCamera({0, 0, -5}, kSkyColor);
    camera->orthographic = true;
    camera->orthographicSize = 1.0f;
    MakeQuad("Quad", {0, 0, 0}, 1.0f, "Unlit/Color", Color(0, 0, 1, 1));
    Draw();
    // Half the view is 1 high and 4/3 wide: the unit quad covers x 50..110 and y 30..90.
    const int left = 50, right = 110, top = 30, bottom = 90;
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = x >= left + 1 && x < right - 1 && y >= top + 1 && y < bottom - 1;
            const bool outside = x < left - 1 || x >= right + 1 || y < top - 1 || y >= bottom + 1;
            if ((inside && !Near(Pixel(x, y), kBlue)) || (outside && !Near(Pixel(x, y), kSky))) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(renderer_->drawCalls(), 1);
}

TEST_F(GlRendererTest, AWhiteLitQuadFacingAHalfSunShowsHalfGrey) {
    RenderSettings::sunDirection = {0, 0, 1};
    RenderSettings::sunColor = Color::white;
    RenderSettings::sunIntensity = 0.5f;
    RenderSettings::ambientLight = Color::black;
    MakeCamera({0, 0, -5}, Color::black);
    MakeQuad("Lit", {0, 0, 0}, 2.0f, "Standard", Color::white);
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), Color32(128, 128, 128, 255))) << Pixel(kWidth / 2, kHeight / 2).r;

    // Lit from behind, only the ambient light is left.
    RenderSettings::sunDirection = {0, 0, -1};
    RenderSettings::ambientLight = Color(0.2f, 0.2f, 0.2f, 1);
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), Color32(51, 51, 51, 255))) << Pixel(kWidth / 2, kHeight / 2).r;
}

TEST_F(GlRendererTest, TheNearerOfTwoOverlappingQuadsShowsWhateverTheDrawOrder) {
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near made first" : "far made first");
        Ref<Camera> camera = MakeCamera({0, 0, -5}, kSkyColor);
        auto makeNear = [] { return MakeQuad("Near", {0, 0, 0}, 1.0f, "Unlit/Color", Color::red); };
        auto makeFar = [] { return MakeQuad("Far", {0, 0, 2}, 4.0f, "Unlit/Color", Color::green); };
        Ref<GameObject> a = nearFirst ? makeNear() : makeFar();
        Ref<GameObject> b = nearFirst ? makeFar() : makeNear();
        Draw();
        EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), Color32(255, 0, 0, 255)));
        // Beside the near quad the far one shows (the near one spans about 0.2 of the height).
        EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2 + 25), Color32(0, 255, 0, 255)));
        Object::DestroyImmediate(a);
        Object::DestroyImmediate(b);
        Object::DestroyImmediate(camera->gameObject());
    }
}

TEST_F(GlRendererTest, ACameraWithATargetTextureRendersRealPixelsForReadPixels) {
    Ref<Camera> camera = MakeCamera({0, 0, -5}, kSkyColor);
    camera->orthographic = true;
    camera->orthographicSize = 1.0f;
    Ref<RenderTexture> target = Object::Create<RenderTexture>(64, 64, 24);
    camera->targetTexture = target;
    MakeQuad("Quad", {0, 0, 0}, 1.0f, "Unlit/Color", Color(0, 0, 1, 1));
    camera->Render();
    RenderTexture::active = target;
    Texture2D picture(64, 64, TextureFormat::RGBA32, false);
    picture.ReadPixels(Rect(0, 0, 64, 64), 0, 0);
    picture.Apply();
    EXPECT_TRUE(Near(picture.GetPixel(32, 32), kBlue));
    EXPECT_TRUE(Near(picture.GetPixel(2, 2), kSky));
    EXPECT_TRUE(Near(picture.GetPixel(61, 61), kSky));
    // The quad spans 16..48 of the 64 pixels.
    EXPECT_TRUE(Near(picture.GetPixel(17, 47), kBlue));
    EXPECT_TRUE(Near(picture.GetPixel(14, 32), kSky));
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

TEST_F(GlRendererTest, AnObjectOutsideTheCullingMaskIsNotDrawn) {
    Ref<Camera> camera = MakeCamera({0, 0, -5}, kSkyColor);
    Ref<GameObject> quad = MakeQuad("Quad", {0, 0, 0}, 1.0f, "Unlit/Color", Color(0, 0, 1, 1));
    quad->SetLayer(8);
    camera->cullingMask = ~(1 << 8);
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), kSky));
    camera->cullingMask = 1 << 8;
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), kBlue));
}

TEST_F(GlRendererTest, AChangedMeshIsUploadedAgain) {
    Ref<Camera> camera = MakeCamera({0, 0, -5}, kSkyColor);
    camera->orthographic = true;
    camera->orthographicSize = 1.0f;
    Ref<GameObject> quad = MakeQuad("Quad", {0, 0, 0}, 1.0f, "Unlit/Color", Color(0, 0, 1, 1));
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), kBlue));
    // Moved to the left half of the view: the middle shows the sky.
    Ref<Mesh> mesh = quad->GetComponent<MeshFilter>()->sharedMesh();
    mesh->SetVertices({{-1.2f, -0.5f, 0}, {-0.2f, -0.5f, 0}, {-1.2f, 0.5f, 0}, {-0.2f, 0.5f, 0}});
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), kSky));
    EXPECT_TRUE(Near(Pixel(kWidth / 2 - 30, kHeight / 2), kBlue));
}

}  // namespace
}  // namespace engine::test
