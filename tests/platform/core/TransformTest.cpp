/*
 * Builds small hierarchies of game objects and checks the poses, flags and active states that
 * their transforms report. World values are set on a parent and read back through a child, or the
 * other way round, so both directions of the conversion are covered. Expected vectors are worked
 * out by hand and compared within a small tolerance, because rotations go through floating-point
 * quaternions. The later tests cover refused cycles, change flags, and enabling or disabling by
 * reparenting.
 */
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

using TransformTest = test::PlatformTest;

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(TransformTest, WorldValuesComposeThroughParents) {
    auto parent = GameObject::Create("parent");
    auto child = GameObject::Create("child");
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    parent->transform()->SetLocalScale({2, 2, 2});
    child->transform()->SetParent(parent->transform(), false);
    // Local z 1 is scaled to 2, turned onto +X and added to the parent's x 10, which gives world x
    // 12.
    child->transform()->SetLocalPosition({0, 0, 1});

    // Local forward of a parent turned 90 degrees about Y points along world +X.
    ExpectNear(child->transform()->position(), {12, 0, 0});
    ExpectNear(child->transform()->forward(), Vector3::right);
    ExpectNear(child->transform()->lossyScale(), {2, 2, 2});
    ExpectNear(child->transform()->eulerAngles(), {0, 90, 0});
    ExpectNear(parent->transform()->InverseTransformPoint({12, 0, 0}), {0, 0, 1});
    ExpectNear(parent->transform()->localToWorldMatrix().MultiplyPoint3x4({0, 0, 1}), {12, 0, 0});

    // The offset from the parent is (0, 4, 0) in world space. The turn about Y leaves it alone and
    // the scale of 2 halves it, so local y is 2.
    child->transform()->SetPosition({10, 4, 0});
    ExpectNear(child->transform()->localPosition(), {0, 2, 0});
}

TEST_F(TransformTest, SetParentKeepsTheWorldPoseOrTheLocalOneAsAsked) {
    auto parent = GameObject::Create("parent");
    parent->transform()->SetPosition({0, 5, 0});
    parent->transform()->SetRotation(Quaternion::Euler(0, 0, 90));
    auto a = GameObject::Create("a");
    auto b = GameObject::Create("b");
    a->transform()->SetPosition({1, 2, 3});
    b->transform()->SetPosition({1, 2, 3});

    // The parent is turned 90 degrees about Z, so keeping the world pose means the local rotation
    // has to cancel that turn.
    a->transform()->SetParent(parent->transform(), true);
    ExpectNear(a->transform()->position(), {1, 2, 3});
    ExpectNear(a->transform()->eulerAngles(), {0, 0, 0});

    b->transform()->SetParent(parent->transform(), false);
    ExpectNear(b->transform()->localPosition(), {1, 2, 3});
    EXPECT_EQ(parent->transform()->childCount(), 2);
    EXPECT_EQ(b->transform()->GetSiblingIndex(), 1);
    // b was attached after a and so had index 1; moving it to the front makes it child 0.
    b->transform()->SetAsFirstSibling();
    EXPECT_EQ(parent->transform()->GetChild(0), b->transform());
    EXPECT_EQ(parent->transform()->Find("a"), a->transform());
    EXPECT_EQ(b->transform()->root(), parent->transform());

    // Without a second argument the world pose is kept, so a does not jump when it leaves the
    // parent.
    a->transform()->SetParent(nullptr);
    ExpectNear(a->transform()->position(), {1, 2, 3});
    EXPECT_EQ(parent->transform()->childCount(), 1);
}

TEST_F(TransformTest, ACycleInTheHierarchyIsRefused) {
    auto a = GameObject::Create("a");
    auto b = GameObject::Create("b");
    b->transform()->SetParent(a->transform());
    // a is already the parent of b, so this call would close a loop. It must leave a without a
    // parent and log one error.
    a->transform()->SetParent(b->transform());
    EXPECT_FALSE(a->transform()->parent());
    EXPECT_EQ(CountLog(LogType::Error, "child of itself"), 1);
}

TEST_F(TransformTest, HasChangedIsSetByAnyMoveIncludingAParents) {
    auto parent = GameObject::Create("parent");
    auto child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform());
    // The flags stay set until someone clears them, so both are cleared before each move under
    // test.
    parent->transform()->hasChanged = false;
    child->transform()->hasChanged = false;

    parent->transform()->Translate({1, 0, 0});
    EXPECT_TRUE(parent->transform()->hasChanged);
    EXPECT_TRUE(child->transform()->hasChanged);

    child->transform()->hasChanged = false;
    parent->transform()->hasChanged = false;
    // A change travels down the hierarchy, not up: the parent's flag must stay false.
    child->transform()->Rotate({0, 10, 0});
    EXPECT_TRUE(child->transform()->hasChanged);
    EXPECT_FALSE(parent->transform()->hasChanged);
}

TEST_F(TransformTest, RotateTranslateAndLookAt) {
    auto go = GameObject::Create("t");
    Transform& t = *go->transform();
    t.Rotate({0, 90, 0});
    t.Translate({0, 0, 2});  // self space: along the rotated forward
    ExpectNear(t.position(), {2, 0, 0});
    t.Translate({0, 0, 2}, Space::World);
    ExpectNear(t.position(), {2, 0, 2});

    t.LookAt({2, 0, 10});
    ExpectNear(t.forward(), Vector3::forward);
    // A quarter turn about Y maps (x, z) to (z, -x), so (2, 2) becomes (2, -2). The object itself
    // turns as well, from facing +Z to 90 degrees.
    t.RotateAround({0, 0, 0}, Vector3::up, 90);
    ExpectNear(t.position(), {2, 0, -2});
    ExpectNear(t.eulerAngles(), {0, 90, 0});
}

TEST_F(TransformTest, ReparentingUnderAnInactiveParentDisablesTheChild) {
    struct Counter : MonoBehaviour {
        void OnEnable() override { ++enables; }
        void OnDisable() override { ++disables; }
        int enables = 0, disables = 0;
    };
    auto off = GameObject::Create("off");
    off->SetActive(false);
    auto child = GameObject::Create("child");
    auto counter = child->AddComponent<Counter>();
    child->transform()->SetParent(off->transform());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_EQ(counter->disables, 1);
    child->transform()->SetParent(nullptr);
    EXPECT_TRUE(child->activeInHierarchy());
    // The first enable came from adding the component to an active object, the second from leaving
    // the inactive parent.
    EXPECT_EQ(counter->enables, 2);
}

}  // namespace
}  // namespace engine
