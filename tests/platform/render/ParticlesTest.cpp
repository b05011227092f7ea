/*
 * Checks two particle sources, ParticleSystem and ParticleEmitter, by stepping frames of a fixed
 * length and reading the particle list they keep. Particles enter by an explicit Emit or by the
 * system's own rate, then age and move each frame and leave when their lifetime is used up. The
 * expected counts and values follow from rate, lifetime and elapsed time, with steps of 0.1 s
 * throughout. Stopping, disabling the emission and deactivating the object are kept apart, since
 * each affects emission and ageing differently.
 */
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/ParticleEmitter.h"
#include "platform/render/ParticleSystem.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class ParticlesTest : public test::PlatformTest {
protected:
    // A system that makes no particles of its own.
    static Ref<ParticleSystem> Quiet(const char* name = "Smoke") {
        Ref<GameObject> go = GameObject::Create(name);
        Ref<ParticleSystem> system = go->AddComponent<ParticleSystem>();
        // A new system plays at once, so its emission is turned off before any frame runs. Calls
        // to Emit still work, which leaves the tests in charge of the exact count.
        system->emission.enabled = false;
        return system;
    }
};

TEST_F(ParticlesTest, EmittedParticlesAgeMoveAndRunOutEachFrame) {
    Ref<ParticleSystem> system = Quiet();
    ParticleSystem::EmitParams params;
    params.position = Vector3(1, 2, 3);
    params.velocity = Vector3(0, 3, 0);
    params.startSize = 0.4f;
    params.startLifetime = 1.0f;
    params.startColor = Color32(10, 20, 30, 40);
    system->Emit(params, 2);
    // The same params are reused for a shorter-lived third particle. The first still reports a
    // lifetime of 1.0 below, so Emit takes the values at the time of the call.
    params.startLifetime = 0.5f;
    system->Emit(params, 1);
    ASSERT_EQ(system->particleCount(), 3);
    const Particle& first = system->particles()[0];
    EXPECT_EQ(first.startColor, Color32(10, 20, 30, 40));
    EXPECT_FLOAT_EQ(first.startSize, 0.4f);
    EXPECT_FLOAT_EQ(first.remainingLifetime, 1.0f);

    Frames(3, 0.1);
    ASSERT_EQ(system->particleCount(), 3);
    EXPECT_NEAR(system->particles()[0].remainingLifetime, 0.7f, 1e-5f);
    // Three steps of 0.1 s at speed 3 add 0.9 to the starting height of 2. Nothing else, such as
    // gravity, acts by default.
    EXPECT_NEAR(system->particles()[0].position.y, 2.9f, 1e-5f);
    // Index 2 is the particle emitted last, with 0.5 - 0.3 s left.
    EXPECT_NEAR(system->particles()[2].remainingLifetime, 0.2f, 1e-5f);

    // After 0.6 s in total the 0.5 s particle is gone and the other two have 0.4 s left.
    Frames(3, 0.1);
    EXPECT_EQ(system->particleCount(), 2) << "the short-lived one ran out";
    system->Stop();
    EXPECT_TRUE(system->IsAlive()) << "stopped, but its particles live on";
    // Stopping does not freeze ageing: another 0.5 s outlasts the remaining 0.4 s, and only then
    // is the system no longer alive.
    Frames(5, 0.1);
    EXPECT_EQ(system->particleCount(), 0);
    EXPECT_FALSE(system->IsAlive());
    EXPECT_TRUE(system->isStopped());
}

TEST_F(ParticlesTest, ThePlayingSystemEmitsAtItsRateWhileItsEmissionIsOn) {
    Ref<ParticleSystem> system = GameObject::Create("Exhaust")->AddComponent<ParticleSystem>();
    EXPECT_TRUE(system->isPlaying()) << "plays on awake";
    system->emission.rateOverTime = 20.0f;
    // Longer than the time this test runs, so no particle dies and the counts show emission alone.
    system->main.startLifetime = 10.0f;
    system->transform()->SetPosition({0, 1, 0});
    Frames(10, 0.1);
    // 20 per second over ten steps of 0.1 s makes 20.
    EXPECT_EQ(system->particleCount(), 20);
    EXPECT_EQ(system->particles()[0].velocity, system->transform()->forward() * system->main.startSpeed);

    system->emission.enabled = false;
    Frames(10, 0.1);
    // The particles stay while the emission is off; only new ones are held back.
    EXPECT_EQ(system->particleCount(), 20);
    system->emission.enabled = true;
    system->Stop(true);
    EXPECT_EQ(system->particleCount(), 0) << "a stop with clear drops them";
    Frames(10, 0.1);
    EXPECT_EQ(system->particleCount(), 0) << "a stopped system emits nothing";
    system->Play();
    // One second at 20 per second would add 20, so the 5 comes from the limit.
    system->maxParticles = 5;
    Frames(10, 0.1);
    EXPECT_EQ(system->particleCount(), 5) << "the record is bounded";
}

// The rate curve is a constant: its maximum is the rate, and the multiplier written sets it.
TEST_F(ParticlesTest, TheRateMultiplierScalesTheConstantRate) {
    Ref<ParticleSystem> system = GameObject::Create("Rain")->AddComponent<ParticleSystem>();
    system->emission.rateOverTime = 40.0f;
    system->main.startLifetime = 10.0f;
    EXPECT_FLOAT_EQ(system->emission.rateOverTimeConstantMax(), 40.0f);
    // The multiplier replaces the rate and does not scale it: writing 10 later gives 10 per
    // second, not 400 or 0.
    system->emission.SetRateOverTimeMultiplier(0.0f);
    Frames(10, 0.1);
    EXPECT_EQ(system->particleCount(), 0) << "a multiplier of 0 emits nothing while playing";
    EXPECT_TRUE(system->isPlaying());
    system->emission.SetRateOverTimeMultiplier(10.0f);
    EXPECT_FLOAT_EQ(system->emission.rateOverTimeMultiplier(), 10.0f);
    Frames(10, 0.1);
    EXPECT_EQ(system->particleCount(), 10);
    // Negative values are held at 0.
    system->emission.SetRateOverTimeMultiplier(-3.0f);
    EXPECT_FLOAT_EQ(system->emission.rateOverTimeConstantMax(), 0.0f) << "no negative rate";
}

TEST_F(ParticlesTest, ParticlesOfAnInactiveObjectWait) {
    Ref<ParticleSystem> system = Quiet();
    ParticleSystem::EmitParams params;
    params.startLifetime = 1.0f;
    system->Emit(params, 1);
    system->gameObject()->SetActive(false);
    // Two seconds would outlast the 1 s lifetime, but the particle keeps its full time because an
    // inactive object's system is not advanced. Ageing resumes on activation, leaving 0.5 s after
    // five steps.
    Frames(20, 0.1);
    ASSERT_EQ(system->particleCount(), 1);
    EXPECT_FLOAT_EQ(system->particles()[0].remainingLifetime, 1.0f);
    system->gameObject()->SetActive(true);
    Frames(5, 0.1);
    EXPECT_NEAR(system->particles()[0].remainingLifetime, 0.5f, 1e-5f);
    Object::DestroyImmediate(system->gameObject());
    Frames(2, 0.1);  // a destroyed system is no longer advanced
}

TEST_F(ParticlesTest, TheEmitterMakesOneParticleFromItsRangesAndVelocities) {
    Ref<GameObject> go = GameObject::Create("Tyre smoke");
    go->transform()->SetPosition({4, 0, 0});
    // A quarter turn about y carries local +z to world +x, so the local velocity (0, 0, 2) becomes
    // (2, 0, 0). The world velocity is added without turning, giving (2, 1, 0).
    go->transform()->SetEulerAngles({0, 90, 0});
    Ref<ParticleEmitter> emitter = go->AddComponent<ParticleEmitter>();
    // Equal bounds make the size exact; the lifetime is drawn from a real range, so it can only be
    // checked against its ends.
    emitter->minSize = emitter->maxSize = 0.8f;
    emitter->minEnergy = 1.0f;
    emitter->maxEnergy = 2.0f;
    emitter->localVelocity = {0, 0, 2};
    emitter->worldVelocity = {0, 1, 0};
    emitter->Emit();
    ASSERT_EQ(emitter->particleCount(), 1);
    const Particle& p = emitter->particles()[0];
    EXPECT_EQ(p.position, Vector3(4, 0, 0));
    EXPECT_NEAR(p.velocity.x, 2.0f, 1e-5f) << "local forward turned to world +x";
    EXPECT_NEAR(p.velocity.y, 1.0f, 1e-5f);
    EXPECT_NEAR(p.velocity.z, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(p.startSize, 0.8f);
    EXPECT_GE(p.startLifetime, 1.0f);
    EXPECT_LE(p.startLifetime, 2.0f);

    emitter->Emit({0, 0, 0}, {1, 0, 0}, 0.3f, 0.25f, Color::white);
    EXPECT_EQ(emitter->particleCount(), 2);
    // 0.3 s ends the 0.25 s particle, while the first one lived at least 1 s to begin with.
    Frames(3, 0.1);
    EXPECT_EQ(emitter->particleCount(), 1) << "the 0.25 s particle ran out";
    emitter->Emit({0, 0, 0}, {}, 1.0f, 0.0f, Color::white);
    EXPECT_EQ(emitter->particleCount(), 1) << "no lifetime, no particle";
}

}  // namespace
}  // namespace engine
