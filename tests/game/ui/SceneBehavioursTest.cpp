/*
 * Checks small scene components by driving them with game events, simulated time and direct calls,
 * then reading the state they leave on their objects. The colour grading part first tests the pure
 * table from minutes to blend and texture, then the component that applies it on a clock tick.
 * Components that act over time are checked just before and just after their limit. Several tests
 * change global switches such as the time scale, the debug build flag or the quality level, so the
 * order of those calls matters within a test.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/core/SettingsStore.h"
#include "game/services/FacebookService.h"
#include "game/ui/SceneBehaviours.h"
#include "platform/assets/Texture2D.h"
#include "platform/services/ScriptedSocialBackend.h"
#include "platform/ui/Image.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

using Lut = TimeOfDayGrading::Lut;

// The rows mix steady stretches, such as 0.8 at both 23:00 and 1:00, with times where the blend
// depends on the minute. Between 6:30 and 6:45 the texture changes from Twilight to Day while the
// blend goes from 0.0 to 0.099, so both results are checked together.
TEST(TimeOfDayGradingTest, TheTableGivesBlendAndTextureByHoursAndHundredths) {
    struct Case {
        int hour, minute;
        float blend;
        Lut lut;
    };
    for (const Case& c : {Case{5, 0, 0.3f, Lut::Twilight}, Case{12, 0, 0.2f, Lut::Day}, Case{23, 0, 0.8f, Lut::Night},
                          Case{3, 45, 0.399f, Lut::Night}, Case{4, 15, 0.15f, Lut::Twilight}, Case{6, 45, 0.099f, Lut::Day},
                          Case{20, 45, 0.399f, Lut::Night}, Case{6, 30, 0.0f, Lut::Twilight}, Case{19, 0, 0.3f, Lut::Twilight},
                          Case{1, 0, 0.8f, Lut::Night}}) {
        // A later day gives the same time of day.
        for (int day : {0, 3}) {
            // Day 3 at 4:15 is 4320 + 255 = 4575 minutes. TimeOfDay has to drop the whole days, so
            // that this gives the same result as 255.
            const int minutes = day * 1440 + c.hour * 60 + c.minute;
            const TimeOfDayGrading::Blend b = TimeOfDayGrading::BlendFor(TimeOfDayGrading::TimeOfDay(minutes));
            EXPECT_NEAR(b.amount, c.blend, 1e-5f) << c.hour << ":" << c.minute;
            EXPECT_EQ(b.lut, c.lut) << c.hour << ":" << c.minute;
        }
    }
}

class SceneBehavioursTest : public CareerTest {};

TEST_F(SceneBehavioursTest, GradingFollowsTheClockAndRunsOnlyAboveQualityOne) {
    Ref<GameObject> camera = GameObject::Create("Camera");
    // The camera stays inactive until the effect and the three textures are assigned, so the
    // grading component does not wake with empty references.
    camera->SetActive(false);
    Ref<ColorGradingEffect> effect = camera->AddComponent<ColorGradingEffect>();
    Ref<TimeOfDayGrading> grading = camera->AddComponent<TimeOfDayGrading>();
    grading->grading = effect;
    grading->twilightLut = Object::Create<Texture2D>(4, 4);
    grading->dayLut = Object::Create<Texture2D>(4, 4);
    grading->nightLut = Object::Create<Texture2D>(4, 4);
    camera->SetActive(true);
    Frames(1);  // the game manager picks its first quality level
    // Going through level 2 makes the step to level 1 a real change, whatever level the first
    // frame picked.
    SettingsStore::ApplyQualityLevel(2);
    SettingsStore::ApplyQualityLevel(1);
    EXPECT_FALSE(effect->enabled());

    // Noon: the career clock plus the configured start offset.
    stats().clock = 12 * 60 - manager->config.clockStartOffset;
    GameEvents::GetInstance()->RaiseOnGameClockTick();
    // The blend and texture are updated even while the effect is disabled. The picture is
    // therefore right at once when the quality is raised later.
    EXPECT_NEAR(effect->blendAmount, 0.2f, 1e-5f);
    EXPECT_EQ(effect->lookupTexture, grading->dayLut);

    SettingsStore::ApplyQualityLevel(2);
    EXPECT_TRUE(effect->enabled());
    // Eleven hours after noon: 720 + 660 = 1380 minutes.
    stats().clock += 11 * 60;  // 23:00
    GameEvents::GetInstance()->RaiseOnGameClockTick();
    EXPECT_NEAR(effect->blendAmount, 0.8f, 1e-5f);
    EXPECT_EQ(effect->lookupTexture, grading->nightLut);
}

// The fade starts with the spawn event. The overlay must still be partly visible after 0.5 s and
// fully transparent by 1.1 s.
TEST_F(SceneBehavioursTest, TheSpawnFadeReachesTransparentAfterOneSecond) {
    Ref<Image> overlay = GameObject::Create("Overlay")->AddComponent<Image>();
    overlay->gameObject()->AddComponent<FadeOnTruckSpawn>();
    GameEvents::GetInstance()->RaiseOnPlayerTruckSpawned();
    Seconds(0.5);
    EXPECT_GT(overlay->color.a, 0.0f);
    Seconds(0.6);
    EXPECT_FLOAT_EQ(overlay->color.a, 0.0f);
}

TEST_F(SceneBehavioursTest, SelfDestructGoesAfterItsLifetimeAndNotWhilePaused) {
    Ref<GameObject> object = GameObject::Create("Spark");
    object->AddComponent<SelfDestruct>();
    Time::SetTimeScale(0.0f);
    // Six seconds would outlast the lifetime if real time counted, so survival here shows that the
    // countdown uses scaled time.
    Seconds(6.0);
    EXPECT_TRUE(object);
    Time::SetTimeScale(1.0f);
    // The object is alive after 4.5 s of game time and gone after 5.5 s. A Ref to a destroyed
    // object tests as false, which is how the end is seen.
    Seconds(4.5);
    EXPECT_TRUE(object);
    Seconds(1.0);
    EXPECT_FALSE(object);
}

TEST_F(SceneBehavioursTest, TheDevelopmentObjectLeavesReleaseBuildsAndAddsCurrencyQuietly) {
    for (bool debugBuild : {true, false}) {
        Debug::SetDebugBuild(debugBuild);
        Ref<DebugOnlyObject> tool = GameObject::Create("Dev")->AddComponent<DebugOnlyObject>();
        // The object switches itself off during its first frame, not at the moment it is added.
        Frames(1);
        EXPECT_EQ(tool->gameObject()->activeSelf(), debugBuild);
    }
    // The loop ended with the flag false, in which case a new tool would switch itself off.
    Debug::SetDebugBuild(true);
    Ref<DebugOnlyObject> tool = GameObject::Create("Dev")->AddComponent<DebugOnlyObject>();
    const int money = stats().money;
    const int second = stats().secondCurrency;
    tool->amount = 250;
    // Type 1 pays into money and type 2 into the second currency. The amount is the same for both,
    // so a mix-up would show in the totals below.
    tool->currencyType = 1;
    tool->AddCurrency();
    tool->currencyType = 2;
    tool->AddCurrency();
    EXPECT_EQ(stats().money, money + 250);
    EXPECT_EQ(stats().secondCurrency, second + 250);
    // Neither grant may cause a profile save.
    EXPECT_EQ(saves, 0);
}

TEST_F(SceneBehavioursTest, ThePauseButtonRaisesThePauseEvent) {
    int paused = 0;
    HandlerToken token = GameEvents::AddOnGamePaused([&] { ++paused; });
    GameObject::Create("Pause")->AddComponent<PauseButton>()->Press();
    EXPECT_EQ(paused, 1);
    // The handler captures a local counter by reference, and the event is static. It must be
    // removed before the counter goes out of scope.
    GameEvents::RemoveOnGamePaused(token);
}

TEST_F(SceneBehavioursTest, TheHighlightColoursOptionIPlusOne) {
    Ref<OptionHighlight> highlight = GameObject::Create("Options")->AddComponent<OptionHighlight>();
    // Backgrounds and foregrounds alternate, so option n has its background at 2n and its
    // foreground at 2n + 1. The fields count from 1 while Highlight counts from 0: index 0 colours
    // background1 and foreground1.
    Ref<Graphic>* slots[] = {&highlight->background1, &highlight->foreground1, &highlight->background2,
                             &highlight->foreground2, &highlight->background3, &highlight->foreground3};
    for (Ref<Graphic>* slot : slots) *slot = GameObject::Create("Graphic")->AddComponent<Image>();
    highlight->selectedBackground = Color(1, 0, 0, 1);
    highlight->normalBackground = Color(0, 0, 1, 1);
    highlight->selectedForeground = Color(1, 1, 0, 1);
    highlight->normalForeground = Color(0, 1, 1, 1);
    // Indexes 3 and -1 match no option, so all three pairs must go back to the normal colours.
    for (int index : {0, 1, 2, 3, -1}) {
        highlight->Highlight(index);
        for (int option = 0; option < 3; ++option) {
            const bool selected = option == index;
            EXPECT_EQ((*slots[2 * option])->color, selected ? highlight->selectedBackground : highlight->normalBackground)
                << index << " " << option;
            EXPECT_EQ((*slots[2 * option + 1])->color, selected ? highlight->selectedForeground : highlight->normalForeground)
                << index << " " << option;
        }
    }
}

TEST_F(SceneBehavioursTest, AHeightFollowerOfATargetWithoutParentCountsZeroAndWarnsOnce) {
    Ref<Transform> target = GameObject::Create("Target")->transform();
    target->SetLocalPosition(Vector3(1, 2, 3));
    Ref<FollowTargetHeight> follower = GameObject::Create("Follower")->AddComponent<FollowTargetHeight>();
    follower->transform()->SetLocalPosition(Vector3(7, 0, 9));
    follower->target = target;
    // Three frames pass without a parent, yet the warning may be logged only once.
    Frames(3);
    // Only the height is taken over: 0 for the missing parent plus the target's local 2. The
    // follower keeps its own x and z.
    EXPECT_EQ(follower->transform()->localPosition(), Vector3(7, 2, 9));
    EXPECT_EQ(CountLog(LogType::Warning, FollowTargetHeight::kNoParentWarning), 1);

    Ref<Transform> parent = GameObject::Create("Parent")->transform();
    parent->SetLocalPosition(Vector3(0, 5, 0));
    // With false the target keeps its local position, so its local height is still 2 and the sum
    // becomes 5 + 2 = 7.
    target->SetParent(parent, false);
    target->SetLocalRotation(Quaternion::Euler(0, 30, 0));
    Frames(1);
    EXPECT_EQ(follower->transform()->localPosition(), Vector3(7, 7, 9));
    EXPECT_EQ(follower->transform()->localRotation(), target->localRotation());
}

TEST_F(SceneBehavioursTest, TheSocialButtonHidesOnceLoggedInAndSkipsLoginInTestMode) {
    auto social = SocialService::Install(std::make_shared<ScriptedSocialBackend>());
    GameObject::Create(std::string(FacebookService::kObjectName))->AddComponent<FacebookService>();
    Ref<SocialLoginButton> button = GameObject::Create("Login")->AddComponent<SocialLoginButton>();
    Frames(1);
    EXPECT_TRUE(button->gameObject()->activeSelf());

    AnalyticsManager::GetInstance()->testMode = true;
    Debug::SetDebugBuild(true);
    // The count is taken just before the press, so that calls made during start-up do not matter.
    const size_t calls = social->calls().size();
    button->Press();
    EXPECT_EQ(CountLog(LogType::Log, SocialLoginButton::kTestModeLine), 1);
    EXPECT_EQ(social->calls().size(), calls);

    social->SetInitialized(true);
    social->SetLoggedIn(true);
    // The button notices the login on the next frame without an event or a press.
    Frames(1);
    EXPECT_FALSE(button->gameObject()->activeSelf());
}

}  // namespace
}  // namespace longhaul::test
