// The animator's state table: triggers fire one transition and are consumed; booleans hold.
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/render/Animator.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class AnimatorStatesTest : public test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The Animator is added before its tables are filled, so the states and transitions must
        // be in place before the first frame steps it.
        animator = GameObject::Create("Window")->AddComponent<Animator>();
        animator->states = {{"Closed", 0.0f, false}, {"Open", 1.0f, true}, {"Covered", 0.0f, true}};
        // A row gives the source state, the target state, the parameter, whether that parameter is
        // a trigger, the value wanted of a boolean, and the blend time in seconds. "Open" names
        // both a state and the boolean that leads into and out of it.
        animator->transitions = {
            {"Closed", "Open", "Open", false, true, 0.5f},
            {"Open", "Closed", "Open", false, false, 0.0f},
            {"Open", "Covered", "Cover", true, true, 0.0f},
            {"Covered", "Open", "Uncover", true, true, 0.0f},
        };
        Frames(1);
    }
    Ref<Animator> animator;
};

TEST_F(AnimatorStatesTest, ATriggerSetOnceFiresOneTransitionAndIsConsumed) {
    animator->SetBool("Open", true);
    Frames(1);
    EXPECT_EQ(animator->currentState(), "Open");
    const int taken = animator->transitionCount();
    animator->SetTrigger("Cover");
    Frames(1);
    EXPECT_EQ(animator->currentState(), "Covered");
    EXPECT_FALSE(animator->IsTriggerSet("Cover")) << "consumed";
    // Covered is left only through Uncover, which is not set here, so three more frames must add
    // no transition.
    Frames(3);
    EXPECT_EQ(animator->transitionCount(), taken + 1);
}

TEST_F(AnimatorStatesTest, ResetTriggerBeforeTheStepFiresNone) {
    animator->SetBool("Open", true);
    Frames(1);
    const int taken = animator->transitionCount();
    animator->SetTrigger("Cover");
    animator->ResetTrigger("Cover");
    Frames(2);
    EXPECT_EQ(animator->currentState(), "Open");
    EXPECT_EQ(animator->transitionCount(), taken);
}

TEST_F(AnimatorStatesTest, AlphaBlendsOverTheTransitionsDuration) {
    EXPECT_EQ(animator->currentState(), "Closed");
    EXPECT_FALSE(animator->currentActive());
    animator->SetBool("Open", true);
    // Five steps of 0.05 s cover half of the 0.5 s blend from alpha 0 to 1, so alpha is near 0.5;
    // the wide bounds allow for a step more or less.
    Seconds(0.25, 0.05);
    EXPECT_GT(animator->currentAlpha(), 0.3f);
    EXPECT_LT(animator->currentAlpha(), 0.7f);
    Seconds(0.5, 0.05);
    EXPECT_EQ(animator->currentAlpha(), 1.0f);
    animator->SetBool("Open", false);
    // The way back has a duration of 0, so a single frame brings alpha to exactly 0.
    Frames(1);
    EXPECT_EQ(animator->currentState(), "Closed");
    EXPECT_EQ(animator->currentAlpha(), 0.0f);
}

}  // namespace
}  // namespace engine
