/*
 * Turns game and window events into map modes. Opening events and a chosen location lead to mode
 * 1, closing events and a job change to mode 2, and all of them end in ApplyMode, which passes the
 * number to the map controller and then to the layer scaler. No count of open windows is kept: the
 * last event received decides the mode.
 */
#include "game/screens/MapModeListener.h"

#include <string>

#include "game/events/GameEvents.h"
#include "game/events/UIEvents.h"
#include "game/screens/MapController.h"
#include "game/screens/MapLayerScaler.h"
#include "game/ui/UIWindowManager.h"

namespace longhaul {

void MapModeListener::Start() {
    controller = GetComponent<MapController>();
    // Applied after the lookup, and it replaces a mode set by an event that came before Start.
    SetMiniMapMode();
}

void MapModeListener::OnEnable() {
    GameEvents::AddOnCurrentJobChanged(this, &MapModeListener::OnCurrentJobChanged);
    GameEvents::AddOnLocationChosen(this, &MapModeListener::SetFullMapMode);
    UIEvents::AddOnMapScreenOpened(this, &MapModeListener::SetFullMapMode);
    UIWindowManager::AddOnWindowOpened(this, &MapModeListener::SetFullMapMode);
    UIEvents::AddOnMapScreenClosed(this, &MapModeListener::SetMiniMapMode);
    UIWindowManager::AddOnWindowClosed(this, &MapModeListener::SetMiniMapMode);
}

// Mirrors OnEnable pair by pair; a handler added there needs its removal here, or it would stay
// registered while the component is disabled.
void MapModeListener::OnDisable() {
    GameEvents::RemoveOnCurrentJobChanged(this, &MapModeListener::OnCurrentJobChanged);
    GameEvents::RemoveOnLocationChosen(this, &MapModeListener::SetFullMapMode);
    UIEvents::RemoveOnMapScreenOpened(this, &MapModeListener::SetFullMapMode);
    UIWindowManager::RemoveOnWindowOpened(this, &MapModeListener::SetFullMapMode);
    UIEvents::RemoveOnMapScreenClosed(this, &MapModeListener::SetMiniMapMode);
    UIWindowManager::RemoveOnWindowClosed(this, &MapModeListener::SetMiniMapMode);
}

void MapModeListener::SetFullMapMode() { ApplyMode(1, "MapModeListener.SetFullMapMode"); }

void MapModeListener::SetMiniMapMode() { ApplyMode(2, "MapModeListener.SetMiniMapMode"); }

// The job itself is not read, so a null job also brings back the minimap.
void MapModeListener::OnCurrentJobChanged(std::shared_ptr<DeliveryJob>) { SetMiniMapMode(); }

void MapModeListener::ApplyMode(int mode, const char* operation) {
    // An event may come in before Start has looked up the controller.
    if (!controller) controller = GetComponent<MapController>();
    if (controller) {
        controller->SetMode(mode);  // stores the mode and applies it
    } else {
        Debug::LogError(std::string(operation) + ": no map controller on this object", this);
    }
    // Reached even without a controller, so the layers still get the mode. A scaler that is not
    // found is looked up again on the next change.
    if (!scaler) scaler = MapLayerScaler::GetInstance();
    if (scaler) scaler->SetMode(mode);
}

ENGINE_REFLECT_DEFINE(MapModeListener, "MapModeListener", Base<MonoBehaviour>(), Field("controller", &MapModeListener::controller));

}  // namespace longhaul
