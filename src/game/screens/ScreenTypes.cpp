/*
 * Makes the screen classes known to the run-time type registry and lists the methods that authored
 * button events can call. Types go in first, then the operations, each filed under a class name
 * and a method name.
 */
#include "game/screens/ScreenTypes.h"

#include "game/screens/MapCameraRig.h"
#include "game/screens/MapController.h"
#include "game/screens/MapLayerScaler.h"
#include "game/screens/MapMarkerGroup.h"
#include "game/screens/MapModeListener.h"
#include "game/screens/MapTouchInput.h"
#include "game/screens/MapView.h"
#include "game/screens/MeterARecoveryPopup.h"
#include "game/screens/TimeSkipOverlay.h"
#include "game/screens/TutorialWindow.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/UIEvent.h"

namespace longhaul {

// The name strings are what authored events refer to, so renaming a C++ method must leave its
// string alone or the events lose their target.
void RegisterScreenTypes() {
    engine::RegisterTypes<TutorialWindow>();
    engine::RegisterTypes<CityMapMarker, MapController, MapCameraRig, MapTouchInput>();
    engine::RegisterTypes<MapView, MapMarkerGroup, MapModeListener, MapLayer, MapLayerSet, MapLayerScaler>();
    engine::RegisterTypes<OverlayColourKey, TimeSkipOverlay, MeterARecoveryPopup>();
    // Operations that authored button events may name.
    engine::UIEventOperations::Register<MeterARecoveryPopup>("MeterARecoveryPopup", "Confirm", &MeterARecoveryPopup::Confirm);
    engine::UIEventOperations::Register<MapController>("MapController", "SetMode", &MapController::SetMode);
    // EnableInput and DisableInput flip a flag and leave the object running; Show and Hide below
    // switch the whole object.
    engine::UIEventOperations::Register<MapTouchInput>("MapTouchInput", "EnableInput", &MapTouchInput::EnableInput);
    engine::UIEventOperations::Register<MapTouchInput>("MapTouchInput", "DisableInput", &MapTouchInput::DisableInput);
    engine::UIEventOperations::Register<MapTouchInput>("MapTouchInput", "Show", &MapTouchInput::Show);
    engine::UIEventOperations::Register<MapTouchInput>("MapTouchInput", "Hide", &MapTouchInput::Hide);
}

}  // namespace longhaul
