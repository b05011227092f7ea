/*
 * Runs a simple car in two loops that meet in shared fields. Update turns the input axes into view
 * changes, motor torque and steering; the fixed step measures speedKmh, sets the brakes and
 * derives the drag that Drive subtracts from the torque in a later Update. Start must run first,
 * because it fetches the body and the resting colour and rotation that the later steps build on.
 */
#include "game/vehicle/FourWheelCar.h"

#include <cmath>

#include "platform/assets/Material.h"
#include "platform/input/Input.h"
#include "platform/math/Random.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"

namespace longhaul {

namespace {

Ref<Material> LightMaterial(const Ref<GameObject>& light) {
    if (!light) return nullptr;
    auto renderer = light->GetComponent<Renderer>();
    return renderer ? renderer->material() : nullptr;
}

}  // namespace

void FourWheelCar::Start() {
    body_ = GetComponent<Rigidbody>();
    if (body_ && centreOfMassMarker) body_->SetCenterOfMass(centreOfMassMarker->localPosition());
    // An empty list has no first light to take the colour from.
    if (!brakeLights.empty()) {
        // The first light's colour serves for the whole list: ApplyBrakes changes its alpha and
        // VehicleStep writes it to each light's material.
        if (auto m = LightMaterial(brakeLights[0])) brakeLightColour = m->GetColor(kLightColourProperty);
    }
    if (steeringWheel) steeringWheelRest = steeringWheel->rotation();
    if (cabinObject) cabinObject->SetActive(false);
    for (size_t i = 1; i < views.size(); ++i) {
        if (views[i]) views[i]->SetActive(false);
    }
}

void FourWheelCar::Update() {
    if (!inputEnabled) return;
    SwitchView();
    Drive();
}

void FourWheelCar::SwitchView() {
    Ref<Camera> camera = Camera::main();
    if (!camera) {
        Debug::Log("FourWheelCar: no main camera to switch views with");
        return;
    }
    if (views.empty()) return;  // nothing to switch between
    if (Input::GetKeyDown(KeyCode::C)) {
        if (views[size_t(viewIndex)]) views[size_t(viewIndex)]->SetActive(false);
        // The index wraps: with three views C leads 0, 1, 2 and back to 0.
        viewIndex = (viewIndex + 1) % int(views.size());
        if (views[size_t(viewIndex)]) views[size_t(viewIndex)]->SetActive(true);
        if (cabinObject) cabinObject->SetActive(viewIndex == 1);
    }
    if (viewIndex == 1 && views[1]) {
        camera->transform()->SetPositionAndRotation(views[1]->transform()->position(), views[1]->transform()->rotation());
    }
}

void FourWheelCar::Drive() {
    const float throttle = Input::GetAxis(kThrottleAxis);
    appliedTorque = motorTorque * throttle;
    if (throttle < 0.0f && speedKmh > 20.0f) appliedTorque = 0.0f;
    // Drag grows with the square of speed: with the defaults it is 0.2 * 50 * 50 = 500 at 50 km/h,
    // half of the 1000 that full throttle gives.
    appliedTorque -= drag;
    for (const auto& w : {rearWheelA, rearWheelB}) {
        if (w) w->motorTorque = appliedTorque;
    }
    if (fourWheelDrive) {
        for (const auto& w : {frontWheelA, frontWheelB}) {
            if (w) w->motorTorque = appliedTorque;
        }
    }
    Steer();
}

float FourWheelCar::SteerLimit() const {
    // The fade works in m/s, hence the division by 3.6: with the defaults 81 km/h is 22.5 m/s,
    // half of 45, so the limit is halfway between 32 and 1, at 16.5 degrees.
    return Mathf::Lerp(maxSteerAngle, minSteerAngle, (speedKmh / 3.6f) / steerFadeSpeed);
}

void FourWheelCar::Steer() {
    const float dt = Time::deltaTime();
    // A new offset is drawn when the timer runs out, up to 20 degrees either way at 50 km/h, and
    // held for roughly 0.2 to 1 second. It moves the visual wheel alone; the colliders get the
    // unjittered steer.
    if (jitterTimer < 0.0f) {
        jitterOffset = Random::Range(-0.4f, 0.4f) * speedKmh;
        jitterTimer += Random::Range(0.2f, 1.0f);
    }
    const float steer = SteerLimit() * Input::GetAxis(kSteerAxis);
    for (const auto& w : {frontWheelA, frontWheelB}) {
        if (w) w->steerAngle = steer;
    }
    // The visual turns ten times as far as the road wheels, 320 degrees for 32, and closes a share
    // dt * wheelFollowRate of the gap per frame.
    wheelAngle = Mathf::Lerp(wheelAngle, steer * 10.0f + jitterOffset, dt * wheelFollowRate);
    if (steeringWheel) steeringWheel->SetLocalRotation(steeringWheelRest * Quaternion::AngleAxis(wheelAngle, Vector3::up));
    jitterTimer -= dt;
}

void FourWheelCar::VehicleStep() {
    // With input off, speed and brake torque keep their last values, while drag, wheel poses and
    // lights are still refreshed.
    if (inputEnabled) {
        if (body_) speedKmh = body_->velocity().magnitude() * 3.6f;
        ApplyBrakes();
    }
    drag = dragFactor * speedKmh * speedKmh;
    ApplyWheelPose(frontVisualB, frontWheelB);
    ApplyWheelPose(frontVisualA, frontWheelA);
    ApplyWheelPose(rearVisualB, rearWheelB);
    ApplyWheelPose(rearVisualA, rearWheelA);
    for (const auto& light : brakeLights) {
        if (auto m = LightMaterial(light)) m->SetColor(kLightColourProperty, brakeLightColour);
    }
}

void FourWheelCar::ApplyBrakes() {
    // The cast drops the fraction, so without throttle the car is held below 1 km/h: 0.9 counts as
    // 0.
    const bool hold = Input::GetButton(kHandbrakeButton) ||
                      (Input::GetAxis(kThrottleAxis) == 0.0f && int(speedKmh) == 0);
    if (hold) {
        braking = true;
        for (const auto& w : {rearWheelA, rearWheelB}) {
            if (w) w->brakeTorque = brakeTorque, w->motorTorque = 0.0f;
        }
        if (fourWheelDrive) {
            for (const auto& w : {frontWheelA, frontWheelB}) {
                if (w) w->brakeTorque = brakeTorque, w->motorTorque = 0.0f;
            }
        }
        brakeLightColour.a = 1.0f;
    } else {
        braking = false;
        // Release clears the four wheels whatever fourWheelDrive says, so front brakes do not stay
        // on if the flag is switched off during a hold.
        for (const auto& w : {frontWheelA, frontWheelB, rearWheelA, rearWheelB}) {
            if (w) w->brakeTorque = 0.0f;
        }
        brakeLightColour.a = 0.5f;
    }
}

void FourWheelCar::ApplyWheelPose(const Ref<GameObject>& model, const Ref<WheelCollider>& wheel) {
    if (!model || !wheel) return;
    Vector3 p;
    Quaternion q;
    wheel->GetWorldPose(p, q);
    model->transform()->SetPositionAndRotation(p, q);
}

#define FW_FIELD(n) Field(#n, &FourWheelCar::n)
ENGINE_REFLECT_DEFINE(FourWheelCar, "FourWheelCar", Base<MonoBehaviour>(), FW_FIELD(inputEnabled),
                      FW_FIELD(fourWheelDrive), FW_FIELD(centreOfMassMarker), FW_FIELD(steeringWheel), FW_FIELD(views),
                      FW_FIELD(brakeLights), FW_FIELD(cabinObject), FW_FIELD(brakeLightColour), FW_FIELD(dragFactor),
                      FW_FIELD(motorTorque), FW_FIELD(brakeTorque), FW_FIELD(steerFadeSpeed), FW_FIELD(maxSteerAngle),
                      FW_FIELD(minSteerAngle), FW_FIELD(wheelFollowRate), FW_FIELD(frontWheelA), FW_FIELD(frontWheelB),
                      FW_FIELD(rearWheelA), FW_FIELD(rearWheelB), FW_FIELD(frontVisualA), FW_FIELD(frontVisualB),
                      FW_FIELD(rearVisualA), FW_FIELD(rearVisualB));
#undef FW_FIELD

}  // namespace longhaul
