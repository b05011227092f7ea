// The rest overlay (its bar in real time, the colour keys, the rest, the clock and the fade-out)
// and the rest-zone popup (its zone visibility, engine panels and confirmation).
#include <gtest/gtest.h>

#include "game/career/ServiceDefinition.h"
#include "game/core/MeterEvents.h"
#include "game/flow/GameClock.h"
#include "game/screens/MeterARecoveryPopup.h"
#include "game/screens/TimeSkipOverlay.h"
#include "platform/ui/Image.h"
#include "support/GameFixture.h"

namespace longhaul {
namespace {

// Makes one colour step for the overlay: the colour applies from the bar value given as threshold,
// that value included.
std::shared_ptr<OverlayColourKey> Key(float threshold, Color colour) {
    auto key = std::make_shared<OverlayColourKey>();
    key->threshold = threshold;
    key->colour = colour;
    return key;
}

// Passing false for active lets a test add components and fill their fields before the object is
// first switched on.
Ref<GameObject> Child(const Ref<GameObject>& parent, std::string name, bool active = true) {
    Ref<GameObject> object = GameObject::Create(std::move(name));
    object->transform()->SetParent(parent->transform(), false);
    object->SetActive(active);
    return object;
}

// Sets the overlay between two siblings under one canvas, so that its moves to the front and to
// the back show up in its sibling index. The overlay starts hidden and Play switches it on.
class RestScreensTest : public test::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        clock = GameObject::Create("GameClock")->AddComponent<GameClock>();
        canvas = GameObject::Create("Canvas");
        Child(canvas, "Behind");
        Ref<GameObject> overlayObject = Child(canvas, "Overlay", false);
        overlay = overlayObject->AddComponent<TimeSkipOverlay>();
        overlay->progressSlider = Child(overlayObject, "Bar")->AddComponent<Slider>();
        overlay->fillGraphic = Child(overlayObject, "Fill")->AddComponent<Image>();
        Child(canvas, "InFront");
        // A round maximum keeps the expected values simple: nine tenths of the meter is exactly
        // 9000.
        stats().meterAMax = 10000;
        Frames(1);
    }
    // Takes a share from 0 to 1 of the maximum, not an absolute meter value.
    void SetMeterA(float share) { stats().meterA = share * stats().meterAMax; }
    float bar() const { return overlay->progressSlider->value(); }

    const Color red{1, 0, 0, 1}, yellow{1, 1, 0, 1}, green{0, 1, 0, 1};
    Ref<GameClock> clock;
    Ref<GameObject> canvas;
    Ref<TimeSkipOverlay> overlay;
};

TEST_F(RestScreensTest, TheBarRunsFromTheMeterLevelToTheRestedLevelInRealTime) {
    struct Case {
        float meterA;
        int restoreFully;
        float start, end;
    };
    // The bar shows what is left above the meter, so a share of 0.4 starts it at 0.6. A full rest
    // runs it to 1. A partial rest runs it to 0.1, but a bar that starts beyond that, as at 0.5,
    // stays where it is.
    for (const Case& c : {Case{0.4f, 1, 0.6f, 1.0f}, Case{0.95f, 0, 0.05f, 0.1f}, Case{0.5f, 0, 0.5f, 0.5f}}) {
        SCOPED_TRACE(c.meterA);
        SetMeterA(c.meterA);
        // Game time stands still here, so the bar can only move if it counts real time.
        Time::SetTimeScale(0.0f);
        overlay->Play(c.restoreFully);
        EXPECT_NEAR(bar(), c.start, 1e-4f);
        Seconds(1.0);
        // The run takes about two seconds, so after one the bar is halfway: from 0.6 to 1.0 that
        // is 0.8.
        EXPECT_NEAR(bar(), (c.start + c.end) / 2, 0.02f);
        EXPECT_TRUE(overlay->isPlaying);
        Seconds(1.1);
        EXPECT_NEAR(bar(), c.end, 0.02f);
        // The fade-out follows the time scale, unlike the bar. It must be running again or the
        // overlay would never hide and the next case would begin on top of this one.
        Time::SetTimeScale(1.0f);
        Seconds(3.0);
        EXPECT_FALSE(overlay->gameObject()->activeSelf());
    }
}

TEST_F(RestScreensTest, TheLastKeyReachedColoursTheFillAndNoKeyReachedLeavesIt) {
    overlay->colourKeys = {Key(0.0f, red), Key(0.5f, yellow), Key(0.8f, green)};
    overlay->gameObject()->SetActive(true);
    struct Case {
        float value;
        Color expected;
    };
    // The keys stand in rising order. A value of 0.6 has reached 0 and 0.5 but not 0.8, so yellow
    // wins; a value of 0 already reaches the key at 0.
    for (const Case& c : {Case{0.6f, yellow}, Case{0.0f, red}, Case{0.9f, green}}) {
        overlay->progressSlider->SetValue(c.value);
        overlay->ApplyColourKeys();
        EXPECT_EQ(overlay->fillGraphic->color, c.expected) << c.value;
    }
    // The value 0.2 lies below the only key, so the fill keeps the green from the last case above.
    overlay->colourKeys = {Key(0.5f, red)};
    overlay->progressSlider->SetValue(0.2f);
    overlay->ApplyColourKeys();
    EXPECT_EQ(overlay->fillGraphic->color, green);
}

TEST_F(RestScreensTest, PlayStopsTheClockShowsInFrontAndRestsThenRestartsTheClock) {
    SetMeterA(0.5f);
    const int clockBefore = stats().clock;
    int saves = 0;
    [[maybe_unused]] auto token = GameEvents::AddOnProfileSaved([&] { ++saves; });
    ASSERT_TRUE(clock->IsRunning());
    overlay->Play(0);
    EXPECT_FALSE(clock->IsRunning());
    EXPECT_TRUE(overlay->gameObject()->activeSelf());
    // The last sibling is drawn on top, so the overlay covers the rest of the canvas while it
    // plays.
    EXPECT_EQ(overlay->transform()->GetSiblingIndex(), canvas->transform()->childCount() - 1);
    EXPECT_TRUE(TimeSkipOverlay::IsPlaying());
    // Just past the two seconds of the bar, when the rest is applied, the profile saved and the
    // clock started again.
    Seconds(2.1);
    // A partial rest: meter A at int(0.9 x maximum), the clock a tenth of the rest time on.
    EXPECT_EQ(stats().meterA, 9000.0f);
    EXPECT_GE(stats().clock, clockBefore);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(clock->IsRunning());
    EXPECT_TRUE(TimeSkipOverlay::IsPlaying()) << "still playing through the pause after the rest";
    // Now 2.6 seconds in, the pause is over. The overlay no longer counts as playing although its
    // object stays active until the fade is done.
    Seconds(0.5);
    EXPECT_FALSE(TimeSkipOverlay::IsPlaying()) << "the fade-out has started";
    EXPECT_TRUE(overlay->gameObject()->activeSelf());
    Seconds(2.1);
    EXPECT_FALSE(overlay->gameObject()->activeSelf());
    // Once hidden, the overlay goes behind its siblings.
    EXPECT_EQ(overlay->transform()->GetSiblingIndex(), 0);
    EXPECT_EQ(overlay->fillGraphic->color.a, 1.0f) << "the graphics are opaque again for the next play";
}

TEST_F(RestScreensTest, TheFadeOutStandsStillAtTimeScaleZero) {
    SetMeterA(0.2f);
    overlay->Play(1);
    // This passes the bar and the pause, so the fade has begun. The next half second at normal
    // speed brings the alpha below 1.
    Seconds(2.7);
    ASSERT_FALSE(overlay->isPlaying);
    Seconds(0.5);
    Time::SetTimeScale(0.0f);
    Frames(1);
    // The alpha is taken after a frame at time scale zero, so both values compared come from
    // stopped time.
    const float alpha = overlay->fillGraphic->color.a;
    EXPECT_LT(alpha, 1.0f);
    Seconds(3.0);
    EXPECT_EQ(overlay->fillGraphic->color.a, alpha);
    EXPECT_TRUE(overlay->gameObject()->activeSelf());
    EXPECT_EQ(stats().meterA, 0.0f) << "a full rest empties meter A";
}

TEST_F(RestScreensTest, WithoutAnInstanceNothingPlays) {
    // The static query has to answer false with no overlay left, without reaching for a destroyed
    // one.
    Object::DestroyImmediate(overlay->gameObject());
    EXPECT_FALSE(TimeSkipOverlay::IsPlaying());
}

// Adds the popup to the overlay scene. Zone kind 1 is the popup's own rest zone, kind 2 stands for
// another one, and exited is 0 on entering and 1 on leaving. The truck is placed because the popup
// reads its engine state.
class MeterARecoveryPopupTest : public RestScreensTest {
protected:
    void SetUp() override {
        RestScreensTest::SetUp();
        Ref<GameObject> root = Child(canvas, "RestPopup", false);
        popup = root->AddComponent<MeterARecoveryPopup>();
        popup->panel = Child(root, "Panel", false);
        popup->engineRunningPanel = Child(popup->panel, "Running", false);
        popup->readyPanel = Child(popup->panel, "Ready", false);
        popup->meterSlider = Child(popup->panel, "Meter")->AddComponent<Slider>();
        popup->overlay = overlay;
        popup->service = ScriptableObject::CreateInstance<ServiceDefinition>();
        popup->service->price = 250;
        // The popup is switched on only after its panels, overlay and service are set, so it never
        // runs with half of them.
        root->SetActive(true);
        PlacePlayerTruck();
        Frames(1);
    }
    void Zone(int kind, int exited) { TruckEvents::GetInstance()->RaiseOnServiceZoneTrigger(kind, Ref<Object>(), exited); }
    bool shown() const { return popup->panel->activeSelf(); }
    Ref<MeterARecoveryPopup> popup;
};

TEST_F(MeterARecoveryPopupTest, ItsOwnZoneShowsItAndANestedZoneTakesTheScreenUntilLeft) {
    struct Step {
        int kind, exited;
        bool shown;
    };
    // Another zone outside the rest zone changes nothing.
    for (const Step& s : {Step{2, 0, false}, Step{2, 1, false}, Step{1, 0, true}, Step{2, 0, false}, Step{2, 1, true},
                          Step{1, 0, true}, Step{1, 1, false}, Step{2, 1, false}}) {
        // The steps share one popup, so their order matters. Entering zone 2 inside zone 1 hides
        // the panel and leaving it shows the panel again, but after zone 1 has been left, leaving
        // zone 2 must not bring it back.
        Zone(s.kind, s.exited);
        EXPECT_EQ(shown(), s.shown) << s.kind << " exited " << s.exited;
    }
}

TEST_F(MeterARecoveryPopupTest, TheEnginePanelsFollowTheEngineState) {
    Zone(1, 0);
    // No engine event has been raised by the test yet, so the panels must match the truck's actual
    // state from the start.
    const bool running = manager->playerTruck->IsEngineRunning();
    EXPECT_EQ(popup->engineRunningPanel->activeSelf(), running);
    EXPECT_EQ(popup->readyPanel->activeSelf(), !running);
    struct Step {
        int state;
        bool running;
    };
    // States 1 and 2 count as running, 0 and 3 as not. Exactly one of the two panels is active at
    // a time, and the last step checks the way back from stopped to running.
    for (const Step& s : {Step{1, true}, Step{2, true}, Step{3, false}, Step{0, false}, Step{1, true}}) {
        TruckEvents::GetInstance()->RaiseOnEngineStateChanged(s.state);
        EXPECT_EQ(popup->engineRunningPanel->activeSelf(), s.running) << s.state;
        EXPECT_EQ(popup->readyPanel->activeSelf(), !s.running) << s.state;
    }
}

TEST_F(MeterARecoveryPopupTest, TheSliderFollowsMeterAEveryFrame) {
    Zone(1, 0);
    // The meter changes after the popup has opened and no event reports it, so the slider must
    // read it each frame. It shows the share itself, not the remainder as the overlay's bar does.
    SetMeterA(0.3f);
    Frames(1);
    EXPECT_NEAR(popup->meterSlider->value(), 0.3f, 1e-5f);
}

TEST_F(MeterARecoveryPopupTest, ConfirmPaysWithoutABalanceCheckPlaysAFullRestReportsAndHides) {
    stats().money = 100;
    SetMeterA(0.6f);
    std::vector<float> reported;
    [[maybe_unused]] auto token = MeterEvents::AddOnMeterAChanged([&](float ratio) { reported.push_back(ratio); });
    Zone(1, 0);
    popup->Confirm();
    // 100 minus the price of 250: the money may go below zero.
    EXPECT_EQ(stats().money, -150);
    EXPECT_TRUE(overlay->isPlaying);
    EXPECT_TRUE(overlay->restoreFully);
    ASSERT_EQ(reported.size(), 1u);
    // The ratio reported is the level before the rest, since the meter is emptied only when the
    // overlay's bar has finished.
    EXPECT_NEAR(reported[0], 0.6f, 1e-6f);
    EXPECT_FALSE(shown());
    Seconds(2.1);
    EXPECT_LT(stats().meterA, 100.0f) << "emptied by the rest (the restarted clock grows it again with the truck out)";
}

TEST_F(MeterARecoveryPopupTest, ConfirmWithoutServiceSettingsChargesNothingAndSaysSo) {
    stats().money = 100;
    popup->service = nullptr;
    // Confirm is called directly, without entering the zone. With no service there is no price to
    // take, so the money stays at 100 and a warning is logged.
    popup->Confirm();
    EXPECT_EQ(stats().money, 100);
    EXPECT_TRUE(log().Contains(LogType::Warning, "no service settings"));
}

}  // namespace
}  // namespace longhaul
