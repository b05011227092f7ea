#pragma once
#include <cstdint>
#include <optional>

#include "platform/reflect/Reflect.h"
#include "platform/render/Particles.h"

namespace engine {

// Emits particles from its object's position: at its emission rate while it plays, and on
// request through Emit. Particles keep ageing after Stop until their lifetimes run out.
class ParticleSystem final : public ParticleSource {
public:
    // Start values of the particles the system makes on its own.
    struct MainModule {
        float startLifetime = 5.0f;
        // Along the object's forward axis, in m/s.
        float startSpeed = 5.0f;
        float startSize = 1.0f;
        Color startColor = Color::white;
        bool playOnAwake = true;
    };
    struct EmissionModule {
        bool enabled = true;
        // Particles per second while playing: the rate-over-time curve, a constant.
        float rateOverTime = 10.0f;

        // The largest value of the rate-over-time curve: for the constant, the constant.
        float rateOverTimeConstantMax() const { return rateOverTime; }
        // The factor the curve is scaled by. The curve is a constant, so the factor is the
        // constant itself: writing it sets the rate (as a constant curve's multiplier does).
        float rateOverTimeMultiplier() const { return rateOverTime; }
        void SetRateOverTimeMultiplier(float multiplier) { rateOverTime = multiplier < 0.0f ? 0.0f : multiplier; }
    };
    // Where the system's own particles start: anywhere in a box of this size about the object's
    // position, along its axes (a point while off or of size zero).
    struct ShapeModule {
        bool enabled = false;
        Vector3 scale = Vector3::one;
    };
    // Values of Emit; an unset value takes the system's own.
    struct EmitParams {
        std::optional<Vector3> position;
        std::optional<Vector3> velocity;
        std::optional<float> startSize;
        std::optional<float> startLifetime;
        std::optional<Color32> startColor;
        std::optional<float> rotation;  // degrees
        std::optional<std::uint32_t> randomSeed;
    };

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;

    bool isPlaying() const { return playing_; }
    bool isStopped() const { return !playing_ && particleCount() == 0; }
    // Playing, or with particles still alive.
    bool IsAlive() const { return playing_ || particleCount() > 0; }

    void Play() { playing_ = true; }
    // Ends the emission; live particles run out. With `clear` they are dropped at once.
    void Stop(bool clear = false);
    // Emits `count` particles now, with the system's own values or those given.
    void Emit(int count);
    void Emit(const EmitParams& params, int count);

protected:
    void OnComponentAwake() override;
    void EmitOverTime(float deltaTime) override;

private:
    bool playing_ = false;
    float pending_ = 0.0f;  // fraction of a particle carried to the next frame
};

ENGINE_REFLECT_DECLARE(ParticleSystem::MainModule);
ENGINE_REFLECT_DECLARE(ParticleSystem::EmissionModule);
ENGINE_REFLECT_DECLARE(ParticleSystem::ShapeModule);
ENGINE_REFLECT_DECLARE(ParticleSystem);

}  // namespace engine
