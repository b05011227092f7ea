// Screen fades: queued callbacks, reversing a running fade, durations, the sibling order during a
// fade, and what happens without the component or when it goes away mid-fade.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "game/ui/DialogBox.h"
#include "game/ui/PanelTransitions.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

// Each test drives the static requests against one live component. The callbacks append letters to
// `order`, so that string shows both which callbacks ran and in what sequence.
class PanelTransitionsTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        canvas = GameObject::Create("Canvas");
        Ref<GameObject> object = GameObject::Create("Fade");
        object->transform()->SetParent(canvas->transform(), false);
        object->AddComponent<Image>();
        fade = object->AddComponent<PanelTransitions>();
        Frames(1);
    }
    std::function<void()> Mark(char c) {
        return [this, c] { order += c; };
    }

    Ref<GameObject> canvas;
    Ref<PanelTransitions> fade;
    std::string order;
};

TEST_F(PanelTransitionsTest, TwoShowsMakeOneFadeAndBothCallbacksRunAtItsEndNewestFirst) {
    PanelTransitions::Show(Mark('a'));
    Seconds(0.5);
    const Coroutine running = fade->runningFade();
    PanelTransitions::Show(Mark('b'));
    // Comparing the coroutine records shows that the second request joined the running fade
    // instead of restarting it. The fade lasts 1 s from the first request: nothing has run at 0.9
    // s, and both callbacks have run by 1.2 s.
    EXPECT_EQ(fade->runningFade().record(), running.record()) << "one fade";
    Seconds(0.4);
    EXPECT_EQ(order, "");
    Seconds(0.3);
    EXPECT_EQ(order, "ba");
    EXPECT_EQ(fade->fadeState, PanelTransitions::Covered);
    EXPECT_EQ(fade->overlay->color.a, 1.0f);

    PanelTransitions::Show(Mark('c'));
    EXPECT_EQ(order, "bac") << "Show while covered runs its callback within the call";
}

TEST_F(PanelTransitionsTest, HideDuringAFadeInRunsItsCallbacksAtOnceAndFadesOutFromTheCurrentAlpha) {
    PanelTransitions::Show(Mark('i'));
    Seconds(0.4, 0.05);
    // After 0.4 s of a 1 s fade alpha is about 0.4; the tolerance leaves room for one 0.05 s
    // frame.
    EXPECT_NEAR(fade->overlay->color.a, 0.4f, 0.06f);
    const float alpha = fade->overlay->color.a;
    PanelTransitions::Hide(Mark('o'));
    EXPECT_EQ(order, "i");
    // With alpha at 0.4 the way back takes 0.4 s. This stops at 0.25 s, before the end, and the
    // next wait reaches 0.45 s, just past it.
    Seconds(alpha - 0.15, 0.05);
    EXPECT_EQ(order, "i");
    Seconds(0.2, 0.05);
    EXPECT_EQ(order, "io") << "the fade-out takes alpha x duration";
    EXPECT_EQ(fade->fadeState, PanelTransitions::Uncovered);
    EXPECT_FALSE(fade->overlay->enabled());
}

TEST_F(PanelTransitionsTest, ACallbackRequestingAFadeWhileTheQueueRunsOnlyQueues) {
    // The Hide made inside the callback finds the queue being run, so its own callback waits: the
    // count appended is 1, and 'b' follows only after the fade-out.
    PanelTransitions::Show([this] {
        order += 'a';
        PanelTransitions::Hide(Mark('b'));
        order += std::to_string(PanelTransitions::pendingCount());
    });
    Seconds(1.2);
    EXPECT_EQ(order.substr(0, 2), "a1") << "queued, not run, while the queue runs";
    Seconds(1.2);
    EXPECT_EQ(order, "a1b");
}

TEST_F(PanelTransitionsTest, DurationsFollowTheRequestsAndANegativeOneIsIgnored) {
    struct Case {
        float requested;
        float expected;
        int logs;
    };
    // The order of the cases matters. The first one sets the duration to 0.5, and the zero and
    // negative requests must then leave that value in place; only the negative one logs.
    for (const Case& c : {Case{0.5f, 0.5f, 0}, Case{0.0f, 0.5f, 0}, Case{-1.0f, 0.5f, 1}}) {
        SCOPED_TRACE(c.requested);
        const int logs = CountLog(LogType::Log, "negative fade duration");
        PanelTransitions::Show(Mark('s'), nullptr, c.requested);
        EXPECT_EQ(fade->duration, c.expected);
        EXPECT_EQ(CountLog(LogType::Log, "negative fade duration"), logs + c.logs);
        // The two waits bracket the 0.5 s duration: not covered at 0.4 s, covered at 0.6 s.
        Seconds(0.4, 0.05);
        EXPECT_NE(fade->fadeState, PanelTransitions::Covered);
        Seconds(0.2, 0.05);
        EXPECT_EQ(fade->fadeState, PanelTransitions::Covered) << "a 0.5 s fade";
        PanelTransitions::Hide(nullptr);
        // Longer than the 0.5 s fade-out, so the next case starts uncovered.
        Seconds(0.7, 0.05);
    }
}

TEST_F(PanelTransitionsTest, NothingProgressesAtTimeScaleZero) {
    Time::SetTimeScale(0.0f);
    // Runs a frame at scale zero before the request, so the fade starts from a frame without
    // scaled time.
    Frames(1);
    PanelTransitions::Show(Mark('a'));
    const float alpha = fade->overlay->color.a;
    Seconds(3.0);
    EXPECT_EQ(order, "");
    EXPECT_EQ(fade->overlay->color.a, alpha);
    EXPECT_EQ(alpha, 0.0f);
    Time::SetTimeScale(1.0f);
    Seconds(1.2);
    EXPECT_EQ(order, "a");
}

TEST_F(PanelTransitionsTest, AThrowingCallbackIsLoggedAndTheOthersRun) {
    PanelTransitions::Show(Mark('a'));
    // It sits between the other two in the queue, so 'a', which runs last in the newest-first
    // order, shows that the queue continued past the exception.
    PanelTransitions::Show([] { throw std::runtime_error("respawn failed"); });
    PanelTransitions::Show(Mark('c'));
    Seconds(1.2);
    EXPECT_EQ(order, "ca");
    EXPECT_EQ(CountLog(LogType::Error, "respawn failed"), 1);
}

TEST_F(PanelTransitionsTest, DuringAFadeTheOverlayThenTheDialogThenTheKeptTransformsEndLast) {
    Ref<DialogBox> box = GameObject::Create("Dialog")->AddComponent<DialogBox>();
    box->transform()->SetParent(canvas->transform(), false);
    Ref<Transform> first = GameObject::Create("First")->transform();
    Ref<Transform> second = GameObject::Create("Second")->transform();
    first->SetParent(canvas->transform(), false);
    second->SetParent(canvas->transform(), false);
    // Added last and so on top at first. With five children the fade has to lift the other four
    // over it, leaving "Other" at 0, the overlay at 1, the dialog at 2, and the kept transforms at
    // 3 and 4.
    GameObject::Create("Other")->transform()->SetParent(canvas->transform(), false);
    PanelTransitions::Show(nullptr, first);
    PanelTransitions::Show(nullptr, second);
    Frames(2);
    const int n = canvas->transform()->childCount();
    EXPECT_EQ(fade->transform()->GetSiblingIndex(), n - 4);
    EXPECT_EQ(box->transform()->GetSiblingIndex(), n - 3);
    EXPECT_EQ(first->GetSiblingIndex(), n - 2);
    EXPECT_EQ(second->GetSiblingIndex(), n - 1) << "the last requested on top";
    Seconds(1.2);
    EXPECT_TRUE(PanelTransitions::keepAboveOverlay().empty()) << "emptied when the queue ran";
}

TEST_F(PanelTransitionsTest, DestroyingTheComponentMidFadeRunsItsCallbacksOnceAndALaterFadeRunsNone) {
    PanelTransitions::Show(Mark('a'));
    PanelTransitions::Show(Mark('b'));
    Seconds(0.3);
    // Destruction flushes the queue in request order, unlike the end of a fade, which runs the
    // newest first.
    Object::Destroy(fade->gameObject());
    Frames(1);
    EXPECT_EQ(order, "ab") << "at once, in request order";
    EXPECT_EQ(PanelTransitions::pendingCount(), 0);

    // The queue is static and outlives the component, so a second component would run 'a' and 'b'
    // again if they had been left in it.
    Ref<GameObject> next = GameObject::Create("NextFade");
    next->AddComponent<Image>();
    next->AddComponent<PanelTransitions>();
    Frames(1);
    PanelTransitions::Show(Mark('c'));
    Seconds(1.2);
    EXPECT_EQ(order, "abc");
}

TEST_F(PanelTransitionsTest, CallbacksWithADestroyedTargetAreSkipped) {
    Ref<GameObject> owner = GameObject::Create("Owner");
    // PanelCallback ties the callback to an owner. The owner is checked when the queue runs, so
    // destroying it after the request still drops 'x'.
    PanelTransitions::Show(PanelCallback(owner, Mark('x')));
    PanelTransitions::Show(Mark('y'));
    Object::Destroy(owner);
    Seconds(1.2);
    EXPECT_EQ(order, "y");
}

// Has no fade component in the scene, so there is nothing to wait for: requests run their callback
// within the call, and the coroutine returned is not running.
class PanelTransitionsWithoutComponentTest : public engine::test::PlatformTest {};

TEST_F(PanelTransitionsWithoutComponentTest, CallbacksRunAtOnceInRequestOrder) {
    std::string order;
    PanelTransitions::Show([&] { order += 'a'; });
    PanelTransitions::Hide([&] { order += 'b'; });
    PanelTransitions::Show([&] { order += 'c'; });
    EXPECT_EQ(order, "abc");
    EXPECT_FALSE(PanelTransitions::Show(nullptr).IsRunning());
}

}  // namespace
}  // namespace longhaul
