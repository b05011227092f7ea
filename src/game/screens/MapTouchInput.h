#pragma once
// The full map's touch gestures: a two-finger pinch zooms the map camera rig at once, and a one-
// or two-finger drag becomes a pan delta in world units. Both are published through the UI hub
// (UIEvents::OnMapZoomed with the rig's new zoom, UIEvents::OnMapPanned with the delta), which
// the map controller applies to the camera.
#include <optional>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class MapController;

class MapTouchInput : public MonoBehaviour {
public:
    // Gestures are read only while set.
    bool inputEnabled = true;
    // Zoom change per pixel of change in the distance between the two fingers.
    float pinchSpeed = 50.0f;

    // The first touch input and the first map controller of the loaded scenes, cached.
    static Ref<MapTouchInput> GetInstance();
    static Ref<MapController> GetMapController();

    void EnableInput() { inputEnabled = true; }
    void DisableInput() { inputEnabled = false; }
    void Show() { gameObject()->SetActive(true); }
    void Hide() { gameObject()->SetActive(false); }

    // The pinch first, then the pan; both in a frame with two fingers down.
    void Update() override;

    // With exactly two touches: (previous distance - current distance) x pinchSpeed, so spreading
    // the fingers zooms in.
    std::optional<float> GetPinchDelta() const;
    // One touch: its movement; two: the mean of both; any other count: none. A resting finger
    // gives a zero delta.
    static std::optional<Vector3> GetPanDelta();
};

ENGINE_REFLECT_DECLARE(MapTouchInput);

}  // namespace longhaul
