/*
 * Emits particles in two ways that share one path: EmitOverTime turns the rate and frame time into
 * whole particles while playing, and both it and outside callers go through Emit, which fills
 * unset values from the main module. The base class stores, ages and moves the particles, and
 * calls EmitOverTime after each ageing step.
 */
#include "platform/render/ParticleSystem.h"

#include <cmath>

#include "platform/core/Transform.h"
#include "platform/math/Random.h"

namespace engine {

void ParticleSystem::OnComponentAwake() {
    if (main.playOnAwake) Play();
}

void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    // Drops the carried fraction so that the next Play starts counting from zero.
    pending_ = 0.0f;
    if (clear) Clear();
}

void ParticleSystem::Emit(int count) { Emit(EmitParams{}, count); }

void ParticleSystem::Emit(const EmitParams& params, int count) {
    const Ref<Transform>& t = transform();
    // One particle is filled once and added count times, so a burst shares its position and all
    // other values.
    Particle particle;
    particle.position = params.position.value_or(t->position());
    particle.velocity = params.velocity.value_or(t->forward() * main.startSpeed);
    particle.startSize = params.startSize.value_or(main.startSize);
    particle.startLifetime = params.startLifetime.value_or(main.startLifetime);
    particle.remainingLifetime = particle.startLifetime;
    particle.startColor = params.startColor.value_or(Color32(main.startColor));
    particle.rotation = params.rotation.value_or(0.0f);
    particle.randomSeed = params.randomSeed.value_or(0u);
    for (int i = 0; i < count; ++i) {
        // The copies are alike, so once one is refused the rest would be too.
        if (!AddParticle(particle)) break;
    }
}

void ParticleSystem::EmitOverTime(float deltaTime) {
    // The negated comparisons also turn away NaN, which would otherwise stay in pending_.
    if (!playing_ || !emission.enabled || !(emission.rateOverTime > 0.0f) || !(deltaTime > 0.0f)) return;
    // At a rate of 10 and a frame of 0.125 s, 1.25 is added to an empty pending_: one particle is
    // emitted and 0.25 carried over.
    pending_ += emission.rateOverTime * deltaTime;
    const float whole = std::floor(pending_);
    // Taken off before emitting, so particles refused by a full record are not made up later.
    pending_ -= whole;
    if (!shape.enabled) {
        Emit(int(whole));
        return;
    }
    // Each particle at its own place in the box.
    const Ref<Transform>& t = transform();
    const Vector3 centre = t->position(), right = t->right(), up = t->up(), forward = t->forward();
    EmitParams params;
    for (int i = 0; i < int(whole); ++i) {
        params.position = centre + right * (shape.scale.x * Random::Range(-0.5f, 0.5f)) +
                          up * (shape.scale.y * Random::Range(-0.5f, 0.5f)) +
                          forward * (shape.scale.z * Random::Range(-0.5f, 0.5f));
        // Emit returns nothing, so an unchanged count is the sign of a refused particle; a start
        // lifetime of zero or less ends the loop too.
        const int before = particleCount();
        Emit(params, 1);
        if (particleCount() == before) break;  // full
    }
}

ENGINE_REFLECT_DEFINE(ParticleSystem::MainModule, "ParticleSystem+MainModule",
                      Field("startLifetime", &ParticleSystem::MainModule::startLifetime),
                      Field("startSpeed", &ParticleSystem::MainModule::startSpeed),
                      Field("startSize", &ParticleSystem::MainModule::startSize),
                      Field("startColor", &ParticleSystem::MainModule::startColor),
                      Field("playOnAwake", &ParticleSystem::MainModule::playOnAwake));
ENGINE_REFLECT_DEFINE(ParticleSystem::EmissionModule, "ParticleSystem+EmissionModule",
                      Field("enabled", &ParticleSystem::EmissionModule::enabled),
                      Field("rateOverTime", &ParticleSystem::EmissionModule::rateOverTime));
ENGINE_REFLECT_DEFINE(ParticleSystem::ShapeModule, "ParticleSystem+ShapeModule",
                      Field("enabled", &ParticleSystem::ShapeModule::enabled),
                      Field("scale", &ParticleSystem::ShapeModule::scale));
ENGINE_REFLECT_DEFINE(ParticleSystem, EngineType("ParticleSystem"), Base<Component>(),
                      Field("maxParticles", &ParticleSystem::maxParticles), Field("main", &ParticleSystem::main),
                      Field("emission", &ParticleSystem::emission), Field("shape", &ParticleSystem::shape),
                      Field("colorOverLifetime", &ParticleSystem::colorOverLifetime),
                      Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime));

}  // namespace engine
