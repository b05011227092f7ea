#pragma once
#include "platform/reflect/Reflect.h"
#include "platform/render/Particles.h"

namespace engine {

// The older emitter: each particle's size and lifetime ("energy", seconds) are drawn between a
// minimum and a maximum, and its velocity is localVelocity turned by the object's rotation
// plus worldVelocity.
class ParticleEmitter final : public ParticleSource {
public:
    float minSize = 0.1f;
    float maxSize = 0.1f;
    float minEnergy = 3.0f;
    float maxEnergy = 3.0f;
    Vector3 localVelocity;
    Vector3 worldVelocity;

    // One particle at the object's position from the emitter's own ranges.
    void Emit();
    // One particle with the given values.
    void Emit(const Vector3& position, const Vector3& velocity, float size, float energy, const Color& color);
};

ENGINE_REFLECT_DECLARE(ParticleEmitter);

}  // namespace engine
