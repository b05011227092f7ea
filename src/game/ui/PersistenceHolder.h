#pragma once
#include "game/Platform.h"

namespace longhaul {

// Keeps its game object, with all its components, across scene loads.
class PersistenceHolder : public MonoBehaviour {
public:
    void Awake() override;
};

}  // namespace longhaul
