/*
 * Builds particles on request and hands them to the shared particle record. The argument-free Emit
 * draws the values and passes them to the full one, which fills in the particle; ageing and
 * movement happen in the base class.
 */
#include "platform/render/ParticleEmitter.h"

#include "platform/core/Transform.h"
#include "platform/math/Random.h"

namespace engine {

void ParticleEmitter::Emit() {
    const Ref<Transform>& t = transform();
    // Only localVelocity is turned by the object's rotation; worldVelocity is added afterwards, so
    // it keeps its direction however the object turns.
    Emit(t->position(), t->rotation() * localVelocity + worldVelocity, Random::Range(minSize, maxSize),
         Random::Range(minEnergy, maxEnergy), Color::white);
}

void ParticleEmitter::Emit(const Vector3& position, const Vector3& velocity, float size, float energy,
                           const Color& color) {
    Particle particle;
    particle.position = position;
    particle.velocity = velocity;
    particle.startSize = size;
    particle.startLifetime = energy;
    // Starting equal to startLifetime puts the particle's age at 0.
    particle.remainingLifetime = energy;
    particle.startColor = Color32(color);
    // The result is ignored: a full record or an energy of zero or less drops the particle
    // silently.
    AddParticle(particle);
}

ENGINE_REFLECT_DEFINE(ParticleEmitter, EngineType("ParticleEmitter"), Base<Component>(),
                      Field("maxParticles", &ParticleEmitter::maxParticles), Field("minSize", &ParticleEmitter::minSize),
                      Field("maxSize", &ParticleEmitter::maxSize), Field("minEnergy", &ParticleEmitter::minEnergy),
                      Field("maxEnergy", &ParticleEmitter::maxEnergy),
                      Field("localVelocity", &ParticleEmitter::localVelocity),
                      Field("worldVelocity", &ParticleEmitter::worldVelocity),
                      Field("colorOverLifetime", &ParticleEmitter::colorOverLifetime),
                      Field("sizeOverLifetime", &ParticleEmitter::sizeOverLifetime));

}  // namespace engine
