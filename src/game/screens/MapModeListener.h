#pragma once
// Sits on the map camera beside the map controller and keeps the map's mode in step with the
// game: the full map (mode 1) while a window, the job list or the map screen is open, the minimap
// (mode 2) in the driving view. The icon layers follow with the same mode.
#include <memory>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class DeliveryJob;
class MapController;
class MapLayerScaler;

class MapModeListener : public MonoBehaviour {
public:
    // The map controller of this object.
    Ref<MapController> controller;

    // The driving view starts with the minimap.
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    void SetFullMapMode();
    void SetMiniMapMode();

private:
    void OnCurrentJobChanged(std::shared_ptr<DeliveryJob> job);
    // Puts the controller and the layers into the mode; `operation` names the caller in the log.
    void ApplyMode(int mode, const char* operation);

    Ref<MapLayerScaler> scaler;
};

ENGINE_REFLECT_DECLARE(MapModeListener);

}  // namespace longhaul
