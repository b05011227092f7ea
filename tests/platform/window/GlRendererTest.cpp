#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include "support/window/WindowFixture.h"
#include "platform/assets/Texture2D.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/math/Quaternion.h"
#include "platform/render/GL.h"
#include "platform/render/LensFlare.h"
#include "platform/render/Light.h"
#include "platform/render/Skybox.h"
#include "platform/io/QualitySettings.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTexture.h"
#include "platform/assets/Shader.h"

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

TEST_F(GlRendererTest, ASkyboxCameraClearsToTheSkyMaterialsGradient) {
    Ref<Camera> camera = MakeCamera({0, 0, -5}, kSkyColor);
    camera->clearFlags = CameraClearFlags::Skybox;
    // Without a sky material the background colour stands in.
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, 0), kSky));
    Ref<Material> sky = Object::Create<Material>(Shader::Find("Skybox/Gradient"));
    sky->SetColor(GlRenderer::kSkyTopColor, Color(1, 0, 0, 1));
    sky->SetColor(GlRenderer::kSkyBottomColor, Color(0, 0, 1, 1));
    RenderSettings::skybox = sky;
    Draw();
    // The camera looks out level through 60 degrees: the lower half is at or below the horizon,
    // in the bottom colour, and the top row looks 30 degrees up, half-way up the gradient.
    for (int x : {0, kWidth / 2, kWidth - 1}) {
        EXPECT_TRUE(Near(Pixel(x, kHeight - 1), Color32(0, 0, 255, 255))) << x;
        EXPECT_TRUE(Near(Pixel(x, kHeight / 2), Color32(0, 0, 255, 255), 4)) << x;
    }
    const Color32 top = Pixel(kWidth / 2, 0);
    EXPECT_TRUE(Near(top, Color32(128, 0, 128, 255), 4)) << int(top.r) << "," << int(top.b);
    // Looking straight up, the middle of the view is the zenith, in the top colour.
    camera->transform()->SetRotation(Quaternion::Euler(-90.0f, 0.0f, 0.0f));
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), Color32(255, 0, 0, 255), 4));
    camera->transform()->SetRotation(Quaternion::identity);
    // The camera's own sky stands before the scene's.
    Ref<Material> own = Object::Create<Material>(Shader::Find("Skybox/Gradient"));
    own->SetColor(GlRenderer::kSkyTopColor, Color(0, 1, 0, 1));
    own->SetColor(GlRenderer::kSkyBottomColor, Color(0, 1, 0, 1));
    camera->gameObject()->AddComponent<Skybox>()->material = own;
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, 0), Color32(0, 255, 0, 255)));
}

// A paint draws in its paint colour, whatever its plain colour says: the first paint colour, or
// the second for trim paint. Three quads lit alike come out in one colour; a plain white one not.
TEST_F(GlRendererTest, APaintIsDrawnInItsPaintColour) {
    Ref<Camera> camera = MakeCamera({0, 0, -5}, kSkyColor);
    camera->orthographic = true;
    camera->orthographicSize = 1.0f;
    RenderSettings::ambientLight = Color(0.5f, 0.5f, 0.5f, 1.0f);
    const Color red(0.8f, 0.1f, 0.1f, 1.0f);
    auto material = [](const char* shader, Color color) {
        Ref<Material> m = Object::Create<Material>(Shader::Find(shader));
        m->SetColor(color);
        return m;
    };
    Ref<Material> plain = material("Standard", red);
    Ref<Material> paint = material("Longhaul/Paint", Color::white);
    paint->SetColor("_PaintColorA", red);
    Ref<Material> trim = material("Longhaul/PaintTrim", Color::white);
    trim->SetColor("_PaintColorA", Color(0.1f, 0.8f, 0.1f, 1.0f));
    trim->SetColor("_PaintColorB", red);
    Ref<Material> white = material("Longhaul/Paint", Color::white);  // no paint colour: its own colour
    MakeQuad("Plain", {-1.0f, 0.5f, 0}, 0.5f, plain);
    MakeQuad("Paint", {0.0f, 0.5f, 0}, 0.5f, paint);
    MakeQuad("Trim", {1.0f, 0.5f, 0}, 0.5f, trim);
    MakeQuad("White", {0.0f, -0.5f, 0}, 0.5f, white);
    Draw();
    // Quad centres: x 80 -/+ 60 pixels, y 60 -/+ 30.
    const Color32 expected = Pixel(20, 30);
    EXPECT_GT(expected.r, 2 * expected.g) << "the plain quad is red";
    EXPECT_TRUE(Near(Pixel(80, 30), expected)) << "the paint takes its first paint colour";
    EXPECT_TRUE(Near(Pixel(140, 30), expected)) << "the trim paint takes its second";
    EXPECT_FALSE(Near(Pixel(80, 90), expected)) << "a paint without paint colours keeps its own";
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
    EXPECT_EQ(renderer_->frameStats().triangles, 2);
    EXPECT_EQ(renderer_->frameStats().onDemandRenders, 0);
    // A render the game asks for between frames counts toward the next frame.
    renderer_->RenderCamera(*camera);
    Draw();
    EXPECT_EQ(renderer_->frameStats().triangles, 4);
    EXPECT_EQ(renderer_->frameStats().onDemandRenders, 1);
}

TEST_F(GlRendererTest, AWhiteLitQuadFacingAHalfSunShowsHalfGrey) {
    RenderSettings::sunDirection = {0, 0, 1};
    RenderSettings::sunColor = Color::white;
    RenderSettings::sunIntensity = 0.5f;
    RenderSettings::ambientSkyColor = RenderSettings::ambientGroundColor = Color::black;
    RenderSettings::ambientEquatorColor = Color::black;
    MakeCamera({0, 0, -5}, Color::black);
    MakeQuad("Lit", {0, 0, 0}, 2.0f, "Standard", Color::white);
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), Color32(128, 128, 128, 255))) << Pixel(kWidth / 2, kHeight / 2).r;

    // Lit from behind, only the ambient light is left: the equator's, for a quad facing sideways.
    RenderSettings::sunDirection = {0, 0, -1};
    RenderSettings::ambientEquatorColor = Color(0.2f, 0.2f, 0.2f, 1);
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), Color32(51, 51, 51, 255))) << Pixel(kWidth / 2, kHeight / 2).r;
}

TEST_F(GlRendererTest, AnEnabledDirectionalLightIsTheSunInPlaceOfTheFixedOne) {
    RenderSettings::sunDirection = {0, 0, 1};
    RenderSettings::sunColor = Color::white;
    RenderSettings::sunIntensity = 1.0f;
    RenderSettings::ambientEquatorColor = Color::black;
    MakeCamera({0, 0, -5}, Color::black);
    MakeQuad("Lit", {0, 0, 0}, 2.0f, "Standard", Color::white);
    Ref<GameObject> sunObject = GameObject::Create("Sun");
    Ref<Light> light = sunObject->AddComponent<Light>();
    light->type = LightType::Directional;
    light->color = Color(1, 0, 0, 1);
    light->intensity = 0.5f;
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), Color32(128, 0, 0, 255))) << Pixel(kWidth / 2, kHeight / 2).r;

    // Switched off, it is no sun any more and the fixed white sun lights the quad again.
    light->SetEnabled(false);
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), Color32(255, 255, 255, 255))) << Pixel(kWidth / 2, kHeight / 2).r;
}

// A quad straight ahead at 1 / density: the fog factor is e^-1 whatever the shader.
TEST_F(GlRendererTest, FogBlendsTowardsItsColourByTheSquaredDistance) {
    RenderSettings::fog = true;
    RenderSettings::fogColor = Color(1, 0, 0, 1);
    RenderSettings::fogDensity = 0.05f;
    MakeCamera({0, 0, 0}, Color::black);
    Ref<GameObject> quad = MakeQuad("Fogged", {0, 0, 20}, 4.0f, "Unlit/Color", Color(0, 0, 1, 1));
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), Color32(161, 0, 94, 255)))
        << int(Pixel(kWidth / 2, kHeight / 2).r) << "," << int(Pixel(kWidth / 2, kHeight / 2).b);
    RenderSettings::fog = false;
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), kBlue));
}

// With an enabled directional light of intensity 0 only the ambient lights a quad: the sky's
// colour facing up, the ground's facing down.
TEST_F(GlRendererTest, TheAmbientIsTheSkyColourFacingUpAndTheGroundColourFacingDown) {
    RenderSettings::ambientSkyColor = Color(200 / 255.0f, 0, 0, 1);
    RenderSettings::ambientEquatorColor = Color::black;
    RenderSettings::ambientGroundColor = Color(0, 0, 200 / 255.0f, 1);
    Ref<Light> light = GameObject::Create("Sun")->AddComponent<Light>();
    light->type = LightType::Directional;
    light->intensity = 0.0f;
    MakeCamera({0, 0, -5}, Color::black);
    // The quad faces the camera; only its normals say which way it is lit.
    Ref<GameObject> quad = MakeQuad("Quad", {0, 0, 0}, 4.0f, "Standard", Color::white);
    const struct {
        Vector3 normal;
        Color32 expected;
    } cases[] = {{{0, 1, 0}, Color32(200, 0, 0, 255)}, {{0, -1, 0}, Color32(0, 0, 200, 255)}};
    for (const auto& c : cases) {
        quad->GetComponent<MeshFilter>()->sharedMesh()->SetNormals({c.normal, c.normal, c.normal, c.normal});
        Draw();
        EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), c.expected))
            << c.normal.y << ": " << int(Pixel(kWidth / 2, kHeight / 2).r) << "," << int(Pixel(kWidth / 2, kHeight / 2).b);
    }
}

// A point light just in front of a lit quad, with no ambient and a dark sun: brightest nearest the
// light, fading towards the corners, and black with the light off or beyond its range.
TEST_F(GlRendererTest, APointLightLightsAQuadBrightestNearestToIt) {
    RenderSettings::ambientSkyColor = RenderSettings::ambientEquatorColor = RenderSettings::ambientGroundColor = Color::black;
    Ref<Light> sun = GameObject::Create("Sun")->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->intensity = 0.0f;
    MakeCamera({0, 0, -5}, Color::black);
    MakeQuad("Wall", {0, 0, 0}, 3.0f, "Standard", Color::white);
    Ref<GameObject> lamp = GameObject::Create("Lamp");
    lamp->transform()->SetPosition({0, 0, -1});
    Ref<Light> light = lamp->AddComponent<Light>();
    light->type = LightType::Point;
    light->range = 4.0f;
    Draw();
    const Color32 centre = Pixel(kWidth / 2, kHeight / 2);
    // The quad's corners lie about 60 x 40 pixels from the centre on this view.
    const Color32 corner = Pixel(kWidth / 2 - 25, kHeight / 2 - 25);
    EXPECT_GT(centre.r, 100);
    EXPECT_GT(centre.r, corner.r + 20) << int(centre.r) << " vs " << int(corner.r);
    light->SetEnabled(false);
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), Color32(0, 0, 0, 255)));
    light->SetEnabled(true);
    light->range = 0.9f;
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), Color32(0, 0, 0, 255))) << "out of its range";
    // A quality level without pixel lights draws none.
    light->range = 4.0f;
    QualitySettings::SetPixelLightCount(0);
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), Color32(0, 0, 0, 255))) << "no pixel lights";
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

// An orthographic view of a unit quad into a 64-pixel texture: it spans 16..48 unless the game's
// matrices say otherwise.
TEST_F(GlRendererTest, ACameraDrawsWithTheMatricesTheGameSet) {
    Ref<Camera> camera = MakeCamera({0, 0, -5}, kSkyColor);
    camera->orthographic = true;
    camera->orthographicSize = 1.0f;
    Ref<RenderTexture> target = Object::Create<RenderTexture>(64, 64, 24);
    camera->targetTexture = target;
    MakeQuad("Near", {0, 0, 0}, 1.0f, "Unlit/Color", Color(0, 0, 1, 1));
    const auto blueAt = [&](int x) {
        camera->Render();
        return Near(target->GetPixel(x, 32), kBlue);
    };
    EXPECT_TRUE(blueAt(17));
    EXPECT_FALSE(blueAt(14));

    // The view of an eye half a unit to the right: the quad moves 16 pixels to the left.
    camera->SetWorldToCameraMatrix(Matrix4x4::Scale({1, 1, -1}) *
                                   Matrix4x4::TRS({0.5f, 0, -5}, Quaternion::identity, Vector3::one).inverse());
    EXPECT_TRUE(blueAt(1));
    EXPECT_FALSE(blueAt(34));
    camera->ResetWorldToCameraMatrix();

    // A projection twice as wide: the quad spans 24..40.
    camera->SetProjectionMatrix(Matrix4x4::Ortho(-2, 2, -2, 2, camera->nearClipPlane, camera->farClipPlane));
    EXPECT_TRUE(blueAt(25));
    EXPECT_FALSE(blueAt(21));
    camera->ResetProjectionMatrix();

    // An oblique near plane 6 m ahead (camera space looks down -z) cuts away the quad 5 m ahead
    // and keeps a green one 7 m ahead.
    MakeQuad("Far", {0, 0, 2}, 4.0f, "Unlit/Color", Color(0, 1, 0, 1));
    camera->Render();
    EXPECT_TRUE(Near(target->GetPixel(32, 32), kBlue));
    camera->SetProjectionMatrix(camera->CalculateObliqueMatrix(Vector4(0, 0, -1, -6)));
    camera->Render();
    EXPECT_TRUE(Near(target->GetPixel(32, 32), Color32(0, 255, 0, 255)));
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

TEST_F(GlRendererTest, ARenderTextureReplacedByABiggerOneLeavesNoFramebufferBehind) {
    Ref<Camera> camera = MakeCamera({0, 0, -5}, kSkyColor);
    camera->orthographic = true;
    camera->orthographicSize = 1.0f;
    // The far quad is made first: only the depth buffer keeps the near one in front.
    MakeQuad("Far", {0, 0, 2}, 4.0f, "Unlit/Color", Color(0, 1, 0, 1));
    MakeQuad("Near", {0, 0, 0}, 1.0f, "Unlit/Color", Color(0, 0, 1, 1));
    Ref<RenderTexture> small = Object::Create<RenderTexture>(256, 256, 16);
    camera->targetTexture = small;
    camera->Render();
    EXPECT_TRUE(Near(small->GetPixel(128, 128), kBlue));
    const uint32_t old = renderer_->FramebufferOf(*small);
    ASSERT_NE(old, 0u);
    Object::DestroyImmediate(small);

    Ref<RenderTexture> big = Object::Create<RenderTexture>(512, 512, 24);
    camera->targetTexture = big;
    camera->Render();
    Draw();
    EXPECT_TRUE(Near(big->GetPixel(256, 256), kBlue));
    EXPECT_TRUE(Near(big->GetPixel(256, 400), Color32(0, 255, 0, 255)));
    EXPECT_EQ(renderer_->targetCount(), 1);
    const uint32_t now = renderer_->FramebufferOf(*big);
    EXPECT_NE(now, 0u);
    if (now != old) {
        EXPECT_FALSE(glIsFramebuffer(old)) << "the destroyed texture's framebuffer is still there";
    }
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

TEST_F(GlRendererTest, ALayersCullDistanceHidesWhatLiesBeyondIt) {
    Ref<Camera> camera = MakeCamera({0, 0, 0}, kSkyColor);
    camera->layerCullDistances[9] = 75.0f;
    Ref<GameObject> quad = MakeQuad("Far", {0, 0, 74}, 30.0f, "Unlit/Color", Color(0, 0, 1, 1));
    quad->SetLayer(9);
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), kBlue));
    quad->transform()->SetPosition({0, 0, 76});
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), kSky));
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

TEST_F(GlRendererTest, ATransparentQuadBlendsOverWhatIsBehindIt) {
    MakeCamera({0, 0, -5}, Color::black);
    // Made before the opaque quad behind it: transparent objects draw after the opaque ones.
    MakeQuad("Glass", {0, 0, 0}, 1.0f, "Unlit/Transparent", Color(1, 0, 0, 0.5f));
    MakeQuad("Wall", {0, 0, 2}, 20.0f, "Unlit/Color", Color(0, 0, 1, 1));
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), Color32(128, 0, 128, 255)));
    EXPECT_TRUE(Near(Pixel(2, 2), kBlue));
}

TEST_F(GlRendererTest, TransparentQuadsBlendFarthestFirstWhateverTheirOrder) {
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near made first" : "far made first");
        Ref<Camera> camera = MakeCamera({0, 0, -5}, Color::black);
        auto makeNear = [] { return MakeQuad("Red", {0, 0, 0}, 1.0f, "Unlit/Transparent", Color(1, 0, 0, 0.5f)); };
        auto makeFar = [] { return MakeQuad("Green", {0, 0, 1}, 1.0f, "Unlit/Transparent", Color(0, 1, 0, 0.5f)); };
        Ref<GameObject> a = nearFirst ? makeNear() : makeFar();
        Ref<GameObject> b = nearFirst ? makeFar() : makeNear();
        Draw();
        // Green over black, then red over that: (128, 64, 0).
        EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), Color32(128, 64, 0, 255))) << int(Pixel(kWidth / 2, kHeight / 2).g);
        Object::DestroyImmediate(a);
        Object::DestroyImmediate(b);
        Object::DestroyImmediate(camera->gameObject());
    }
}

TEST_F(GlRendererTest, AMainTextureIsSampledAndTintedByTheMainColour) {
    Ref<Camera> camera = MakeCamera({0, 0, -5}, kSkyColor);
    camera->orthographic = true;
    camera->orthographicSize = 1.0f;
    Ref<GameObject> quad = MakeQuad("Checker", {0, 0, 0}, 2.0f, "Unlit/Texture", Color(1, 1, 1, 1));
    quad->GetComponent<MeshFilter>()->sharedMesh()->SetUV({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    // Two by two: bottom row red, green; top row blue, white.
    Ref<Texture2D> texture = Object::Create<Texture2D>(2, 2, TextureFormat::RGBA32, false);
    texture->filterMode = FilterMode::Point;
    const std::vector<Color> pixels{Color::red, Color::green, Color::blue, Color::white};
    texture->SetPixels(pixels);
    texture->Apply();
    Ref<Material> material = quad->GetComponent<MeshRenderer>()->sharedMaterial();
    material->SetMainTexture(texture);
    Draw();
    // The quad fills the height (y 0..120) and x 20..140.
    EXPECT_TRUE(Near(Pixel(50, 90), Color32(255, 0, 0, 255)));
    EXPECT_TRUE(Near(Pixel(110, 90), Color32(0, 255, 0, 255)));
    EXPECT_TRUE(Near(Pixel(50, 30), Color32(0, 0, 255, 255)));
    EXPECT_TRUE(Near(Pixel(110, 30), Color32(255, 255, 255, 255)));
    // A tint multiplies; changed pixels are uploaded again.
    material->SetColor(Color(0.5f, 0.5f, 0.5f, 1));
    texture->SetPixel(1, 1, Color::black);
    texture->Apply();
    Draw();
    EXPECT_TRUE(Near(Pixel(50, 90), Color32(128, 0, 0, 255)));
    EXPECT_TRUE(Near(Pixel(110, 30), Color32(0, 0, 0, 255)));
}

TEST_F(GlRendererTest, ALineIsAsWideAsItsProjectionGives) {
    MakeCamera({0, 0, 0}, Color::black);
    Ref<GameObject> go = GameObject::Create("Line");
    Ref<LineRenderer> line = go->AddComponent<LineRenderer>();
    Ref<Material> material = Object::Create<Material>(Shader::Find("Unlit/Color"));
    material->SetColor(Color::white);
    line->SetSharedMaterial(material);
    line->startWidth = line->endWidth = 0.2f;
    line->SetPositions({{-3, 0, 10}, {3, 0, 10}});
    Draw();
    // Field of view 60: at 10 m half the view's height of 120 pixels spans 10 tan 30 m.
    const double expected = 0.2 * 60.0 / (10.0 * std::tan(30.0 * 3.14159265358979 / 180.0));
    for (int x : {60, 80, 100}) {
        int covered = 0;
        for (int y = 0; y < kHeight; ++y) covered += Pixel(x, y).r > 127;
        EXPECT_NEAR(covered, expected, 1.0) << "column " << x;
    }
    // Nothing beyond the ends (x 49 to 111).
    EXPECT_LT(Pixel(2, kHeight / 2).r, 10);
}

TEST_F(GlRendererTest, ParticlesAreCameraFacingRoundSpotsOfTheirColourAndSize) {
    Ref<Camera> camera = MakeCamera({0, 0, -5}, Color::black);
    camera->orthographic = true;
    camera->orthographicSize = 1.0f;
    Ref<GameObject> go = GameObject::Create("Sparks");
    Ref<ParticleSystem> system = go->AddComponent<ParticleSystem>();
    system->Stop(true);
    ParticleSystem::EmitParams params;
    params.position = Vector3(0.5f, 0, 0);
    params.velocity = Vector3::zero;
    params.startSize = 0.5f;
    params.startColor = Color32(255, 128, 0, 255);
    system->Emit(params, 1);
    ASSERT_EQ(system->particleCount(), 1);
    Draw();
    // The view is 2 high: the particle is a round spot 30 pixels across around (110, 60), solid
    // in the middle and soft to its rim: its cover at a share r of its radius is (1 - r²)².
    EXPECT_TRUE(Near(Pixel(110, 60), Color32(255, 128, 0, 255), 6));
    const float r2 = (5.5f * 5.5f + 5.5f * 5.5f) / (15.0f * 15.0f);  // pixel 104's middle is 5.5 from 110
    const float cover = (1.0f - r2) * (1.0f - r2);
    EXPECT_TRUE(Near(Pixel(104, 54), Color32(uint8_t(255 * cover), uint8_t(128 * cover), 0, 255), 12))
        << int(Pixel(104, 54).r);
    EXPECT_TRUE(Near(Pixel(97, 48), Color32(0, 0, 0, 255))) << "the square's corner is outside the spot";
    EXPECT_TRUE(Near(Pixel(92, 60), Color32(0, 0, 0, 255)));
    EXPECT_TRUE(Near(Pixel(110, 42), Color32(0, 0, 0, 255)));
}

// Particles share the one back-to-front order of the transparent objects, placed by where the
// particles are: a source in front of a glass quad whose particle lies behind it is seen through it.
TEST_F(GlRendererTest, AParticleBehindATransparentQuadIsSeenThroughItWhateverTheOrder) {
    for (bool quadFirst : {true, false}) {
        SCOPED_TRACE(quadFirst ? "quad made first" : "particles made first");
        Ref<Camera> camera = MakeCamera({0, 0, -5}, Color::black);
        auto makeQuad = [] { return MakeQuad("Glass", {0, 0, 0}, 1.0f, "Unlit/Transparent", Color(0, 0, 1, 0.5f)); };
        auto makeSparks = [] {
            Ref<GameObject> go = GameObject::Create("Sparks");
            go->transform()->SetPosition({0, 0, -3});
            Ref<ParticleSystem> system = go->AddComponent<ParticleSystem>();
            system->Stop(true);
            ParticleSystem::EmitParams params;
            params.position = Vector3(0, 0, 2);
            params.velocity = Vector3::zero;
            params.startSize = 1.0f;
            params.startColor = Color32(255, 0, 0, 255);
            system->Emit(params, 1);
            return go;
        };
        Ref<GameObject> a = quadFirst ? makeQuad() : makeSparks();
        Ref<GameObject> b = quadFirst ? makeSparks() : makeQuad();
        Draw();
        // Red, then half blue over it.
        EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), Color32(128, 0, 128, 255)))
            << int(Pixel(kWidth / 2, kHeight / 2).r) << "," << int(Pixel(kWidth / 2, kHeight / 2).b);
        Object::DestroyImmediate(a);
        Object::DestroyImmediate(b);
        Object::DestroyImmediate(camera->gameObject());
    }
}

TEST_F(GlRendererTest, ALensFlareAddsAGlowAtItsLightsScreenPositionScaledByBrightness) {
    MakeCamera({0, 0, -5}, Color(0, 0, 0.2f, 1));
    Ref<GameObject> lamp = GameObject::Create("Lamp");
    lamp->transform()->SetPosition({0, 0, 5});
    Ref<LensFlare> flare = lamp->AddComponent<LensFlare>();
    flare->color = Color::red;
    flare->brightness = 0.5f;
    Draw();
    const Color32 centre = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_GT(centre.r, 200);
    EXPECT_NEAR(centre.b, 51, 3);  // added to the background, not over it
    // At half brightness the glow reaches 7.5 pixels from its centre, at full brightness 15.
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2 - 10), Color32(0, 0, 51, 255)));
    flare->brightness = 1.0f;
    Draw();
    EXPECT_GT(Pixel(kWidth / 2, kHeight / 2 - 10).r, 5);
    // Behind the camera: nothing.
    lamp->transform()->SetPosition({0, 0, -10});
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), Color32(0, 0, 51, 255)));
    // Behind a nearer quad nothing either; in front of it the glow shows over the quad.
    lamp->transform()->SetPosition({0, 0, 5});
    Ref<GameObject> wall = MakeQuad("Wall", {0, 0, 0}, 1.0f, "Unlit/Color", Color(0, 1, 0, 1));
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), Color32(0, 255, 0, 255)));
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2 - 25), Color32(0, 0, 51, 255))) << "no glow beside the wall";
    lamp->transform()->SetPosition({0, 0, -1});
    Draw();
    EXPECT_GT(Pixel(kWidth / 2, kHeight / 2).r, 200);
    // Switched off, no glow.
    flare->SetEnabled(false);
    Draw();
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), Color32(0, 255, 0, 255)));
}

// A quad wound clockwise toward the cameras at -z: its front shows, its back is culled, the
// other way round while the culling is inverted; a mirroring scale turns its faces round too.
TEST_F(GlRendererTest, OnlyFrontFacesAreDrawnAndInvertedCullingSwapsThem) {
    struct Case {
        const char* name;
        bool fromBehind, inverted, mirroredScale, drawn;
    };
    const Case cases[] = {
        {"front", false, false, false, true},         {"back", true, false, false, false},
        {"front, inverted", false, true, false, false}, {"back, inverted", true, true, false, true},
        {"front, mirrored", false, false, true, false}, {"back, mirrored and inverted", true, true, true, false},
    };
    Ref<GameObject> quad = MakeQuad("Face", {0, 0, 0}, 2.0f, "Unlit/Color", Color(0, 0, 1, 1));
    Ref<Camera> camera = MakeCamera({0, 0, -5}, Color::black);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera->transform()->SetPosition({0, 0, c.fromBehind ? 5.0f : -5.0f});
        camera->transform()->SetEulerAngles({0, c.fromBehind ? 180.0f : 0.0f, 0});
        quad->transform()->SetLocalScale({1, 1, c.mirroredScale ? -1.0f : 1.0f});
        GL::SetInvertCulling(c.inverted);
        Draw();
        GL::SetInvertCulling(false);
        EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), c.drawn ? kBlue : Color32(0, 0, 0, 255)));
    }
    // Camera-facing sprites are never culled, seen from either side.
    GL::SetInvertCulling(true);
    Ref<LineRenderer> line = GameObject::Create("Line")->AddComponent<LineRenderer>();
    line->SetPositions({{-1, 0, -1}, {1, 0, -1}});
    line->startWidth = line->endWidth = 0.5f;
    line->SetSharedMaterial(quad->GetComponent<MeshRenderer>()->sharedMaterial());
    Object::DestroyImmediate(quad);
    Draw();
    GL::SetInvertCulling(false);
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), kBlue));
}

TEST_F(GlRendererTest, ObjectsSharingAMeshAndMaterialAreOneDrawCall) {
    Ref<Camera> camera = MakeCamera({0, 0, -10}, kSkyColor);
    Ref<GameObject> first = MakeQuad("Tile", {-4, 0, 0}, 0.5f, "Unlit/Color", Color(0, 0, 1, 1));
    const Ref<Mesh> mesh = first->GetComponent<MeshFilter>()->sharedMesh();
    const Ref<Material> blue = first->GetComponent<MeshRenderer>()->sharedMaterial();
    Ref<Material> red = Object::Create<Material>(Shader::Find("Unlit/Color"));
    red->SetColor(Color::red);
    for (int i = 1; i < 8; ++i) {
        Ref<GameObject> go = GameObject::Create("Tile");
        go->transform()->SetPosition({-4.0f + float(i), 0, 0});
        go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(i % 2 ? red : blue);
    }
    Draw();
    EXPECT_EQ(renderer_->drawCalls(), 2);
    // Each tile at its own place, in its own material.
    const float metresPerPixel = 2.0f * 10.0f * std::tan(30.0f * 3.14159265f / 180.0f) / float(kHeight);
    for (int i = 0; i < 8; ++i) {
        const int x = kWidth / 2 + int(std::lround((-4.0f + float(i)) / metresPerPixel));
        EXPECT_TRUE(Near(Pixel(x, kHeight / 2), i % 2 ? Color32(255, 0, 0, 255) : kBlue)) << "tile " << i;
    }
}

}  // namespace
}  // namespace engine::test
