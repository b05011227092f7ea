/*
 * Checks how a camera is chosen as the main one, how it maps between world, viewport and screen,
 * and what a render leaves in its target texture. The mapping tests give the camera a render
 * texture of known size, so that aspect and pixel size do not depend on the screen. Pixels take
 * the path from the camera's background colour into the render texture, and from there through
 * ReadPixels into a Texture2D. ReadPixels takes its source from the static RenderTexture::active,
 * so a test has to set that before it reads.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/assets/Texture2D.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderTexture.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class CameraTest : public test::PlatformTest {
protected:
    // Each call creates a new game object and returns only its camera; tests reach the object
    // through gameObject() to deactivate or destroy it.
    static Ref<Camera> MakeCamera(const char* name, const char* tag = "Untagged") {
        Ref<GameObject> go = GameObject::Create(name);
        go->SetTag(tag);
        return go->AddComponent<Camera>();
    }
    // Distance of a point from a ray's line.
    static float Miss(const Ray& ray, const Vector3& point) {
        const Vector3 along = ray.direction * Vector3::Dot(point - ray.origin, ray.direction);
        return (point - ray.origin - along).magnitude();
    }
};

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedAsMain) {
    EXPECT_FALSE(Camera::main());
    Ref<Camera> untagged = MakeCamera("Free");
    EXPECT_FALSE(Camera::main()) << "only a tagged camera is the main one";
    Ref<Camera> disabled = MakeCamera("Off", "MainCamera");
    disabled->SetEnabled(false);
    Ref<Camera> inactive = MakeCamera("Hidden", "MainCamera");
    inactive->gameObject()->SetActive(false);
    EXPECT_FALSE(Camera::main()) << "disabled cameras and inactive objects do not count";
    Ref<Camera> first = MakeCamera("Chase", "MainCamera");
    Ref<Camera> second = MakeCamera("Cab", "MainCamera");
    EXPECT_EQ(Camera::main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    // This camera was created before the other two usable ones, so once enabled it goes ahead of
    // them.
    disabled->SetEnabled(true);
    EXPECT_EQ(Camera::main(), disabled) << "hierarchy order, not enable order";
    // With this camera gone and "Chase" still disabled, "Cab" is the only candidate left.
    Object::DestroyImmediate(disabled->gameObject());
    EXPECT_EQ(Camera::main(), second);
}

TEST_F(CameraTest, ViewportPointsAndScreenRaysAgree) {
    struct Case {
        const char* what;
        bool orthographic;
        Vector3 position;
        Vector3 euler;
    };
    const Case cases[] = {
        {"perspective at the origin", false, {0, 0, 0}, {0, 0, 0}},
        {"perspective, moved and turned", false, {5, 3, -20}, {20, 135, 10}},
        {"orthographic, moved and turned", true, {-4, 10, 7}, {90, 0, 0}},
    };
    // Offsets in the camera's own space, all in front of it. With the perspective view, (-8, 5, 4)
    // falls outside the visible area, so the conversions must not clamp to 0..1.
    const Vector3 targets[] = {{0, 0, 10}, {3, -2, 25}, {-8, 5, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<Camera> camera = MakeCamera("View");
        // The 400 x 200 target fixes the aspect at 2 and gives pixelWidth and pixelHeight their
        // values for the screen rays below.
        camera->targetTexture = Object::Create<RenderTexture>(400, 200, 24);
        camera->orthographic = c.orthographic;
        camera->orthographicSize = 8.0f;
        camera->transform()->SetPosition(c.position);
        camera->transform()->SetEulerAngles(c.euler);
        const Ref<Transform>& t = camera->transform();
        for (const Vector3& local : targets) {
            // The camera has no parent and unit scale, so rotation plus position is the whole
            // local-to-world step.
            const Vector3 world = t->position() + t->rotation() * local;
            const Vector3 viewport = camera->WorldToViewportPoint(world);
            EXPECT_NEAR(viewport.z, local.z, 1e-3f) << "z is the distance along the view";
            EXPECT_NEAR(camera->ViewportToWorldPoint(viewport).x, world.x, 1e-3f);
            // Viewport coordinates run from 0 to 1 and screen coordinates in pixels, so scaling by
            // the pixel size turns one into the other.
            const Ray ray = camera->ScreenPointToRay(
                {viewport.x * camera->pixelWidth(), viewport.y * camera->pixelHeight(), 0.0f});
            EXPECT_NEAR(ray.direction.magnitude(), 1.0f, 1e-5f);
            EXPECT_NEAR(Miss(ray, world), 0.0f, 1e-3f);
            EXPECT_GT(Vector3::Dot(world - ray.origin, ray.direction), 0.0f) << "the point lies ahead";
            EXPECT_NEAR(Vector3::Dot(ray.origin - t->position(), t->forward()), camera->nearClipPlane, 1e-4f)
                << "the ray starts on the near plane";
        }
        // (200, 100) is the middle of the 400 x 200 target, so this ray must run along the
        // camera's forward axis in both projections.
        const Ray centre = camera->ScreenPointToRay({200, 100, 0});
        EXPECT_NEAR(Vector3::Dot(centre.direction, t->forward()), 1.0f, 1e-5f);
        Object::DestroyImmediate(camera->gameObject());
    }
}

TEST_F(CameraTest, ViewportValuesOfAKnownView) {
    Ref<Camera> camera = MakeCamera("Wide");
    camera->targetTexture = Object::Create<RenderTexture>(200, 100);
    camera->fieldOfView = 90.0f;  // half height = distance
    EXPECT_FLOAT_EQ(camera->aspect(), 2.0f);
    // At distance 1 the view is 1 high and 2 wide to each side of the centre, so x = 0.5 + 1 / 4 =
    // 0.75 and y = 0.5 + 1 / 2 = 1, the top edge.
    const Vector3 v = camera->WorldToViewportPoint({1, 1, 1});
    EXPECT_NEAR(v.x, 0.75f, 1e-5f);
    EXPECT_NEAR(v.y, 1.0f, 1e-5f);
    EXPECT_NEAR(v.z, 1.0f, 1e-5f);
    EXPECT_LT(camera->WorldToViewportPoint({0, 0, -5}).z, 0.0f) << "behind the camera";

    camera->orthographic = true;
    camera->orthographicSize = 2.0f;
    // The orthographic size is half the height: 2 up and, at aspect 2, 4 sideways. So x = 0.5 + 2
    // / 8 = 0.75 and y = 0.5 - 1 / 4 = 0.25, and the depth of 30 plays no part.
    const Vector3 o = camera->WorldToViewportPoint({2, -1, 30});
    EXPECT_NEAR(o.x, 0.75f, 1e-5f);
    EXPECT_NEAR(o.y, 0.25f, 1e-5f);
}

TEST_F(CameraTest, AHeadlessRenderFillsTheTargetWithTheBackgroundForReadPixels) {
    Ref<Camera> camera = MakeCamera("Snapshot");
    camera->clearFlags = CameraClearFlags::SolidColor;
    // The channels are whole 255ths, so they must come back as exactly the bytes 37, 37, 38, and
    // the alpha of 0 must be kept as well.
    camera->backgroundColor = Color(37 / 255.0f, 37 / 255.0f, 38 / 255.0f, 0.0f);
    Ref<RenderTexture> target = Object::Create<RenderTexture>(256, 128, 32);
    camera->targetTexture = target;
    camera->Render();
    EXPECT_EQ(camera->renderCount(), 1);

    // ReadPixels copies from the active render texture, not from the camera's target, so the
    // target has to be made active first.
    RenderTexture::active = target;
    Texture2D picture(256, 128, TextureFormat::RGBA32, false);
    picture.ReadPixels(Rect(0, 0, 256, 128), 0, 0);
    picture.Apply();
    // ASSERT ends the test at the first wrong pixel instead of reporting up to 32768 of them.
    for (const Color32& pixel : picture.GetPixels32()) ASSERT_EQ(pixel, Color32(37, 37, 38, 0));
    EXPECT_EQ(CountLog(LogType::Error), 0);

    // A block put at an offset: what falls outside the texture is dropped.
    Texture2D small(4, 4);
    camera->backgroundColor = Color::red;
    camera->Render();
    // The 3 x 3 block would cover pixels 2 to 4 on both axes, but the texture ends at 3, so only
    // four pixels are written and (1, 1) keeps its initial clear value.
    small.ReadPixels(Rect(0, 0, 3, 3), 2, 2);
    EXPECT_EQ(small.GetPixel(2, 2), Color::red);
    EXPECT_EQ(small.GetPixel(3, 3), Color::red);
    EXPECT_EQ(small.GetPixel(1, 1), Color(0, 0, 0, 0));

    // Depth and Nothing leave the target as it was.
    camera->clearFlags = CameraClearFlags::Depth;
    // Blue differs from the red already in the target, so clearing the colour by mistake would
    // show.
    camera->backgroundColor = Color::blue;
    camera->Render();
    EXPECT_EQ(target->GetPixel(10, 10), Color32(255, 0, 0, 255));
}

TEST_F(CameraTest, ReadPixelsRefusesAMissingSourceOrABlockOutsideIt) {
    Texture2D picture(8, 8);
    picture.SetPixel(0, 0, Color::green);
    // No render texture has been made active at this point, so the read logs an error and leaves
    // the picture alone.
    picture.ReadPixels(Rect(0, 0, 8, 8), 0, 0);
    EXPECT_EQ(CountLog(LogType::Error, "no render texture is active"), 1);
    RenderTexture::active = Object::Create<RenderTexture>(8, 8);
    // The first block ends at x = 9, the second starts at x = -1 and the third is 9 high, each
    // against an 8 x 8 source. A block that does not fit is refused whole, not cropped.
    for (const Rect& block : {Rect(1, 0, 8, 8), Rect(-1, 0, 2, 2), Rect(0, 0, 8, 9)}) {
        picture.ReadPixels(block, 0, 0);
    }
    EXPECT_EQ(CountLog(LogType::Error, "is not inside the active render texture"), 3);
    EXPECT_EQ(picture.GetPixel(0, 0), Color::green) << "nothing changed";
    // A width of 0 and a depth of 7 are refused by the constructor itself, so no unusable object
    // comes into being.
    EXPECT_THROW(RenderTexture(0, 8), std::invalid_argument);
    EXPECT_THROW(RenderTexture(8, 8, 7), std::invalid_argument);
}

TEST_F(CameraTest, ARenderTextureStoresDrawnPixelsOfItsOwnSizeOnly) {
    Ref<RenderTexture> target = Object::Create<RenderTexture>(2, 1);
    const std::vector<uint8_t> drawn = {1, 2, 3, 4, 5, 6, 7, 8};
    // A 2 x 1 target takes exactly 2 * 1 * 4 = 8 bytes, four per pixel in the order red, green,
    // blue, alpha.
    target->StorePixels(drawn);
    EXPECT_EQ(target->GetPixel(0, 0), Color32(1, 2, 3, 4));
    EXPECT_EQ(target->GetPixel(1, 0), Color32(5, 6, 7, 8));
    const std::vector<uint8_t> wrong(12, 9);
    // Twelve bytes would be three pixels; the store is refused as a whole and the earlier pixels
    // remain.
    target->StorePixels(wrong);
    EXPECT_EQ(target->GetPixel(1, 0), Color32(5, 6, 7, 8));
    EXPECT_EQ(CountLog(LogType::Error, "12 bytes"), 1);
}

}  // namespace
}  // namespace engine
