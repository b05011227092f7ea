/*
 * Hands the listed reflected types to the engine's type registry in a single call; a further type
 * must be added to the list to be registered here.
 */
#include "game/core/CoreTypes.h"

#include "game/core/ChildContainerRoot.h"
#include "game/core/MeterEvents.h"
#include "game/core/PersistentLayerSetup.h"
#include "game/core/ToastCenter.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

void RegisterCoreTypes() {
    engine::RegisterTypes<ChildContainerRoot, MeterEvents, PersistentLayerSetup, ToastDefinition, ToastCenter, ToastDebugKey>();
}

}  // namespace longhaul
