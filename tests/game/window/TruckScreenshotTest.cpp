// The default truck on the test ground, drawn by the window back end from the driving camera.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/Material.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/input/InputSettings.h"
#include "platform/io/Application.h"
#include "platform/io/FileUtil.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"
#include "platform/window/GlRenderer.h"
#include "platform/window/Screenshot.h"
#include "platform/window/SdlWindow.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

using namespace engine;

class TruckScreenshotTest : public engine::test::PlatformTest {
protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 360;

    void SetUp() override {
        PlatformTest::SetUp();
        if (!SdlWindow::DisplayNamed()) GTEST_SKIP() << "no display";
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "the display cannot be opened: " << SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
        Physics::ApplyContentSettings();
        InputSettings::ApplyContentSettings();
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

    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<GlRenderer> renderer_;
};

TEST_F(TruckScreenshotTest, TheDrivingCameraShowsTheTrucksBodyInTheMiddleOfTheFrame) {
    ASSERT_TRUE(SceneManager::LoadScene("TestGround"));
    for (int frame = 0; frame < 60; ++frame) PlayerLoop::RunFrame(1.0 / 30.0);
    renderer_->DrawFrame();
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(renderer_->ReadFrame(rgba, width, height));
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);

    // Written to the build folder for a look.
    const std::string path = std::string(LONGHAUL_TEST_OUTPUT_DIR) + "/truck-screenshot.png";
    EXPECT_TRUE(FileUtil::WriteAllBytes(path, EncodeFramePng(rgba, width, height))) << path;

    // The body's colour where it faces the camera, from its material and the render settings:
    // the back of the cab, whose normal points against the truck's forward axis.
    Ref<GameObject> body = GameObject::Find("ExteriorTrim");
    ASSERT_TRUE(body);
    const Ref<Material> paint = body->GetComponent<MeshRenderer>()->sharedMaterial();
    ASSERT_TRUE(paint);
    const Vector3 back = -body->transform()->forward();
    const float facing = std::max(Vector3::Dot(back, -RenderSettings::sunDirection.normalized()), 0.0f);
    const Color c = paint->color();
    const Color light = RenderSettings::ambientLight + RenderSettings::sunColor * (RenderSettings::sunIntensity * facing);
    auto channel = [](float value) { return int(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); };
    const int expected[3] = {channel(c.r * light.r), channel(c.g * light.g), channel(c.b * light.b)};

    std::map<uint32_t, int> colours;
    int bodyPixels = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
            ++colours[uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]];
            const bool middle = x >= width / 3 && x < 2 * width / 3 && y >= height / 3 && y < 2 * height / 3;
            if (middle && std::abs(p[0] - expected[0]) <= 3 && std::abs(p[1] - expected[1]) <= 3 &&
                std::abs(p[2] - expected[2]) <= 3)
                ++bodyPixels;
        }
    }
    // Not one flat colour: a second colour covers at least a thousandth of the frame.
    std::vector<int> counts;
    for (const auto& [colour, count] : colours) counts.push_back(count);
    std::sort(counts.rbegin(), counts.rend());
    ASSERT_GE(counts.size(), 2u);
    EXPECT_GE(counts[1], width * height / 1000);
    EXPECT_GE(bodyPixels, 200) << "body colour " << expected[0] << "," << expected[1] << "," << expected[2];
}

}  // namespace
}  // namespace longhaul::test
