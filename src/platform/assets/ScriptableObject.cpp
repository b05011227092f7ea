#include "platform/assets/ScriptableObject.h"

#include "platform/io/Debug.h"

namespace engine {

void ScriptableObject::OnObjectDestroyed() {
    try {
        OnDisable();
        OnDestroy();
    } catch (const std::exception& e) {
        Debug::LogException(e, this);
    }
}

}  // namespace engine
