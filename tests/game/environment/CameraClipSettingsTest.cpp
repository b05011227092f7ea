/*
 * Checks what limits a camera's view: clip planes picked by camera mode, cull distances per layer
 * picked by quality level and tag, and a free look camera that smooths its pitch and moves along
 * its distance. Mode and settings changes reach the components as notifications, so the fixture
 * creates the events object and the settings store before any component is added. All tests work
 * on the same camera object and add the component they need to it.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "game/core/SettingsStore.h"
#include "game/environment/CameraClipSettings.h"
#include "game/events/GameEvents.h"
#include "platform/math/LayerMask.h"
#include "platform/render/Camera.h"
#include "platform/time/PlayerLoop.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

class CameraClipSettingsTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        GameObject::Create("GameEvents")->AddComponent<GameEvents>();
        // Called for its effect alone: the store exists before a component or a test needs it.
        SettingsStore::GetInstance();
        rig = GameObject::Create("Main Camera");
        rig->SetTag(std::string(Camera::kMainCameraTag));
        camera = rig->AddComponent<Camera>();
    }

    // The ten cull layers at engine indices 9..18, so the ninth sits at 17.
    void NameCullLayers(Ref<CameraCullDistances> cull) {
        // Cull distances are looked up by layer name, so this has to run before Apply. Row 3 of
        // the names lands at index 12 and row 8 at index 17.
        for (int i = 0; i < CameraCullDistances::kLayerCount; ++i) LayerMask::SetLayerName(9 + i, cull->layerNames[std::size_t(i)]);
    }

    Ref<GameObject> rig;
    Ref<Camera> camera;
};

TEST_F(CameraClipSettingsTest, EachModeSetsItsClipPlanes) {
    rig->AddComponent<CameraClipSettings>();
    struct Case {
        int mode;
        float nearPlane, farPlane;
    };
    // Only modes 0 and 1 have planes of their own. Every other number tried here, the negative one
    // included, gets 1 and 100.
    const Case cases[] = {{0, 0.4f, 1000.0f}, {1, 0.1f, 1000.0f}, {2, 1.0f, 100.0f}, {3, 1.0f, 100.0f}, {-1, 1.0f, 100.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
        GameEvents::GetInstance()->RaiseOnCameraModeChanged(c.mode);
        EXPECT_FLOAT_EQ(camera->nearClipPlane, c.nearPlane);
        EXPECT_FLOAT_EQ(camera->farClipPlane, c.farPlane);
    }
}

TEST_F(CameraClipSettingsTest, CullDistancesFollowQualityAndTheTag) {
    struct Case {
        int quality;
        bool tagged;
        int row;  // 0-based row of the named layers
        float distance;
        float scale;
    };
    // Without the main camera tag a distance is capped at 50 times the scale: row 6 at quality 2
    // has 800 with the tag but 50 * 2 = 100 without it. Row 8 escapes the cap and does not follow
    // the scale either, with 200 at quality 0 and 250, not 300, at quality 1. Quality 3 sets no
    // layer distances, so they read 0 and the scale is 1.
    const Case cases[] = {
        {1, false, 3, 75.0f, 1.5f},  {1, false, 0, 5.0f, 1.5f},  {1, false, 8, 250.0f, 1.5f},
        {2, true, 6, 800.0f, 2.0f},  {0, false, 2, 50.0f, 1.0f},  {0, false, 8, 200.0f, 1.0f},
        {2, false, 6, 100.0f, 2.0f}, {3, true, 6, 0.0f, 1.0f},    {3, false, 8, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "quality " << c.quality << (c.tagged ? " tagged" : "") << " row " << c.row);
        rig->SetTag(c.tagged ? std::string(Camera::kMainCameraTag) : "Untagged");
        Ref<CameraCullDistances> cull = rig->AddComponent<CameraCullDistances>();
        NameCullLayers(cull);
        SettingsStore::ApplyQualityLevel(c.quality);
        cull->Apply();
        EXPECT_FLOAT_EQ(camera->layerCullDistances[std::size_t(9 + c.row)], c.distance);
        EXPECT_FLOAT_EQ(cull->distanceScale, c.scale);
        EXPECT_FLOAT_EQ(camera->layerCullDistances[0], 0.0f) << "unnamed layers keep the far plane";
        // Removed at once, so that in the next case only the new component reacts to the quality
        // change and writes to the camera.
        Object::DestroyImmediate(cull);
    }
}

TEST_F(CameraClipSettingsTest, ASettingsChangeReappliesAndUnknownNamesChangeNothing) {
    rig->SetTag("Untagged");
    Ref<CameraCullDistances> cull = rig->AddComponent<CameraCullDistances>();
    NameCullLayers(cull);
    SettingsStore::ApplyQualityLevel(0);
    cull->Apply();
    EXPECT_FLOAT_EQ(camera->layerCullDistances[17], 200.0f);
    EXPECT_FLOAT_EQ(camera->layerCullDistances[12], 50.0f) << "capped at 50 m";
    // No Apply follows this time, so the new distances can only come from the component reacting
    // to the settings change. The capped layer doubles from 50 to 100 with the scale.
    SettingsStore::ApplyQualityLevel(2);
    EXPECT_FLOAT_EQ(camera->layerCullDistances[17], 300.0f) << "the ninth named layer, at index 17, is never capped";
    EXPECT_FLOAT_EQ(camera->layerCullDistances[12], 100.0f);

    std::array<float, 32> distances{};
    // A name without a layer has no slot to write to, so the whole array has to stay zero.
    CameraCullDistances::SetLayerDistance(distances, "NoSuchLayer", 9.0f);
    for (float d : distances) EXPECT_EQ(d, 0.0f);
    CameraCullDistances::SetLayerDistance(distances, cull->layerNames[0], 9.0f);
    EXPECT_EQ(distances[9], 9.0f);
}

TEST_F(CameraClipSettingsTest, FreeLookClampsThePitchForTheNextFramesSmoothing) {
    Ref<GameObject> target = GameObject::Create("Target");
    Ref<FreeLookCamera> look = rig->AddComponent<FreeLookCamera>();
    look->target = target->transform();
    look->speedY = 100.0f;
    PlayerLoop::RunFrame(1.0 / 30.0);  // starts it and sets the frame time
    look->SetEnabled(false);           // the test steps it with its own axis values
    // The vertical axis counts against the pitch, so -1 at a speed of 100 raises it by 100, past
    // the upper limit of 80.
    look->Step(0.0f, -1.0f, 0.0f);  // the wanted pitch jumps to 100 degrees
    EXPECT_FLOAT_EQ(look->targetPitch, 80.0f) << "clamped after this frame's smoothing";
    const float firstPitch = look->currentPitch;
    EXPECT_GT(firstPitch, 0.0f);
    // The smoothing covers only part of the way in each step, so many idle steps are needed before
    // the pitch settles at the clamped 80.
    for (int f = 0; f < 200; ++f) look->Step(0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(look->currentPitch, 80.0f, 0.01f);
    // The angle is first brought back by a full turn, -370 + 360 = -10, and then lies within the
    // limits. Clamping it directly would give -20.
    EXPECT_FLOAT_EQ(FreeLookCamera::ClampAngle(-370.0f, -20.0f, 80.0f), -10.0f);
    look->zoomSpeed = 1.0f;
    look->Step(0.0f, 0.0f, 6.0f);
    EXPECT_FLOAT_EQ(look->distance, -1.0f) << "the distance has no limits";
    // The transform has to follow the computed position even when the distance is negative.
    EXPECT_LT(Vector3::Distance(rig->transform()->position(), look->position), 1e-5f);
}

}  // namespace
}  // namespace longhaul::test
