/*
 * Asks renderers whether they are visible and compares the answer with hand-placed positions
 * around a default camera. Visibility needs an enabled renderer, an enabled camera and bounds that
 * touch the view volume; no frame has to run first. A second test covers the animator's record of
 * Play calls.
 */
#include <gtest/gtest.h>

#include "platform/assets/Mesh.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

// A camera at the origin looking along +z (60 degrees vertical, near 0.3, far 1000) and a unit box.
class VisibilityTest : public test::PlatformTest {
protected:
    static Ref<MeshRenderer> Box(const Vector3& position) {
        Ref<GameObject> object = GameObject::Create("Box");
        object->transform()->SetPosition(position);
        Ref<Mesh> mesh = Object::Create<Mesh>();
        mesh->SetVertices({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}});
        mesh->SetTriangles({0, 1, 2});
        object->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
        return object->AddComponent<MeshRenderer>();
    }
};

TEST_F(VisibilityTest, ARendererIsVisibleWhenItsBoundsMeetTheViewOfAnEnabledCamera) {
    Ref<Camera> camera = GameObject::Create("Camera")->AddComponent<Camera>();
    // At 10 m a 60 degree view reaches 10 · tan 30°, about 5.8, above and below the axis, so y 50
    // is far outside. The box centred at 1001 begins at 1000.5, just past the far plane. The
    // straddling box has its centre at 6.2 but its inner side at 5.7, so testing the centre alone
    // would not be enough.
    const struct {
        const char* what;
        Vector3 at;
        bool visible;
    } cases[] = {
        {"straight ahead", {0, 0, 10}, true},
        {"behind", {0, 0, -10}, false},
        {"far to the side", {100, 0, 10}, false},
        {"straddling the side plane", {6.2f, 0, 10}, true},
        {"beyond the far plane", {0, 0, 1001}, false},
        {"above the view", {0, 50, 10}, false},
    };
    for (const auto& c : cases) {
        Ref<MeshRenderer> box = Box(c.at);
        EXPECT_EQ(box->isVisible(), c.visible) << c.what;
        // Removed so that just one box stands in the scene for each case.
        Object::DestroyImmediate(box->gameObject());
    }
    Ref<MeshRenderer> box = Box({0, 0, 10});
    // Each of these checks changes one thing about a box already in clear view, so the
    // switched-off part is the sole cause.
    box->SetEnabled(false);
    EXPECT_FALSE(box->isVisible()) << "a disabled renderer";
    box->SetEnabled(true);
    camera->SetEnabled(false);
    EXPECT_FALSE(box->isVisible()) << "no enabled camera";
}

TEST_F(VisibilityTest, AnAnimatorRecordsTheStateItWasToldToPlay) {
    Ref<Animator> animator = GameObject::Create("Gate")->AddComponent<Animator>();
    EXPECT_EQ(animator->playCount(), 0);
    animator->Play("Open", 0, 1.0f);
    // Only the latest call is kept, while the count covers both. Left-out arguments read back as
    // layer -1 and time 0, which also shows that nothing stays over from the first call.
    animator->Play("Close");
    EXPECT_EQ(animator->currentState(), "Close");
    EXPECT_EQ(animator->currentLayer(), -1);
    EXPECT_EQ(animator->currentNormalizedTime(), 0.0f);
    EXPECT_EQ(animator->playCount(), 2);
}

}  // namespace
}  // namespace engine
