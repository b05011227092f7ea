#pragma once
// A persistent start-up component that moves (or collects) the active objects on the layers of
// its mask; the scene decides when its operations run.
#include <string>
#include <vector>

#include "game/Platform.h"
#include "platform/math/LayerMask.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class PersistentLayerSetup : public MonoBehaviour {
public:
    static constexpr const char* kDefaultTargetLayerName = "Persistent";

    LayerMask layerMask;
    std::string targetLayerName = kDefaultTargetLayerName;
    std::vector<Ref<GameObject>> collected;

    void Awake() override;

    // Every active object on a masked layer goes to the layer named targetLayerName. A name that
    // names no layer is logged as an error and nothing moves.
    void MoveMaskedObjectsToLayer();
    // Keeps in `collected` every active object on a masked layer.
    void CollectMaskedObjects();

private:
    std::vector<Ref<GameObject>> MaskedActiveObjects() const;
};

ENGINE_REFLECT_DECLARE(PersistentLayerSetup);

}  // namespace longhaul
