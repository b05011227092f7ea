// Type registrations of the backbone's components and assets, so that scene and prefab files can
// build them.
#include "game/core/ChildContainerRoot.h"
#include "game/core/MeterEvents.h"
#include "game/core/PersistentLayerSetup.h"
#include "game/core/ToastCenter.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "game/ui/PersistenceHolder.h"
#include "game/world/NavigationManager.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

ENGINE_REFLECT(ParkingKind, "ParkingKind", Enumerator("NoSpot", ParkingKind::NoSpot),
               Enumerator("SpotKind1", ParkingKind::SpotKind1), Enumerator("SpotKind2", ParkingKind::SpotKind2));
ENGINE_REFLECT(ToastDefinition, "ToastDefinition", Base<ScriptableObject>(), Field("id", &ToastDefinition::id),
               Field("kind", &ToastDefinition::kind), Field("message", &ToastDefinition::message));
ENGINE_REFLECT(ToastCenter, "ToastCenter", Base<MonoBehaviour>(), Field("entries", &ToastCenter::entries));
ENGINE_REFLECT(ToastDebugKey, "ToastDebugKey", Base<MonoBehaviour>(), Field("entry", &ToastDebugKey::entry));
ENGINE_REFLECT(MeterEvents, "MeterEvents", Base<MonoBehaviour>());
ENGINE_REFLECT(ChildContainerRoot, "ChildContainerRoot", Base<MonoBehaviour>(),
               Field("pointObjects", &ChildContainerRoot::pointObjects),
               Field("extraPointObjects", &ChildContainerRoot::extraPointObjects));
ENGINE_REFLECT(PersistentLayerSetup, "PersistentLayerSetup", Base<MonoBehaviour>(),
               Field("layerMask", &PersistentLayerSetup::layerMask),
               Field("targetLayerName", &PersistentLayerSetup::targetLayerName));
ENGINE_REFLECT(PersistenceHolder, "PersistenceHolder", Base<MonoBehaviour>());
ENGINE_REFLECT(NavigationManager, "NavigationManager", Base<MonoBehaviour>(),
               Field("relocationPoints", &NavigationManager::relocationPoints));
ENGINE_REFLECT(GameEvents, "GameEvents", Base<MonoBehaviour>());
ENGINE_REFLECT(TruckEvents, "TruckEvents", Base<MonoBehaviour>());
ENGINE_REFLECT(UIEvents, "UIEvents", Base<MonoBehaviour>());

}  // namespace longhaul
