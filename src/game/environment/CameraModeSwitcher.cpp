#include "game/environment/CameraModeSwitcher.h"

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/events/GameEvents.h"
#include "game/events/UIEvents.h"

namespace longhaul {

void CameraModeSwitcher::OnEnable() {
    RefreshTruckObject();
    UIEvents::AddOnCameraButtonPressed(this, &CameraModeSwitcher::CycleMode);
    GameEvents::AddOnPlayerTruckSpawned(this, &CameraModeSwitcher::RefreshTruckObject);
}

void CameraModeSwitcher::OnDisable() {
    UIEvents::RemoveOnCameraButtonPressed(this, &CameraModeSwitcher::CycleMode);
    GameEvents::RemoveOnPlayerTruckSpawned(this, &CameraModeSwitcher::RefreshTruckObject);
}

void CameraModeSwitcher::SetMode(int value) {
    if (value == mode) return;
    mode = value;
    if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnCameraModeChanged(mode);
}

void CameraModeSwitcher::CycleMode() {
    if (mode == kOutsideMode) {
        SetMode(kCabinMode);
    } else if (mode == kCabinMode) {
        SetMode(kOutsideMode);
    }
}

void CameraModeSwitcher::RefreshTruckObject() {
    if (CareerState* career = CareerContext::Get(); career && career->truckObject) truckObject = career->truckObject;
}

ENGINE_REFLECT_DEFINE(CameraModeSwitcher, "CameraModeSwitcher", Base<MonoBehaviour>(), Field("mode", &CameraModeSwitcher::mode),
                      Field("truckObject", &CameraModeSwitcher::truckObject));

}  // namespace longhaul
