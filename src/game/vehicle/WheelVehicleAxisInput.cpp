/*
 * Feeds four named input axes to the vehicle component on the same object. The vehicle is looked
 * up once at start, and each physics step then overwrites its four inputs, so a value written
 * there by other code lasts only until the next step.
 */
#include "game/vehicle/WheelVehicleAxisInput.h"

#include "game/vehicle/WheelColliderVehicle.h"
#include "platform/input/Input.h"

namespace longhaul {
namespace {

// The axis's value; 0 for an axis the input settings do not hold.
float Read(const std::string& axis) { return Input::AxisTypeOf(axis) ? Input::GetAxis(axis) : 0.0f; }

}  // namespace

void WheelVehicleAxisInput::Start() { vehicle_ = GetComponent<WheelColliderVehicle>(); }

void WheelVehicleAxisInput::FixedUpdate() {
    if (!vehicle_) return;
    // An axis missing from the settings writes 0, which releases that control instead of holding
    // its last value.
    vehicle_->steerInput = Read(steerAxis);
    vehicle_->throttleInput = Read(throttleAxis);
    vehicle_->brakeInput = Read(brakeAxis);
    vehicle_->handbrakeInput = Read(handbrakeAxis);
}

ENGINE_REFLECT_DEFINE(WheelVehicleAxisInput, "WheelVehicleAxisInput", Base<MonoBehaviour>(),
                      Field("steerAxis", &WheelVehicleAxisInput::steerAxis),
                      Field("throttleAxis", &WheelVehicleAxisInput::throttleAxis),
                      Field("brakeAxis", &WheelVehicleAxisInput::brakeAxis),
                      Field("handbrakeAxis", &WheelVehicleAxisInput::handbrakeAxis));

}  // namespace longhaul
