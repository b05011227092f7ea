// The tween kit: eases, scaled and unscaled time, delays, cancelling and owners that go away.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/kits/Tween.h"
#include "platform/time/Time.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

// Gives every test a fresh owner object, to which most of the tweens are tied. The tests move time
// on with Seconds, giving the length and often the step.
class TweenTest : public test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        owner = GameObject::Create("Owner");
    }
    Ref<GameObject> owner;
};

TEST(TweenEaseTest, EasesGiveTheirValuesAtTheirPoints) {
    struct Case {
        int ease;
        float t;
        float expected;
    };
    // Ease 7 follows 4 * t^3 up to the middle, 4 * 0.015625 = 0.0625 at 0.25, and mirrors it
    // after, 1 - 0.0625 = 0.9375 at 0.75. The unknown ease 99 gives t back, and a t of 2 reads as
    // the end.
    const Case cases[] = {
        {1, 0.5f, 0.5f},   {1, 0.0f, 0.0f},   {7, 0.25f, 0.0625f}, {7, 0.5f, 0.5f}, {7, 0.75f, 0.9375f},
        {31, 0.0f, 0.0f},  {31, 1.0f, 1.0f},  {31, 0.5f, 0.5f},    {99, 0.3f, 0.3f}, {7, 2.0f, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(EvaluateTweenEase(c.ease, c.t), c.expected, 1e-6f) << "ease " << c.ease << " at " << c.t;
    }
    // Compared exactly, since the tolerance above would let through a curve that only comes close
    // to its ends.
    EXPECT_EQ(EvaluateTweenEase(31, 1.0f), 1.0f) << "exactly 1 at the end";
    EXPECT_EQ(EvaluateTweenEase(31, 0.0f), 0.0f);
}

TEST_F(TweenTest, ALinearFloatTweenReadsHalfAtHalfTimeAndCompletesOnce) {
    // Starts outside the tween's range, so a callback that never ran cannot pass for a value.
    float value = -1.0f;
    int completions = 0;
    TweenHandle tween = Tweens::Value(owner, 0.0f, 1.0f, 1.0f, [&](float v) { value = v; });
    tween.SetOnComplete([&] { ++completions; });
    EXPECT_NE(tween.id(), 0);
    Seconds(0.5, 0.05);
    EXPECT_NEAR(value, 0.5f, 1e-4f);
    EXPECT_NEAR(Tweens::LastValue(tween.id()), 0.5f, 1e-4f);
    // 1.1 seconds in all, past the end: the value must stop at exactly 1 and the extra steps must
    // not complete the tween again.
    Seconds(0.6, 0.05);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(completions, 1);
    // The handle can still be asked after its tween has ended.
    EXPECT_FALSE(tween.isActive());
}

TEST_F(TweenTest, ScaledTweensStandStillAtTimeScaleZeroAndUnscaledOnesGoOn) {
    float scaled = 0.0f, unscaled = 0.0f;
    Tweens::Value(owner, 0.0f, 1.0f, 1.0f, [&](float v) { scaled = v; });
    // Same owner, range and length as the tween above, so the ignored time scale is the only
    // difference.
    Tweens::Value(owner, 0.0f, 1.0f, 1.0f, [&](float v) { unscaled = v; }).SetIgnoreTimeScale(true);
    Time::SetTimeScale(0.0f);
    Seconds(0.5, 0.05);
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_NEAR(unscaled, 0.5f, 1e-4f);
}

TEST_F(TweenTest, ADelayedCallFiresOnceAfterItsDelay) {
    int calls = 0;
    Tweens::DelayedCall(owner, 0.5f, [&] { ++calls; });
    Seconds(0.4, 0.05);
    EXPECT_EQ(calls, 0);
    // Goes on to 1.4 seconds, far past the delay of 0.5, to show that the call does not repeat and
    // that its entry is gone.
    Seconds(1.0, 0.05);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Tweens::count(), 0);
}

TEST_F(TweenTest, CancelByIdStopsOnlyThatTweenAndTwoColourTweensOnOneOwnerBothRun) {
    Color first, second;
    float cancelled = 0.0f;
    // The two colour tweens change different channels, alpha here and red below, so each result
    // shows that its own tween ran to the end.
    Tweens::Value(owner, Color(1, 1, 1, 0), Color(1, 1, 1, 1), 1.0f, [&](const Color& c) { first = c; });
    Tweens::Value(owner, Color(0, 0, 0, 1), Color(1, 0, 0, 1), 1.0f, [&](const Color& c) { second = c; });
    TweenHandle stopped = Tweens::Value(owner, 0.0f, 1.0f, 1.0f, [&](float v) { cancelled = v; });
    Seconds(0.25, 0.05);
    // A cancelled tween stays at the value it had reached; it does not jump to its end value.
    const float before = cancelled;
    Tweens::Cancel(stopped.id());
    Seconds(1.0, 0.05);
    EXPECT_EQ(cancelled, before);
    EXPECT_EQ(first.a, 1.0f);
    EXPECT_EQ(second.r, 1.0f);

    // A tween without an update callback still runs and counts. The earlier ones have finished or
    // been cancelled by now, so the counts below see only the two new tweens.
    Tweens::Value(owner, 0.0f, 1.0f, 1.0f, nullptr);
    Tweens::Value(GameObject::Create("Other"), 0.0f, 1.0f, 1.0f, nullptr);
    Tweens::Cancel(owner);
    EXPECT_FALSE(Tweens::IsTweening(owner));
    EXPECT_EQ(Tweens::count(), 1);
    Tweens::CancelAll();
    EXPECT_EQ(Tweens::count(), 0);
}

TEST_F(TweenTest, DestroyingTheOwnerDropsItsTweensWithoutCallbacks) {
    int updates = 0, completions = 0;
    Tweens::Value(owner, 0.0f, 1.0f, 0.2f, [&](float) { ++updates; }).SetOnComplete([&] { ++completions; });
    Tweens::DelayedCall(owner, 0.1f, [&] { ++completions; });
    // The owner goes before any time has passed, so even a single update would show in the
    // counters.
    Object::DestroyImmediate(owner);
    Seconds(1.0);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(Tweens::count(), 0);
}

TEST_F(TweenTest, AThrowingCallbackIsLoggedAndTheOtherTweensGoOn) {
    float other = 0.0f;
    Tweens::Value(owner, 0.0f, 1.0f, 1.0f, [](float) { throw std::runtime_error("broken update"); });
    Tweens::Value(owner, 0.0f, 1.0f, 1.0f, [&](float v) { other = v; });
    Seconds(1.1, 0.05);
    // The callback throws on its first update and is logged once over 22 steps, so it is not
    // called again afterwards.
    EXPECT_EQ(CountLog(LogType::Exception, "broken update"), 1);
    EXPECT_EQ(other, 1.0f);
}

TEST_F(TweenTest, AMoveTakesTheTransformToItsTargetWithTheEaseAndADelay) {
    owner->transform()->SetPosition(Vector3(0, 0, 0));
    TweenHandle move = Tweens::Move(owner->transform(), Vector3(10, 0, 0), 1.0f);
    move.SetEase(TweenEase::InOutCubic).SetDelay(0.5f);
    // The target can be read by id while the tween is still waiting out its delay.
    EXPECT_EQ(Tweens::MoveTarget(move.id()).x, 10.0f);
    Seconds(0.5, 0.05);
    EXPECT_NEAR(owner->transform()->position().x, 0.0f, 1e-4f);
    // A quarter of the way after the delay the ease gives 4 * 0.25^3 = 0.0625, so x is 10 * 0.0625
    // = 0.625.
    Seconds(0.25, 0.05);
    EXPECT_NEAR(owner->transform()->position().x, 0.625f, 1e-3f);
    Seconds(1.0, 0.05);
    EXPECT_EQ(owner->transform()->position().x, 10.0f);
}

}  // namespace
}  // namespace engine
