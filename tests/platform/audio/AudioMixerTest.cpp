/*
 * Checks how loud and for how long sources are heard: a voice's gain is the source's clamped
 * volume times the gains of its mixer group and the groups above it. Group levels come from the
 * group itself, a snapshot or an exposed parameter, and the tests check which of them wins. Tests
 * step time by hand with PlayerLoop and read the result from AudioVoiceLog, from the source or
 * from the mixer. The last test covers the listener's position and the fading with distance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/time/PlayerLoop.h"
#include "platform/time/Time.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

// A mixer with Master > Music and Master > SFX > Engine, SFX > UI.
class AudioMixerTest : public test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        mixer = AudioMixer::Create("Mixer");
        music = mixer->AddGroup("Music");
        sfx = mixer->AddGroup("SFX");
        engineGroup = mixer->AddGroup("Engine", sfx);
        ui = mixer->AddGroup("UI", sfx);
        ASSERT_TRUE(mixer->ExposeParameter("MusicVolume", music));
    }

    static float Db(const Ref<AudioMixer>& m, const char* name) {
        // A value that no test expects, so a GetFloat that returns true without writing anything
        // is noticed.
        float value = 1234.0f;
        EXPECT_TRUE(m->GetFloat(name, value));
        return value;
    }

    Ref<AudioMixer> mixer;
    Ref<AudioMixerGroup> music, sfx, engineGroup, ui;
};

TEST_F(AudioMixerTest, TheVoiceGainIsTheClampedVolumeTimesTheGainsDownTheGroupPath) {
    // -20 dB is a gain of 0.1, so the source volume of 0.5 should come out as 0.05.
    music->volume = -20.0f;
    Ref<AudioSource> source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    source->clip = AudioClip::Create("tune", 1000, 1, 1000, false);
    source->loop = true;
    source->volume = 0.5f;
    source->outputAudioMixerGroup = music;
    source->Play();
    Ref<AudioSource> free = GameObject::Create("Free")->AddComponent<AudioSource>();
    free->clip = source->clip;
    free->loop = true;
    free->volume = 0.5f;
    free->Play();

    const std::vector<AudioVoice> voices = AudioVoiceLog::Voices();
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_EQ(voices[0].source, source.get());
    EXPECT_NEAR(voices[0].gain, 0.05f, 1e-6f);
    EXPECT_FLOAT_EQ(voices[1].gain, 0.5f) << "a source with no group plays at gain 1";

    // No frame runs between this write and the next read, so the gain of a voice already playing
    // must follow the group levels at once.
    mixer->master()->volume = -6.0f;
    EXPECT_NEAR(AudioVoiceLog::Voices()[0].gain, 0.05f * DecibelsToGain(-6.0f), 1e-6f);
    // UI and SFX still have their starting levels, which add no change, so only the master's gain
    // is left.
    EXPECT_NEAR(ui->Gain(), DecibelsToGain(-6.0f), 1e-6f);
}

TEST_F(AudioMixerTest, AVolumeIsClampedWhenWritten) {
    Ref<AudioSource> source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    // NaN fails every comparison, so a clamp made of plain less-than and greater-than tests can
    // let it through; it is expected to become 0.
    const std::pair<float, float> cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}, {std::nanf(""), 0.0f}};
    for (const auto& [written, read] : cases) {
        source->volume = written;
        EXPECT_EQ(float(source->volume), read) << written;
    }
    source->SetVolume(7.0f);
    EXPECT_EQ(source->GetVolume(), 1.0f);
}

TEST_F(AudioMixerTest, ASetParameterOverridesSnapshotsUntilCleared) {
    Ref<AudioMixerSnapshot> quiet = mixer->AddSnapshot("Quiet");
    quiet->SetLevel(music, -30.0f);
    ASSERT_TRUE(mixer->SetFloat("MusicVolume", -10.0f));
    // A transition of zero seconds takes effect at once, without a frame. The parameter set before
    // it must still win, both by name and in the group's own level.
    quiet->TransitionTo(0.0f);
    EXPECT_FLOAT_EQ(Db(mixer, "MusicVolume"), -10.0f);
    EXPECT_FLOAT_EQ(music->Level(), -10.0f);
    ASSERT_TRUE(mixer->ClearFloat("MusicVolume"));
    EXPECT_FLOAT_EQ(Db(mixer, "MusicVolume"), -30.0f) << "cleared, the snapshot's level shows";
    EXPECT_FALSE(mixer->SetFloat("Unknown", 0.0f));
    float unused = 0.0f;
    EXPECT_FALSE(mixer->GetFloat("Unknown", unused));
    EXPECT_FALSE(mixer->ExposeParameter("MusicVolume", sfx)) << "a name is exposed once";
}

// A half-second move from -80 to 0 dB stands at -40 dB after a quarter second of the unscaled
// clock, at any time scale; in the normal mode a paused game holds it.
TEST_F(AudioMixerTest, ASnapshotTransitionIsLinearInDecibelsOnTheMixersClock) {
    struct Case {
        AudioMixerUpdateMode mode;
        float timeScale;
        float atQuarter;
    };
    const Case cases[] = {{AudioMixerUpdateMode::UnscaledTime, 1.0f, -40.0f},
                          {AudioMixerUpdateMode::UnscaledTime, 0.0f, -40.0f},
                          {AudioMixerUpdateMode::Normal, 1.0f, -40.0f},
                          {AudioMixerUpdateMode::Normal, 0.0f, -80.0f}};
    for (const Case& c : cases) {
        // Each case has its own mixer, so no parameter or snapshot carries over from the case
        // before.
        Ref<AudioMixer> m = AudioMixer::Create();
        Ref<AudioMixerGroup> g = m->AddGroup("Music");
        m->ExposeParameter("Music", g);
        m->updateMode = c.mode;
        Ref<AudioMixerSnapshot> silent = m->AddSnapshot("Silent");
        Ref<AudioMixerSnapshot> full = m->AddSnapshot("Full");
        silent->SetLevel(g, -80.0f);
        full->SetLevel(g, 0.0f);
        // Puts the group at -80 dB immediately, to give the timed transition below a known start.
        silent->TransitionTo(0.0f);
        ASSERT_FLOAT_EQ(Db(m, "Music"), -80.0f);
        Time::SetTimeScale(c.timeScale);
        full->TransitionTo(0.5f);
        PlayerLoop::RunFrames(5, 0.05);
        // Five frames of 0.05 s are half of the transition. Blending gains instead of decibels
        // would read about -6 dB here, not -40.
        EXPECT_NEAR(Db(m, "Music"), c.atQuarter, 1e-3f) << int(c.mode) << " scale " << c.timeScale;
        Time::SetTimeScale(1.0f);
        // Ten more frames make 0.5 s. The case held at time scale 0 only starts moving now and
        // needs all of them; the others are already past their end.
        PlayerLoop::RunFrames(10, 0.05);
        EXPECT_FLOAT_EQ(Db(m, "Music"), 0.0f);
        EXPECT_FLOAT_EQ(g->volume, 0.0f) << "a finished transition leaves the level in the group";
    }
}

TEST_F(AudioMixerTest, FindMatchingGroupsGivesThePathsContainingTheNameInTreeOrder) {
    Ref<AudioMixerGroup> musicUi = mixer->AddGroup("MusicUI", music);
    struct Case {
        const char* name;
        std::vector<Ref<AudioMixerGroup>> groups;
    };
    // The match is on the whole path, so "SFX" also finds the groups below it and "Master" finds
    // every group. MusicUI was added last but comes before SFX, because the order follows the tree
    // and not the time of adding.
    const Case cases[] = {{"UI", {musicUi, ui}},
                          {"SFX", {sfx, engineGroup, ui}},
                          {"Master", {mixer->master(), music, musicUi, sfx, engineGroup, ui}},
                          {"Nothing", {}}};
    for (const Case& c : cases) EXPECT_EQ(mixer->FindMatchingGroups(c.name), c.groups) << c.name;
    EXPECT_EQ(engineGroup->path(), "Master/SFX/Engine");
}

TEST_F(AudioMixerTest, OneShotsOverlapAsVoicesAndEndWithTheirClips) {
    Ref<AudioSource> source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    source->volume = 0.8f;
    Ref<AudioClip> second = AudioClip::Create("second", 1000, 1, 1000, false);
    Ref<AudioClip> half = AudioClip::Create("half", 500, 1, 1000, false);
    AudioVoiceLog::StartRecording();
    // Starts before frame 0; the second shot starts after two frames, so it is first heard in
    // frame 2.
    source->PlayOneShot(second, 0.5f);
    PlayerLoop::RunFrames(2, 0.1);
    source->PlayOneShot(half, 1.0f);
    PlayerLoop::RunFrames(10, 0.1);
    AudioVoiceLog::StopRecording();
    const std::vector<AudioVoiceLog::Frame>& frames = AudioVoiceLog::frames();
    ASSERT_EQ(frames.size(), 12u);
    EXPECT_EQ(frames[0].voices.size(), 1u);
    ASSERT_EQ(frames[2].voices.size(), 2u);
    // Each shot's own scale multiplies the source volume: 0.8 * 0.5 = 0.4 for the first and 0.8 *
    // 1.0 = 0.8 for the second.
    EXPECT_FLOAT_EQ(frames[2].voices[0].gain, 0.4f);
    EXPECT_FLOAT_EQ(frames[2].voices[1].gain, 0.8f);
    EXPECT_TRUE(frames[2].voices[1].oneShot);
    // By frame 7 the second shot has had six frames, 0.6 s, and is over, while the first has had
    // eight and stands at 0.8 s.
    EXPECT_EQ(frames[7].voices.size(), 1u) << "the half-second shot has ended";
    EXPECT_NEAR(frames[7].voices[0].time, 0.8f, 1e-4f);
    // Twelve frames are 1.2 s, past the end of the one-second clip too.
    EXPECT_TRUE(frames[11].voices.empty());
}

TEST_F(AudioMixerTest, APausedSourceResumesWhereItWas) {
    Ref<AudioSource> source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    source->clip = AudioClip::Create("second", 1000, 1, 1000, false);
    source->Play();
    PlayerLoop::RunFrames(4, 0.1);
    source->Pause();
    EXPECT_NEAR(source->time(), 0.4f, 1e-4f);
    EXPECT_FALSE(source->isPlaying());
    // Two seconds, longer than the whole clip, so a pause that let time run on would end it here.
    PlayerLoop::RunFrames(20, 0.1);
    EXPECT_TRUE(AudioVoiceLog::Voices().empty());
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.4f, 1e-4f);
    PlayerLoop::RunFrames(5, 0.1);
    EXPECT_NEAR(source->time(), 0.9f, 1e-4f);
    // Brings the played time to 1.1 s, past the end of the one-second clip.
    PlayerLoop::RunFrames(2, 0.1);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioMixerTest, AnUnloadedClipIsLoadedAgainByPlay) {
    Ref<AudioSource> source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    source->clip = AudioClip::Create("loop", 1000, 1, 1000, false);
    ASSERT_TRUE(source->clip->loaded());
    // Play must load the data again by itself, as nothing else between here and the check does.
    source->clip->UnloadAudioData();
    EXPECT_FALSE(source->clip->loaded());
    source->Play();
    EXPECT_TRUE(source->clip->loaded());
    EXPECT_TRUE(source->isPlaying());
}

// A source of distances 1..500 m heard from the listener: full up to 1 m, linear to 0 at 500 m,
// blended by its spatial blend; the listener is the active AudioListener, else the main camera.
TEST_F(AudioMixerTest, TheListenerHearsLinearlyBetweenTheDistances) {
    AudioVoice voice;
    voice.spatialBlend = 1.0f;
    struct Case {
        float distance, blend, factor;
    };
    // The fade runs over 499 m, so at 250.5 m the factor is (500 - 250.5) / 499 = 0.5. The blend
    // mixes that with 1: at 0.5 it gives 0.5 * 1 + 0.5 * 0.5 = 0.75, and at 0 distance has no
    // effect.
    const Case cases[] = {{0.5f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f},  {250.5f, 1.0f, 0.5f},
                          {500.0f, 1.0f, 0.0f}, {900.0f, 1.0f, 0.0f}, {250.5f, 0.5f, 0.75f}, {900.0f, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        voice.position = Vector3(0.0f, 0.0f, c.distance);
        voice.spatialBlend = c.blend;
        EXPECT_NEAR(AudioListener::Attenuation(voice, Vector3()), c.factor, 1e-5f) << c.distance << " " << c.blend;
    }

    // With neither a listener nor a main camera in the scene, the position falls back to the
    // origin.
    EXPECT_EQ(AudioListener::Position(), Vector3());
    Ref<GameObject> camera = GameObject::Create("Main Camera");
    camera->SetTag(std::string(Camera::kMainCameraTag));
    camera->AddComponent<Camera>();
    camera->transform()->SetPosition(Vector3(5.0f, 1.0f, 0.0f));
    EXPECT_EQ(AudioListener::Position(), Vector3(5.0f, 1.0f, 0.0f)) << "no listener: the main camera";
    Ref<GameObject> ears = GameObject::Create("Ears");
    ears->AddComponent<AudioListener>();
    ears->transform()->SetPosition(Vector3(0.0f, 2.0f, 0.0f));
    // The camera is still there, so this shows that a listener takes precedence over it.
    EXPECT_EQ(AudioListener::Position(), Vector3(0.0f, 2.0f, 0.0f));
}

}  // namespace
}  // namespace engine
