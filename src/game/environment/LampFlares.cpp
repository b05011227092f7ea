/*
 * Sets the brightness of the lens flare on the same object, frame by frame, in two independent
 * ways. The truck lamp keeps its state in the flare itself and fades it up or down with the brake.
 * The light fade keeps no history: it computes the brightness afresh from the camera's place and
 * direction and turns the flare off when the result is zero.
 */
#include "game/environment/LampFlares.h"

#include <algorithm>
#include <cmath>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/vehicle/PlayerTruckController.h"
#include "platform/render/Camera.h"
#include "platform/render/LensFlare.h"

namespace longhaul {

// ---- truck lamp flare -------------------------------------------------------------------------

void TruckLampFlare::Start() {
    flare = GetComponent<LensFlare>();
    if (flare) flare->brightness = 0.0f;
    // The player's truck is looked up once, here, so a later change of truck is not followed. With
    // keepAssignedTruck set, the reference already assigned stays.
    if (!keepAssignedTruck) {
        const CareerState* career = CareerContext::Get();
        truck = career ? career->playerTruck : Ref<PlayerTruckController>();
    }
}

void TruckLampFlare::Update() {
    if (!flare) return;
    if (!truck) {
        flare->brightness = 0.0f;
        return;
    }
    // Scaling by frame time makes the fade speed independent of the frame rate.
    const float step = kFadeRate * Time::deltaTime();
    if (truck->brakeHeld) {
        if (flare->brightness < maxBrightness) flare->brightness += step;
    } else if (flare->brightness > 0.0f) {
        flare->brightness -= step;
    }
}

// ---- light flare fade -------------------------------------------------------------------------

void LightFlareFade::Start() {
    if (!facesAway) return;
    // Both ends move by the same amount, so the window keeps its width. The shift changes the
    // fields themselves and must run just once.
    facingMin -= kFacesAwayShift;
    facingMax -= kFacesAwayShift;
}

float LightFlareFade::BrightnessFor(Vector3 cameraPosition, Vector3 cameraForward) const {
    const Vector3 toCamera = cameraPosition - transform()->position();
    const float d = toCamera.magnitude();
    // Rejecting a zero distance here protects the divisions by d and its square root below.
    if (d > maxDistance || d <= 0.0f) return 0.0f;
    if (Vector3::Angle(cameraForward, -toCamera) > kMaxViewAngle) return 0.0f;
    // This is the cosine between the lamp's forward and the direction to the camera: 1 straight in
    // front, 0 beside, -1 behind.
    const float facing = Vector3::Dot(transform()->forward(), toCamera / d);
    if (facing < facingMin) return 0.0f;
    // With maxDistance 100 and fadeDistance 20 this is 1 up to 80 m, 0.5 at 90 and 0 at 100.
    // fadeDistance must not be 0.
    const float distanceFade = Mathf::Clamp01((maxDistance - d) / fadeDistance);
    // Maps the facing window to 0..1: limits 0.2 and 0.7 turn 0.45 into 0.5. facingMax must be
    // larger than facingMin.
    const float window = (Mathf::Clamp(facing, facingMin, facingMax) - facingMin) / (facingMax - facingMin);
    // Brightness falls with the square root of distance, so four times as far is half as bright
    // before the other factors.
    return distanceFade * (brightnessScale / std::sqrt(d)) * window;
}

void LightFlareFade::SetBrightness(float value) {
    if (value <= 0.0f) {
        flare->SetEnabled(false);
        return;
    }
    flare->SetEnabled(true);
    flare->brightness = value;
}

void LightFlareFade::Update() {
    if (!flare) flare = GetComponent<LensFlare>();
    if (!flare) return;
    // The camera is looked up until one exists and then cached; until then the flare keeps its
    // present state.
    if (!cameraTransform) {
        const Ref<Camera> camera = Camera::main();
        if (!camera) return;
        cameraTransform = camera->transform();
    }
    SetBrightness(BrightnessFor(cameraTransform->position(), cameraTransform->forward()));
}

ENGINE_REFLECT_DEFINE(TruckLampFlare, "TruckLampFlare", Base<MonoBehaviour>(),
                      Field("maxBrightness", &TruckLampFlare::maxBrightness),
                      Field("keepAssignedTruck", &TruckLampFlare::keepAssignedTruck),
                      Field("truck", &TruckLampFlare::truck));
ENGINE_REFLECT_DEFINE(LightFlareFade, "LightFlareFade", Base<MonoBehaviour>(),
                      Field("facesAway", &LightFlareFade::facesAway),
                      Field("brightnessScale", &LightFlareFade::brightnessScale),
                      Field("facingMax", &LightFlareFade::facingMax), Field("facingMin", &LightFlareFade::facingMin),
                      Field("maxDistance", &LightFlareFade::maxDistance),
                      Field("fadeDistance", &LightFlareFade::fadeDistance));

}  // namespace longhaul
