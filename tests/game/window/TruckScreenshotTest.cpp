// The default truck on the test ground, drawn by the window back end from the driving camera.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/career/GameServices.h"
#include "game/career/PaintMaterialOps.h"
#include "game/vehicle/TyreWheel.h"
#include "platform/assets/Material.h"
#include "platform/render/Camera.h"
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

// The truck seen from its left side at the test ground, in a red paint put on by the paint
// operations: the cab shows the red, and every wheel on this side is darker than the cab.
TEST_F(TruckScreenshotTest, FromTheSideTheCabShowsItsPaintAndTheWheelsAreDarkerThanTheBody) {
    ASSERT_TRUE(SceneManager::LoadScene("TestGround"));
    Ref<GameObject> truck = GameObject::Find("StarterTruck");
    Ref<GameObject> trailer = GameObject::Find("BoxTrailer");
    ASSERT_TRUE(truck);
    // The trailer stands well behind, out of this view.
    if (trailer) trailer->transform()->SetPosition(truck->transform()->position() - truck->transform()->forward() * 60.0f);
    Physics::SyncTransforms();
    for (int frame = 0; frame < 30; ++frame) PlayerLoop::RunFrame(1.0 / 30.0);

    Ref<GameObject> body = GameObject::Find("ExteriorTrim");
    ASSERT_TRUE(body);
    Ref<MeshRenderer> cabRenderer = body->GetComponent<MeshRenderer>();
    ASSERT_TRUE(cabRenderer);
    const Color red(0.8f, 0.08f, 0.06f, 1.0f);
    GameServices::GetPaintMaterialOps().SetColours(*cabRenderer, {red, Color::white, Color::black});

    // Only this camera draws: 9 m off the truck's left side, level with the cab's doors.
    for (const Ref<Camera>& other : Object::FindObjectsOfType<Camera>()) other->SetEnabled(false);
    const Ref<Transform> at = truck->transform();
    const Vector3 target = at->TransformPoint(Vector3(0.0f, 1.4f, 0.0f));
    Ref<GameObject> eye = GameObject::Create("SideCamera");
    eye->transform()->SetPosition(target - at->right() * 11.0f);
    eye->transform()->LookAt(target);
    Ref<Camera> camera = eye->AddComponent<Camera>();
    camera->fieldOfView = 50.0f;
    camera->nearClipPlane = 0.3f;
    camera->farClipPlane = 500.0f;
    PlayerLoop::RunFrame(1.0 / 30.0);
    renderer_->DrawFrame();
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(renderer_->ReadFrame(rgba, width, height));
    const std::string path = std::string(LONGHAUL_TEST_OUTPUT_DIR) + "/truck-side.png";
    EXPECT_TRUE(FileUtil::WriteAllBytes(path, EncodeFramePng(rgba, width, height))) << path;

    // Pixels of a small square round a world point (rows from the top, as read).
    auto around = [&](const Vector3& world, auto&& each) {
        const Vector3 v = camera->WorldToViewportPoint(world);
        const int cx = int(v.x * float(width)), cy = int((1.0f - v.y) * float(height));
        for (int y = cy - 3; y <= cy + 3; ++y) {
            for (int x = cx - 3; x <= cx + 3; ++x) {
                if (x >= 0 && y >= 0 && x < width && y < height) each(rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4);
            }
        }
    };
    auto brightness = [](const uint8_t* p) { return 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2]; };

    // The cab's lower door panel: red, clearly more red than green or blue.
    float cabBrightness = 0.0f;
    int cabPixels = 0, redPixels = 0;
    around(at->TransformPoint(Vector3(-1.2f, 1.55f, 1.3f)), [&](const uint8_t* p) {
        ++cabPixels;
        cabBrightness += brightness(p);
        if (p[0] > 60 && p[0] > 2 * p[1] && p[0] > 2 * p[2]) ++redPixels;
    });
    ASSERT_GT(cabPixels, 0);
    cabBrightness /= float(cabPixels);
    EXPECT_GE(redPixels, cabPixels * 3 / 4) << "the cab shows its red paint";

    int wheelsSeen = 0;
    for (const Ref<TyreWheel>& wheel : truck->GetComponentsInChildren<TyreWheel>()) {
        if (!wheel->visualTransform || wheel->transform()->localPosition().x > 0.0f) continue;
        // The tyre's shoulder, between the rim and the tread, on the side facing the camera.
        const Vector3 tyre = wheel->visualTransform->position() - at->right() * 0.1f + Vector3::up * (wheel->radius * 0.8f);
        float sum = 0.0f;
        int count = 0;
        around(tyre, [&](const uint8_t* p) { sum += brightness(p), ++count; });
        ASSERT_GT(count, 0) << wheel->gameObject()->name();
        EXPECT_LT(sum / float(count), cabBrightness * 0.6f) << wheel->gameObject()->name() << " is darker than the cab";
        ++wheelsSeen;
    }
    EXPECT_EQ(wheelsSeen, 3);
}

}  // namespace
}  // namespace longhaul::test
