#include "game/world/RouteMarker.h"

#include "game/core/SceneSingleton.h"

namespace longhaul {

void RouteMarker::SetPosition(const Vector3& scenePosition) {
    transform()->SetPosition(Vector3(scenePosition.x, mapHeight, scenePosition.z));
}

void RouteMarker::SetIconActive(bool active) {
    if (icon) icon->SetActive(active);
}

Ref<RouteStartMarker> RouteStartMarker::GetInstance() { return FindCachedByType(StaticInstanceSlot<RouteStartMarker>()); }

Ref<RouteEndMarker> RouteEndMarker::GetInstance() { return FindCachedByType(StaticInstanceSlot<RouteEndMarker>()); }

ENGINE_REFLECT_DEFINE(RouteMarker, "RouteMarker", Base<MonoBehaviour>(), Field("icon", &RouteMarker::icon),
                      Field("mapHeight", &RouteMarker::mapHeight));
ENGINE_REFLECT_DEFINE(RouteStartMarker, "RouteStartMarker", Base<RouteMarker>());
ENGINE_REFLECT_DEFINE(RouteEndMarker, "RouteEndMarker", Base<RouteMarker>());

}  // namespace longhaul
