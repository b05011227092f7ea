/*
 * Checks two sound components of a vehicle. The loop component reads the drive state, the wheels
 * and the switch in each frame and sets pitch, volume and play state on four looping sources. The
 * impact component gathers collision velocities and, at the end of a short varying window, plays a
 * light or a heavy clip by their strength. Most tests write these inputs by hand, run frames and
 * read the sources or their list of plays. One test loads a car prefab from the content pack to
 * check the same wiring there.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/environment/VehicleImpactSound.h"
#include "game/environment/VehicleSoundLoops.h"
#include "platform/assets/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/PlayerLoop.h"
#include "platform/time/Time.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// A vehicle with its switch and drive state, two wheels and a "Sounds" child holding the four
// loops (engine, skid, rolling, surface).
class VehicleSoundLoopsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        vehicle = GameObject::Create("Car");
        toggle = vehicle->AddComponent<EnablingSwitch>();
        drive = vehicle->AddComponent<DriveStateSource>();
        drive->SetEnabled(false);  // the cases write the state
        Ref<GameObject> sounds = GameObject::Create("Sounds");
        sounds->transform()->SetParent(vehicle->transform(), false);
        // The order of these children is the order of loops->sources, which kEngine, kSkid,
        // kRolling and kSurface index; another order here would mix up the loops.
        for (const char* name : {"Engine", "Skid", "Rolling", "Surface"}) {
            Ref<GameObject> child = GameObject::Create(name);
            child->transform()->SetParent(sounds->transform(), false);
            Ref<AudioSource> source = child->AddComponent<AudioSource>();
            source->clip = AudioClip::Create(name, 1000, 1, 1000, false);
            source->loop = true;
        }
        for (int i = 0; i < 2; ++i) {
            Ref<GameObject> wheel = GameObject::Create("Wheel");
            wheel->transform()->SetParent(vehicle->transform(), false);
            Ref<WheelEffects> effects = wheel->AddComponent<WheelEffects>();
            // Disabled like the drive state, so that a frame does not overwrite the fields a test
            // has set.
            effects->SetEnabled(false);
            wheels.push_back(effects);
        }
        loops = sounds->AddComponent<VehicleSoundLoops>();
        loops->enableSource = toggle;
        loops->drive = drive;
        loops->wheels = wheels;
        PlayerLoop::RunFrame(0.02);
        ASSERT_EQ(loops->sources.size(), 4u);
    }

    Ref<AudioSource> Loop(int i) const { return loops->sources[size_t(i)]; }

    Ref<GameObject> vehicle;
    Ref<EnablingSwitch> toggle;
    Ref<DriveStateSource> drive;
    std::vector<Ref<WheelEffects>> wheels;
    Ref<VehicleSoundLoops> loops;
};

TEST_F(VehicleSoundLoopsTest, TheRollingLoopFollowsTheSpeed) {
    struct Case {
        float speed;
        float pitch;
        float volume;
    };
    // The pitch uses the whole part of the speed, 1 + 0.014 × 5 = 1.07 for both 5.0 and 5.9, so it
    // climbs in steps. The volume uses the exact speed, 0.05 × 5.9 = 0.295, up to a cap of 0.65,
    // which 13 reaches.
    const Case cases[] = {{5.0f, 1.07f, 0.25f}, {5.9f, 1.07f, 0.295f}, {13.0f, 1.182f, 0.65f},
                          {14.0f, 1.196f, 0.65f}, {60.0f, 1.84f, 0.65f}};
    for (const Case& c : cases) {
        drive->speed = c.speed;
        PlayerLoop::RunFrame(0.02);
        EXPECT_NEAR(Loop(VehicleSoundLoops::kRolling)->pitch, c.pitch, 1e-5f) << c.speed;
        EXPECT_NEAR(float(Loop(VehicleSoundLoops::kRolling)->volume), c.volume, 1e-5f) << c.speed;
    }
}

TEST_F(VehicleSoundLoopsTest, TheEngineLoopFollowsTheLevelAndFadesToIdle) {
    // A level of 1.6 gives half of that as pitch, 0.8.
    drive->engineLevel = 1.6f;
    drive->idle = false;
    PlayerLoop::RunFrame(0.02);
    EXPECT_FLOAT_EQ(Loop(VehicleSoundLoops::kEngine)->pitch, 0.8f);
    drive->idle = true;
    std::vector<float> volumes;
    for (int i = 0; i < 20; ++i) {
        PlayerLoop::RunFrame(0.02);
        volumes.push_back(Loop(VehicleSoundLoops::kEngine)->volume);
    }
    EXPECT_NEAR(volumes[0], 0.95f, 1e-5f);
    EXPECT_NEAR(volumes[1], 0.90f, 1e-5f);
    // From 1.0 the volume drops 0.05 per frame and meets 0.2 after 16 of the 20 frames. Rounding
    // may leave it a hair above 0.2, and one more step then ends near 0.15, hence the lower bound.
    EXPECT_LE(volumes.back(), 0.2f + 1e-5f);
    EXPECT_GT(volumes.back(), 0.15f - 1e-5f) << "it stops at the first value at or below 0.2";
}

TEST_F(VehicleSoundLoopsTest, TheSkidAndSurfaceLoopsFollowTheWheels) {
    PlayerLoop::RunFrame(0.02);
    EXPECT_FALSE(Loop(VehicleSoundLoops::kSkid)->isPlaying());
    // One skidding wheel is enough for the skid loop, while the other wheel supplies the surface
    // volume and pitch, copied unchanged. The loops also end differently: without a skidding wheel
    // the skid loop stops, but lost contact leaves the surface loop playing.
    wheels[1]->skidding = true;
    wheels[0]->surfaceContact = true;
    wheels[0]->surfaceVolume = 0.3f;
    wheels[0]->surfaceLevel = 0.6f;
    PlayerLoop::RunFrame(0.02);
    EXPECT_TRUE(loops->anySkidding);
    EXPECT_TRUE(Loop(VehicleSoundLoops::kSkid)->isPlaying());
    EXPECT_FLOAT_EQ(float(Loop(VehicleSoundLoops::kSurface)->volume), 0.3f);
    EXPECT_FLOAT_EQ(Loop(VehicleSoundLoops::kSurface)->pitch, 0.6f);
    wheels[1]->skidding = false;
    wheels[0]->surfaceContact = false;
    PlayerLoop::RunFrame(0.02);
    EXPECT_FALSE(Loop(VehicleSoundLoops::kSkid)->isPlaying());
    EXPECT_TRUE(Loop(VehicleSoundLoops::kSurface)->isPlaying()) << "the surface loop keeps its last settings";
    EXPECT_FLOAT_EQ(float(Loop(VehicleSoundLoops::kSurface)->volume), 0.3f);
}

// A wheel's impact plays the impact source at that wheel's volume and strength; it is not cut off
// by the next impact, and it is no loop (the switch leaves it alone).
TEST_F(VehicleSoundLoopsTest, AWheelImpactPlaysTheImpactSourceAtItsVolumeAndPitch) {
    Ref<GameObject> child = GameObject::Create("Impact");
    child->transform()->SetParent(loops->transform(), false);
    Ref<AudioSource> impact = child->AddComponent<AudioSource>();
    impact->clip = AudioClip::Create("Impact", 1000, 1, 1000, false);
    loops->impactSource = impact;
    // Called again by hand, because the fixture's frame already ran it without an impact source.
    // It must leave the new child out of the list, although that child lies beside the loops.
    loops->Start();
    ASSERT_EQ(loops->sources.size(), 4u) << "the impact source is not a loop";
    PlayerLoop::RunFrame(0.02);
    EXPECT_FALSE(impact->isPlaying()) << "no wheel reports an impact";

    // The wheel component is disabled, so this call computes its impact, and the loops pick up
    // impactTriggered in the next frame. Half way gives a pitch of 0.5 and a volume of 0.4.
    wheels[1]->UpdateImpact(11000.0f);  // half way between the low and high load drops
    ASSERT_TRUE(wheels[1]->impactTriggered);
    PlayerLoop::RunFrame(0.02);
    EXPECT_TRUE(impact->isPlaying());
    EXPECT_NEAR(float(impact->volume), 0.4f, 1e-5f);
    EXPECT_NEAR(impact->pitch, 0.5f, 1e-5f);

    wheels[1]->UpdateImpact(0.0f);
    PlayerLoop::RunFrame(0.02);
    EXPECT_FALSE(wheels[1]->impactTriggered);
    EXPECT_NEAR(impact->pitch, 0.5f, 1e-5f) << "kept until the next impact";
}

// In the frame that turns the switch back on, starting all loops wins over the skid rule. The skid
// loop therefore plays for one frame although no wheel skids.
TEST_F(VehicleSoundLoopsTest, TheSwitchStopsAndStartsAllFourInTheSameFrame) {
    PlayerLoop::RunFrame(0.02);  // the skid loop stops: no wheel skids
    toggle->SetEnabled(false);
    PlayerLoop::RunFrame(0.02);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Loop(i)->isPlaying()) << i;
    toggle->SetEnabled(true);
    PlayerLoop::RunFrame(0.02);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Loop(i)->isPlaying()) << i;
    PlayerLoop::RunFrame(0.02);
    EXPECT_FALSE(Loop(VehicleSoundLoops::kSkid)->isPlaying()) << "the next frame stops the skid loop again";
}

// A body with a rigid body and the impact sound, its own second collider, a wall, and a mixer
// with a "Vehicle" group.
class VehicleImpactSoundTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        body = GameObject::Create("Car");
        body->AddComponent<Rigidbody>()->SetIsKinematic(true);
        ownCollider = body->AddComponent<BoxCollider>();
        wall = GameObject::Create("Wall")->AddComponent<BoxCollider>();
        mixer = AudioMixer::Create();
        // The group sits below "Effects", so the component has to find it by name at a deeper
        // level of the mixer.
        vehicleGroup = mixer->AddGroup("Vehicle", mixer->AddGroup("Effects"));
        impact = body->AddComponent<VehicleImpactSound>();
        impact->mixer = mixer;
        light = AudioClip::Create("light", 100, 1, 1000, false);
        heavy = AudioClip::Create("heavy", 100, 1, 1000, false);
        impact->lightImpactClips = {light};
        impact->heavyImpactClips = {heavy};
        PlayerLoop::RunFrame(0.02);
        ASSERT_TRUE(impact->source);
    }

    // Each contact carries the same pair of colliders, so `contacts` changes only how often the
    // pair is listed; 0 gives a collision without contact points.
    Collision Hit(Vector3 velocity, int contacts, Ref<Collider> other) const {
        Collision c;
        c.relativeVelocity = velocity;
        for (int i = 0; i < contacts; ++i) c.contacts.push_back(ContactPoint{Vector3(), Vector3::up, ownCollider, other});
        return c;
    }

    Ref<GameObject> body;
    Ref<BoxCollider> ownCollider;
    Ref<BoxCollider> wall;
    Ref<AudioMixer> mixer;
    Ref<AudioMixerGroup> vehicleGroup;
    Ref<VehicleImpactSound> impact;
    Ref<AudioClip> light, heavy;
};

TEST_F(VehicleImpactSoundTest, TheStrengthPicksTheClipAndVolume) {
    EXPECT_EQ(impact->source->outputAudioMixerGroup, vehicleGroup);
    EXPECT_FLOAT_EQ(impact->source->spatialBlend, 0.8f);
    EXPECT_FALSE(impact->source->loop);
    struct Case {
        float strength;
        Ref<AudioClip> clip;
        float volume;
    };
    // Light plays at 60 and 95, heavy at 150, while 20 and exactly 100 play nothing. The light
    // volume is 0.9 at 60 and already full at 95. A null clip marks a silent case.
    const Case cases[] = {{60.0f, light, 0.9f}, {150.0f, heavy, 1.0f}, {20.0f, nullptr, 0.0f},
                          {100.0f, nullptr, 0.0f}, {95.0f, light, 1.0f}, {5.0f, nullptr, 0.0f}};
    for (const Case& c : cases) {
        const size_t before = impact->source->plays().size();
        impact->PlayImpact(c.strength);
        if (!c.clip) {
            EXPECT_EQ(impact->source->plays().size(), before) << c.strength;
            continue;
        }
        ASSERT_EQ(impact->source->plays().size(), before + 1) << c.strength;
        EXPECT_EQ(impact->source->plays().back().clip, c.clip) << c.strength;
        EXPECT_NEAR(impact->source->plays().back().volume, c.volume, 1e-5f) << c.strength;
    }
}

// Ten contacts of one 5 m/s bump count as 5, not 275; a 60 m/s hit with one contact plays the
// light clip at 0.9; the vehicle's own colliders never count.
TEST_F(VehicleImpactSoundTest, ACollisionCountsItsRelativeVelocityOnce) {
    impact->AccumulateCollision(Hit(Vector3(5.0f, 0.0f, 0.0f), 10, wall));
    EXPECT_FLOAT_EQ(impact->gatheredImpact.magnitude(), 5.0f);
    // Ten frames make 0.2 s, more than the longest window of 0.14 s, so the 5 has been evaluated
    // and found too weak when the plays are checked.
    PlayerLoop::RunFrames(10, 0.02);
    EXPECT_TRUE(impact->source->plays().empty());

    impact->AccumulateCollision(Hit(Vector3(0.0f, 0.0f, 60.0f), 1, ownCollider));
    impact->AccumulateCollision(Hit(Vector3(0.0f, 0.0f, 60.0f), 0, wall));
    // Zero for two reasons: the evaluation emptied the sum, and neither the hit on the own
    // collider nor the one without contacts added to it.
    EXPECT_EQ(impact->gatheredImpact, Vector3());
    impact->AccumulateCollision(Hit(Vector3(0.0f, 0.0f, 60.0f), 1, wall));
    PlayerLoop::RunFrames(10, 0.02);
    // 0.2 s can hold more than one window, so a single play also shows that an evaluated impact is
    // not played again.
    ASSERT_EQ(impact->source->plays().size(), 1u);
    EXPECT_EQ(impact->source->plays()[0].clip, light);
    EXPECT_NEAR(impact->source->plays()[0].volume, 0.9f, 1e-5f);
}

TEST_F(VehicleImpactSoundTest, TheEvaluationWindowIsBetween60And140Milliseconds) {
    float previous = Time::time();
    int evaluations = 0;
    for (int frame = 0; frame < 500; ++frame) {
        const float start = impact->windowStart;
        PlayerLoop::RunFrame(0.005);
        // A changed windowStart marks an evaluation, and the time from now to windowStart +
        // minInterval is what remains until the next one.
        if (impact->windowStart != start) {
            const float next = impact->windowStart + impact->minInterval - Time::time();
            EXPECT_GE(next, 0.06f - 1e-4f);
            EXPECT_LE(next, 0.14f + 1e-4f);
            ++evaluations;
            previous = Time::time();
        }
    }
    (void)previous;
    // 500 frames of 5 ms make 2.5 s. Even if each window took 140 ms and ran over by one frame,
    // 2500 / 145 would still give 17 evaluations.
    EXPECT_GT(evaluations, 15);
}

// Five frames offer repeated chances to report the missing group, and the error comes once. The
// source stays without a mixer group, yet PlayImpact still plays on it.
TEST_F(VehicleImpactSoundTest, AMixerWithoutTheGroupIsReportedOnceAndPlays) {
    Ref<GameObject> other = GameObject::Create("Other");
    Ref<VehicleImpactSound> lone = other->AddComponent<VehicleImpactSound>();
    lone->mixer = AudioMixer::Create();
    lone->lightImpactClips = {light};
    lone->heavyImpactClips = {heavy};
    PlayerLoop::RunFrames(5, 0.02);
    EXPECT_EQ(CountLog(LogType::Error, "no group matching"), 1);
    EXPECT_FALSE(lone->source->outputAudioMixerGroup);
    lone->PlayImpact(60.0f);
    EXPECT_EQ(lone->source->plays().size(), 1u);
}

// The content's basic car: its loops hold exactly their four sources, in order, and the impact
// sound's own source lies outside them.
TEST_F(VehicleImpactSoundTest, TheBasicCarPrefabKeepsItsImpactSourceOutOfTheLoops) {
    UseContentPack();
    Ref<GameObject> prefab = Resources::Load<GameObject>("prefabs/cars/BasicCar");
    ASSERT_TRUE(prefab);
    Ref<GameObject> car = Object::Instantiate(prefab);
    // This frame fills the list of loops and gives the impact sound its source, so both can be
    // read only after it.
    PlayerLoop::RunFrame(0.02);
    Ref<VehicleSoundLoops> carLoops = car->GetComponentInChildren<VehicleSoundLoops>();
    Ref<VehicleImpactSound> carImpact = car->GetComponent<VehicleImpactSound>();
    ASSERT_TRUE(carLoops && carImpact && carImpact->source);
    EXPECT_TRUE(car->GetComponent<DriveStateSource>());
    EXPECT_EQ(carLoops->enableSource, car->GetComponent<EnablingSwitch>());
    ASSERT_EQ(carLoops->sources.size(), 4u);
    // The index constants rely on this order in the prefab too; swapping two children there would
    // drive the wrong loop.
    const char* names[] = {"Engine", "Skid", "Rolling", "Surface"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(carLoops->sources[i]->gameObject()->name(), names[i]);
        EXPECT_NE(carLoops->sources[i], carImpact->source);
        EXPECT_TRUE(carLoops->sources[i]->clip) << names[i];
    }
    EXPECT_FALSE(carImpact->lightImpactClips.empty());
    EXPECT_FALSE(carImpact->heavyImpactClips.empty());
}

}  // namespace
}  // namespace longhaul::test
