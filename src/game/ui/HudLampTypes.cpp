// The member lists of the HUD's lamps: the lamp buttons and the light icons (HudButtons.h). The
// other buttons' lists are at the end of HudButtons.cpp; two files, so that neither takes long
// to compile.
#include "game/ui/HudButtons.h"

#include "platform/ui/Graphic.h"

namespace longhaul {

ENGINE_REFLECT_DEFINE(HudLamp, "HudLamp", Base<MonoBehaviour>(), Field("target", &HudLamp::target),
                      Field("onColor", &HudLamp::onColor), Field("offColor", &HudLamp::offColor));
ENGINE_REFLECT_DEFINE(CruiseControlButton, "CruiseControlButton", Base<HudLamp>());
ENGINE_REFLECT_DEFINE(EngineButton, "EngineButton", Base<HudLamp>());
ENGINE_REFLECT_DEFINE(HornButton, "HornButton", Base<HudLamp>());
ENGINE_REFLECT_DEFINE(WheelToggleButton, "WheelToggleButton", Base<HudLamp>());
ENGINE_REFLECT_DEFINE(HeadlightModeIcons, "HeadlightModeIcons", Base<MonoBehaviour>(),
                      Field("modeZero", &HeadlightModeIcons::modeZero), Field("modeOne", &HeadlightModeIcons::modeOne),
                      Field("modeTwo", &HeadlightModeIcons::modeTwo));
ENGINE_REFLECT_DEFINE(LightSwitchIcon, "LightSwitchIcon", Base<MonoBehaviour>(), Field("icon", &LightSwitchIcon::icon));

}  // namespace longhaul
