#pragma once
// The looping sounds of a simple vehicle: four sources under this object, in hierarchy order
// engine, skid, rolling and surface, driven from the vehicle's drive state and wheels and
// started and stopped with its on switch.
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
    bool anySkidding = false;
    bool wasOn = false;

    void Start() override;
    void Update() override;

    bool IsOn() const { return enableSource && enableSource->on; }
};

ENGINE_REFLECT_DECLARE(VehicleSoundLoops);

}  // namespace longhaul
