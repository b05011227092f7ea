#pragma once
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// Keeps its game object, with all its components, across scene loads.
class PersistenceHolder : public MonoBehaviour {
public:
    void Awake() override;
};

ENGINE_REFLECT_DECLARE(PersistenceHolder);

}  // namespace longhaul
