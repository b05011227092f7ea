/*
 * Turns the light events of one traffic vehicle into colour writes on its light materials, and
 * sets the volume and pitch of its engine sound. The lights are event-driven: Start clears the
 * materials and binds the handlers, brake events write blue at once, and indicator events start or
 * stop a coroutine that toggles green. Both indicators share that channel and the one
 * blinkRoutine, so only one side can blink at a time. The engine sound binds nothing and reads the
 * vehicle's distance and speeds on each update.
 */
#include "game/traffic/TrafficVehicleLights.h"

#include "game/core/SettingsStore.h"
#include "game/environment/DayNightManager.h"
#include "game/traffic/TrafficCarDriver.h"
#include "game/traffic/TrafficVehicle.h"
#include "platform/audio/AudioTypes.h"
#include "platform/render/RenderTypes.h"

namespace longhaul {

Color TrafficVehicleLights::GetLight(Renderer& renderer) {
    Ref<Material> material = renderer.material();
    return material ? material->GetColor(kLightColorProperty) : Color(0.0f, 0.0f, 0.0f, 0.0f);
}

// Reads the colour back before writing it, so an indicator step keeps the brake state in blue.
void TrafficVehicleLights::SetChannel(int channel, float value) {
    for (const Ref<Renderer>& renderer : lightRenderers) {
        if (!renderer) continue;
        Ref<Material> material = renderer->material();
        if (!material) continue;
        Color c = material->GetColor(kLightColorProperty);
        if (channel == 1) c.g = value;
        if (channel == 2) c.b = value;
        material->SetColor(kLightColorProperty, Color(c.r, c.g, c.b, 0.0f));
    }
}

void TrafficVehicleLights::Start() {
    for (const Ref<Renderer>& renderer : lightRenderers) {
        if (!renderer) continue;
        if (Ref<Material> material = renderer->material()) material->SetColor(kLightColorProperty, Color(0.0f, 0.0f, 0.0f, 0.0f));
    }
    // A null field makes Subscribe fall back to the TrafficVehicle on this object.
    Subscribe(vehicle);
}

void TrafficVehicleLights::Subscribe(const Ref<TrafficVehicle>& source) {
    vehicle = source ? source : GetComponent<TrafficVehicle>();
    if (!vehicle) return;
    vehicle->OnBrakeLights.Add(this, &TrafficVehicleLights::OnBrakeLights);
    vehicle->OnUnusedSignal.Add(this, &TrafficVehicleLights::OnUnusedEvent);
    vehicle->OnIndicatorNegative.Add(this, &TrafficVehicleLights::OnIndicatorNegative);
    vehicle->OnIndicatorPositive.Add(this, &TrafficVehicleLights::OnIndicatorPositive);
}

// Each removal must name the same object and method as its Add in Subscribe, so a handler added
// there needs its counterpart here.
void TrafficVehicleLights::OnDisable() {
    if (!vehicle) return;
    vehicle->OnBrakeLights.Remove(this, &TrafficVehicleLights::OnBrakeLights);
    vehicle->OnUnusedSignal.Remove(this, &TrafficVehicleLights::OnUnusedEvent);
    vehicle->OnIndicatorNegative.Remove(this, &TrafficVehicleLights::OnIndicatorNegative);
    vehicle->OnIndicatorPositive.Remove(this, &TrafficVehicleLights::OnIndicatorPositive);
}

// Without a day-night manager it counts as day: the tail lights stay at their day value.
void TrafficVehicleLights::OnBrakeLights(bool on) {
    for (const Ref<Renderer>& renderer : lightRenderers) {
        if (!renderer) continue;
        Ref<Material> material = renderer->material();
        if (!material) continue;
        Ref<DayNightManager> dayNight = DayNightManager::GetInstance();
        const bool lightsOn = dayNight && dayNight->AreLightsOn();
        Color c = material->GetColor(kLightColorProperty);
        // The day or night value is sampled when the event arrives; blue is not written again here
        // until the next brake event.
        c.b = on ? 3.0f : (lightsOn ? 0.0f : 1.0f);
        material->SetColor(kLightColorProperty, Color(c.r, c.g, c.b, 0.0f));
    }
}

// StopBlinking leaves green at its last value, which may be mid-flash, so the off case also writes
// 0. An off event from either side ends whichever side is blinking.
void TrafficVehicleLights::OnIndicatorNegative(bool on) {
    if (on) return StartBlinking(true);
    SetChannel(1, 0.0f);
    StopBlinking();
}

void TrafficVehicleLights::OnIndicatorPositive(bool on) {
    if (on) return StartBlinking(false);
    SetChannel(1, 0.0f);
    StopBlinking();
}

void TrafficVehicleLights::StartBlinking(bool side) {
    // Ends a running blink first; otherwise two coroutines would write opposite values into green.
    StopBlinking();
    blinkRoutine = StartCoroutine(Blink(side));
}

void TrafficVehicleLights::StopBlinking() {
    if (blinkRoutine.IsRunning()) StopCoroutine(blinkRoutine);
    blinkRoutine = Coroutine();
}

IEnumerator TrafficVehicleLights::Blink(bool side) {
    const float value = side ? -2.0f : 2.0f;
    // Here lit means that the next step writes the signal value. With the 0.2 s interval, the
    // first step at about 0.2 s writes 0, the one at 0.4 s writes -2 or +2, and the one at 0.6 s
    // writes 0 again.
    bool lit = false;
    while (true) {
        co_yield WaitForSeconds(blinkInterval);
        if (lit) {
            SetChannel(1, value);
            lit = false;
        } else {
            SetChannel(1, 0.0f);
            lit = true;
        }
    }
}

void TrafficEngineSound::Start() { vehicle = GetComponent<TrafficVehicle>(); }

// Without a settings store the volume stays as it is.
void TrafficEngineSound::Update() {
    // From 40 units on, volume and pitch keep their last values. The vehicle's distance starts at
    // 10000, so nothing is updated until a nearer one is set.
    if (!vehicle || !engineAudio || !(vehicle->playerDistance < 40.0f)) return;
    if (SettingsStore* settings = SettingsStore::GetInstance()) {
        (void)settings;
        engineAudio->volume = SettingsStore::GetSoundVolume();
    }
    const float target = vehicle->GetTargetSpeed();
    // A target of 0 would divide by zero, so it counts as target reached and gives pitch 1.1. At
    // speed 10 with target 20, t is 0.5 and the pitch 0.95.
    const float t = target > 0.0f ? vehicle->GetCurrentSpeed() / target : 1.0f;
    engineAudio->pitch = Mathf::Lerp(0.8f, 1.1f, t);
}

ENGINE_REFLECT_DEFINE(TrafficVehicleLights, "TrafficVehicleLights", Base<MonoBehaviour>(),
                      Field("lightRenderers", &TrafficVehicleLights::lightRenderers),
                      Field("vehicle", &TrafficVehicleLights::vehicle));
// The vehicle is not registered as a field, since Start looks it up on the same object.
ENGINE_REFLECT_DEFINE(TrafficEngineSound, "TrafficEngineSound", Base<MonoBehaviour>(),
                      Field("engineAudio", &TrafficEngineSound::engineAudio));

}  // namespace longhaul
