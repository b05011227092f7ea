#pragma once
// The HUD button that flips the main camera between the cabin and the outside view. It works on
// the switcher of the main camera (the camera never belongs to a truck).
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class CameraModeSwitcher;

class CameraModeToggleButton : public MonoBehaviour {
public:
    // The switcher on the main camera's object; none without a main camera or switcher.
    static Ref<CameraModeSwitcher> MainSwitcher();
    // The cabin view goes to the outside view, any other mode to the cabin view, through
    // CameraModeSwitcher::SetMode; the new mode is then announced once more. Nothing happens
    // without a switcher or when the switcher refuses the mode.
    void Toggle();
};

ENGINE_REFLECT_DECLARE(CameraModeToggleButton);

}  // namespace longhaul
