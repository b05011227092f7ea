/*
 * Exercises renders started by a direct Camera call, and then the frame pass, through the records,
 * counters and pixels they leave behind. Scenes are built from cameras and boxes that share one
 * mesh. A behaviour on a box receives OnWillRenderObject, notes the current camera and may start a
 * second render from inside the first, so control can run camera, object, camera, object before it
 * unwinds. Render records, GL state and quality settings are static, so tests that count records
 * empty the list just before rendering. The later tests cover matrix overrides, oblique
 * projection, render state, tags and the level clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/assets/Material.h"
#include "platform/assets/Shader.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Transform.h"
#include "platform/io/QualitySettings.h"
#include "platform/render/Camera.h"
#include "platform/render/CullingPass.h"
#include "platform/render/GL.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTexture.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Time.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

// Notes every camera it is about to be drawn for; can render another camera from inside.
class DrawWitness final : public MonoBehaviour {
public:
    // Appended to and never cleared, so indices carry on across frames: a test that runs two
    // frames finds the second frame's entries after those of the first.
    std::vector<Ref<Camera>> cameras;
    // Left null, the witness only records.
    Ref<Camera> mirror;

    void OnWillRenderObject() override {
        cameras.push_back(Camera::current());
        // The second condition ends the recursion. Rendering the mirror calls this method again on
        // the same object, this time with the mirror current, so the inner call records and
        // returns.
        if (mirror && Camera::current() != mirror) mirror->Render();
    }
};

class OnDemandRenderTest : public test::PlatformTest {
protected:
    void SetUp() override {
        test::PlatformTest::SetUp();
        cube = Object::Create<Mesh>();
        // Two opposite corners are enough to give unit bounds, and the tests here look at bounds,
        // not triangles. The bounds come from RecalculateBounds, which therefore has to follow the
        // vertices.
        cube->SetVertices({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}});
        cube->RecalculateBounds();
    }

    Ref<Camera> MakeCamera(const char* name, const Vector3& position) {
        Ref<GameObject> go = GameObject::Create(name);
        go->transform()->SetPosition(position);
        return go->AddComponent<Camera>();
    }

    Ref<MeshRenderer> Box(const Vector3& position) {
        Ref<GameObject> go = GameObject::Create("Box");
        go->transform()->SetPosition(position);
        go->AddComponent<MeshFilter>()->SetSharedMesh(cube);
        return go->AddComponent<MeshRenderer>();
    }

    // Compares element by element with an absolute tolerance, so products of matrices can be
    // checked despite rounding. An exact comparison would fail on the last bits.
    static bool Near(const Matrix4x4& a, const Matrix4x4& b, float tolerance = 1e-5f) {
        for (int i = 0; i < 16; ++i) {
            if (std::fabs(a[i] - b[i]) > tolerance) return false;
        }
        return true;
    }

    Ref<Mesh> cube;
};

TEST_F(OnDemandRenderTest, ACameraRenderedFromInsideAnotherRecordsBothInOrderWithTheirOwnMatrices) {
    Ref<Camera> eye = MakeCamera("Eye", {0, 0, 0});
    Ref<Camera> mirror = MakeCamera("Mirror", {0, 0, 0});
    // A disabled camera still draws when Render is called on it, so in this test the witness is
    // what makes the mirror render.
    mirror->SetEnabled(false);
    mirror->targetTexture = Object::Create<RenderTexture>(8, 8, 16);
    mirror->clearFlags = CameraClearFlags::SolidColor;
    mirror->backgroundColor = Color(0, 0, 1, 1);
    // Clears bit 4 alone. The box still counts as visible to the mirror below, so it does not lie
    // on layer 4.
    mirror->cullingMask = ~(1 << 4);
    // Scaling on the left flips y in camera space after the eye's own view transform. The box lies
    // on the view axis, so the flip leaves it in view, while the matrix differs enough from the
    // eye's to show which one was recorded.
    const Matrix4x4 mirrored = Matrix4x4::Scale({1, -1, 1}) * eye->worldToCameraMatrix();
    mirror->SetWorldToCameraMatrix(mirrored);
    Ref<DrawWitness> witness = Box({0, 0, 10})->gameObject()->AddComponent<DrawWitness>();
    witness->mirror = mirror;
    // The list is static and may hold earlier renders; without this the size and the indices below
    // would mean nothing.
    Camera::ClearRenderRecords();

    eye->Render();

    const std::vector<CameraRenderRecord>& records = Camera::renderRecords();
    ASSERT_EQ(records.size(), 2u);
    // The eye comes first although the mirror finishes first: the order is that in which renders
    // start, and nesting counts the renders already under way, 0 for the eye and 1 for the mirror.
    EXPECT_EQ(records[0].camera, eye);
    EXPECT_EQ(records[0].nesting, 0);
    // This would fail if the inner render wrote its matrices over the outer camera's record.
    EXPECT_TRUE(Near(records[0].worldToCameraMatrix, eye->worldToCameraMatrix()));
    EXPECT_EQ(records[1].camera, mirror);
    EXPECT_EQ(records[1].nesting, 1);
    EXPECT_TRUE(Near(records[1].worldToCameraMatrix, mirrored));
    EXPECT_EQ(records[1].cullingMask, ~(1 << 4));
    EXPECT_EQ(records[1].target, mirror->targetTexture);
    EXPECT_EQ(records[1].visibleCount, 1);
    // Blue is the mirror's background colour. The box is visible to the mirror, yet the sampled
    // pixel holds the clear colour, so the test proves the fill and not any drawing of the box.
    EXPECT_EQ(mirror->targetTexture->GetPixel(3, 3), Color32(0, 0, 255, 255)) << "headless fill still runs";
    ASSERT_EQ(witness->cameras.size(), 2u) << "once for the eye, once for the mirror inside it";
    EXPECT_EQ(witness->cameras[0], eye);
    EXPECT_EQ(witness->cameras[1], mirror);
    EXPECT_FALSE(Camera::current()) << "no camera renders once both are done";
}

TEST_F(OnDemandRenderTest, ACameraRenderingItselfFromInsideItsRenderIsRefused) {
    Ref<Camera> eye = MakeCamera("Eye", {0, 0, 0});
    // Calls Render with no guard of its own, so only the camera's refusal keeps this from
    // recursing without end.
    class Again final : public MonoBehaviour {
    public:
        Ref<Camera> camera;
        void OnWillRenderObject() override { camera->Render(); }
    };
    Box({0, 0, 10})->gameObject()->AddComponent<Again>()->camera = eye;
    Camera::ClearRenderRecords();
    eye->Render();
    // One visible box means one nested attempt, hence one error. The refused attempt adds neither
    // a record nor a render count.
    EXPECT_EQ(CountLog(LogType::Error, "its own render"), 1);
    EXPECT_EQ(Camera::renderRecords().size(), 1u);
    EXPECT_EQ(eye->renderCount(), 1);
    // Shows that the refusal lasts only as long as the render in progress; a busy mark left set
    // would keep the count at 1.
    eye->Render();
    EXPECT_EQ(eye->renderCount(), 2) << "the camera renders again once its render is over";
}

TEST_F(OnDemandRenderTest, SetMatricesHoldUntilResetAndTheCullingMatrixDecidesWhatIsSeen) {
    Ref<Camera> eye = MakeCamera("Eye", {0, 0, 0});
    const Matrix4x4 fromTransform = eye->worldToCameraMatrix();
    // Offset by 3 in camera y so that the set matrix cannot be mistaken for the one the transform
    // yields.
    const Matrix4x4 fixed = Matrix4x4::Translate({0, -3, 0}) * fromTransform;
    eye->SetWorldToCameraMatrix(fixed);
    eye->transform()->SetPosition({50, 0, 0});
    EXPECT_TRUE(Near(eye->worldToCameraMatrix(), fixed)) << "the transform no longer counts";
    eye->ResetWorldToCameraMatrix();
    // Moving the camera 50 along world x shifts the world by -50 in camera x. The matrix follows
    // the position set while the override held, so reset reads the present transform and not the
    // one from before the override.
    EXPECT_TRUE(Near(eye->worldToCameraMatrix(), Matrix4x4::Translate({-50, 0, 0}) * fromTransform));
    // Back to the origin, since the culling checks below place the box relative to it.
    eye->transform()->SetPosition({0, 0, 0});

    const Matrix4x4 wide = Matrix4x4::Perspective(120.0f, 1.0f, 0.1f, 50.0f);
    eye->SetProjectionMatrix(wide);
    // Changing the field of view must not disturb a set projection. After the reset the projection
    // is built from 20 degrees, which is why it no longer matches the 120 degree matrix.
    eye->fieldOfView = 20.0f;
    EXPECT_TRUE(Near(eye->projectionMatrix(), wide));
    eye->ResetProjectionMatrix();
    EXPECT_FALSE(Near(eye->projectionMatrix(), wide));

    Ref<MeshRenderer> behind = Box({0, 0, -20});
    std::vector<Renderer*> visible;
    CullingPass::Cull(*eye, visible);
    EXPECT_TRUE(visible.empty());
    // Scaling x and z by -1 is a half turn about y. The box at world z -20 sits at camera z +20,
    // behind a camera that looks down -z; the turn puts it at -20, in front. The view and
    // projection matrices themselves stay as they were.
    const Matrix4x4 turned = eye->projectionMatrix() * Matrix4x4::Scale({-1, 1, -1}) * eye->worldToCameraMatrix();
    eye->SetCullingMatrix(turned);
    CullingPass::Cull(*eye, visible);
    ASSERT_EQ(visible.size(), 1u) << "culled as a camera looking back would";
    EXPECT_EQ(visible[0], behind.get());
    eye->ResetCullingMatrix();
    // With no override the culling matrix is again the projection times the view.
    EXPECT_TRUE(Near(eye->cullingMatrix(), eye->projectionMatrix() * eye->worldToCameraMatrix()));
}

TEST_F(OnDemandRenderTest, TheObliqueProjectionPutsThePlaneOnTheNearDepthAndKeepsTheFarOrder) {
    Ref<Camera> eye = MakeCamera("Eye", {0, 0, 0});
    eye->SetAspect(16.0f / 9.0f);
    // Camera space looks down -z: a plane 5 m ahead, tilted, keeping what lies beyond it.
    const Vector3 normal = Vector3(0.0f, 0.3f, -1.0f).normalized();
    const Vector3 onPlane(0.0f, 0.0f, -5.0f);
    // The fourth component is chosen so that the dot product with (p, 1) is 0 on the plane. Here
    // normal · onPlane is 5 / 1.044, about 4.79, so w is about -4.79, and a point 8 m ahead gives
    // about +2.87: the kept side is the positive one.
    const Vector4 clip(normal.x, normal.y, normal.z, -Vector3::Dot(normal, onPlane));
    const Matrix4x4 oblique = eye->CalculateObliqueMatrix(clip);
    // Perpendicular to the normal, so it runs within the plane. The right vector does too, because
    // the normal has no x part; every sample below is therefore a point of the plane.
    const Vector3 across = Vector3::Cross(normal, Vector3::right).normalized();
    for (const Vector3& p : {onPlane, onPlane + Vector3::right * 1.5f, onPlane + across * 2.0f,
                             onPlane - across * 1.0f + Vector3::right * 0.5f}) {
        const Vector4 h = oblique * Vector4(p.x, p.y, p.z, 1.0f);
        SCOPED_TRACE(::testing::Message() << p.x << ", " << p.y << ", " << p.z);
        // After the divide by w, -1 is the near depth of a clip space that runs from -1 to 1.
        EXPECT_NEAR(h.z / h.w, -1.0f, 1e-4f);
    }
    // Starts below the near depth so the first comparison can pass. The view axis meets the plane
    // at 5 m, so the distances from 8 m on lie beyond it and their depths must strictly grow.
    float last = -2.0f;
    for (float distance : {8.0f, 20.0f, 100.0f, 500.0f, 990.0f}) {
        const Vector4 h = oblique * Vector4(0.0f, 0.0f, -distance, 1.0f);
        EXPECT_GT(h.z / h.w, last) << distance;
        last = h.z / h.w;
    }
    const Matrix4x4 plain = eye->projectionMatrix();
    for (int column = 0; column < 4; ++column) {
        // Rows 0 and 3 give clip x and clip w. Keeping them exact leaves a point's horizontal
        // place on screen and its perspective divide as in the plain projection.
        EXPECT_EQ(oblique.GetRow(0)[column], plain.GetRow(0)[column]);
        EXPECT_EQ(oblique.GetRow(3)[column], plain.GetRow(3)[column]) << "only the depth row changes";
    }
}

TEST_F(OnDemandRenderTest, TheFramesPassTellsEachVisibleObjectOncePerCameraWithThatCameraCurrent) {
    Ref<Camera> left = MakeCamera("Left", {-1, 0, 0});
    Ref<Camera> right = MakeCamera("Right", {1, 0, 0});
    Ref<DrawWitness> seen = Box({0, 0, 10})->gameObject()->AddComponent<DrawWitness>();
    Ref<DrawWitness> hidden = Box({0, 0, -10})->gameObject()->AddComponent<DrawWitness>();
    // Placed in view, unlike the hidden one, so its silence comes from the disabled behaviour and
    // not from culling.
    Ref<DrawWitness> off = Box({0, 1, 10})->gameObject()->AddComponent<DrawWitness>();
    off->SetEnabled(false);

    Frames(1);

    ASSERT_EQ(seen->cameras.size(), 2u);
    // Two different entries, each of them left or right, mean one call per camera without fixing
    // the order in which the cameras render.
    EXPECT_NE(seen->cameras[0], seen->cameras[1]);
    for (const Ref<Camera>& c : seen->cameras) EXPECT_TRUE(c == left || c == right);
    EXPECT_TRUE(hidden->cameras.empty());
    EXPECT_TRUE(off->cameras.empty());
    EXPECT_FALSE(Camera::current());

    right->SetEnabled(false);
    Frames(1);
    ASSERT_EQ(seen->cameras.size(), 3u);
    // Index 2 is the single call of the second frame; the first two entries are from the frame
    // before.
    EXPECT_EQ(seen->cameras[2], left);
}

TEST_F(OnDemandRenderTest, RenderRecordsKeepTheLatestOnesOnly) {
    Ref<Camera> eye = MakeCamera("Eye", {0, 0, 0});
    eye->SetEnabled(false);
    // Both settings are changed before rendering so that the record can be seen to capture the
    // state in force at render time.
    GL::SetInvertCulling(true);
    QualitySettings::SetPixelLightCount(0);
    // Five more than the list holds. The list stays at its limit, while the camera's own counter
    // goes on to limit + 5.
    for (int i = 0; i < Camera::kRenderRecordLimit + 5; ++i) eye->Render();
    EXPECT_EQ(int(Camera::renderRecords().size()), Camera::kRenderRecordLimit);
    EXPECT_TRUE(Camera::renderRecords().back().invertCulling);
    EXPECT_EQ(Camera::renderRecords().back().pixelLightCount, 0);
    EXPECT_EQ(eye->renderCount(), Camera::kRenderRecordLimit + 5);
}

TEST_F(OnDemandRenderTest, RenderStateSettingsKeepTheirValuesUntilTheReset) {
    // The setting is static, so a value left behind by another test would show up here.
    EXPECT_FALSE(GL::invertCulling());
    EXPECT_EQ(QualitySettings::pixelLightCount(), 2) << "the default level's";
    // A negative count is stored as 0.
    QualitySettings::SetPixelLightCount(-3);
    EXPECT_EQ(QualitySettings::pixelLightCount(), 0);
    QualitySettings::SetPixelLightCount(3);
    QualitySettings::SetQualityLevel(0);
    EXPECT_EQ(QualitySettings::pixelLightCount(), 0) << "each level keeps its own";
    QualitySettings::SetQualityLevel(2);
    // Level 2 gives back the 3 written before the switch, so the earlier writes went to level 2,
    // the level in force when the test began.
    EXPECT_EQ(QualitySettings::pixelLightCount(), 3);

    Ref<Camera> eye = MakeCamera("Eye", {0, 0, 0});
    EXPECT_EQ(eye->depthTextureMode, DepthTextureMode::None);
    eye->depthTextureMode |= DepthTextureMode::Depth;
    // Or-ing the same flag in twice leaves one flag, so callers may request depth independently.
    eye->depthTextureMode |= DepthTextureMode::Depth;
    EXPECT_EQ(eye->depthTextureMode, DepthTextureMode::Depth);

    Ref<RenderTexture> texture = Object::Create<RenderTexture>(64, 32, 24);
    texture->SetName("Reflection");
    texture->isPowerOfTwo = true;
    EXPECT_EQ(texture->width(), 64);
    EXPECT_EQ(texture->height(), 32);
    EXPECT_EQ(texture->depth(), 24);
    Object::DestroyImmediate(texture);
    // The handle still refers to the object but tests false once it is destroyed, so a Ref has to
    // be tested again after a destroy.
    EXPECT_FALSE(texture);
}

TEST_F(OnDemandRenderTest, MaterialTagsShaderLevelOfDetailAndHiddenObjects) {
    Ref<Shader> shader = Shader::Find("Water/Surface");
    shader->SetTag("WaterMode", "Reflective");
    Ref<Material> material = Object::Create<Material>(shader);
    EXPECT_EQ(material->GetTag("WaterMode"), "Reflective");
    material->SetOverrideTag("WaterMode", "Refractive");
    EXPECT_EQ(material->GetTag("WaterMode"), "Refractive");
    // An empty override removes the override, and the lookup falls back to the shader's tag. A tag
    // found in neither place, or a material without a shader, yields the empty string.
    material->SetOverrideTag("WaterMode", "");
    EXPECT_EQ(material->GetTag("WaterMode"), "Reflective");
    EXPECT_EQ(material->GetTag("Other"), "");
    EXPECT_EQ(Object::Create<Material>(Ref<Shader>())->GetTag("WaterMode"), "");
    EXPECT_EQ(shader->maximumLOD, 0);
    shader->maximumLOD = 301;
    // A second lookup by the same name sees the change, so both handles refer to one shared shader
    // and a level set on it reaches its other users.
    EXPECT_EQ(Shader::Find("Water/Surface")->maximumLOD, 301);

    Ref<GameObject> listed = GameObject::Create("Listed");
    Ref<GameObject> helper = GameObject::Create("Helper");
    helper->SetHideFlags(HideFlags::HideAndDontSave);
    // HideAndDontSave is a combination that contains the DontSave flag, so the test asks for the
    // flag and does not compare for equality.
    EXPECT_TRUE(HasHideFlag(helper->hideFlags(), HideFlags::DontSave));
    const std::vector<Ref<GameObject>> roots = SceneManager::GetActiveScene().GetRootGameObjects();
    EXPECT_NE(std::find(roots.begin(), roots.end(), listed), roots.end());
    EXPECT_EQ(std::find(roots.begin(), roots.end(), helper), roots.end()) << "hidden from the listing";
    EXPECT_EQ(GameObject::Find("Helper"), helper) << "still found by name";
}

TEST_F(OnDemandRenderTest, TimeSinceLevelLoadIsKeptInDoublePrecision) {
    Seconds(1.0);
    // The tolerance is finer than a float can resolve near 1, where neighbouring values lie about
    // 1.2e-7 apart.
    EXPECT_NEAR(Time::timeSinceLevelLoadAsDouble(), 1.0, 1e-9);
    Time::MarkLevelLoaded();
    // No frame runs after the mark, so exactly 0 can be expected.
    EXPECT_EQ(Time::timeSinceLevelLoadAsDouble(), 0.0);
    EXPECT_EQ(Time::timeSinceLevelLoad(), 0.0f);
}

}  // namespace
}  // namespace engine
