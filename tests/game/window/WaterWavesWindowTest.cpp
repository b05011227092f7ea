// The lake's water as the window draws it: the water surface's scrolling wave offsets move its
// reflection as time goes on, and with no distortion the same reflection stands still.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/environment/WaterSurface.h"
#include "platform/assets/Material.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Shader.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Application.h"
#include "platform/render/Camera.h"
#include "platform/window/GlRenderer.h"
#include "support/window/WindowFixture.h"

namespace longhaul::test {
namespace {

using namespace engine;

class WaterWavesWindowTest : public engine::test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    }

    // A square of `size` facing -z at `centre`, turned by `euler`.
    static Ref<GameObject> MakeQuad(const char* name, const Vector3& centre, const Vector3& euler, float size,
                                    const Ref<Material>& material) {
        Ref<GameObject> go = WindowTest::MakeQuad(name, centre, size, material);
        go->transform()->SetEulerAngles(euler);
        return go;
    }

    // One frame of the game's loop, then the culling pass (which lets the water render its
    // views) and the drawing; the frame read back.
    std::vector<uint8_t> DrawAfterFrames(int frames) {
        Frames(frames);
        Draw();
        return frame_;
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
