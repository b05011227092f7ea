#include <gtest/gtest.h>

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/Toggle.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class AudioRecordsTest : public test::PlatformTest {};

TEST_F(AudioRecordsTest, ASourceLogsWhatItPlaysWhereAndHowLoud) {
    Ref<GameObject> object = GameObject::Create("Speaker");
    object->transform()->SetPosition(Vector3(1.0f, 2.0f, 3.0f));
    Ref<AudioSource> source = object->AddComponent<AudioSource>();
    source->volume = 0.5f;
    source->pitch = 1.2f;
    source->Play();
    EXPECT_FALSE(source->isPlaying()) << "nothing to play without a clip";
    Ref<AudioClip> loop = AudioClip::Create("loop", 100, 1, 1000, false);
    Ref<AudioClip> shot = AudioClip::Create("shot", 100, 1, 1000, false);
    source->clip = loop;
    source->Play();
    source->PlayOneShot(shot, 0.5f);
    source->PlayOneShot(nullptr);
    EXPECT_TRUE(source->isPlaying());
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    ASSERT_EQ(source->plays().size(), 2u);
    EXPECT_EQ(source->plays()[0].clip, loop);
    EXPECT_FALSE(source->plays()[0].oneShot);
    EXPECT_FLOAT_EQ(source->plays()[0].volume, 0.5f);
    EXPECT_EQ(source->plays()[1].clip, shot);
    EXPECT_TRUE(source->plays()[1].oneShot);
    EXPECT_FLOAT_EQ(source->plays()[1].volume, 0.25f);
    EXPECT_FLOAT_EQ(source->plays()[1].pitch, 1.2f);
    EXPECT_EQ(source->plays()[1].position, Vector3(1.0f, 2.0f, 3.0f));
}

TEST_F(AudioRecordsTest, AToggleNotifiesOnlyRealChangesThroughItsSetter) {
    Ref<Toggle> toggle = GameObject::Create("Toggle")->AddComponent<Toggle>();
    std::vector<bool> seen;
    toggle->AddValueChangedListener([&](bool on) { seen.push_back(on); });
    toggle->SetIsOn(true);
    toggle->SetIsOn(true);
    toggle->SetIsOnWithoutNotify(false);
    toggle->SetIsOn(true);
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
    const int before = LayoutRebuilder::requests();
    LayoutRebuilder::MarkLayoutForRebuild();
    EXPECT_EQ(LayoutRebuilder::requests(), before + 1);
}

TEST_F(AudioRecordsTest, PauseHoldsAPlayingSourceAndGroupsScaleItsVolume) {
    Ref<AudioSource> source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    source->Pause();
    EXPECT_FALSE(source->isPaused()) << "only a playing source pauses";
    source->clip = AudioClip::Create("loop", 100, 1, 1000, false);
    source->Play();
    source->Pause();
    EXPECT_TRUE(source->isPaused());
    EXPECT_FALSE(source->isPlaying());
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    source->Pause();
    source->Stop();
    EXPECT_FALSE(source->isPaused());
    source->Play();
    EXPECT_TRUE(source->isPlaying());

    // Each group's volume scales what plays in it and below it; a loop counts each group once.
    Ref<AudioMixerGroup> master = AudioMixerGroup::Create("Master");
    Ref<AudioMixerGroup> sfx = AudioMixerGroup::Create("Sfx");
    master->volume = 0.5f;
    sfx->volume = 0.8f;
    sfx->parent = master;
    source->volume = 0.5f;
    source->outputAudioMixerGroup = sfx;
    EXPECT_FLOAT_EQ(source->MixedVolume(), 0.2f);
    master->parent = sfx;
    EXPECT_FLOAT_EQ(AudioMixerGroup::ChainVolume(sfx), 0.4f);
    source->volume = 3.0f;
    master->parent = nullptr;
    EXPECT_FLOAT_EQ(source->MixedVolume(), 0.4f) << "volumes are clamped to 0..1";
}

}  // namespace
}  // namespace engine
