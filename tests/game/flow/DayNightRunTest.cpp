/*
 * Runs the game clock, sky, ambience and audio together through 1440 ticks and checks what they
 * did. The first test builds a sky, an audio zone and three looping sources by hand, raises the
 * world-loaded event and steps frames until its tick counter is full; it then judges the recorded
 * day and night events and the voice log. The second loads the world scene instead and samples the
 * sun's direction on each tick. Both attach their event handlers before the frames those handlers
 * have to watch.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/environment/AmbienceZone.h"
#include "game/environment/AudioManager.h"
#include "game/environment/DayNightManager.h"
#include "game/events/GameEvents.h"
#include "game/flow/GameClock.h"
#include "game/save/CloudPrefs.h"
#include "platform/scene/SceneManager.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Light.h"
#include "platform/time/PlayerLoop.h"
#include "platform/time/Time.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// 24 in-game hours from noon (offset 480, clock 240) at 2 ticks a second in 0.1 s frames: the
// clock drives the sky, the sky the ambience, and the voice log shows both.
class DayNightRunTest : public FlowTest {};

TEST_F(DayNightRunTest, ADayFromNoonCrossesDuskAndDawnOnce) {
    // Offset plus clock gives the minute of the day, 480 + 240 = 720, so the run starts at noon
    // and the first tick makes it 721.
    manager->config.clockStartOffset = 480;
    profile->GetStats()->clock = 240;
    PlacePlayerTruck(Vector3(100.0f, 0.0f, 100.0f));

    Ref<GameObject> sky = GameObject::Create("Sky");
    Ref<DayNightManager> dn = sky->AddComponent<DayNightManager>();
    dn->sunColors.SetKeys({{Color::white, 0.0f}, {Color::white, 1.0f}}, {{1.0f, 0.0f}, {1.0f, 1.0f}});
    dn->moonPhase = 2.0f;
    dn->moonPhaseStep = 1.0f;
    Ref<GameObject> pivot = GameObject::Create("SunPivot");
    pivot->transform()->SetParent(sky->transform(), false);
    dn->sunPivot = pivot->transform();
    Ref<GameObject> sun = GameObject::Create("Sun");
    sun->transform()->SetParent(pivot->transform(), false);
    sun->AddComponent<Light>();

    GameObject::Create("Zones")->AddComponent<AmbienceZoneRegistry>();
    Ref<GameObject> zoneObject = GameObject::Create("Countryside");
    // Inactive while the component is added, so isAudioZone is already set when the zone first
    // becomes active.
    zoneObject->SetActive(false);
    Ref<AmbienceZone> zone = zoneObject->AddComponent<AmbienceZone>();
    zone->isAudioZone = true;
    zoneObject->SetActive(true);

    auto makeLoop = [](const char* name) {
        Ref<AudioSource> s = GameObject::Create(name)->AddComponent<AudioSource>();
        // 2000 samples at 1000 Hz make a 2 s clip, far shorter than the run, so it has to loop.
        // Volume starts at 0, so the 0.7 checked later must come from the audio manager.
        s->clip = AudioClip::Create(name, 2000, 1, 1000, false);
        s->loop = true;
        s->volume = 0.0f;
        return s;
    };
    Ref<AudioManager> audio = GameObject::Create("Audio")->AddComponent<AudioManager>();
    audio->musicSource = makeLoop("Music");
    audio->musicSource->volume = 1.0f;
    audio->musicSource->Play();
    Ref<AudioSource> day = makeLoop("DayLoop");
    Ref<AudioSource> night = makeLoop("NightLoop");
    audio->ambienceGroups = {{0, {day}, {night}, 0.7f}};

    struct Mark {
        int frame;
        int timeOfDay;
    };
    std::vector<Mark> daybreaks, nightfalls;
    GameEvents::AddOnNightEnded([&] { daybreaks.push_back({Time::frameCount(), DayNightManager::GetTimeOfDay()}); });
    GameEvents::AddOnNightStarted([&] { nightfalls.push_back({Time::frameCount(), DayNightManager::GetTimeOfDay()}); });

    GameObject::Create("GameClock")->AddComponent<GameClock>();
    // Recording starts before the world-loaded event, so the log holds the music fade from its
    // beginning.
    AudioVoiceLog::StartRecording();
    GameEvents::GetInstance()->RaiseOnWorldScenesLoaded();
    int ticks = 0;
    GameEvents::AddOnGameClockTick([&] { ++ticks; });
    while (ticks < 1440) PlayerLoop::RunFrame(0.1);
    AudioVoiceLog::StopRecording();

    EXPECT_FLOAT_EQ(dn->tickInterval, 0.5f);
    EXPECT_EQ(profile->GetStats()->clock, 240 + 1440);
    ASSERT_EQ(daybreaks.size(), 2u);
    ASSERT_EQ(nightfalls.size(), 1u);
    EXPECT_EQ(daybreaks[0].timeOfDay, 721) << "the first tick begins the day";
    EXPECT_EQ(nightfalls[0].timeOfDay, 1081);
    // The sum of offset and clock reaches 1800 at tick 1080, and 1800 - 1440 = 360. The run ends
    // at noon again, before a second nightfall.
    EXPECT_EQ(daybreaks[1].timeOfDay, 360);
    // Two steps of 1 from 2, as many as there were daybreaks.
    EXPECT_FLOAT_EQ(dn->moonPhase, 4.0f);
    EXPECT_FLOAT_EQ(CloudPrefs::GetFloat(DayNightManager::kMoonPhaseKey), 4.0f);

    const auto& frames = AudioVoiceLog::frames();
    auto voiceGain = [](const AudioVoiceLog::Frame& f, const Ref<AudioSource>& s) {
        for (const AudioVoice& v : f.voices)
            if (v.source == s.get()) return v.gain;
        return -1.0f;  // not sounding
    };
    // The music fades out on entry: falling, then gone within the second.
    ASSERT_GT(frames.size(), 20u);
    // At 0.1 s a frame, index 5 is half a second after index 0 and index 12 is 1.2 s after it.
    EXPECT_GT(voiceGain(frames[0], audio->musicSource), voiceGain(frames[5], audio->musicSource));
    EXPECT_GT(voiceGain(frames[5], audio->musicSource), 0.0f);
    EXPECT_LT(voiceGain(frames[12], audio->musicSource), 0.0f);
    // Dusk: the day loop plays before nightfall, the night loop after it.
    auto at = [&](int frame) {
        // Searches by frame number, because the events recorded Time::frameCount() and not a
        // position in the log.
        auto it = std::find_if(frames.begin(), frames.end(), [&](const AudioVoiceLog::Frame& f) { return f.frame == frame; });
        EXPECT_NE(it, frames.end()) << frame;
        return *it;
    };
    // Ten frames are one second, or two ticks, on either side of nightfall: the change of loops
    // must be complete by then.
    const AudioVoiceLog::Frame before = at(nightfalls[0].frame - 10);
    const AudioVoiceLog::Frame after = at(nightfalls[0].frame + 10);
    EXPECT_NEAR(voiceGain(before, day), 0.7f, 1e-5f);
    EXPECT_LT(voiceGain(before, night), 0.0f);
    EXPECT_LT(voiceGain(after, day), 0.0f);
    EXPECT_NEAR(voiceGain(after, night), 0.7f, 1e-5f);
}


// The world scene's own sky: its day-and-night manager finds the sun under its pivot, the sun
// turns below the horizon at nightfall and back at daybreak, and it is the sun the renderers read.
TEST_F(DayNightRunTest, TheWorldScenesSkyTurnsItsSunThroughADay) {
    manager->config.clockStartOffset = 480;
    profile->GetStats()->clock = 240;
    PlacePlayerTruck(Vector3(100.0f, 0.0f, 100.0f));
    ASSERT_TRUE(SceneManager::LoadScene("World", LoadSceneMode::Additive));
    Ref<DayNightManager> dn = Object::FindObjectOfType<DayNightManager>();
    ASSERT_TRUE(dn) << "the world scene holds the sky";
    GameObject::Create("GameClock")->AddComponent<GameClock>();
    // One frame lets the new components start, so the manager has looked up its sun before the
    // checks.
    PlayerLoop::RunFrame(0.5);
    ASSERT_TRUE(dn->sunLight) << "the sun under the pivot";
    EXPECT_EQ(RenderSettings::ActiveSun(), dn->sunLight);

    int nights = 0, days = 0;
    // Each starts at the far end of a unit vector's range, so the samples can only pull it towards
    // the horizon.
    float lowestNoonY = 1.0f, highestMidnightY = -1.0f;
    GameEvents::AddOnNightEnded([&] { ++days; });
    GameEvents::AddOnNightStarted([&] { ++nights; });
    int ticks = 0;
    GameEvents::AddOnGameClockTick([&] {
        ++ticks;
        // Light travels down by day (forward y below 0) and up from below the horizon by night.
        const float y = RenderSettings::SunDirection().y;
        const int minute = DayNightManager::GetTimeOfDay();
        if (minute >= 660 && minute <= 780) lowestNoonY = std::min(lowestNoonY, -y);
        // Midnight is where the minute wraps from 1439 to 0, so this window needs "or" where the
        // noon window, 720 ± 60, uses "and".
        if (minute >= 1380 || minute <= 60) highestMidnightY = std::max(highestMidnightY, -y);
    });
    while (ticks < 1440) PlayerLoop::RunFrame(0.5);
    EXPECT_EQ(nights, 1);
    // A daybreak raised in the frame run before the counters were attached is not counted, so the
    // test asks for at least one.
    EXPECT_GE(days, 1);
    EXPECT_GT(lowestNoonY, 0.0f) << "the sun stands above the horizon around noon";
    EXPECT_LT(highestMidnightY, 0.0f) << "and below it around midnight";
}

}  // namespace
}  // namespace longhaul::test
