/*
 * Turns raw touches into map zoom and pan once per frame. The pinch and the pan are read
 * separately, so two fingers can give both. A pinch changes the shared camera rig first and then
 * announces the rig's new zoom; a pan goes out as an event alone, so without a hub it is dropped.
 */
#include "game/screens/MapTouchInput.h"

#include "game/core/SceneSingleton.h"
#include "game/events/UIEvents.h"
#include "game/screens/MapCameraRig.h"
#include "game/screens/MapController.h"
#include "platform/input/Input.h"

namespace longhaul {

Ref<MapTouchInput> MapTouchInput::GetInstance() { return FindCachedByType(StaticInstanceSlot<MapTouchInput>()); }

Ref<MapController> MapTouchInput::GetMapController() {
    return FindCachedByType(StaticInstanceSlot<MapController, MapTouchInput>());
}

void MapTouchInput::Update() {
    if (!inputEnabled) return;
    Ref<MapCameraRig> rig = MapCameraRig::GetInstance();
    if (!rig) return;
    Ref<UIEvents> hub = UIEvents::GetInstance();
    if (std::optional<float> pinch = GetPinchDelta()) {
        // Clamped before Recompute and the event, so both get a zoom within the rig's limits.
        rig->zoom = Mathf::Clamp(rig->zoom + *pinch, rig->minZoom, rig->maxZoom);
        rig->Recompute(rig->zoom);
        if (hub) hub->RaiseOnMapZoomed(rig->zoom);
    }
    if (std::optional<Vector3> pan = GetPanDelta()) {
        if (hub) hub->RaiseOnMapPanned(*pan * rig->panFactor);
    }
}

std::optional<float> MapTouchInput::GetPinchDelta() const {
    if (Input::touchCount() != 2) return std::nullopt;
    const Touch a = Input::GetTouch(0);
    const Touch b = Input::GetTouch(1);
    const float current = Vector2::Distance(a.position, b.position);
    // Taking deltaPosition off gives where each finger was before. With pinchSpeed 50, a distance
    // going from 200 to 210 pixels gives (200 - 210) x 50 = -500.
    const float previous = Vector2::Distance(a.position - a.deltaPosition, b.position - b.deltaPosition);
    return (previous - current) * pinchSpeed;
}

std::optional<Vector3> MapTouchInput::GetPanDelta() {
    const int count = Input::touchCount();
    if (count == 1) {
        const Vector2 d = Input::GetTouch(0).deltaPosition;
        return Vector3(d.x, d.y, 0.0f);
    }
    if (count == 2) {
        // Opposite movements cancel: (10, 0) and (-10, 0) average to no pan.
        const Vector2 d = (Input::GetTouch(0).deltaPosition + Input::GetTouch(1).deltaPosition) / 2.0f;
        return Vector3(d.x, d.y, 0.0f);
    }
    return std::nullopt;
}

ENGINE_REFLECT_DEFINE(MapTouchInput, "MapTouchInput", Base<MonoBehaviour>(),
                      Field("inputEnabled", &MapTouchInput::inputEnabled), Field("pinchSpeed", &MapTouchInput::pinchSpeed));

}  // namespace longhaul
