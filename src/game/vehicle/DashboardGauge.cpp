/*
 * Turns truck and input events into needle movements. The driver scales each event to a fraction
 * and hands it to a gauge through SetValue, which only stores a target; the gauge's Update then
 * moves the shown value towards it at a limited rate and turns or stretches the object.
 * Temperature has no event of its own: a coroutine simulates it from the throttle and the engine
 * state.
 */
#include "game/vehicle/DashboardGauge.h"

#include <cmath>

#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "game/vehicle/VehicleInput.h"

namespace longhaul {

// The needle is placed at full scale in the scene, and its yaw is read here before Update starts
// turning it.
void DashboardGauge::Start() { fullScaleAngle = transform()->localEulerAngles().y; }

void DashboardGauge::SetValue(float v) {
    // Clamping does not remove a NaN, and one that reached shownValue would stay there, since each
    // new value is worked out from the last.
    if (std::isnan(v)) v = 0.0f;
    targetValue = Mathf::Clamp(v, -1.0f, 1.0f);
}

void DashboardGauge::ShowMinimum() {
    // Turns the needle only; the next Update puts it back to shownValue.
    transform()->SetLocalRotation(inverted ? Quaternion::Euler(0.0f, fullScaleAngle, 0.0f) : Quaternion::identity);
}

void DashboardGauge::ShowMaximum() {
    transform()->SetLocalRotation(inverted ? Quaternion::identity : Quaternion::Euler(0.0f, fullScaleAngle, 0.0f));
}

// With a full scale of 240, a value of 0.25 gives 60 degrees, or 180 when inverted.
float DashboardGauge::AngleOf(float value) const {
    const float a = inverted ? fullScaleAngle : 0.0f;
    const float b = inverted ? 0.0f : fullScaleAngle;
    float angle = Mathf::Lerp(a, b, value);
    // A minAngle of 0 means no lower stop. With 30, a needle due at 12 degrees rests at 30.
    if (minAngle != 0.0f) angle = Mathf::Clamp(angle, minAngle, fullScaleAngle);
    return angle;
}

void DashboardGauge::Update() {
    const float step = kRate * Time::deltaTime();
    // Limits the target to a window of one step around the present value, so the needle lands
    // exactly on it without overshooting.
    shownValue = Mathf::Clamp(targetValue, shownValue - step, shownValue + step);
    if (sliderMode) {
        transform()->SetLocalScale(Vector3(shownValue, 1.0f, 1.0f));
        return;
    }
    transform()->SetLocalRotation(Quaternion::Euler(0.0f, AngleOf(shownValue), 0.0f));
}

void DashboardGaugeDriver::OnEnable() {
    if (gearGauge) TruckEvents::AddOnGearEngaged(this, &DashboardGaugeDriver::OnGearChanged);
    else Debug::LogError("DashboardGaugeDriver: no gear gauge", this);
    if (rpmGauge) TruckEvents::AddOnEngineRpmChanged(this, &DashboardGaugeDriver::OnEngineRpmChanged);
    // Only the first gauge decides whether to subscribe; the handler skips empty entries after it.
    if (!steeringGauges.empty() && steeringGauges.front()) UIEvents::AddOnSteeringInput(this, &DashboardGaugeDriver::OnSteeringInput);
    else Debug::LogError("DashboardGaugeDriver: no steering gauges", this);
    if (temperatureGauge) {
        vehicleInput = GetComponentInParent<VehicleInput>();
        TruckEvents::AddOnEngineStateChanged(this, &DashboardGaugeDriver::OnEngineStateChanged);
        loop_ = StartCoroutine(TemperatureLoop());
    }
}

// Repeats the tests of OnEnable, so the gauge references must not change while the component is
// enabled, or a subscription would be left behind.
void DashboardGaugeDriver::OnDisable() {
    if (gearGauge) TruckEvents::RemoveOnGearEngaged(this, &DashboardGaugeDriver::OnGearChanged);
    if (rpmGauge) TruckEvents::RemoveOnEngineRpmChanged(this, &DashboardGaugeDriver::OnEngineRpmChanged);
    if (!steeringGauges.empty() && steeringGauges.front()) {
        UIEvents::RemoveOnSteeringInput(this, &DashboardGaugeDriver::OnSteeringInput);
    }
    if (temperatureGauge) {
        TruckEvents::RemoveOnEngineStateChanged(this, &DashboardGaugeDriver::OnEngineStateChanged);
        if (loop_) StopCoroutine(loop_);
        loop_ = {};
    }
}

void DashboardGaugeDriver::OnGearChanged(int g) {
    // Gear 3 of 6 shows 0.5; a negative gear gives a negative value.
    if (gearGauge && gearCount != 0) gearGauge->SetValue(static_cast<float>(g) / static_cast<float>(gearCount));
}

void DashboardGaugeDriver::OnEngineRpmChanged(float rpm, float maxRpm) {
    const float fraction = maxRpm != 0.0f ? rpm / maxRpm : 0.0f;
    if (rpmGauge) rpmGauge->SetValue(fraction);
    // The pressure follows the engine speed within a band: 1800 of 2000 rpm is 0.9 and shows 0.6.
    // It is refreshed only by this event, so it needs an rpm gauge to be set as well.
    if (pressureGauge) pressureGauge->SetValue(engineRunning ? Mathf::Clamp(fraction, 0.3f, 0.6f) : 0.0f);
}

void DashboardGaugeDriver::OnSteeringInput(float value, float range) {
    for (const Ref<DashboardGauge>& gauge : steeringGauges) {
        // A range of 0 is caught by SetValue: 0 / 0 becomes 0, and anything else over 0 ends at -1
        // or 1.
        if (gauge) gauge->SetValue(value / range);
    }
}

// The spawn announcement (state 2) is sent only for a running engine.
void DashboardGaugeDriver::OnEngineStateChanged(int state) {
    engineRunning = state == EngineState::kStarted || state == EngineState::kRunning;
}

void DashboardGaugeDriver::TemperatureStep() {
    const float throttle = vehicleInput ? vehicleInput->throttle : 0.0f;
    // The change is per call, not per second, so the loop interval sets how fast the engine warms:
    // 0.15 a step at full throttle, 0.05 at idle, and 0.1 lost when stopped.
    temperature += engineRunning ? throttle / 10.0f + 0.05f : -0.1f;
    temperature = Mathf::Clamp(temperature, 20.0f, 100.0f);
    // The needle stays at 0 up to 50 degrees, shows 0.25 at 75 and gets no further than half scale
    // at 100. Stopping the engine drops it to 0 while the temperature itself cools slowly.
    const float value = engineRunning ? (Mathf::Clamp(temperature, 50.0f, 100.0f) - 50.0f) / 100.0f : 0.0f;
    if (temperatureGauge) temperatureGauge->SetValue(value);
}

IEnumerator DashboardGaugeDriver::TemperatureLoop() {
    for (;;) {
        TemperatureStep();
        co_yield WaitForSeconds(kLoopInterval);
    }
}

ENGINE_REFLECT_DEFINE(DashboardGauge, "DashboardGauge", Base<MonoBehaviour>(), Field("fullScaleAngle", &DashboardGauge::fullScaleAngle),
                      Field("minAngle", &DashboardGauge::minAngle), Field("inverted", &DashboardGauge::inverted),
                      Field("sliderMode", &DashboardGauge::sliderMode), Field("targetValue", &DashboardGauge::targetValue),
                      Field("shownValue", &DashboardGauge::shownValue));
ENGINE_REFLECT_DEFINE(DashboardGaugeDriver, "DashboardGaugeDriver", Base<MonoBehaviour>(),
                      Field("gearGauge", &DashboardGaugeDriver::gearGauge), Field("rpmGauge", &DashboardGaugeDriver::rpmGauge),
                      Field("steeringGauges", &DashboardGaugeDriver::steeringGauges),
                      Field("temperatureGauge", &DashboardGaugeDriver::temperatureGauge),
                      Field("pressureGauge", &DashboardGaugeDriver::pressureGauge),
                      Field("temperature", &DashboardGaugeDriver::temperature), Field("gearCount", &DashboardGaugeDriver::gearCount));

}  // namespace longhaul
