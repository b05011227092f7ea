/*
 * Checks the record a source keeps of its plays, when clips end at different pitches, how pausing
 * and stopping interact, and how group gains scale the volume. Time moves only when a test runs
 * frames through PlayerLoop, so play times follow from the frame count. One test stands apart from
 * audio: it checks a toggle's change notifications and the layout rebuild counter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/time/PlayerLoop.h"
#include "platform/time/Time.h"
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
    // A null clip is ignored like the Play without a clip above: neither adds a record, so the
    // count below is 2.
    source->PlayOneShot(nullptr);
    EXPECT_TRUE(source->isPlaying());
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    // Read after Stop, which ends playback but leaves the record as it was.
    ASSERT_EQ(source->plays().size(), 2u);
    EXPECT_EQ(source->plays()[0].clip, loop);
    EXPECT_FALSE(source->plays()[0].oneShot);
    EXPECT_FLOAT_EQ(source->plays()[0].volume, 0.5f);
    EXPECT_EQ(source->plays()[1].clip, shot);
    EXPECT_TRUE(source->plays()[1].oneShot);
    // The record holds the resulting loudness: source volume 0.5 times the shot's scale 0.5.
    EXPECT_FLOAT_EQ(source->plays()[1].volume, 0.25f);
    EXPECT_FLOAT_EQ(source->plays()[1].pitch, 1.2f);
    EXPECT_EQ(source->plays()[1].position, Vector3(1.0f, 2.0f, 3.0f));
}

// A one-second clip at various pitches, watched in 0.05 s frames: it ends after length / |pitch|
// of the unscaled clock, a loop never does, and a paused game does not hold it.
TEST_F(AudioRecordsTest, AClipThatDoesNotLoopEndsAfterItsLengthAtThePitch) {
    struct Case {
        float pitch;
        bool loop;
        float timeScale;
        double ends;  // seconds; 0 for never within the watch
    };
    const Case cases[] = {
        {1.0f, false, 1.0f, 1.0}, {2.0f, false, 1.0f, 0.5}, {0.5f, false, 1.0f, 2.0}, {-1.0f, false, 1.0f, 1.0},
        {1.0f, false, 0.0f, 1.0}, {1.0f, true, 1.0f, 0.0},  {0.0f, false, 1.0f, 0.0},
    };
    const Ref<AudioClip> second = AudioClip::Create("second", 1000, 1, 1000, false);
    for (const Case& c : cases) {
        Ref<AudioSource> source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
        source->clip = second;
        source->pitch = c.pitch;
        source->loop = c.loop;
        Time::SetTimeScale(c.timeScale);
        source->Play();
        // The clock keeps running from case to case, so times are measured from this play and not
        // from zero.
        const double start = Time::unscaledTimeAsDouble();
        // Sixty frames of 0.05 s watch for 3 s, well past the latest expected end at 2 s.
        for (int frame = 0; frame < 60; ++frame) {
            PlayerLoop::RunFrame(0.05);
            const double t = Time::unscaledTimeAsDouble() - start;
            // Summed frame times may land just before or just after the end, so this frame could
            // go either way. The cases that do not end use 0 and skip nothing, because t is at
            // least 0.05.
            if (std::fabs(t - c.ends) < 0.01) continue;  // the frame of the end itself
            const bool playing = c.ends == 0.0 || t < c.ends;
            ASSERT_EQ(source->isPlaying(), playing) << "pitch " << c.pitch << " loop " << c.loop << " t " << t;
        }
        Time::SetTimeScale(1.0f);
    }

    // The pitch read at each look counts from the look before; playing again starts over.
    Ref<AudioSource> source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    source->clip = second;
    source->Play();
    PlayerLoop::RunFrames(8, 0.05);
    EXPECT_TRUE(source->isPlaying()) << "0.4 s of the clip played";
    source->pitch = 2.0f;
    // Five frames at pitch 2 add 0.5 s to the 0.4 s already played. Applying the new pitch to all
    // 0.65 s since Play would give 1.3 s and end the clip too early.
    PlayerLoop::RunFrames(5, 0.05);
    EXPECT_TRUE(source->isPlaying()) << "0.4 + 0.5 s played";
    PlayerLoop::RunFrames(2, 0.05);
    EXPECT_FALSE(source->isPlaying()) << "0.4 + 0.7 s played";
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    // Both calls to Play on this source are recorded, the restart included.
    EXPECT_EQ(source->plays().size(), 2u);
}

TEST_F(AudioRecordsTest, AToggleNotifiesOnlyRealChangesThroughItsSetter) {
    Ref<Toggle> toggle = GameObject::Create("Toggle")->AddComponent<Toggle>();
    std::vector<bool> seen;
    toggle->AddValueChangedListener([&](bool on) { seen.push_back(on); });
    toggle->SetIsOn(true);
    toggle->SetIsOn(true);
    toggle->SetIsOnWithoutNotify(false);
    // Notifies again because the silent call before it really turned the toggle off; the repeated
    // true further up changed nothing and stayed quiet.
    toggle->SetIsOn(true);
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
    // The counter is shared by all tests in the process, so only its rise is checked.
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
    // Stopping a paused source must clear the pause as well, so that the next Play starts it
    // normally.
    source->Stop();
    EXPECT_FALSE(source->isPaused());
    source->Play();
    EXPECT_TRUE(source->isPlaying());

    // Each group's gain scales what plays in it and below it.
    Ref<AudioMixer> mixer = AudioMixer::Create();
    mixer->master()->volume = -6.0206f;                 // 0.5
    Ref<AudioMixerGroup> sfx = mixer->AddGroup("Sfx");
    sfx->volume = -1.9382f;                             // 0.8
    source->volume = 0.5f;
    source->outputAudioMixerGroup = sfx;
    // Source 0.5, group 0.8 and master 0.5 multiply to 0.2.
    EXPECT_NEAR(source->MixedVolume(), 0.2f, 1e-4f);
    source->volume = 3.0f;
    // With 3.0 held to 1 the product is 1 * 0.8 * 0.5 = 0.4; without the clamp it would be 1.2.
    EXPECT_NEAR(source->MixedVolume(), 0.4f, 1e-4f) << "the source volume is clamped to 0..1";
}

}  // namespace
}  // namespace engine
