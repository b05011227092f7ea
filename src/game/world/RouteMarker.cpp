#include "game/world/RouteMarker.h"

#include "game/career/DeliveryJob.h"
#include "game/core/SceneSingleton.h"
#include "game/events/GameEvents.h"
#include "game/world/WorldManager.h"

namespace longhaul {

void RouteMarker::SetPosition(const Vector3& scenePosition) {
    transform()->SetPosition(Vector3(scenePosition.x, mapHeight, scenePosition.z));
}

void RouteMarker::SetIconActive(bool active) {
    if (icon) icon->SetActive(active);
}

Ref<RouteStartMarker> RouteStartMarker::GetInstance() { return FindCachedByType(StaticInstanceSlot<RouteStartMarker>()); }

Ref<RouteEndMarker> RouteEndMarker::GetInstance() { return FindCachedByType(StaticInstanceSlot<RouteEndMarker>()); }

void RouteStartMarker::OnEnable() { GameEvents::AddOnCurrentJobChanged(this, &RouteStartMarker::OnCurrentJobChanged); }

void RouteStartMarker::OnDisable() { GameEvents::RemoveOnCurrentJobChanged(this, &RouteStartMarker::OnCurrentJobChanged); }

void RouteStartMarker::OnCurrentJobChanged(std::shared_ptr<DeliveryJob> job) {
    Show();
    if (job && job->pickup) SetPosition(WorldManager::ToLocal(job->pickup->markerPosition));
}

void RouteEndMarker::OnEnable() { GameEvents::AddOnCurrentJobChanged(this, &RouteEndMarker::OnCurrentJobChanged); }

void RouteEndMarker::OnDisable() { GameEvents::RemoveOnCurrentJobChanged(this, &RouteEndMarker::OnCurrentJobChanged); }

void RouteEndMarker::OnCurrentJobChanged(std::shared_ptr<DeliveryJob> job) {
    Show();
    if (job && job->destination) SetPosition(WorldManager::ToLocal(job->destination->markerPosition));
}

ENGINE_REFLECT_DEFINE(RouteMarker, "RouteMarker", Base<MonoBehaviour>(), Field("icon", &RouteMarker::icon),
                      Field("mapHeight", &RouteMarker::mapHeight));
ENGINE_REFLECT_DEFINE(RouteStartMarker, "RouteStartMarker", Base<RouteMarker>());
ENGINE_REFLECT_DEFINE(RouteEndMarker, "RouteEndMarker", Base<RouteMarker>());

}  // namespace longhaul
