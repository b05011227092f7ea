// The default truck on the test ground, drawn by the window back end from the driving camera.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/Material.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/FileUtil.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"
#include "platform/window/Screenshot.h"
#include "support/window/ContentWindowFixture.h"

namespace longhaul::test {
namespace {

using namespace engine;

class TruckScreenshotTest : public ContentWindowTest {
protected:
    static constexpr float kTrailerBeside = 5.0f;  // m from the truck to the trailer, to the right
};

TEST_F(TruckScreenshotTest, TheDrivingCameraShowsTheTrucksBodyInTheMiddleOfTheFrame) {
    ASSERT_TRUE(SceneManager::LoadScene("TestGround"));
    // The scene parks the trailer behind the driving camera; here it stands beside the truck,
    // where the camera sees both.
    Ref<GameObject> truck = GameObject::Find("StarterTruck");
    Ref<GameObject> trailer = GameObject::Find("BoxTrailer");
    ASSERT_TRUE(truck && trailer);
    trailer->transform()->SetPosition(truck->transform()->position() + truck->transform()->right() * kTrailerBeside);
    Physics::SyncTransforms();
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

    // An object's colour where it faces the camera, from its material and the render settings:
    // its back, whose normal points against its forward axis.
    struct Rgb {
        int r, g, b;
        bool Near(const uint8_t* p) const {
            return std::abs(p[0] - r) <= 3 && std::abs(p[1] - g) <= 3 && std::abs(p[2] - b) <= 3;
        }
    };
    auto backColour = [](const GameObject& object) -> std::optional<Rgb> {
        Ref<MeshRenderer> renderer = object.GetComponent<MeshRenderer>();
        const Ref<Material> paint = renderer ? renderer->sharedMaterial() : nullptr;
        if (!paint) return std::nullopt;
        const Vector3 back = -object.transform()->forward();
        const float facing = std::max(Vector3::Dot(back, -RenderSettings::sunDirection.normalized()), 0.0f);
        const Color c = paint->color();
        const Color light = RenderSettings::ambientLight + RenderSettings::sunColor * (RenderSettings::sunIntensity * facing);
        auto channel = [](float value) { return int(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); };
        return Rgb{channel(c.r * light.r), channel(c.g * light.g), channel(c.b * light.b)};
    };
    Ref<GameObject> body = GameObject::Find("ExteriorTrim");
    ASSERT_TRUE(body);
    const std::optional<Rgb> expected = backColour(*body);
    ASSERT_TRUE(expected) << "the cab shell has no material";
    Ref<Transform> trailerBody = trailer->transform()->Find("Body");
    ASSERT_TRUE(trailerBody);
    const std::optional<Rgb> trailerExpected = backColour(*trailerBody->gameObject());
    ASSERT_TRUE(trailerExpected) << "the trailer's body has no material";

    std::map<uint32_t, int> colours;
    int bodyPixels = 0, trailerPixels = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
            ++colours[uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]];
            const bool middle = x >= width / 3 && x < 2 * width / 3 && y >= height / 3 && y < 2 * height / 3;
            if (middle && expected->Near(p)) ++bodyPixels;
            if (trailerExpected->Near(p)) ++trailerPixels;
        }
    }
    // Not one flat colour: a second colour covers at least a thousandth of the frame.
    std::vector<int> counts;
    for (const auto& [colour, count] : colours) counts.push_back(count);
    std::sort(counts.rbegin(), counts.rend());
    ASSERT_GE(counts.size(), 2u);
    EXPECT_GE(counts[1], width * height / 1000);
    EXPECT_GE(bodyPixels, 200) << "body colour " << expected->r << "," << expected->g << "," << expected->b;
    EXPECT_GE(trailerPixels, 200) << "trailer colour " << trailerExpected->r << "," << trailerExpected->g << ","
                                  << trailerExpected->b;
}

}  // namespace
}  // namespace longhaul::test
