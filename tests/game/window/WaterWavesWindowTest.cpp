// The lake's water as the window draws it: the water surface's scrolling wave offsets move its
// reflection as time goes on, and with no distortion the same reflection stands still.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/environment/WaterSurface.h"
#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Shader.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Application.h"
#include "platform/render/Camera.h"
#include "platform/render/CullingPass.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/window/GlRenderer.h"
#include "platform/window/SdlWindow.h"
#include "support/DisplayCheck.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

using namespace engine;

class WaterWavesWindowTest : public engine::test::PlatformTest {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

    void SetUp() override {
        PlatformTest::SetUp();
        if (const std::string missing = engine::test::DisplayMissing(); !missing.empty()) GTEST_SKIP() << missing;
        Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
        std::string error;
        window_ = SdlWindow::Open({kWidth, kHeight, false}, error);
        ASSERT_TRUE(window_) << error;
        renderer_ = std::make_unique<GlRenderer>(window_.get());
    }
    void TearDown() override {
        renderer_.reset();
        window_.reset();
        PlatformTest::TearDown();
    }

    // A square of `size` facing -z at `centre`, turned by `euler`.
    static Ref<GameObject> MakeQuad(const char* name, const Vector3& centre, const Vector3& euler, float size,
                                    const Ref<Material>& material) {
        Ref<Mesh> mesh = Object::Create<Mesh>();
        const float h = size * 0.5f;
        mesh->SetVertices({{-h, -h, 0}, {h, -h, 0}, {-h, h, 0}, {h, h, 0}});
        mesh->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
        mesh->SetTriangles({0, 2, 1, 1, 2, 3});
        Ref<GameObject> go = GameObject::Create(name);
        go->transform()->SetPosition(centre);
        go->transform()->SetEulerAngles(euler);
        go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
        return go;
    }

    // One frame of the game's loop, then the culling pass (which lets the water render its
    // views) and the drawing; the frame read back.
    std::vector<uint8_t> DrawAfterFrames(int frames) {
        Frames(frames);
        CullingPass::RunAll();
        renderer_->DrawFrame();
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        EXPECT_TRUE(renderer_->ReadFrame(rgba, width, height));
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        return rgba;
    }

    // Pixels whose red differs by more than `tolerance` between two frames.
    static int RedDifferences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance) {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); i += 4) n += std::abs(int(a[i]) - int(b[i])) > tolerance;
        return n;
    }
    static int RedPixels(const std::vector<uint8_t>& rgba) {
        int n = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) n += rgba[i] > 96;
        return n;
    }

    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<GlRenderer> renderer_;
};

// The camera 3 m above the lake water looks down at a red board standing on it; the water
// mirrors the board in its refractive mode.
TEST_F(WaterWavesWindowTest, TheLakeWatersReflectionMovesWithItsWavesAndStandsWithoutDistortion) {
    const Ref<Material> authored = Resources::Load<Material>("materials/water/LakeWater");
    ASSERT_TRUE(authored);
    ASSERT_FALSE(authored->HasProperty(GlRenderer::kWaterWaveDistortion)) << "the default distortion is drawn";
    const Ref<Material> lake = Object::Create<Material>(*authored);  // the asset stays as loaded
    Ref<GameObject> cameraObject = GameObject::Create("Main Camera");
    cameraObject->SetTag(std::string(Camera::kMainCameraTag));
    cameraObject->transform()->SetPosition({0, 3, -6});
    cameraObject->transform()->SetEulerAngles({35, 0, 0});
    Ref<Camera> camera = cameraObject->AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color::black;
    Ref<GameObject> water = MakeQuad("Water", {0, 0, 0}, {90, 0, 0}, 60.0f, lake);
    water->SetLayer(WaterSurface::kWaterLayer);
    water->AddComponent<WaterSurface>();
    const Ref<Material> red = Object::Create<Material>(Shader::Find("Unlit/Color"));
    red->SetColor(Color(1, 0, 0, 1));
    // Standing on the water ahead: the board, and below it on the screen its reflection.
    MakeQuad("Board", {0, 1.5f, 1.5f}, {0, 0, 0}, 3.0f, red);

    const std::vector<uint8_t> early = DrawAfterFrames(30);
    ASSERT_TRUE(lake->HasProperty(GlRenderer::kWaterWaveScales)) << "the water surface writes its waves";
    ASSERT_GT(RedPixels(early), 50) << "the board and its reflection are seen";
    const std::vector<uint8_t> later = DrawAfterFrames(300);
    EXPECT_GT(RedDifferences(early, later, 16), 20) << "ten seconds on, the reflection has moved";
    EXPECT_NEAR(RedPixels(later), RedPixels(early), RedPixels(early) / 4) << "moved, not lost";

    lake->SetFloat(GlRenderer::kWaterWaveDistortion, 0.0f);
    const std::vector<uint8_t> still = DrawAfterFrames(1);
    EXPECT_EQ(RedDifferences(still, DrawAfterFrames(150), 3), 0) << "without distortion the waves move nothing";
}

}  // namespace
}  // namespace longhaul::test
