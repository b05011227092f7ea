// The map panel's button helpers: the legend's animator toggle and the click sound.
#include <gtest/gtest.h>

#include "game/environment/AudioManager.h"
#include "game/ui/AnimatorBoolToggle.h"
#include "game/ui/UIClickSound.h"
#include "platform/assets/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

class SmallUiHelpersTest : public GameTest {};

TEST_F(SmallUiHelpersTest, ToggleFlipsTheAnimatorsBoolAndTwiceRestoresIt) {
    Ref<GameObject> legend = GameObject::Create("Legend");
    Ref<AnimatorBoolToggle> toggle = legend->AddComponent<AnimatorBoolToggle>();
    // No animator is assigned yet. The press must log one error and return without touching
    // anything.
    toggle->Toggle();
    EXPECT_EQ(CountLog(LogType::Error, "no animator"), 1);

    toggle->animator = legend->AddComponent<Animator>();
    // The parameter has to start as false, otherwise the two presses below would prove the
    // opposite of what they are meant to.
    ASSERT_FALSE(toggle->animator->GetBool(AnimatorBoolToggle::kParameter));
    toggle->Toggle();
    EXPECT_TRUE(toggle->animator->GetBool(AnimatorBoolToggle::kParameter));
    toggle->Toggle();
    EXPECT_FALSE(toggle->animator->GetBool(AnimatorBoolToggle::kParameter));
}

TEST_F(SmallUiHelpersTest, PlayWithoutAClipWritesOneLineAndWithOnePlaysItOnce) {
    // The audio manager exists before the button is used, so the missing clip is the only thing
    // that can stop the sound.
    Ref<AudioManager> audio = GameObject::Create("Audio")->AddComponent<AudioManager>();
    Ref<UIClickSound> click = GameObject::Create("Button")->AddComponent<UIClickSound>();
    click->Play();
    EXPECT_EQ(CountLog(LogType::Error, "no clip"), 1);
    // The test assigns no source, so the manager has to supply one. ASSERT ends the test here,
    // before the pointer is used.
    ASSERT_TRUE(audio->soundSource);
    EXPECT_TRUE(audio->soundSource->plays().empty());

    click->clip = AudioClip::Create("click", 10, 1, 1000, false);
    click->Play();
    // The size is asserted before the first entry is read, because an empty list has no element 0.
    ASSERT_EQ(audio->soundSource->plays().size(), 1u);
    EXPECT_TRUE(audio->soundSource->plays()[0].oneShot);
    EXPECT_EQ(audio->soundSource->plays()[0].clip.get(), click->clip.get());
}

}  // namespace
}  // namespace longhaul::test
