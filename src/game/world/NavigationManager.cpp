#include "game/world/NavigationManager.h"

#include "game/core/ChildContainerRoot.h"
#include "game/core/SceneSingleton.h"

namespace longhaul {

Ref<NavigationManager>& NavigationManager::Registered() { return StaticInstanceSlot<NavigationManager>(); }

void NavigationManager::AddPoint(const Vector3& position) { Registered()->relocationPoints.push_back(position); }

void NavigationManager::ClearRoute() {
    if (Registered()) Registered()->route.clear();
}

void NavigationManager::Awake() {
    ChildContainerRoot::SetPointSink(&NavigationManager::AddPoint);
    if (!Registered()) Registered() = MakeRef(this);
}

void NavigationManager::OnDestroy() {
    if (Registered().get() == this) Registered().reset();
}

ENGINE_REFLECT_DEFINE(NavigationManager, "NavigationManager", Base<MonoBehaviour>(),
               Field("relocationPoints", &NavigationManager::relocationPoints));

}  // namespace longhaul
