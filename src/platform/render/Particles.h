#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"

namespace engine {

// One emitted particle, in world space. remainingLifetime falls by the scaled frame time.
struct Particle {
    Vector3 position;
    Vector3 velocity;
    float startSize = 1.0f;
    float startLifetime = 1.0f;
    float remainingLifetime = 1.0f;
    Color32 startColor{255, 255, 255, 255};
    // Turn of the particle's sprite about the view axis, degrees.
    float rotation = 0.0f;
    // Per-particle seed for whatever varies from particle to particle when drawn.
    std::uint32_t randomSeed = 0;
};

// What the particle components share: the record of their live particles, advanced once per
// frame (after Update and coroutines) while the component's object is active. A particle moves
// by its velocity and is dropped when its lifetime runs out; the record holds at most
// maxParticles, and emissions past that are dropped.
class ParticleSource : public Component {
public:
    int maxParticles = 1000;

    int particleCount() const { return int(particles_.size()); }
    std::span<const Particle> particles() const { return particles_; }
    // Drops every live particle.
    void Clear() { particles_.clear(); }

protected:
    // Adds one particle; false when the record is full or the lifetime is not positive.
    bool AddParticle(const Particle& particle);
    // Ages and moves the live particles by `deltaTime`, then lets the component emit.
    void Advance(float deltaTime);
    virtual void EmitOverTime(float deltaTime) { (void)deltaTime; }

    void OnComponentEnable() override;
    void OnComponentDisable() override;
    void OnComponentDestroy() override;

private:
    friend struct ParticleTicker;
    std::vector<Particle> particles_;
    bool ticking_ = false;
};

}  // namespace engine
