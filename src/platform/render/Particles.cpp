/*
 * Keeps the live particles of each source and advances them once per frame. Enabling a source puts
 * it on the ticker's list, and disabling or destroying it takes it off; the ticker's single
 * player-loop hook walks that list and calls Advance, which ages, moves and drops particles before
 * letting the source emit. The colour and size at a given moment are computed from the particle's
 * age on request, not stored.
 */
#include "platform/render/Particles.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Reset.h"
#include "platform/time/PlayerLoop.h"
#include "platform/time/Time.h"

namespace engine {

// The frame hook that advances every particle component of the active objects.
struct ParticleTicker {
    std::vector<Ref<ParticleSource>> sources;
    int hookId = 0;

    static ParticleTicker& Get() {
        static ParticleTicker ticker;
        return ticker;
    }

    void Add(ParticleSource& source) {
        // The flag keeps a source from being listed twice, which would advance it twice per frame.
        if (source.ticking_) return;
        source.ticking_ = true;
        sources.push_back(MakeRef(&source));
        if (hookId == 0) hookId = PlayerLoop::AddHook(LoopPhase::PreLateUpdate, [] { Get().Step(); });
    }

    void Remove(ParticleSource& source) {
        if (!source.ticking_) return;
        source.ticking_ = false;
        std::erase_if(sources, [&](const Ref<ParticleSource>& held) { return held.get() == &source || !held; });
    }

    void Step() {
        const float dt = Time::deltaTime();
        // A copy: an advance may run code that adds or removes sources.
        const std::vector<Ref<ParticleSource>> now = sources;
        for (const Ref<ParticleSource>& source : now) {
            // A source removed earlier in this step is still in the copy, so its flag is checked
            // again; one added during the step waits for the next.
            if (source && source->ticking_) source->Advance(dt);
        }
        std::erase_if(sources, [](const Ref<ParticleSource>& held) { return !held; });
    }
};

namespace {
// The player loop's reset drops the hook and the registry deletes the components.
ResetHook resetHook([] {
    ParticleTicker::Get().sources.clear();
    // Zero makes the next Add register a hook again; otherwise no source would be advanced after a
    // reset.
    ParticleTicker::Get().hookId = 0;
});
}  // namespace

float ParticleSource::AgeOf(const Particle& particle) {
    if (!(particle.startLifetime > 0.0f)) return 1.0f;
    // Runs from 0 at birth to 1 at the end: with 3 of 4 seconds left, 1 - 3 / 4 = 0.25.
    return std::clamp(1.0f - particle.remainingLifetime / particle.startLifetime, 0.0f, 1.0f);
}

Color ParticleSource::CurrentColor(const Particle& particle) const {
    const Color start(particle.startColor);
    if (!colorOverLifetime.enabled) return start;
    const Color over = colorOverLifetime.color.Evaluate(AgeOf(particle));
    return {start.r * over.r, start.g * over.g, start.b * over.b, start.a * over.a};
}

float ParticleSource::CurrentSize(const Particle& particle) const {
    if (!sizeOverLifetime.enabled || sizeOverLifetime.size.length() == 0) return particle.startSize;
    return particle.startSize * std::max(sizeOverLifetime.size.Evaluate(AgeOf(particle)), 0.0f);
}

bool ParticleSource::AddParticle(const Particle& particle) {
    if (!(particle.remainingLifetime > 0.0f) || particleCount() >= maxParticles) return false;
    particles_.push_back(particle);
    return true;
}

void ParticleSource::Advance(float deltaTime) {
    for (Particle& p : particles_) {
        p.remainingLifetime -= deltaTime;
        p.position += p.velocity * deltaTime;
    }
    // Expired particles go before the emission, so their places are free again under maxParticles,
    // and new particles are neither aged nor moved in the frame they appear.
    std::erase_if(particles_, [](const Particle& p) { return !(p.remainingLifetime > 0.0f); });
    EmitOverTime(deltaTime);
}

void ParticleSource::OnComponentEnable() { ParticleTicker::Get().Add(*this); }
void ParticleSource::OnComponentDisable() { ParticleTicker::Get().Remove(*this); }
void ParticleSource::OnComponentDestroy() { ParticleTicker::Get().Remove(*this); }

ENGINE_REFLECT_DEFINE(ParticleColorOverLifetime, "ParticleColorOverLifetime",
                      Field("enabled", &ParticleColorOverLifetime::enabled), Field("color", &ParticleColorOverLifetime::color));
ENGINE_REFLECT_DEFINE(ParticleSizeOverLifetime, "ParticleSizeOverLifetime",
                      Field("enabled", &ParticleSizeOverLifetime::enabled), Field("size", &ParticleSizeOverLifetime::size));

}  // namespace engine
