/*
 * Switches the main camera's view mode and tells the game's listeners. The switcher is looked up
 * on each press, so a changed main camera is followed.
 */
#include "game/ui/CameraModeToggleButton.h"

#include "game/environment/CameraModeSwitcher.h"
#include "game/events/GameEvents.h"
#include "platform/render/Camera.h"

namespace longhaul {

Ref<CameraModeSwitcher> CameraModeToggleButton::MainSwitcher() {
    const Ref<Camera> camera = Camera::main();
    return camera ? camera->GetComponent<CameraModeSwitcher>() : Ref<CameraModeSwitcher>();
}

void CameraModeToggleButton::Toggle() {
    const Ref<CameraModeSwitcher> switcher = MainSwitcher();
    if (!switcher) {
        Debug::LogWarning("CameraModeToggleButton: no camera mode switcher on the main camera", this);
        return;
    }
    // Any mode other than the cabin leads to the cabin, so two presses from a third mode end
    // outside.
    const int next = switcher->mode == CameraModeSwitcher::kCabinMode ? CameraModeSwitcher::kOutsideMode
                                                                       : CameraModeSwitcher::kCabinMode;
    // Listeners hear only of a mode the switcher accepted.
    if (!switcher->SetMode(next)) return;
    if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnCameraModeChanged(next);
}

ENGINE_REFLECT_DEFINE(CameraModeToggleButton, "CameraModeToggleButton", Base<MonoBehaviour>());

}  // namespace longhaul
