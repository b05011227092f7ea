#include "game/screens/ScreenTypes.h"

#include "game/screens/MapController.h"
#include "game/screens/MapLayerScaler.h"
#include "game/screens/MapMarkerGroup.h"
#include "game/screens/MapModeListener.h"
#include "game/screens/MapView.h"
#include "game/screens/MeterARecoveryPopup.h"
#include "game/screens/TimeSkipOverlay.h"
#include "game/screens/TutorialWindow.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/UIEvent.h"

namespace longhaul {

void RegisterScreenTypes() {
    engine::RegisterTypes<TutorialWindow>();
    engine::RegisterTypes<CityMapMarker, MapController>();
    engine::RegisterTypes<MapView, MapMarkerGroup, MapModeListener, MapLayer, MapLayerSet, MapLayerScaler>();
    engine::RegisterTypes<OverlayColourKey, TimeSkipOverlay, MeterARecoveryPopup>();
    // Operations that authored button events may name.
    engine::UIEventOperations::Register<MeterARecoveryPopup>("MeterARecoveryPopup", "Confirm", &MeterARecoveryPopup::Confirm);
}

}  // namespace longhaul
