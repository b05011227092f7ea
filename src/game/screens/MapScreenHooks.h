#pragma once
// What the map controller asks of the map screen's own pieces (the map view, the marker group and
// the layer scaler) without knowing their classes: one slot per call. Each piece fills its slots
// when it wakes and empties them when it goes away; a call through an empty slot does nothing.
// A filler captures weak handles (Ref) only, so a slot never reaches a destroyed object. The
// platform reset empties every slot.
#include <functional>
#include <utility>

#include "game/Platform.h"

namespace longhaul {

struct MapScreenHooks {
    // The map view: open it (it reads the map camera's size itself), close it again for the
    // minimap, and place and scale its markers for an orthographic size.
    std::function<void()> openView;
    std::function<void()> reopenView;
    std::function<void(bool immediate, float orthoSize)> refreshMarkers;
    // The marker group: show or hide all its markers, and give them a local scale.
    std::function<void()> showAllMarkers;
    std::function<void()> hideAllMarkers;
    std::function<void(Vector3 scale)> updateMarkers;
    // The layer scaler: scale its layer objects from a zoom value, and show its default layers.
    std::function<void(float zoom)> setLayerZoom;
    std::function<void()> showDefaultLayers;

    // The one set of slots.
    static MapScreenHooks& Get();

    // Calls that do nothing through an empty slot.
    static void OpenView() { Call(Get().openView); }
    static void ReopenView() { Call(Get().reopenView); }
    static void RefreshMarkers(bool immediate, float orthoSize) { Call(Get().refreshMarkers, immediate, orthoSize); }
    static void ShowAllMarkers() { Call(Get().showAllMarkers); }
    static void HideAllMarkers() { Call(Get().hideAllMarkers); }
    static void UpdateMarkers(const Vector3& scale) { Call(Get().updateMarkers, scale); }
    static void SetLayerZoom(float zoom) { Call(Get().setLayerZoom, zoom); }
    static void ShowDefaultLayers() { Call(Get().showDefaultLayers); }

private:
    template <class F, class... A>
    static void Call(const F& slot, A&&... args) {
        if (slot) slot(std::forward<A>(args)...);
    }
};

}  // namespace longhaul
