#pragma once
// Stops the weather under roofs: every few frames a short ray straight up from the camera (or
// above the truck) looks for a roof layer. While covered, the weather effect object in use is
// parked on a layer the cameras do not draw, the truck's own weather effect is switched off and
// the shelter key (a material whose weather change holds still) is in the weather manager's
// shelter set. The effect has an outside and a cabin variant; the camera mode picks one.
#include <string>

#include "game/Platform.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/Camera.h"

namespace longhaul {

class CameraModeSwitcher;
class WeatherManager;

class CoveredAreaDetector : public MonoBehaviour {
public:
    static constexpr int kCabinMode = 1;
    static constexpr float kProbeLength = 10.0f;
    static constexpr float kTruckProbeHeight = 2.0f;
    // The layer of a visible effect when no exterior part gives one.
    static constexpr std::string_view kOpenLayerName = "Default";
    // The name of the truck child whose behaviour is the truck's own weather effect.
    static constexpr std::string_view kTruckEffectName = "WeatherScreenEffect";

    Ref<Component> exteriorPart;
    Ref<Component> interiorPart;
    Ref<Component> activePart;
    std::string coveredLayerName = "TransparentFX";
    int coveredLayer = -1;
    int openLayer = 0;
    Ref<Rigidbody> truckBody;
    Ref<CameraModeSwitcher> cameraMode;
    int checkInterval = 5;
    int frameCounter = 0;
    int roofMask = 0;
    Ref<Camera> mainCamera;
    Ref<Behaviour> truckEffect;
    Ref<Object> shelterKey;
    Ref<WeatherManager> weather;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    // The truck's body and effect, again whenever a player truck is spawned.
    void FindTruckParts();

private:
    void PlaceVariants();
    Vector3 ProbePoint() const;
    static void SetLayer(const Ref<Component>& part, int layer);
};

ENGINE_REFLECT_DECLARE(CoveredAreaDetector);

}  // namespace longhaul
