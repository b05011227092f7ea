#pragma once
// Lens flares that follow what the driver and the viewer do. TruckLampFlare fades the flare on a
// brake lamp of the player truck in while the HUD brake control is held and out when it is
// released. LightFlareFade shows a light's flare only while the main camera is near, looks
// towards the light and the light faces it, fading with distance.
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class LensFlare;
}  // namespace engine

namespace longhaul {

class PlayerTruckController;

class TruckLampFlare : public MonoBehaviour {
public:
    // Brightness change per second.
    static constexpr float kFadeRate = 2.0f;

    float maxBrightness = 0.5f;
    Ref<LensFlare> flare;
    // Whose brake-control flag is followed: the game manager's player truck at start unless
    // keepAssignedTruck.
    Ref<PlayerTruckController> truck;
    bool keepAssignedTruck = false;

    void Start() override;
    // Rises by kFadeRate x Δt while below the maximum and the brake is held (the last step may
    // overshoot), falls likewise to about 0 when released; 0 without a truck.
    void Update() override;
};

class LightFlareFade : public MonoBehaviour {
public:
    // Beyond this angle between the camera's view and the light the flare is off.
    static constexpr float kMaxViewAngle = 60.0f;
    // The facing window moves down by this when the light faces away from the viewer.
    static constexpr float kFacesAwayShift = 0.7f;

    bool facesAway = false;
    Ref<LensFlare> flare;
    float brightnessScale = 2.0f;
    float facingMax = 0.25f;
    float facingMin = -0.05f;
    float maxDistance = 200.0f;
    float fadeDistance = 50.0f;
    Ref<Transform> cameraTransform;

    void Start() override;
    void Update() override;

    // The brightness for a camera at that pose; 0 when the flare is off.
    float BrightnessFor(Vector3 cameraPosition, Vector3 cameraForward) const;
    // At most 0 disables the flare, above 0 enables it with that brightness.
    void SetBrightness(float value);
};

ENGINE_REFLECT_DECLARE(TruckLampFlare);
ENGINE_REFLECT_DECLARE(LightFlareFade);

}  // namespace longhaul
