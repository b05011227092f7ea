#pragma once
// Tyre smoke at a rate, through the particle system of the same object.
#include "game/Platform.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/ParticleSystem.h"

namespace longhaul {

class TyreParticleEmitter : public MonoBehaviour {
public:
    int markMode = 0;  // 0: intensity x multiplier; 1: intensity x speed factor; other: nothing
    float emissionRate = 10.0f;
    float emissionJitter = 0.0f;
    float maxParticleLifetime = 7.0f;
    float minSmokeSpeed = 1.0f;
    float maxSmokeSpeed = 15.0f;
    float extraVelocityShare = 0.5f;
    Color firstColour = Color(1, 1, 1, 1);
    Color secondColour = Color(0.5f, 0.5f, 0.5f, 1);
    bool randomColour = false;

    void Start() override;
    // Emits what is due since `lastTime` (negative: start now); returns the time to pass back
    // next, or -1 when nothing was emitted.
    float Emit(Vector3 position, Vector3 firstVelocity, Vector3 secondVelocity, float intensity, float multiplier,
               float lastTime);

private:
    Ref<ParticleSystem> particles_;
    ParticleSystem::EmitParams params_;
};

ENGINE_REFLECT_DECLARE(TyreParticleEmitter);

}  // namespace longhaul
