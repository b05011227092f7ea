/*
 * Keeps a reference to the transform the main camera follows, filled from the career's truck on
 * enable and again at each player truck spawn.
 */
#include "game/environment/CameraFollowTarget.h"

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/events/GameEvents.h"
#include "platform/render/Camera.h"

namespace longhaul {

Ref<CameraFollowTarget> CameraFollowTarget::OfMainCamera() {
    const Ref<Camera> camera = Camera::main();
    return camera ? camera->GetComponent<CameraFollowTarget>() : Ref<CameraFollowTarget>();
}

Ref<GameObject> CameraFollowTarget::FollowedObject() const {
    return target ? target->gameObject() : Ref<GameObject>();
}

// Takes the truck before subscribing, because one that spawned earlier will not be announced
// again.
void CameraFollowTarget::OnEnable() {
    TakePlayerTruck();
    GameEvents::AddOnPlayerTruckSpawned(this, &CameraFollowTarget::TakePlayerTruck);
}

void CameraFollowTarget::OnDisable() { GameEvents::RemoveOnPlayerTruckSpawned(this, &CameraFollowTarget::TakePlayerTruck); }

// Without a career or truck the previous target stays; it is not cleared.
void CameraFollowTarget::TakePlayerTruck() {
    CareerState* career = CareerContext::Get();
    if (career && career->truckObject) target = career->truckObject->transform();
}

ENGINE_REFLECT_DEFINE(CameraFollowTarget, "CameraFollowTarget", Base<MonoBehaviour>(),
                      Field("target", &CameraFollowTarget::target));

}  // namespace longhaul
