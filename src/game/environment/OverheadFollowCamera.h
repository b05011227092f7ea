#pragma once
// Cameras that follow the player truck from above. OverheadFollowCamera looks straight down on
// the truck from a height the player can change, rises with the truck's speed and shifts its view
// ahead of the truck, or behind it while the main camera's switcher reports reverse.
// HoverAboveParent keeps its object a fixed height above its parent, looking down with the
// parent's heading at the top.
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class CameraModeSwitcher;

class OverheadFollowCamera : public MonoBehaviour {
public:
    static constexpr float kAheadLean = -1.0f;
    static constexpr float kReverseLean = 1.5f;

    Ref<Transform> target;
    // Authored as the main camera's switcher; else the one on this object.
    Ref<CameraModeSwitcher> modeSwitcher;
    float zoom = 0.0f;
    float zoomTarget = 0.0f;
    float lean = 0.0f;
    float leanTarget = 0.0f;
    float height = 25.0f;
    float heightTarget = 25.0f;
    float minHeight = 15.0f;
    float maxHeight = 38.0f;

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    // The truck's reported speed value: the zoom target is a fifth of it.
    void OnTruckValue(int value) { zoomTarget = float(value) / 5.0f; }
    // Takes the game manager's truck object; nothing without one.
    void TakeTarget();
    // Changes the height target by rate x the unscaled frame time, within the limits.
    void AdjustHeight(float rate);
    // Stops a height change where the camera is.
    void HoldHeight() { heightTarget = height; }
    // One frame of easing and placement.
    void Follow();

private:
    bool warnedNoSwitcher_ = false;
};

class HoverAboveParent : public MonoBehaviour {
public:
    static constexpr float kHeight = 8.2469654f;

    Ref<Transform> ownTransform;

    void Awake() override { ownTransform = transform(); }
    void LateUpdate() override { Place(); }
    void Place();
};

ENGINE_REFLECT_DECLARE(OverheadFollowCamera);
ENGINE_REFLECT_DECLARE(HoverAboveParent);

}  // namespace longhaul
