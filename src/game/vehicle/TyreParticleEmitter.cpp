/*
 * Turns the slip intensity of a tyre into smoke particles at a steady rate. The caller keeps the
 * time value between calls: it passes in what Emit last returned, and Emit works out how many
 * particles have fallen due since then. A result of -1 starts the timing afresh on the next call.
 * Start stops the particle system, so the smoke comes from the explicit Emit calls.
 */
#include "game/vehicle/TyreParticleEmitter.h"

#include <cmath>
#include <cstdint>

#include "platform/math/Random.h"

namespace longhaul {

void TyreParticleEmitter::Start() {
    particles_ = GetComponent<ParticleSystem>();
    if (particles_) particles_->Stop();
}

float TyreParticleEmitter::Emit(Vector3 position, Vector3 firstVelocity, Vector3 secondVelocity, float intensity,
                                float multiplier, float lastTime) {
    if (!isActiveAndEnabled()) return -1.0f;
    if (!particles_) particles_ = GetComponent<ParticleSystem>();
    if (!particles_ || !(emissionRate > 0.0f)) return -1.0f;
    const float now = Time::time();
    // A fresh start is dated one interval back so that one particle is due at once: at rate 10
    // that is 0.1 s, and 0.1 x 10 = 1.
    if (lastTime < 0.0f) lastTime = now - 1.0f / emissionRate;
    // The tolerance keeps a whole particle's worth whole despite rounding.
    const int count = int(std::floor((now - lastTime) * emissionRate + 1e-4f));
    // Handing the old time back lets the waiting time add up over short frames until a whole
    // particle is due.
    if (count < 1) return lastTime;
    float amount;
    if (markMode == 0) {
        amount = intensity * multiplier * maxParticleLifetime;
    } else if (markMode == 1) {
        const float speed = firstVelocity.magnitude() + secondVelocity.magnitude();
        // With speeds 1 and 15 and a lifetime of 7, a summed speed of 8 gives a factor of 0.5, so
        // full intensity yields 3.5.
        amount = maxParticleLifetime * intensity * Mathf::InverseLerp(minSmokeSpeed, maxSmokeSpeed, speed);
    } else {
        return -1.0f;
    }
    if (!(amount > 0.0f)) return -1.0f;
    params_.position = position;
    params_.velocity = firstVelocity * 0.9f + secondVelocity * extraVelocityShare;
    for (int i = 0; i < count; ++i) {
        const float lifetime = amount * Random::Range(0.6f, 1.4f);
        params_.startLifetime = lifetime;
        // Size follows the drawn lifetime, so weak smoke is both shorter-lived and smaller.
        params_.startSize = lifetime / maxParticleLifetime * Random::Range(0.8f, 1.4f);
        params_.rotation = Random::Range(0.0f, 360.0f);
        const Color c = randomColour ? Color::Lerp(firstColour, secondColour, Random::value()) : firstColour;
        params_.startColor = Color32(c);
        params_.randomSeed = std::uint32_t(Random::Range(0, 20000));
        particles_->Emit(params_, 1);
    }
    // The jitter is in intervals: 0.5 at rate 10 moves the next particle by up to 0.05 s either
    // way.
    return now + Random::Range(-emissionJitter, emissionJitter) / emissionRate;
}

ENGINE_REFLECT_DEFINE(TyreParticleEmitter, "TyreParticleEmitter", Base<MonoBehaviour>(),
                      Field("markMode", &TyreParticleEmitter::markMode),
                      Field("emissionRate", &TyreParticleEmitter::emissionRate),
                      Field("emissionJitter", &TyreParticleEmitter::emissionJitter),
                      Field("maxParticleLifetime", &TyreParticleEmitter::maxParticleLifetime),
                      Field("minSmokeSpeed", &TyreParticleEmitter::minSmokeSpeed),
                      Field("maxSmokeSpeed", &TyreParticleEmitter::maxSmokeSpeed),
                      Field("extraVelocityShare", &TyreParticleEmitter::extraVelocityShare),
                      Field("firstColour", &TyreParticleEmitter::firstColour),
                      Field("secondColour", &TyreParticleEmitter::secondColour),
                      Field("randomColour", &TyreParticleEmitter::randomColour));

}  // namespace longhaul
