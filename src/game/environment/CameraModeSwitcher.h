#pragma once
// The camera mode switcher on the main camera: the current view mode of the driving scene and the
// player truck object whose camera-side components the camera rig reaches through it.
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class CameraModeSwitcher : public MonoBehaviour {
public:
    static constexpr int kOutsideMode = 0;
    static constexpr int kCabinMode = 1;

    int mode = kOutsideMode;
    // The player truck's root object (the career's truck object); none outside the driving scene.
    Ref<GameObject> truckObject;

    void OnEnable() override;
    void OnDisable() override;

    int GetMode() const { return mode; }
    // Stores the mode and raises GameEvents::OnCameraModeChanged when it changed.
    void SetMode(int value);
    // Takes the career's truck object, when there is one.
    void RefreshTruckObject();
    // The HUD camera button: the outside view goes to the cabin view and back; any other mode stays.
    void CycleMode();

    // The component of type T on the held truck object, or none.
    template <class T>
    Ref<T> GetCameraComponent() const {
        return truckObject ? truckObject->GetComponent<T>() : Ref<T>();
    }
};

ENGINE_REFLECT_DECLARE(CameraModeSwitcher);

}  // namespace longhaul
