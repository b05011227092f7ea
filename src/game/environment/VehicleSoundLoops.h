#pragma once
// The looping sounds of a simple vehicle: four sources under this object, in hierarchy order
// engine, skid, rolling and surface, driven from the vehicle's drive state and wheels and
// started and stopped with its on switch. While it is on, a wheel that reports an impact (a
// sudden drop of its load) plays the impact source at the wheel's impact volume and strength.
#include <vector>

#include "game/Platform.h"
#include "game/vehicle/DriveStateSource.h"
#include "game/vehicle/SkidMarkMesh.h"
#include "platform/audio/AudioSource.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class VehicleSoundLoops : public MonoBehaviour {
public:
    enum Loop { kEngine = 0, kSkid = 1, kRolling = 2, kSurface = 3, kLoopCount = 4 };
    static constexpr float kEngineVolumeStep = 0.05f;
    static constexpr float kIdleVolume = 0.2f;

    Ref<EnablingSwitch> enableSource;
    Ref<DriveStateSource> drive;
    std::vector<Ref<WheelEffects>> wheels;
    float pitchAt100 = 2.4f;
    float pitchPerSpeedUnit = 0.0f;
    std::vector<Ref<AudioSource>> sources;
    // The one-shot of the wheel impacts; none plays without it. It is not one of the loops, even
    // when it sits under this object.
    Ref<AudioSource> impactSource;
    bool anySkidding = false;
    bool wasOn = false;

    void Start() override;
    void Update() override;

    bool IsOn() const { return enableSource && enableSource->on; }
};

// The sound component of the wheel-collider vehicles goes by this name too.
using WheelVehicleSound = VehicleSoundLoops;

ENGINE_REFLECT_DECLARE(VehicleSoundLoops);

}  // namespace longhaul
