/*
 * Casts a ray upward at a fixed frame interval and switches the weather visuals by whether it
 * meets a roof. Start collects the layers, camera and weather manager, while the truck's parts are
 * looked up there and again on each truck spawn event. A check runs PlaceVariants first, which
 * picks the active part, and then brings that part, the truck effect and the shelter key to the
 * covered or open state.
 */
#include "game/world/CoveredAreaDetector.h"

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/environment/CameraModeSwitcher.h"
#include "game/environment/WeatherManager.h"
#include "game/events/GameEvents.h"
#include "game/vehicle/PlayerTruckController.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Physics.h"

namespace longhaul {

void CoveredAreaDetector::SetLayer(const Ref<Component>& part, int layer) {
    // A failed layer name lookup gives a negative number, so an unknown name leaves the part where
    // it is.
    if (part && layer >= 0) part->gameObject()->SetLayer(layer);
}

void CoveredAreaDetector::OnEnable() { GameEvents::AddOnPlayerTruckSpawned(this, &CoveredAreaDetector::FindTruckParts); }

void CoveredAreaDetector::OnDisable() {
    // Takes back what a covered check did to the shelter set and the truck effect, since no later
    // Update would do it while this is disabled.
    GameEvents::RemoveOnPlayerTruckSpawned(this, &CoveredAreaDetector::FindTruckParts);
    if (weather && shelterKey) weather->shelters.Remove(shelterKey.get());
    if (truckEffect) truckEffect->SetEnabled(true);
}

void CoveredAreaDetector::Start() {
    // Read before a check can move the part: this is the layer it returns to when the cover ends.
    openLayer = exteriorPart ? exteriorPart->gameObject()->layer() : LayerMask::NameToLayer(kOpenLayerName);
    if (!activePart) activePart = exteriorPart;
    FindTruckParts();
    coveredLayer = LayerMask::NameToLayer(coveredLayerName);
    mainCamera = Camera::main();
    if (!cameraMode && mainCamera) cameraMode = mainCamera->GetComponent<CameraModeSwitcher>();
    weather = WeatherManager::GetInstance();
}

void CoveredAreaDetector::FindTruckParts() {
    CareerState* state = CareerContext::Get();
    if (!state || !state->playerTruck) return;
    truckBody = state->playerTruck->GetComponent<Rigidbody>();
    // Emptied first, so a new truck without the named child does not leave the former truck's
    // effect in use.
    truckEffect.reset();
    if (!truckBody) return;
    for (const Ref<Behaviour>& behaviour : truckBody->GetComponentsInChildren<Behaviour>(true)) {
        if (behaviour && behaviour->gameObject()->name() == kTruckEffectName) {
            truckEffect = behaviour;
            break;
        }
    }
}

void CoveredAreaDetector::PlaceVariants() {
    activePart = exteriorPart;
    // With the exterior part alone its layer is left as the last check set it, which Update then
    // compares.
    if (!exteriorPart || !interiorPart) return;
    if (cameraMode && cameraMode->GetMode() == kCabinMode) {
        SetLayer(exteriorPart, coveredLayer);
        SetLayer(interiorPart, openLayer);
        activePart = interiorPart;
    } else {
        SetLayer(interiorPart, coveredLayer);
        SetLayer(exteriorPart, openLayer);
    }
}

Vector3 CoveredAreaDetector::ProbePoint() const {
    if (mainCamera) return mainCamera->transform()->position();
    const Vector3 own = transform()->position();
    // Keeps the detector's x and z but takes the height from the truck: a detector at (3, 0, 8)
    // and a truck at y 5 start the ray at (3, 7, 8).
    if (truckBody) return Vector3(own.x, truckBody->position().y + kTruckProbeHeight, own.z);
    return own;
}

void CoveredAreaDetector::Update() {
    // With an interval of 5, four frames only count and the fifth checks; an interval of 1 or less
    // checks every frame.
    if (++frameCounter < checkInterval) return;
    frameCounter = 0;
    PlaceVariants();
    const bool covered =
        Physics::Raycast(ProbePoint(), Vector3::up, kProbeLength, roofMask, QueryTriggerInteraction::Ignore);
    // With both variants present PlaceVariants has just put the active one on the open layer, so a
    // covered check has to park it again each time.
    const bool wasCovered = activePart && activePart->gameObject()->layer() == coveredLayer;
    if (covered) {
        if (!wasCovered) SetLayer(activePart, coveredLayer);
        if (truckEffect) truckEffect->SetEnabled(false);
        if (weather && shelterKey) weather->shelters.Add(shelterKey.get());
    } else {
        if (wasCovered) SetLayer(activePart, openLayer);
        if (truckEffect) truckEffect->SetEnabled(true);
        if (weather && shelterKey) weather->shelters.Remove(shelterKey.get());
    }
}

ENGINE_REFLECT_DEFINE(CoveredAreaDetector, "CoveredAreaDetector", Base<MonoBehaviour>(),
                      Field("exteriorPart", &CoveredAreaDetector::exteriorPart),
                      Field("interiorPart", &CoveredAreaDetector::interiorPart),
                      Field("coveredLayerName", &CoveredAreaDetector::coveredLayerName),
                      Field("checkInterval", &CoveredAreaDetector::checkInterval),
                      Field("roofMask", &CoveredAreaDetector::roofMask),
                      Field("shelterKey", &CoveredAreaDetector::shelterKey));

}  // namespace longhaul
