/*
 * Registers the two abstract rest screen types and their bases for reflection.
 */
#include "game/ui/RestViews.h"

namespace longhaul {

ENGINE_REFLECT_DEFINE(RestOverlayView, "RestOverlayView", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(RestZonePopupView, "RestZonePopupView", Base<PopupPanel>());

}  // namespace longhaul
