/*
 * Checks how player volumes become mixer levels, how world, pause and window events fade the
 * music, and how ambience loops follow zone weights and daylight. An event only starts a fade or a
 * snapshot change, which then advances frame by frame, so the tests raise an event and step a
 * counted number of 0.02 s frames. Running fades sit in one list of the manager and leave it when
 * they end or are stopped. Static calls such as FadeIn act on the one live manager, so the fixture
 * has to activate it first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/AudioHelpers.h"
#include "game/core/SettingsStore.h"
#include "game/environment/AmbienceZone.h"
#include "game/environment/AudioManager.h"
#include "game/events/GameEvents.h"
#include "game/ui/UIWindowManager.h"
#include "platform/time/PlayerLoop.h"
#include "platform/time/Time.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// A manager over a mixer (music and three effect groups, each exposed; a gameplay snapshot
// that puts the effects group at 0 dB and a menu snapshot at -20 dB), a music source playing at
// full volume, and 1/50 s frames.
class AudioManagerTest : public GameTest {
protected:
    static constexpr double kFrame = 0.02;

    void SetUp() override {
        GameTest::SetUp();
        AddHubs();
        mixer = AudioMixer::Create("Mixer");
        music = mixer->AddGroup("Music");
        effects = mixer->AddGroup("Effects");
        // The music name and the three sound names all have to be exposed, because Param fails the
        // test for a name that the mixer does not know.
        mixer->ExposeParameter(std::string(AudioManager::kMusicParameter), music);
        mixer->ExposeParameter(std::string(AudioManager::kSoundParameters[0]), effects);
        mixer->ExposeParameter(std::string(AudioManager::kSoundParameters[1]), mixer->AddGroup("Vehicle", effects));
        mixer->ExposeParameter(std::string(AudioManager::kSoundParameters[2]), mixer->AddGroup("Interface", effects));
        ambienceGroup = mixer->AddGroup("Ambience", effects);
        gameplay = mixer->AddSnapshot("Gameplay");
        // The two snapshots differ only in the level of this group, so reading its level tells
        // which of them is in force.
        gameplay->SetLevel(ambienceGroup, 0.0f);
        menu = mixer->AddSnapshot("Menu");
        menu->SetLevel(ambienceGroup, -20.0f);

        Ref<GameObject> object = GameObject::Create("Audio");
        // The object stays inactive until mixer, snapshots and music source are assigned, so that
        // the manager finds them when it becomes active.
        object->SetActive(false);
        audio = object->AddComponent<AudioManager>();
        aux = object->AddComponent<UIWindowManager>();
        audio->mixer = mixer;
        audio->gameplaySnapshots = {gameplay};
        audio->menuSnapshots = {menu};
        audio->musicSource = MakeSource("Music", true);
        audio->musicSource->Play();
        object->SetActive(true);
    }

    static Ref<AudioSource> MakeSource(const char* name, bool loop = true) {
        Ref<AudioSource> source = GameObject::Create(name)->AddComponent<AudioSource>();
        // A clip of 1000 samples at 1000 Hz lasts one second. Several tests run longer, so a
        // source that did not loop could stop by itself and be mistaken for one that was stopped
        // by the manager.
        source->clip = AudioClip::Create(name, 1000, 1, 1000, false);
        source->loop = loop;
        return source;
    }

    float Param(std::string_view name) const {
        // The start value is no level that any test expects, so a failed read cannot pass a
        // comparison by chance.
        float db = 1234.0f;
        EXPECT_TRUE(mixer->GetFloat(name, db)) << name;
        return db;
    }

    static void Frames(int n) { PlayerLoop::RunFrames(n, kFrame); }

    Ref<AudioMixer> mixer;
    Ref<AudioMixerGroup> music, effects, ambienceGroup;
    Ref<AudioMixerSnapshot> gameplay, menu;
    Ref<AudioManager> audio;
    Ref<UIWindowManager> aux;
};

TEST_F(AudioManagerTest, PlayerVolumesBecomeMixerLevels) {
    // Between 0 and 1 the level is 40 * volume - 40, so 0.5 gives -20 and 0.001 gives -39.96. Zero
    // leaves that line and drops to -80. Values outside the range are treated like the nearest
    // end, so 2 gives 0 and -1 gives -80.
    const std::pair<float, float> cases[] = {{0.0f, -80.0f}, {0.001f, -39.96f}, {0.5f, -20.0f},
                                             {1.0f, 0.0f},   {2.0f, 0.0f},      {-1.0f, -80.0f}};
    for (const auto& [volume, db] : cases) {
        EXPECT_NEAR(AudioManager::ToDecibels(volume), db, 1e-4f) << volume;
        AudioManager::SetMusicVolume(volume);
        AudioManager::SetSoundVolume(volume);
        EXPECT_NEAR(Param(AudioManager::kMusicParameter), db, 1e-4f) << volume;
        for (std::string_view p : AudioManager::kSoundParameters) EXPECT_NEAR(Param(p), db, 1e-4f) << p << volume;
    }
    EXPECT_EQ(mixer->updateMode, AudioMixerUpdateMode::UnscaledTime);

    // From here on the test writes only to the settings, so the manager has to pick up the change
    // by itself.
    SettingsStore::SetMusicVolume(0.5f);
    EXPECT_NEAR(Param(AudioManager::kMusicParameter), -20.0f, 1e-4f) << "a settings change applies the volumes";
    SettingsStore::SetSoundVolume(0.75f);
    EXPECT_NEAR(Param(AudioManager::kSoundParameters[2]), -10.0f, 1e-4f);
}

TEST_F(AudioManagerTest, TheSecondManagerDestroysItsObject) {
    Ref<GameObject> second = GameObject::Create("Audio2");
    second->AddComponent<AudioManager>();
    Frames(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(AudioManager::GetInstance(), audio);
}

TEST_F(AudioManagerTest, AWindowOpenedDuringTheWorldEntryFadeFadesTheMusicBack) {
    GameEvents::OnWorldScenesLoaded.Raise();
    EXPECT_TRUE(audio->ambienceActive);
    EXPECT_FALSE(aux->enabled()) << "the auxiliary behaviour is off in the world";
    Frames(25);  // half of the 1 s fade-out
    EXPECT_NEAR(float(audio->musicSource->volume), 0.5f, 0.03f);
    UIWindowManager::OnWindowOpened.Raise();
    Frames(12);  // a quarter second: halfway back
    EXPECT_NEAR(float(audio->musicSource->volume), 0.75f, 0.03f);
    // The volume rose by 0.25 in 12 * 0.02 = 0.24 s, so the remaining quarter takes about 13 more
    // frames and 20 are enough.
    Frames(20);
    EXPECT_FLOAT_EQ(float(audio->musicSource->volume), 1.0f);
    // In all 57 frames or 1.14 s have passed, more than the 1 s after which the fade-out would
    // have stopped the music. That it still plays shows that the fade-in took the place of the
    // fade-out instead of running next to it.
    EXPECT_TRUE(audio->musicSource->isPlaying());
    EXPECT_TRUE(audio->fades.empty());
}

TEST_F(AudioManagerTest, AWindowReplacingAnotherEndsWithTheMusicFadingInUnderTheMenuSnapshots) {
    // Both events come without a frame between them, so the fade and the snapshot started by the
    // first are overruled before they have advanced. The later event has to win for both.
    UIWindowManager::OnWindowClosed.Raise();
    UIWindowManager::OnWindowOpened.Raise();
    Time::SetTimeScale(0.0f);  // fades and snapshots run on unscaled time
    Frames(40);
    EXPECT_TRUE(audio->musicSource->isPlaying());
    EXPECT_FLOAT_EQ(float(audio->musicSource->volume), 1.0f);
    EXPECT_FLOAT_EQ(ambienceGroup->Level(), -20.0f);
    // The time scale is global and would otherwise stay at zero for later tests.
    Time::SetTimeScale(1.0f);
}

TEST_F(AudioManagerTest, PausingDuringTheWorldEntryFadeLetsItStopTheMusic) {
    Ref<AudioSource> day = MakeSource("Birds");
    Ref<AudioSource> night = MakeSource("Crickets");
    // A group names its zone index, its day loops, its night loops and its own volume, in that
    // order.
    audio->ambienceGroups = {{0, {day}, {night}, 1.0f}};
    day->Play();
    night->Play();
    aux->SetEnabled(false);
    GameEvents::OnWorldScenesLoaded.Raise();
    Frames(10);
    GameEvents::OnGamePaused.Raise();
    EXPECT_TRUE(aux->enabled());
    EXPECT_FALSE(audio->ambienceActive);
    EXPECT_FALSE(day->isPlaying());
    EXPECT_TRUE(night->isPlaying()) << "night loops are never stopped by the events";
    // Ten frames before the pause and 45 after it make 1.1 s, just past the 1 s fade-out. Unlike
    // an opened window, the pause leaves that fade running, so it reaches zero and stops the
    // source.
    Frames(45);
    EXPECT_FALSE(audio->musicSource->isPlaying());
    EXPECT_EQ(float(audio->musicSource->volume), 0.0f);
}

// The world loads (the music fades out over 1 s) and in the same frame a weather loop starts
// its 5 s fade-in: each fade runs to its own end.
TEST_F(AudioManagerTest, FadesOfTwoSourcesRunSideBySide) {
    Ref<AudioSource> rain = MakeSource("Rain");
    // Starting from silence makes the expected volume a plain share of the target, frames run
    // divided by 250.
    rain->volume = 0.0f;
    GameEvents::OnWorldScenesLoaded.Raise();
    AudioManager::FadeIn(rain, 0.8f, 5.0f);
    EXPECT_EQ(audio->fades.size(), 2u);
    // These 51 frames are 1.02 s, one frame beyond the music's fade, while the rain has only
    // climbed to 0.8 * 51 / 250 = 0.163.
    Frames(51);
    EXPECT_FALSE(audio->musicSource->isPlaying()) << "the music has stopped within the second";
    EXPECT_NEAR(float(rain->volume), 0.8f * 51.0f / 250.0f, 0.01f);
    Frames(200);
    EXPECT_NEAR(float(rain->volume), 0.8f, 0.8f / 250.0f) << "the last step may pass the target by one frame";
    EXPECT_TRUE(rain->isPlaying());
    EXPECT_TRUE(audio->fades.empty());
    AudioManager::FadeOut(rain, 1.0f);
    AudioManager::StopFade(rain);
    EXPECT_TRUE(audio->fades.empty());
    // 60 frames are 1.2 s, longer than the fade-out would have needed to end and stop the source.
    Frames(60);
    EXPECT_TRUE(rain->isPlaying()) << "a stopped fade-out stops nothing";
}

TEST_F(AudioManagerTest, AmbienceFollowsTheZoneWeightsAndTheDaylight) {
    Ref<AudioSource> day = MakeSource("Day");
    Ref<AudioSource> night = MakeSource("Night");
    Ref<AudioSource> alone = MakeSource("Alone");
    Ref<AudioSource> second = MakeSource("Second");
    // Two groups share zone 0, one with night loops and one without, because the daylight acts on
    // them differently. The third group belongs to zone 1.
    audio->ambienceGroups = {{0, {day}, {night}, 0.8f}, {0, {alone}, {}, 0.8f}, {1, {second}, {}, 1.0f}};
    struct Case {
        float w0, w1, daylight;
        float day, night, alone, second;
    };
    // Daylight and its complement are both divided by the larger of the two: at 0.8 the day loop
    // gets 1 * 0.8 and the night loop 0.25 * 0.8 = 0.2. A group without night loops is scaled by
    // the larger share itself, so at 0.1 the lone source gets 0.9 * 0.8 = 0.72. Zone weights are
    // divided by the largest weight, so in the last row zone 1 gets 0.25 / 0.75 = 1/3 and zone 0
    // keeps its full level.
    const Case cases[] = {
        {1.0f, 0.0f, 0.8f, 0.8f, 0.2f, 0.64f, 0.0f},
        {1.0f, 0.0f, 0.5f, 0.8f, 0.8f, 0.4f, 0.0f},
        {1.0f, 0.0f, 0.1f, 0.8f * 0.1f / 0.9f, 0.8f, 0.72f, 0.0f},
        {0.75f, 0.25f, 1.0f, 0.8f, 0.0f, 0.8f, 1.0f / 3.0f},
    };
    for (const Case& c : cases) {
        audio->ApplyAmbience({c.w0, c.w1}, c.daylight);
        EXPECT_NEAR(float(day->volume), c.day, 1e-5f) << c.daylight;
        EXPECT_NEAR(float(night->volume), c.night, 1e-5f) << c.daylight;
        EXPECT_NEAR(float(alone->volume), c.alone, 1e-5f) << c.daylight;
        EXPECT_NEAR(float(second->volume), c.second, 1e-5f) << c.daylight;
        EXPECT_EQ(second->isPlaying(), c.second > 0.001f);
    }
    // These two checks rely on the row with daylight 1 being applied last. A row added after it
    // would change what they see.
    EXPECT_FALSE(night->isPlaying()) << "silent at full daylight";
    EXPECT_FALSE(night->clip->loaded()) << "and its clip unloaded";
    audio->ApplyAmbience({1.0f, 0.0f}, 0.5f);
    EXPECT_TRUE(night->isPlaying());
    EXPECT_TRUE(night->clip->loaded());
}

TEST_F(AudioManagerTest, AGroupReadingPastTheWeightsIsSilentAndReportedOnce) {
    Ref<AudioSource> loop = MakeSource("Loop");
    loop->Play();
    audio->ambienceGroups = {{3, {loop}, {}, 1.0f}};
    audio->ApplyAmbience({0.5f, 0.5f}, 1.0f);
    // Ambience is applied again and again while the game runs, so a repeated call with the same
    // wrong index must not log a second error.
    audio->ApplyAmbience({0.5f, 0.5f}, 1.0f);
    EXPECT_EQ(CountLog(LogType::Error, "zone index 3"), 1);
    EXPECT_EQ(float(loop->volume), 0.0f);
    EXPECT_FALSE(loop->isPlaying());
}

// The frame update reads the weights at the player truck; without a truck nothing changes.
TEST_F(AudioManagerTest, TheFrameUpdateReadsTheWeightsAtThePlayerTruck) {
    AddManagerWithProfile();
    GameObject::Create("Zones")->AddComponent<AmbienceZoneRegistry>();
    Ref<GameObject> zoneObject = GameObject::Create("City");
    zoneObject->transform()->SetPosition(Vector3(1000.0f, 0.0f, 0.0f));
    zoneObject->SetActive(false);
    Ref<AmbienceZone> zone = zoneObject->AddComponent<AmbienceZone>();
    zone->isAudioZone = true;
    zone->index = 0;
    zoneObject->SetActive(true);
    Ref<AudioSource> city = MakeSource("City");
    audio->ambienceGroups = {{0, {city}, {}, 0.6f}};
    // Loading the world sets ambienceActive, and the truck is still missing at this point, so the
    // silence that follows is down to the truck.
    GameEvents::OnWorldScenesLoaded.Raise();
    Frames(2);
    EXPECT_FALSE(city->isPlaying()) << "no player truck yet";
    Ref<GameObject> truck = GameObject::Create("PlayerTruck");
    truck->transform()->SetPosition(Vector3(1000.0f, 0.0f, 0.0f));
    manager->playerTruck = truck->AddComponent<PlayerTruckController>();
    Frames(1);
    EXPECT_TRUE(city->isPlaying());
    // The only zone normalises to a weight of 1, so the group's own 0.6 comes through
    // undiminished.
    EXPECT_FLOAT_EQ(float(city->volume), 0.6f);
    Object::DestroyImmediate(truck);
    // This differs from the 0.6 that an update at the zone would set, so any further update would
    // show.
    city->volume = 0.3f;
    Frames(3);
    EXPECT_FLOAT_EQ(float(city->volume), 0.3f) << "without a truck the last volumes stay";
}

TEST_F(AudioManagerTest, OneShotsTakeTheirTwoSources) {
    Ref<AudioClip> ding = AudioClip::Create("ding", 10, 1, 1000, false);
    AudioHelpers::PlayOneShot(nullptr);
    EXPECT_EQ(CountLog(LogType::Error), 1);
    EXPECT_TRUE(audio->soundSource->plays().empty());
    // The helper plays through soundSource and the manager's own call through oneShotSource. One
    // play on each shows that neither call lands on the other's source.
    AudioHelpers::PlayOneShot(ding);
    EXPECT_TRUE(AudioManager::PlayOneShot(ding));
    ASSERT_EQ(audio->soundSource->plays().size(), 1u);
    ASSERT_EQ(audio->oneShotSource->plays().size(), 1u);
    Object::DestroyImmediate(audio->soundSource);
    AudioHelpers::PlayOneShot(ding);
    // The count includes the error logged for the null clip above, so only one is new.
    EXPECT_EQ(CountLog(LogType::Error), 2) << "a missing sound source is reported";
}

}  // namespace
}  // namespace longhaul::test
