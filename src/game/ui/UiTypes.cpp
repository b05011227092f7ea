#include "game/ui/UiTypes.h"

#include "game/ui/CameraModeToggleButton.h"
#include "game/ui/ColorPicker.h"
#include "game/ui/DeliveryChoicePopup.h"
#include "game/ui/DeliverySummaryWindow.h"
#include "game/ui/DialogBox.h"
#include "game/ui/MapController.h"
#include "game/ui/PersistenceHolder.h"
#include "game/ui/PopupPanel.h"
#include "game/ui/RateAppPopup.h"
#include "game/ui/ToastView.h"
#include "game/ui/TurnSignalController.h"
#include "game/ui/TutorialManager.h"
#include "game/ui/UIWindowManager.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

void RegisterUiTypes() {
    engine::RegisterTypes<PaintColorPicker, TwoAxisSlider, ColorSquareTexture>();
    engine::RegisterTypes<CityMapMarker, DeliveryChoicePopup, MapController, DeliverySummaryWindow, PopupPanel, DialogButton, DialogBox, PersistenceHolder, RateAppPopup, ToastView, TutorialManager, UIWindow, UIWindowManager::NamedWindow, UIWindowManager>();
    engine::RegisterTypes<CameraModeToggleButton, TurnSignalController>();
}

}  // namespace longhaul
