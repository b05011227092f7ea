/*
 * Checks how the state of a truck turns into sound: engine speed, throttle, clutch, wheel slip,
 * surface, pedals and collisions go in, and volumes, pitches and recorded plays of the audio
 * sources come out. The fixture lets the truck run one frame so that the audio builds its sources,
 * then switches the components off and returns everything to a quiet state. Each test writes a few
 * inputs and calls UpdateEvents, UpdateLoops or a collision handler itself. Sounds that start or
 * stop come mostly from the first, continuous loops from the second. One volume scale lies over
 * all of it, and many expected values are the unscaled volume times that scale, applied once.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TruckBodyFixture.h"
#include "game/core/SettingsStore.h"
#include "game/events/UIEvents.h"
#include "game/vehicle/Clutch.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/TruckAudio.h"
#include "platform/assets/Resources.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collision.h"

namespace longhaul::test {
namespace {

// The 6x4 test truck with a drivetrain, an input source and the truck audio, every clip set. After
// the first frame everything but the audio is switched off, so the tests write the drivetrain's,
// the input's and the wheels' state themselves and step the audio directly.
class TruckAudioTest : public TruckBodyTest {
protected:
    // The order matters. The components and clips go onto a switched-off object, so the audio
    // finds every clip and the mixer group in place when the first frame builds its sources. Only
    // after that frame are the components disabled, since otherwise the drivetrain or wheels could
    // overwrite what a test has just written. Idle() comes last and clears what the frame left
    // behind.
    void SetUp() override {
        TruckBodyTest::SetUp();
        truck = Truck(6000.0f, true);
        truck.object->SetActive(false);
        drivetrain = truck.object->AddComponent<Drivetrain>();
        input = truck.object->AddComponent<TestThrottleSource>();
        input->drivetrain = drivetrain;
        audio = truck.object->AddComponent<TruckAudio>();
        for (Ref<AudioClip>* slot : Clips()) *slot = AudioClip::Create("clip", 10, 1, 1000, false);
        mixer = AudioMixerGroup::Create("Truck");
        audio->mixerGroup = mixer;
        truck.object->SetActive(true);
        Frames(1);
        for (const auto& w : truck.wheels) w->SetEnabled(false);
        truck.chassis->SetEnabled(false);
        drivetrain->SetEnabled(false);
        input->SetEnabled(false);
        audio->SetEnabled(false);
        // The tests set the brake and anti-lock state on this object, so the audio has to read
        // from the very same one.
        audio->input = input;
        Idle();
    }

    // Pointers to the component's own clip fields, so that SetUp can fill them in a loop. They are
    // valid only while the audio component exists, and it must have been added before this is
    // called.
    std::vector<Ref<AudioClip>*> Clips() const {
        TruckAudio& a = *audio;
        return {&a.engineLoadClip, &a.engineIdleClip, &a.starterClip, &a.engineStopClip, &a.hornClip, &a.whineClip,
                &a.brakeClip,      &a.tyreClip,       &a.heavyImpactClip, &a.impactClip, &a.contactClip, &a.absClip,
                &a.shiftClip,      &a.speedClip,      &a.surfaceClip1,  &a.surfaceClip2, &a.surfaceClip3};
    }
    // All 25 sources: 13 single ones, then one tyre and one surface source for each of the six
    // wheels. The order is fixed, and the muting test relies on that when it matches play counts
    // taken earlier to the same sources by index.
    std::vector<Ref<AudioSource>> Sources() const {
        TruckAudio& a = *audio;
        std::vector<Ref<AudioSource>> all = {a.engineLoadSource, a.engineIdleSource, a.starterSource, a.engineStopSource,
                                             a.hornSource,       a.whineSource,      a.brakeSource,   a.heavyImpactSource,
                                             a.impactSource,     a.contactSource,    a.absSource,     a.shiftSource,
                                             a.speedSource};
        all.insert(all.end(), a.tyreSources.begin(), a.tyreSources.end());
        all.insert(all.end(), a.surfaceSources.begin(), a.surfaceSources.end());
        return all;
    }

    // A quiet truck: engine off, no pedals, wheels still and off the ground, on surface 0.
    void Idle() {
        Drivetrain& d = *drivetrain;
        d.maxRpm = 6000.0f;
        d.idleRpm = 1000.0f;
        d.rpm = 0.0f;
        d.throttle = 0.0f;
        d.starterHeld = false;
        d.totalRatio = 0.0f;
        d.topGearRatio = 3.0f;
        d.clutch->SetEngagement(1.0f);
        input->brake = 0.0f;
        input->absActive = false;
        // Clears the memory that the engine has run. With the rpm at 0, a flag left set by the
        // first frame would make the next UpdateEvents play the stop sound and upset the counts.
        audio->engineRan = false;
        truck.chassis->forwardSpeed = 0.0f;
        for (const auto& w : truck.wheels) {
            w->grounded = false;
            w->angularVelocity = 0.0f;
            w->slipSpeedCombined = 0.0f;
            w->surfaceType = 0;
        }
    }
    // One update by hand, events before loops, in place of the frame the disabled component no
    // longer gets.
    void Step() {
        audio->UpdateEvents();
        audio->UpdateLoops();
    }
    // A collision of the truck's body at that relative velocity against a contact normal.
    std::shared_ptr<Collision> Hit(Vector3 velocity, Vector3 normal) const {
        auto c = std::make_shared<Collision>();
        c->relativeVelocity = velocity;
        ContactPoint contact;
        contact.normal = normal;
        contact.thisCollider = truck.object->GetComponent<BoxCollider>();
        c->contacts.push_back(contact);
        return c;
    }
    // Counts each play since the source was built, including any from the set-up frame. Tests that
    // could be affected compare with an earlier count.
    static int Plays(const Ref<AudioSource>& s) { return static_cast<int>(s->plays().size()); }

    TruckBody truck;
    Ref<Drivetrain> drivetrain;
    Ref<TestThrottleSource> input;
    Ref<TruckAudio> audio;
    Ref<AudioMixerGroup> mixer;
};

// Separates three kinds of source at start-up. The engine, whine, brake, speed and tyre loops
// already run, so later updates only have to move volume and pitch. The horn is set to loop but
// waits for its button, and the surface loops wait for a wheel to reach their surface. Each source
// is a child of the truck, and a tyre's source sits at its wheel's position.
TEST_F(TruckAudioTest, BuildsEverySourceOnceRoutedToTheMixerWithTheLoopsRunningSilent) {
    ASSERT_EQ(audio->tyreSources.size(), 6u);
    ASSERT_EQ(audio->surfaceSources.size(), 6u);
    for (const Ref<AudioSource>& s : Sources()) {
        ASSERT_TRUE(s);
        EXPECT_EQ(s->outputAudioMixerGroup, mixer);
        EXPECT_FALSE(s->playOnAwake);
        EXPECT_EQ(s->transform()->parent(), truck.object->transform());
    }
    for (const Ref<AudioSource>& s : {audio->engineLoadSource, audio->engineIdleSource, audio->whineSource,
                                      audio->brakeSource, audio->speedSource, audio->tyreSources[0]}) {
        EXPECT_TRUE(s->loop && s->isPlaying());
    }
    EXPECT_TRUE(audio->hornSource->loop);
    EXPECT_FALSE(audio->hornSource->isPlaying());
    EXPECT_FALSE(audio->surfaceSources[0]->isPlaying());
    EXPECT_EQ(audio->surfaceSources[0]->clip, audio->surfaceClip1);
    EXPECT_EQ(audio->tyreSources[5]->transform()->localPosition(), truck.wheels[5]->transform()->localPosition());
    // A loop starts silent; a one-shot source waits.
    const Ref<AudioSource> loop = audio->CreateSource(audio->tyreClip, true, true, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(loop->loop && loop->isPlaying());
    EXPECT_EQ(loop->volume, 0.0f);
    EXPECT_EQ(loop->transform()->localPosition(), Vector3(1.0f, 2.0f, 3.0f));
    const Ref<AudioSource> once = audio->CreateSource(audio->impactClip, false, false, Vector3::zero);
    EXPECT_FALSE(once->loop || once->isPlaying());
    // Frames leave them as they are: nothing else is created.
    const int children = truck.object->transform()->childCount();
    Frames(3);
    EXPECT_EQ(truck.object->transform()->childCount(), children);
}

TEST_F(TruckAudioTest, EngineLoopsFollowRpmAndThrottle) {
    struct Case {
        float rpm, throttle, load, idle, pitch;
    };
    // The expected pitches fit 0.5 + rpm / maxRpm, so 3000 of 6000 gives 1.0 and a standing engine
    // 0.5. The throttle moves the volume between the two loops: fully open the idle loop is
    // silent, and closed at top revs the idle loop leads with 0.35 against 0.07. At 0 rpm both are
    // silent even though their sources keep playing.
    for (const Case& c : {Case{3000.0f, 1.0f, 0.21f, 0.0f, 1.0f}, Case{6000.0f, 0.0f, 0.07f, 0.35f, 1.5f},
                          Case{0.0f, 0.0f, 0.0f, 0.0f, 0.5f}}) {
        drivetrain->rpm = c.rpm;
        drivetrain->throttle = c.throttle;
        audio->UpdateLoops();
        EXPECT_NEAR(audio->engineLoadSource->volume, c.load, 1e-5f) << c.rpm;
        EXPECT_NEAR(audio->engineIdleSource->volume, c.idle, 1e-5f) << c.rpm;
        EXPECT_NEAR(audio->engineLoadSource->pitch, c.pitch, 1e-5f) << c.rpm;
        EXPECT_NEAR(audio->engineIdleSource->pitch, c.pitch, 1e-5f) << c.rpm;
    }
}

// Ratio 6 over a top ratio 3 gives q = 2; at full throttle the volume is base / q, scaled once.
TEST_F(TruckAudioTest, WhineIsSilentInNeutralOrDeclutchedAndUsesTheReverseVolumeBackwards) {
    audio->whineVolume = 0.5f;
    audio->whineReverseVolume = 0.8f;
    // A scale other than 1 shows how often it is applied. Forward, 0.5 / 2 × 0.5 gives 0.125;
    // scaling twice would give 0.0625 and fail.
    audio->SetVolumeScale(0.5f);
    drivetrain->throttle = 1.0f;
    drivetrain->gearboxSpeed = 100.0f;
    struct Case {
        float ratio, engagement, volume;
    };
    // The sign of the total ratio selects the forward or the reverse volume, and its size alone
    // sets q. Neutral is a ratio of 0 and needs its own treatment, since dividing by q = 0 would
    // not give silence.
    for (const Case& c : {Case{6.0f, 1.0f, 0.5f / 2 * 0.5f}, Case{-6.0f, 1.0f, 0.8f / 2 * 0.5f},
                          Case{0.0f, 1.0f, 0.0f}, Case{6.0f, 0.0f, 0.0f}}) {
        drivetrain->totalRatio = c.ratio;
        drivetrain->clutch->SetEngagement(c.engagement);
        audio->UpdateLoops();
        EXPECT_NEAR(audio->whineSource->volume, c.volume, 1e-6f) << c.ratio << " " << c.engagement;
    }
    // The last case left the clutch open, so gear and clutch are set again before the pitch is
    // read.
    drivetrain->totalRatio = 6.0f;
    drivetrain->clutch->SetEngagement(1.0f);
    audio->UpdateLoops();
    EXPECT_NEAR(audio->whineSource->pitch, 2.0f, 1e-5f);
}

TEST_F(TruckAudioTest, WheelsDriveTyreAndSurfaceLoopsBySurfaceKind) {
    for (const auto& w : truck.wheels) {
        w->grounded = true;
        w->angularVelocity = 20.0f;
        w->slipSpeedCombined = 114.3f;
    }
    // Wheel n stands on surface n for 1 to 4, while wheels 0 and 5 stay on surface 0. Below, one
    // number therefore serves as both the wheel index into the source lists and the surface kind.
    truck.wheels[1]->surfaceType = 1;
    truck.wheels[2]->surfaceType = 2;
    truck.wheels[3]->surfaceType = 3;
    truck.wheels[4]->surfaceType = 4;
    audio->SetVolumeScale(0.5f);
    audio->UpdateLoops();
    EXPECT_TRUE(audio->wheelContact);
    // Surface 0: the full tyre volume (1.0 x scale), the surface loop silent.
    EXPECT_FLOAT_EQ(audio->tyreSources[0]->volume, 0.5f);
    EXPECT_EQ(audio->surfaceSources[0]->volume, 0.0f);
    // Surfaces 1 to 3 replace the tyre loop by their own clip, scaled like everything else.
    const Ref<AudioClip> clips[] = {audio->surfaceClip1, audio->surfaceClip2, audio->surfaceClip3};
    for (int kind = 1; kind <= 3; ++kind) {
        const Ref<AudioSource>& s = audio->surfaceSources[static_cast<size_t>(kind)];
        // Clips are numbered from surface 1, hence the step down by one. The source is chosen by
        // wheel, and its clip is exchanged to suit the ground under that wheel.
        EXPECT_EQ(s->clip, clips[kind - 1]) << kind;
        EXPECT_TRUE(s->isPlaying()) << kind;
        EXPECT_FLOAT_EQ(s->volume, 0.5f) << kind;
        EXPECT_EQ(audio->tyreSources[static_cast<size_t>(kind)]->volume, 0.0f) << kind;
    }
    // Surface 4 has no clip of its own. Its wheel source is left empty and silent, and the tyre
    // loop is silent there too, so it must not fall back to the sound of surface 0.
    EXPECT_FALSE(audio->surfaceSources[4]->clip);
    EXPECT_EQ(audio->surfaceSources[4]->volume, 0.0f);
    EXPECT_EQ(audio->tyreSources[4]->volume, 0.0f);
    EXPECT_TRUE(audio->contactSource->loop);

    // A surface wheel off the ground is silenced; so is a barely slipping tyre.
    truck.wheels[1]->grounded = false;
    truck.wheels[0]->slipSpeedCombined = 1.0f;
    audio->UpdateLoops();
    EXPECT_EQ(audio->surfaceSources[1]->volume, 0.0f);
    EXPECT_EQ(audio->tyreSources[0]->volume, 0.0f);
}

TEST_F(TruckAudioTest, CollisionsSoundByStrengthAndAngle) {
    // 10 m/s straight into the surface: strength 1, both impacts, a silent scrape.
    audio->OnCollisionEnter(*Hit(Vector3(0.0f, 0.0f, 10.0f), Vector3::back));
    EXPECT_FLOAT_EQ(audio->collisionStrength, 1.0f);
    ASSERT_EQ(Plays(audio->heavyImpactSource), 1);
    EXPECT_FLOAT_EQ(audio->heavyImpactSource->plays().back().volume, 0.75f);
    ASSERT_EQ(Plays(audio->impactSource), 1);
    EXPECT_FLOAT_EQ(audio->impactSource->plays().back().volume, 0.7f);
    ASSERT_EQ(Plays(audio->contactSource), 1);
    EXPECT_EQ(audio->contactSource->plays().back().volume, 0.0f);
}

TEST_F(TruckAudioTest, AGlancingCollisionScrapesAndOnlyTheNormalImpactSounds) {
    // The same 10 m/s, now at right angles to the normal. Strength falls to 0.3, not to 0, so the
    // normal impact still plays at 0.7 × 0.3 = 0.21, while the heavy one stays out. The scrape
    // reaches its full 1.0.
    audio->OnCollisionEnter(*Hit(Vector3(10.0f, 0.0f, 0.0f), Vector3::back));
    EXPECT_FLOAT_EQ(audio->collisionStrength, 0.3f);
    EXPECT_EQ(Plays(audio->heavyImpactSource), 0);
    ASSERT_EQ(Plays(audio->impactSource), 1);
    EXPECT_NEAR(audio->impactSource->plays().back().volume, 0.21f, 1e-6f);
    ASSERT_EQ(Plays(audio->contactSource), 1);
    EXPECT_FLOAT_EQ(audio->contactSource->plays().back().volume, 1.0f);
    EXPECT_FALSE(audio->contactSource->loop);
    // A lasting contact scrapes at a tenth, looping; leaving it without wheel contact silences it.
    audio->OnCollisionStay(*Hit(Vector3(5.0f, 0.0f, 0.0f), Vector3::back));
    EXPECT_FLOAT_EQ(audio->contactSource->volume, 0.5f);
    EXPECT_TRUE(audio->contactSource->loop);
    // The exit is sent without contacts, so the handler must manage without reading any. No wheel
    // touches the ground in this state, and so nothing else keeps the contact loop going.
    audio->OnCollisionExit(Collision{});
    EXPECT_EQ(audio->contactSource->volume, 0.0f);
    EXPECT_FALSE(audio->contactSource->loop);
}

TEST_F(TruckAudioTest, CollisionsWithoutContactsOrOnTheIgnoredLayerAreSilent) {
    // A collision may arrive with an empty contact list, and the handlers must notice that before
    // they look at the first entry.
    audio->OnCollisionEnter(Collision{});
    auto onWheels = Hit(Vector3(0.0f, 0.0f, 10.0f), Vector3::back);
    int layer = LayerMask::NameToLayer(TruckAudio::kIgnoredLayer);
    // A negative index means that no layer has this name yet, so one is named for the test. When
    // the layer exists, its own index is used and the names stay untouched.
    if (layer < 0) {
        LayerMask::SetLayerName(30, std::string(TruckAudio::kIgnoredLayer));
        layer = 30;
    }
    // The layer changes after the collision was built, and the collision refers to the truck's
    // collider, so the layer that counts is the one the object has when the handler runs.
    truck.object->SetLayer(layer);
    audio->OnCollisionEnter(*onWheels);
    EXPECT_EQ(Plays(audio->impactSource) + Plays(audio->heavyImpactSource) + Plays(audio->contactSource), 0);
    EXPECT_EQ(audio->ScrapeVolume(Collision{}, 1.0f), 0.0f);
}

TEST_F(TruckAudioTest, EngineStopSoundsOnceAfterTheEngineRan) {
    // Feeds the rpm values through UpdateEvents one at a time and returns how many stop sounds
    // they added. Taking the difference allows several sequences in a row on one source.
    const auto stopsAfter = [this](std::initializer_list<float> rpms) {
        const int before = Plays(audio->engineStopSource);
        for (float rpm : rpms) {
            drivetrain->rpm = rpm;
            audio->UpdateEvents();
        }
        return Plays(audio->engineStopSource) - before;
    };
    // The sequences build on each other, because the memory of a running engine carries over from
    // one call to the next. Exactly 500 does not arm the sound, but 501 does; 20 rpm still counts
    // as turning, so the sound comes with the first 0 of the next sequence and not again until 900
    // has armed it anew.
    EXPECT_EQ(stopsAfter({400.0f, 500.0f, 0.0f}), 0);  // never above half the idle rpm
    EXPECT_EQ(stopsAfter({501.0f, 20.0f}), 0);         // not yet exactly 0
    EXPECT_EQ(stopsAfter({0.0f, 0.0f}), 1);
    EXPECT_EQ(stopsAfter({0.0f}), 0);
    EXPECT_EQ(stopsAfter({900.0f, 0.0f}), 1);
}

TEST_F(TruckAudioTest, StarterRunsBelowIdleWhileHeldAndAntiLockPulsesEveryUpdate) {
    drivetrain->starterHeld = true;
    drivetrain->rpm = 200.0f;
    audio->UpdateEvents();
    EXPECT_TRUE(audio->starterSource->isPlaying());
    // A second update with the key still held must leave the running starter alone. Starting it
    // again on each update would repeat the first instant of the clip instead of letting it play
    // on.
    audio->UpdateEvents();
    EXPECT_EQ(Plays(audio->starterSource), 1);
    // Reaching the idle speed ends the starter even though the key is still held, since the engine
    // now runs by itself.
    drivetrain->rpm = 1000.0f;
    audio->UpdateEvents();
    EXPECT_FALSE(audio->starterSource->isPlaying());

    input->absActive = true;
    // Unlike the starter, the anti-lock sound is a one-shot fired on each update, so pulses may
    // overlap. Three updates give three plays, each with its own volume of 0.2.
    for (int i = 0; i < 3; ++i) audio->UpdateEvents();
    ASSERT_EQ(Plays(audio->absSource), 3);
    EXPECT_TRUE(audio->absSource->plays().back().oneShot);
    EXPECT_FLOAT_EQ(audio->absSource->plays().back().volume, 0.2f);

    // The drivetrain asks for the shift sound by setting a flag, and the audio answers by clearing
    // it and setting the other one. The second update finds nothing pending, so one gear change
    // sounds once.
    drivetrain->shiftSoundPending = true;
    audio->UpdateLoops();
    audio->UpdateLoops();
    EXPECT_EQ(Plays(audio->shiftSource), 1);
    EXPECT_FALSE(drivetrain->shiftSoundPending);
    EXPECT_TRUE(drivetrain->shiftSoundPlayed);
}

// Muting (scale 0) silences every source: the loops, the per-wheel loops of every surface kind,
// the horn and the fixed-volume one-shots alike, also when the scale changes after start-up.
TEST_F(TruckAudioTest, AScaleOfZeroSilencesEverySource) {
    // Notes how many plays each source already had. Those date from before the muting and may have
    // had any volume, so only later ones are checked.
    std::vector<size_t> earlier;
    for (const Ref<AudioSource>& s : Sources()) earlier.push_back(s->plays().size());
    audio->SetVolumeScale(0.0f);
    audio->PlayHorn();
    Drivetrain& d = *drivetrain;
    d.rpm = 500.0f;
    d.starterHeld = true;
    d.throttle = 1.0f;
    d.totalRatio = 6.0f;
    d.gearboxSpeed = 100.0f;
    d.shiftSoundPending = true;
    input->brake = 1.0f;
    input->absActive = true;
    truck.chassis->forwardSpeed = 30.0f;
    for (size_t i = 0; i < truck.wheels.size(); ++i) {
        truck.wheels[i]->grounded = true;
        truck.wheels[i]->angularVelocity = 30.0f;
        truck.wheels[i]->slipSpeedCombined = 50.0f;
        // Six wheels spread over surfaces 0 to 3 put the tyre loops and all three surface clips to
        // use in the same step.
        truck.wheels[i]->surfaceType = static_cast<int>(i % 4);
    }
    Step();
    // The velocity has a large part into the surface and a small part along it, so the impacts and
    // the scrape all have something to play.
    audio->OnCollisionEnter(*Hit(Vector3(3.0f, 0.0f, 10.0f), Vector3::back));
    d.rpm = 0.0f;
    Step();
    const std::vector<Ref<AudioSource>> sources = Sources();
    for (size_t i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(sources[i]->volume, 0.0f) << i;
        // The source's volume alone is not enough. A one-shot is recorded with a volume of its
        // own, so a fixed value that ignored the scale would only show up in the list of plays.
        for (size_t p = earlier[i]; p < sources[i]->plays().size(); ++p) EXPECT_EQ(sources[i]->plays()[p].volume, 0.0f) << i;
    }
    // Shows that sounds were really set off while muted: the horn once, the anti-lock pulse in
    // both steps and the shift once. If muting simply prevented plays, the loop above would have
    // had little to check.
    EXPECT_GT(Plays(audio->hornSource) + Plays(audio->absSource) + Plays(audio->shiftSource), 2);

    // Back at full scale the playing horn is audible again, once scaled.
    audio->SetVolumeScale(0.5f);
    EXPECT_FLOAT_EQ(audio->hornSource->volume, 0.5f);
}

TEST_F(TruckAudioTest, AnEmptyWheelListGivesAMeanRimSpeedOfZero) {
    for (const auto& w : truck.wheels) w->angularVelocity = 10.0f;
    // The mean equals speed times the radius of one wheel only because all wheels turn alike and
    // have the same size here.
    EXPECT_NEAR(audio->MeanRimSpeed(), 10.0f * truck.wheels[0]->radius, 1e-5f);
    truck.axles->allWheels.clear();
    // With no wheels, a mean taken as sum over count would be 0 / 0, which is not a number, and
    // would spread into the brake volume. A rim speed of 0 keeps the brake silent even with the
    // pedal fully down.
    EXPECT_EQ(audio->MeanRimSpeed(), 0.0f);
    input->brake = 1.0f;
    Step();
    EXPECT_EQ(audio->brakeSource->volume, 0.0f);
}

// The controller's horn button, sound-volume setting and mute reach the sources.
TEST_F(TruckAudioTest, TheTruckControllerPlaysTheHornAndSetsTheScale) {
    GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
    Ref<PlayerTruckController> controller = truck.object->AddComponent<PlayerTruckController>();
    controller->truckAudio = audio;
    controller->OnHornButton(HornButtonState::Pressed);
    EXPECT_TRUE(audio->hornSource->isPlaying());
    controller->Mute();
    EXPECT_EQ(audio->GetVolumeScale(), 0.0f);
    EXPECT_EQ(audio->hornSource->volume, 0.0f);
    controller->OnHornButton(HornButtonState::Released);
    EXPECT_FALSE(audio->hornSource->isPlaying());
    controller->Unfreeze();
    EXPECT_EQ(audio->GetVolumeScale(), SettingsStore::GetSoundVolume());
}

}  // namespace
}  // namespace longhaul::test

namespace longhaul::test {
namespace {

// The content pack's truck carries the audio with all seventeen generated clips on one mixer group.
TEST_F(TruckAudioTest, TheStarterTruckHasEveryClipAndTheMixerGroup) {
    // Errors logged during set-up are not this test's concern, so the count is taken first and
    // only new ones from loading the prefab matter.
    const int errors = CountLog(LogType::Error);
    Ref<GameObject> prefab = Resources::Load<GameObject>("prefabs/trucks/StarterTruck");
    ASSERT_TRUE(prefab);
    EXPECT_EQ(CountLog(LogType::Error), errors);
    Ref<TruckAudio> content = prefab->GetComponent<TruckAudio>();
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->mixerGroup);
    const TruckAudio& a = *content;
    int clips = 0;
    // The same seventeen fields as in Clips(), which cannot be used because it reads the fixture's
    // own component and not the prefab's. A new clip has to be added to both lists.
    for (const Ref<AudioClip>* slot : {&a.engineLoadClip, &a.engineIdleClip, &a.starterClip, &a.engineStopClip, &a.hornClip,
                                       &a.whineClip, &a.brakeClip, &a.tyreClip, &a.heavyImpactClip, &a.impactClip,
                                       &a.contactClip, &a.absClip, &a.shiftClip, &a.speedClip, &a.surfaceClip1,
                                       &a.surfaceClip2, &a.surfaceClip3}) {
        // The running count doubles as the position in the list, so a failure here tells which
        // clip is not set.
        ASSERT_TRUE(*slot) << clips;
        EXPECT_GT((*slot)->samples(), 0) << (*slot)->name();
        // An assigned clip could still be practically empty, so each must last longer than 0.05
        // seconds.
        EXPECT_GT((*slot)->length(), 0.05f) << (*slot)->name();
        ++clips;
    }
    EXPECT_EQ(clips, 17);
}

}  // namespace
}  // namespace longhaul::test
