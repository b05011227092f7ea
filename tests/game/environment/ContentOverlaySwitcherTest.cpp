/*
 * Checks how the switcher gathers scene objects in a content container, hides them while its
 * overlay is shown and brings them back. The fixture attaches two loose pieces to a holder that is
 * both moved and turned. The tests then look at the containers, the kept world pose, each hide
 * mode with its restore, and the clearing of the content.
 */
#include <gtest/gtest.h>

#include "game/environment/ContentOverlaySwitcher.h"
#include "platform/render/MeshRenderer.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// A switcher away from the origin with two content pieces, each with a renderer; the second
// piece's renderer sits on an inactive grandchild.
class ContentOverlaySwitcherTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Ref<GameObject> holder = GameObject::Create("Garage");
        holder->transform()->SetPosition({5.0f, 1.0f, 2.0f});
        // With a turned and shifted holder, attaching a piece without keeping its world pose would
        // visibly move it; at the origin such a mistake would go unnoticed.
        holder->transform()->SetRotation(Quaternion::Euler(0.0f, 30.0f, 0.0f));
        switcher = holder->AddComponent<ContentOverlaySwitcher>();
        first = GameObject::Create("Truck");
        first->transform()->SetPosition({1.0f, 2.0f, 3.0f});
        firstRenderer = first->AddComponent<MeshRenderer>();
        second = GameObject::Create("Trailer");
        Ref<GameObject> hidden = GameObject::Create("Hidden");
        hidden->transform()->SetParent(second->transform());
        hiddenRenderer = hidden->AddComponent<MeshRenderer>();
        // The renderer sits under an inactive object, so the restore test shows whether inactive
        // children are searched as well.
        hidden->SetActive(false);
        switcher->AttachAll({first, second});
    }

    Ref<ContentOverlaySwitcher> switcher;
    Ref<GameObject> first, second;
    Ref<MeshRenderer> firstRenderer, hiddenRenderer;
};

TEST_F(ContentOverlaySwitcherTest, ContainersAreMadeOnFirstUseWithAnIdentityLocalTransform) {
    const Ref<Transform> overlay = switcher->GetOverlayContainer();
    const Ref<Transform> content = switcher->GetContentContainer();
    for (const Ref<Transform>& container : {overlay, content}) {
        EXPECT_EQ(container->parent(), switcher->transform());
        EXPECT_EQ(container->localPosition(), Vector3::zero);
        EXPECT_EQ(container->localRotation(), Quaternion::identity);
        EXPECT_EQ(container->localScale(), Vector3::one);
    }
    EXPECT_EQ(switcher->GetOverlayContainer(), overlay);
    EXPECT_EQ(switcher->GetContentContainer(), content);
    // Two children after repeated calls show that each container is made once and then reused.
    EXPECT_EQ(switcher->transform()->childCount(), 2);
    EXPECT_TRUE(switcher->IsOverlayVisible());
    EXPECT_FALSE(switcher->HasOverlayChildren());
    EXPECT_TRUE(switcher->HasContentChildren());
}

TEST_F(ContentOverlaySwitcherTest, AttachKeepsTheWorldPoseAndWhereTheObjectCameFrom) {
    EXPECT_LT(Vector3::Distance(first->transform()->position(), {1.0f, 2.0f, 3.0f}), 1e-4f);
    EXPECT_EQ(first->transform()->parent(), switcher->GetContentContainer());
    ASSERT_EQ(switcher->attached.size(), 2u);
    // The flag is kept beside the reference because an empty reference alone could also mean a
    // parent that was destroyed in the meantime.
    EXPECT_TRUE(switcher->attached[0].hadNoParent);
    EXPECT_FALSE(switcher->attached[0].originalParent);
    EXPECT_EQ(switcher->GetContentObjects(), (std::vector<Ref<GameObject>>{first, second}));

    Object::DestroyImmediate(first);
    // A destroyed piece drops out of the list, so callers do not receive empty references.
    EXPECT_EQ(switcher->GetAttachedObjects(), std::vector<Ref<GameObject>>{second});
}

TEST_F(ContentOverlaySwitcherTest, ShowingTheOverlayHidesTheContentByItsMode) {
    struct Case {
        int mode;
        bool firstActive, firstRendererOn, hiddenRendererOn;
        int errors;
    };
    // Mode 0 leaves the content showing, 1 turns off the renderers of active pieces and 2
    // deactivates the pieces themselves. Mode 3 is unknown: it logs an error and hides nothing,
    // but the overlay still appears.
    for (const Case c : {Case{0, true, true, true, 0}, Case{1, true, false, true, 0}, Case{2, false, true, true, 0},
                         Case{3, true, true, true, 1}}) {
        switcher->hideMode = c.mode;
        // The log keeps growing through the loop, so each case compares against the count taken
        // before it.
        const int errorsBefore = CountLog(LogType::Error, "hide mode");
        switcher->SetOverlayVisible(true);
        EXPECT_TRUE(switcher->IsOverlayVisible());
        EXPECT_EQ(first->activeSelf(), c.firstActive) << c.mode;
        EXPECT_EQ(second->activeSelf(), c.firstActive) << c.mode;
        EXPECT_EQ(firstRenderer->enabled(), c.firstRendererOn) << c.mode;
        EXPECT_EQ(hiddenRenderer->enabled(), c.hiddenRendererOn) << "an inactive piece is left alone, mode " << c.mode;
        EXPECT_EQ(CountLog(LogType::Error, "hide mode") - errorsBefore, c.errors) << c.mode;

        // Restoring activates the children and enables every renderer, even one off before.
        hiddenRenderer->SetEnabled(false);
        // The restore is the same after every mode, and it also leaves all pieces switched on for
        // the next case.
        switcher->SetOverlayVisible(false);
        EXPECT_FALSE(switcher->IsOverlayVisible());
        EXPECT_TRUE(first->activeSelf() && second->activeSelf());
        EXPECT_TRUE(firstRenderer->enabled());
        EXPECT_TRUE(hiddenRenderer->enabled());
    }
}

TEST_F(ContentOverlaySwitcherTest, ClearContentDestroysAtOnceAndOverlayComponentsFollowTheChildren) {
    Ref<GameObject> sign = GameObject::Create("Sign");
    Ref<MeshRenderer> signRenderer = sign->AddComponent<MeshRenderer>();
    sign->transform()->SetParent(switcher->GetOverlayContainer());
    GameObject::Create("Bare")->transform()->SetParent(switcher->GetOverlayContainer());
    const std::vector<Ref<Renderer>> components = switcher->GetOverlayComponents();
    // There is one entry per overlay child, and a child without a renderer gives an empty one, so
    // positions in the list match the children.
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[0], Ref<Renderer>(signRenderer));
    EXPECT_FALSE(components[1]);

    switcher->ClearContent();
    EXPECT_FALSE(switcher->HasContentChildren());
    // No frame runs in between, so the pieces must be gone as soon as the call returns.
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_TRUE(switcher->GetAttachedObjects().empty());
}

}  // namespace
}  // namespace longhaul::test
