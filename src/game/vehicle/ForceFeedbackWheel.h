#pragma once
// Drives a desktop steering wheel's force feedback from the truck's mean self-aligning torque.
// Without a force-feedback device it logs one line and switches itself off.
#include <memory>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class ForceFeedbackDevice;
}  // namespace engine

namespace longhaul {

class VehicleChassis;

class ForceFeedbackWheel : public MonoBehaviour {
public:
    int lastForce = 0;
    float inputValue = 0.0f;
    bool initialised = false;
    Ref<VehicleChassis> chassis;
    int forceScale = 1000;  // force units per input step
    float forceGain = 0.5f;
    int maxForceInput = 20;
    bool invertForce = false;
    int sign = 1;

    void Start() override;
    void Update() override { UpdateForce(); }
    void OnDestroy() override { Shutdown(); }

    void InitDevice();
    void UpdateForce();
    void Shutdown();
    // The x force of an aligning torque.
    int ForceOf(float torque);

private:
    std::shared_ptr<ForceFeedbackDevice> device_;
};

ENGINE_REFLECT_DECLARE(ForceFeedbackWheel);

}  // namespace longhaul
