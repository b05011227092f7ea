/*
 * Checks how the weather manager picks an effect and how a chosen effect runs through its life.
 * The draw tests call WeatherZone directly and pin the random value with SeedNextValue; the others
 * build areas, a camera and a manager and let PlayerLoop frames do the selecting. An effect blends
 * in, spends a main phase and finishes, after which a frame brings the next one; SetWeather
 * changes it without waiting for that. The events list of the fixture records the order of these
 * steps. Areas and camera must exist before the frame that is expected to select, because nothing
 * is chosen without them.
 */
#include <gtest/gtest.h>

#include "WeatherFixture.h"
#include "game/environment/AudioManager.h"
#include "platform/time/PlayerLoop.h"

namespace longhaul::test {
namespace {

using WeatherSelectionTest = WeatherTest;

TEST_F(WeatherSelectionTest, TheWalkOverANormalisedRowDrawsByTheValue) {
    struct Case {
        std::vector<float> raw;
        float x;
        int drawn;
    };
    // The draw takes the first entry whose running total reaches x. {1, 3} is scaled to 0.25 and
    // 0.75, so 0.26 passes the first entry and lands on index 1. A row of zeros stays zero: x = 0
    // still matches index 0, while 0.01 is reached by no entry and gives -1.
    const Case cases[] = {
        {{0.5f, 0.5f}, 0.3f, 0}, {{0.5f, 0.5f}, 0.7f, 1}, {{2.0f, 2.0f}, 0.3f, 0},
        {{2.0f, 2.0f}, 0.7f, 1}, {{0.0f, 0.0f}, 0.0f, 0}, {{0.0f, 0.0f}, 0.01f, -1},
        {{1.0f, 3.0f}, 0.26f, 1},
    };
    for (const Case& c : cases) {
        WeatherTransition row;
        for (float p : c.raw) row.next.push_back({MakeEffect("e"), p});
        WeatherZone::NormalizeRow(row);
        EXPECT_EQ(WeatherZone::DrawEntry(row.next, c.x), c.drawn) << c.raw[0] << "," << c.raw[1] << " at " << c.x;
    }
}

// Rows of three equal entries; the draw picks the first, second or third by the seeded value.
TEST_F(WeatherSelectionTest, ADrawnCurrentEffectThatMayNotRepeatGivesWayToTheNextEntry) {
    Ref<WeatherEffect> a = MakeEffect("A"), b = MakeEffect("B"), c = MakeEffect("C");
    const std::vector<AvailableWeather> next{{a, 1.0f}, {b, 1.0f}, {c, 1.0f}};
    Ref<WeatherZone> zone = MakeZone({Row(a, next), Row(b, next), Row(c, next)});
    struct Case {
        Ref<WeatherEffect> current;
        float low, high;
        bool canRepeat;
        Ref<WeatherEffect> expected;
    };
    // Each entry owns a third of the range, so 0.01..0.3 draws A, 0.4..0.6 draws B and 0.7..0.99
    // draws C. Only a draw of the current effect with canRepeat off moves on: in the fourth case B
    // may repeat and stays, and in the last one A is current but B was drawn, so B is kept.
    const Case cases[] = {
        {a, 0.01f, 0.3f, false, b}, {c, 0.7f, 0.99f, false, a},  // the last wraps to the first
        {b, 0.4f, 0.6f, false, c},  {b, 0.4f, 0.6f, true, b},
        {a, 0.4f, 0.6f, false, b},
    };
    for (const Case& k : cases) {
        k.current->canRepeat = k.canRepeat;
        SeedNextValue(k.low, k.high);
        EXPECT_EQ(zone->ChooseNext(k.current).get(), k.expected.get()) << Name(k.current) << " " << k.low;
        // The cases share the three effects, so the flag set for the fourth case must not carry
        // over into the fifth.
        k.current->canRepeat = false;
    }
}

// Time of day 600: N and M (windowed 1320..1440) cannot play now.
TEST_F(WeatherSelectionTest, ARefusedDrawFallsBackByItsPosition) {
    SetClock(600);
    Ref<WeatherEffect> a = MakeEffect("A"), c = MakeEffect("C");
    Ref<WeatherEffect> n = MakeWindowed("N", 1320, 1440), m = MakeWindowed("M", 1320, 1440);
    // Position 1 refused: a random pick over the zone, whose only playable row effect is A.
    Ref<WeatherZone> first = MakeZone({Row(a, {{c, 0.2f}, {n, 0.8f}})});
    // The running totals are 0.2 and 1.0, so a value in 0.5..0.9 can only land on N. C is just a
    // follower and has no row of its own, which keeps it out of the random pick.
    SeedNextValue(0.5f, 0.9f);
    EXPECT_EQ(first->ChooseNext(a).get(), a.get());
    // Position 2 refused: the entry after it (wrapping to M) is taken without a check.
    Ref<WeatherZone> second = MakeZone({Row(a, {{m, 0.1f}, {c, 0.1f}, {n, 0.8f}})});
    // With totals of 0.1, 0.2 and 1.0 the same range lands on N at position 2.
    SeedNextValue(0.5f, 0.9f);
    EXPECT_EQ(second->ChooseNext(a).get(), m.get());
    // M is outside its window as well, which proves that ChooseNext did not test the entry it fell
    // back to.
    EXPECT_FALSE(WeatherManager::CanPlayNow(m));
    // A zone without rows chooses nothing.
    EXPECT_FALSE(MakeZone({})->ChooseRandom());
}

TEST_F(WeatherSelectionTest, OfZonesWithTheLargestWeightTheFirstListedWins) {
    Ref<WeatherEffect> a = MakeEffect("A"), b = MakeEffect("B");
    Ref<WeatherZone> za = MakeZone({Row(a, {})}), zb = MakeZone({Row(b, {})});
    MakeAreas(2);
    MakeCamera();
    MakeManager({za, zb});
    PlayerLoop::RunFrame(0.1);
    ASSERT_EQ(weather->zoneWeights.size(), 2u);
    // The tie is the precondition: with unequal weights the zone check below would say nothing
    // about list order.
    EXPECT_FLOAT_EQ(weather->zoneWeights[0], weather->zoneWeights[1]);
    EXPECT_EQ(weather->currentZone.get(), za.get());
    EXPECT_EQ(weather->GetCurrentEffect().get(), a.get());
}

// Main phase 20 + 0.25 x 20 = 25 s after a 5 s blend; the sound fades in at 5 s and out at 30 s.
TEST_F(WeatherSelectionTest, AnEffectLastsItsBlendAndItsDrawnMainPhase) {
    GameObject::Create("Audio")->AddComponent<AudioManager>();
    Ref<AudioSource> source = GameObject::Create("WeatherSound")->AddComponent<AudioSource>();
    source->playOnAwake = false;
    // The clip made below is 1000 samples at 1000 Hz, one second long, so without looping it would
    // run out long before the effect ends at 30 s.
    source->loop = true;
    Ref<WeatherEffect> effect = MakeEffect("Rain", 5.0f);
    effect->iterationMinLength = 20.0f;
    effect->iterationMaxLength = 40.0f;
    effect->sound = AudioClip::Create("rain", 1000, 1, 1000, false);
    // The narrow range gives a main phase between 20 + 0.2495 x 20 = 24.99 s and 25.01 s, inside
    // the 0.02 tolerance checked below.
    SeedNextValue(0.2495f, 0.2505f);
    effect->Begin({}, source);
    EXPECT_NEAR(effect->iterationLength, 25.0f, 0.02f);
    EXPECT_EQ(source->clip.get(), effect->sound.get());
    double t = 0.0;
    double established = -1.0, ended = -1.0;
    bool playingBefore = false;
    // The 40 s limit lets an effect that never finishes fail on ended = -1 instead of looping
    // forever.
    while (t < 40.0 && ended < 0.0) {
        PlayerLoop::RunFrame(0.05);
        // No manager drives this effect, so the test ticks it by hand with the same 0.05 s as the
        // frame; the effect and the audio source then stay on one timeline.
        effect->Tick(0.05f);
        t += 0.05;
        if (established < 0.0 && effect->blend == 1.0f) established = t;
        // The line above has already set established on the frame that completes the blend, so
        // that frame, where the sound may start, is left out.
        if (established < 0.0) playingBefore = playingBefore || source->isPlaying();
        if (effect->IsFinished()) ended = t;
    }
    EXPECT_NEAR(established, 5.0, 0.06);
    EXPECT_NEAR(ended, 30.0, 0.1);
    EXPECT_FALSE(playingBefore) << "the sound starts only when the blend completes";
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(effect->GetPhase(), 1);
    PlayerLoop::RunFrames(60, 0.05);  // 3 s of the 5 s fade out
    EXPECT_TRUE(source->isPlaying());
    PlayerLoop::RunFrames(60, 0.05);
    EXPECT_FALSE(source->isPlaying()) << "faded out over 5 s";
}

// The single tick of 0.02 s is used up by the blend: phaseTime stays at 0, so the main phase does
// not begin with time already counted.
TEST_F(WeatherSelectionTest, AZeroTransitionCompletesTheBlendOnTheFirstTick) {
    Ref<WeatherEffect> effect = MakeEffect("Clear", 0.0f);
    effect->Begin({}, {});
    effect->Tick(0.02f);
    EXPECT_TRUE(effect->beginPhaseDone);
    EXPECT_FLOAT_EQ(effect->blend, 1.0f);
    EXPECT_FLOAT_EQ(effect->phaseTime, 0.0f);
}

// The missing pieces are added one at a time, each followed by frames, so the test shows that the
// camera alone is not enough and that selection comes on the first frame after the areas appear.
// The effect has a 5 s transition, yet the first one is complete at once, and "ended none" is
// raised although nothing ran before it.
TEST_F(WeatherSelectionTest, TheFirstEffectComesAtOnceWhenACameraAndZoneWeightsExist) {
    Ref<WeatherEffect> a = MakeEffect("A", 5.0f);
    MakeManager({MakeZone({Row(a, {})})});
    PlayerLoop::RunFrames(3, 0.1);
    EXPECT_FALSE(weather->GetCurrentEffect()) << "no camera yet";
    MakeCamera();
    PlayerLoop::RunFrames(3, 0.1);
    EXPECT_FALSE(weather->GetCurrentEffect()) << "no weather areas yet";
    MakeAreas(1);
    PlayerLoop::RunFrame(0.1);
    ASSERT_EQ(weather->GetCurrentEffect().get(), a.get());
    EXPECT_FLOAT_EQ(a->blend, 1.0f) << "applied without blending";
    EXPECT_EQ(events, (std::vector<std::string>{"ended none", "started A", "established A"}));
}

// Starts each test with one of two effects already current. Each effect has the other as its only
// follower, so the next choice is certain once the current one is known. The tests ask the manager
// which one the first frame chose instead of assuming it.
class WeatherSwitchTest : public WeatherTest {
protected:
    void SetUp() override {
        WeatherTest::SetUp();
        a = MakeEffect("A", 5.0f, 20.0f);
        b = MakeEffect("B", 5.0f, 20.0f);
        MakeAreas(1);
        MakeCamera();
        MakeManager({MakeZone({Row(a, {{b, 1.0f}}), Row(b, {{a, 1.0f}})})});
        PlayerLoop::RunFrame(0.1);
        // Drops the three events of the first selection so that a test sees only those it causes.
        events.clear();
    }
    Ref<WeatherEffect> a, b;
};

TEST_F(WeatherSwitchTest, AnInstantSwitchWithoutAnEffectPlacesTheNextIntoItsMainPhase) {
    const Ref<WeatherEffect> first = weather->GetCurrentEffect();
    ASSERT_TRUE(first);
    const Ref<WeatherEffect> second = first.get() == a.get() ? b : a;
    // The empty effect asks the manager to choose. The progress of 0.5 is a share of the 20 s main
    // phase, so the follower begins at 10 s; all three events are raised inside this call, with no
    // frame in between.
    weather->SetWeather(true, {}, 0.5f);
    EXPECT_EQ(weather->GetCurrentEffect().get(), second.get());
    EXPECT_FLOAT_EQ(second->blend, 1.0f);
    EXPECT_FLOAT_EQ(second->phaseTime, 10.0f) << "halfway through its 20 s main phase";
    EXPECT_EQ(events, (std::vector<std::string>{"ended " + Name(first), "started " + Name(second),
                                                "established " + Name(second)}));
}

TEST_F(WeatherSwitchTest, SetWeatherWithAnEffectBlendsItInWhateverTheFlagAndProgress) {
    const Ref<WeatherEffect> other = weather->GetCurrentEffect().get() == a.get() ? b : a;
    // Naming an effect makes the call ignore both the instant flag and the progress: the blend
    // begins at 0 and takes its full 5 s.
    weather->SetWeather(true, other, 0.5f);
    EXPECT_EQ(weather->GetCurrentEffect().get(), other.get());
    EXPECT_FLOAT_EQ(other->blend, 0.0f);
    EXPECT_FLOAT_EQ(other->phaseTime, 0.0f);
    // 49 frames reach 4.9 s and the two after them 5.1 s, so the checks sit on either side of the
    // 5 s blend and do not depend on rounding at its exact end.
    PlayerLoop::RunFrames(49, 0.1);
    EXPECT_LT(other->blend, 1.0f);
    PlayerLoop::RunFrames(2, 0.1);
    EXPECT_FLOAT_EQ(other->blend, 1.0f);
}

TEST_F(WeatherSwitchTest, OneLifeRaisesStartedEstablishedEndedInThatOrder) {
    weather->SetWeather(false, a.get() == weather->GetCurrentEffect().get() ? b : a, 0.0f);
    const Ref<WeatherEffect> blended = weather->GetCurrentEffect();
    PlayerLoop::RunSeconds(5.0 + 20.0 + 0.3, 0.1);  // blend, main phase, then the next selection
    ASSERT_GE(events.size(), 4u);
    // The first event is the end of the effect that was current before, so the comparison skips it
    // and takes the three that follow.
    const std::string name = Name(blended);
    EXPECT_EQ(std::vector<std::string>(events.begin() + 1, events.begin() + 4),
              (std::vector<std::string>{"started " + name, "established " + name, "ended " + name}));
}

// The window 1320..1440 read against the time of day (offset 0 here: the clock is the time).
TEST_F(WeatherSelectionTest, TheTimeWindowAdmitsAndTheClockTickFinishes) {
    Ref<WeatherEffect> night = MakeWindowed("Night", 1320, 1440);
    struct Case {
        int minute;
        bool allowed;
    };
    // The start minute belongs to the window and the end does not: 1440 is minute 0 of the next
    // day and is refused. Adding 1440 to each minute gives the same answer, because only the time
    // of day counts.
    for (const Case& c : {Case{1319, false}, Case{1320, true}, Case{1439, true}, Case{0, false}}) {
        SetClock(c.minute);
        EXPECT_EQ(WeatherManager::CanPlayNow(night), c.allowed) << c.minute;
        EXPECT_EQ(WeatherManager::IsEffectAllowedAt(c.minute + 1440, night), c.allowed) << c.minute;
    }
    // An empty effect has no window to break, so the time test admits it, but CanPlayNow refuses
    // it because there is nothing to play.
    EXPECT_TRUE(WeatherManager::IsEffectAllowedAt(5, {}));
    EXPECT_FALSE(WeatherManager::CanPlayNow({}));

    SetClock(1320);
    MakeAreas(1);
    MakeCamera();
    MakeManager({MakeZone({Row(night, {{night, 1.0f}})})});
    PlayerLoop::RunFrame(0.1);
    ASSERT_EQ(weather->GetCurrentEffect().get(), night.get());
    Tick(1400);
    EXPECT_FALSE(night->IsFinished()) << "a tick inside the window changes nothing";
    Tick(1440);  // minute 0
    EXPECT_TRUE(night->IsFinished());
}

// The configured offset of 720: career minute 610 is time of day 1330.
TEST_F(WeatherSelectionTest, AWindowedEffectIsChosenAndEndedByTheTimeOfDayUnderAnOffset) {
    // Window checks add this offset to the clock: 610 + 720 = 1330 lies inside 1320..1440,
    // although 610 alone does not. The later tick at 720 gives 1440, which is minute 0 and outside
    // again.
    manager->config.clockStartOffset = 720;
    Ref<WeatherEffect> night = MakeWindowed("Night", 1320, 1440);
    Ref<WeatherEffect> clear = MakeEffect("Clear");
    SetClock(610);
    MakeAreas(1);
    MakeCamera();
    MakeManager({MakeZone({Row(night, {{clear, 1.0f}})})});
    int started = 0;
    WeatherManager::AddOnWeatherStarted([&](Ref<WeatherEffect>) { ++started; });
    PlayerLoop::RunFrames(5, 0.1);
    EXPECT_EQ(weather->GetCurrentEffect().get(), night.get());
    EXPECT_EQ(started, 1) << "chosen and started once; no frame selects again";
    Tick(720);  // time of day 0
    // Either state is accepted here, as the tick may only finish Night or may already have brought
    // Clear; the frame after it settles the matter.
    EXPECT_TRUE(night->IsFinished() || weather->GetCurrentEffect().get() == clear.get());
    PlayerLoop::RunFrame(0.1);
    EXPECT_EQ(weather->GetCurrentEffect().get(), clear.get()) << "finished by the tick, Clear follows";
}

TEST_F(WeatherSelectionTest, ALaterManagerDestroysItselfAndTheFirstStaysTheInstance) {
    MakeManager({});
    // MakeManager replaces the weather member, so the first manager has to be kept here before the
    // second one is made.
    Ref<WeatherManager> first = weather;
    MakeManager({});
    Ref<WeatherManager> second = weather;
    PlayerLoop::RunFrame(0.1);
    EXPECT_EQ(WeatherManager::GetInstance().get(), first.get());
    // A Ref to a destroyed object tests as empty, which is how the removal of the second manager
    // shows.
    EXPECT_FALSE(second);
    Object::DestroyImmediate(first->gameObject());
    EXPECT_FALSE(WeatherManager::GetInstance());
}

}  // namespace
}  // namespace longhaul::test
