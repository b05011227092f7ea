/*
 * Hands the object and component classes of the core module to reflection together.
 */
#include "platform/core/CoreTypes.h"

#include "platform/reflect/EngineObjects.h"
#include "platform/reflect/Reflect.h"

namespace engine {

void RegisterCoreTypes() {
    engine::RegisterTypes<Component, Behaviour, GameObject, MonoBehaviour, Object, Transform>();
}

}  // namespace engine
