/*
 * Checks which renderers a camera gets to draw. The fixture holds a unit cube mesh and a camera at
 * the origin that looks along +z; tests place boxes around it and ask whether culling keeps them.
 * Most questions go through a direct call to CullingPass::Cull, so they need no frame, while one
 * test runs the player loop and reads the lists stored for each camera. The last tests turn to
 * what culling builds on: the camera's aspect and matrices, the main camera and the transform's
 * pose.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/assets/Mesh.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/CullingPass.h"
#include "platform/render/LODGroup.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/time/PlayerLoop.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class CullingPassTest : public test::PlatformTest {
protected:
    void SetUp() override {
        test::PlatformTest::SetUp();
        cube = Object::Create<Mesh>();
        std::vector<Vector3> vertices;
        // The three bits of the corner number pick the sign of x, y and z, so corner 5 (binary
        // 101) is (0.5, -0.5, 0.5).
        for (int corner = 0; corner < 8; ++corner)
            vertices.push_back({corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, corner & 4 ? 0.5f : -0.5f});
        cube->SetVertices(vertices);
        // Only the two faces across z get triangles, but these use all eight corners, so the mesh
        // spans the full unit cube.
        cube->SetTriangles({0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7});
        camera = GameObject::Create("Eye")->AddComponent<Camera>();
        // The distance cases at 999 and 1001 depend on this value.
        camera->farClipPlane = 1000.0f;
    }

    Ref<MeshRenderer> Box(const Vector3& position, int layer = 0) {
        Ref<GameObject> go = GameObject::Create("Box");
        go->SetLayer(layer);
        go->transform()->SetPosition(position);
        go->AddComponent<MeshFilter>()->SetSharedMesh(cube);
        return go->AddComponent<MeshRenderer>();
    }

    // Culls afresh on every call, so a change to the camera, a layer or a transform shows at once
    // without running a frame.
    bool Drawn(const Ref<Renderer>& renderer) const {
        std::vector<Renderer*> visible;
        CullingPass::Cull(*camera, visible);
        return std::find(visible.begin(), visible.end(), renderer.get()) != visible.end();
    }

    Ref<Mesh> cube;
    Ref<Camera> camera;
};

TEST_F(CullingPassTest, ALayersCullDistanceOrTheFarPlaneLimitsWhatIsDrawn) {
    camera->layerCullDistances[8] = 75.0f;
    struct Case {
        int layer;
        float distance;
        bool drawn;
    };
    // The cube reaches 0.5 to each side, so a box at 74 ends at 74.5 and one at 76 starts at 75.5.
    // Each lies wholly on one side of the limit, and the result is the same whether distance is
    // taken to the centre or to the box.
    const Case cases[] = {{8, 74.0f, true}, {8, 76.0f, false}, {0, 76.0f, true}, {0, 999.0f, true}, {0, 1001.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "layer " << c.layer << " at " << c.distance);
        Ref<MeshRenderer> box = Box({0, 0, c.distance}, c.layer);
        EXPECT_EQ(Drawn(box), c.drawn);
        // Boxes of later cases stand on the same line, so each one is removed before the next.
        Object::DestroyImmediate(box->gameObject());
    }
    EXPECT_FLOAT_EQ(camera->CullDistance(8), 75.0f);
    EXPECT_FLOAT_EQ(camera->CullDistance(3), 1000.0f) << "0 stands for the far plane";
}

TEST_F(CullingPassTest, OutsideTheFrustumOffTheMaskOrSwitchedOffIsNotDrawn) {
    Ref<MeshRenderer> ahead = Box({0, 0, 20});
    Ref<MeshRenderer> behind = Box({0, 0, -20});
    Ref<MeshRenderer> aside = Box({40, 0, 20});
    Ref<MeshRenderer> edge = Box({11.8f, 0, 20});  // its box reaches into the view's edge
    // Stands exactly where the visible box does, so only its layer can keep it from being drawn.
    Ref<MeshRenderer> masked = Box({0, 0, 20}, 5);
    Ref<MeshRenderer> off = Box({0, 1, 20});
    off->SetEnabled(false);
    // Clears bit 5 and leaves every other layer visible.
    camera->cullingMask = ~(1 << 5);
    EXPECT_TRUE(Drawn(ahead));
    EXPECT_TRUE(Drawn(edge));
    EXPECT_FALSE(Drawn(behind));
    EXPECT_FALSE(Drawn(aside));
    EXPECT_FALSE(Drawn(masked));
    EXPECT_FALSE(Drawn(off));
    camera->transform()->SetEulerAngles({0, 180, 0});
    EXPECT_TRUE(Drawn(behind)) << "the frustum turns with the camera";
    EXPECT_FALSE(Drawn(ahead));
}

TEST_F(CullingPassTest, ALevelOfDetailGroupDrawsExactlyTheLevelItsScreenHeightSelects) {
    Ref<GameObject> root = GameObject::Create("Tree");
    Ref<LODGroup> group = root->AddComponent<LODGroup>();
    std::vector<Ref<MeshRenderer>> levels;
    for (int i = 0; i < 3; ++i) {
        // The levels sit at the root's origin and are parented to it, so moving the root moves all
        // three together.
        levels.push_back(Box({0, 0, 0}));
        levels.back()->transform()->SetParent(root->transform());
    }
    group->SetLODs({LOD(0.5f, {levels[0]}), LOD(0.2f, {levels[1]}), LOD(0.05f, {levels[2]})});
    group->size = 2.0f;
    // The view at distance d is 2 d tan(30) high: a 2 m group covers 1 / (d tan 30).
    const float t = std::tan(30.0f * Mathf::Deg2Rad);
    struct Case {
        float height;
        int level;
    };
    // The heights lie just above and just below the limits 0.5, 0.2 and 0.05. Below the last limit
    // no level is selected, which is -1.
    const Case cases[] = {{0.9f, 0}, {0.51f, 0}, {0.49f, 1}, {0.21f, 1}, {0.19f, 2}, {0.06f, 2}, {0.04f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "height " << c.height);
        // Solves the height formula for the distance: height 0.49 gives d = 1 / (0.49 * 0.577),
        // about 3.5. The farthest case is about 43 away, well inside the far plane, so only the
        // group can hide the boxes there.
        root->transform()->SetPosition({0, 0, 1.0f / (c.height * t)});
        EXPECT_NEAR(group->ScreenRelativeHeight(*camera), c.height, 1e-4f);
        EXPECT_EQ(group->SelectLevel(*camera), c.level);
        // For level -1 the comparison is false for each i, so none of the three may be drawn.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Drawn(levels[std::size_t(i)]), i == c.level) << "level " << i;
    }
}

TEST_F(CullingPassTest, ThePassRunsForEveryEnabledCameraAfterLateUpdate) {
    Ref<MeshRenderer> ahead = Box({0, 0, 20});
    Ref<Camera> back = GameObject::Create("Back")->AddComponent<Camera>();
    back->transform()->SetEulerAngles({0, 180, 0});
    // The frame itself has to fill the lists here; nothing in this test calls Cull directly.
    PlayerLoop::RunFrame(1.0 / 30.0);
    // An ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(CullingPass::Visible(*camera).size(), 1u);
    EXPECT_EQ(CullingPass::Visible(*camera)[0], ahead.get());
    EXPECT_TRUE(CullingPass::Visible(*back).empty());
    camera->SetEnabled(false);
    // The list must be emptied, not left over from the frame before.
    PlayerLoop::RunFrame(1.0 / 30.0);
    EXPECT_TRUE(CullingPass::Visible(*camera).empty()) << "a disabled camera draws nothing";
}

TEST_F(CullingPassTest, AspectAndMatricesFollowTheScreenAndTheTransform) {
    Screen::SetResolution(1920, 1080, false);
    EXPECT_NEAR(camera->aspect(), 1.778f, 5e-4f);
    camera->transform()->SetPosition({1, 2, 3});
    // The camera stands at (1, 2, 3) unturned, so this point is 10 straight ahead of it.
    const Vector3 eyeSpace = camera->worldToCameraMatrix().MultiplyPoint({1, 2, 13});
    EXPECT_NEAR(eyeSpace.z, -10.0f, 1e-4f) << "ahead of the camera is its negative z";
    // Dividing by w gives normalised coordinates: x is 0 for a point on the axis, and z lies
    // within -1 to 1 between the near and far planes.
    const Vector4 clip = camera->projectionMatrix() * Vector4(eyeSpace.x, eyeSpace.y, eyeSpace.z, 1.0f);
    EXPECT_NEAR(clip.x / clip.w, 0.0f, 1e-5f);
    EXPECT_GT(clip.z / clip.w, -1.0f);
    EXPECT_LT(clip.z / clip.w, 1.0f);
}

TEST_F(CullingPassTest, MainFollowsTheTagAndTheEnabledState) {
    EXPECT_FALSE(Camera::main()) << "the test camera is untagged";
    camera->gameObject()->SetTag(std::string(Camera::kMainCameraTag));
    EXPECT_EQ(Camera::main(), camera);
    camera->SetEnabled(false);
    EXPECT_FALSE(Camera::main());
    camera->SetEnabled(true);
    camera->gameObject()->SetTag("Untagged");
    EXPECT_FALSE(Camera::main());
}

TEST_F(CullingPassTest, UnparentingKeepsTheWorldPose) {
    Ref<GameObject> cab = GameObject::Create("Cab");
    cab->transform()->SetPosition({5, 1, -2});
    cab->transform()->SetEulerAngles({0, 90, 0});
    camera->transform()->SetParent(cab->transform());
    // The cab's quarter turn about y carries local z onto world x, so the camera stands at (5.5,
    // 2, -2) in the world, with a rotation made of both turns. Detaching must turn these into its
    // local values.
    camera->transform()->SetLocalPosition({0, 1, 0.5f});
    camera->transform()->SetLocalEulerAngles({10, 0, 0});
    const Vector3 position = camera->transform()->position();
    const Quaternion rotation = camera->transform()->rotation();
    camera->transform()->SetParent(nullptr);
    EXPECT_FALSE(camera->transform()->parent());
    EXPECT_LT(Vector3::Distance(camera->transform()->position(), position), 1e-4f);
    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // dropped before the comparison.
    EXPECT_GT(std::fabs(Quaternion::Dot(camera->transform()->rotation(), rotation)), 0.99999f);
}

}  // namespace
}  // namespace engine
