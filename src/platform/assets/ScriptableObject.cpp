/*
 * Runs a data asset's shutdown callbacks when it is destroyed, logging what they throw.
 */
#include "platform/assets/ScriptableObject.h"

#include "platform/io/Debug.h"
#include "platform/reflect/Reflect.h"

namespace engine {

void ScriptableObject::OnObjectDestroyed() {
    try {
        // If OnDisable throws, OnDestroy is skipped.
        OnDisable();
        OnDestroy();
    } catch (const std::exception& e) {
        Debug::LogException(e, this);
    }
}

ENGINE_REFLECT_DEFINE(ScriptableObject, EngineType("ScriptableObject"), Base<Object>());

}  // namespace engine
