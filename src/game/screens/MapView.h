#pragma once
// The map's marker layer: opened with the full map and the route screen, closed with the minimap.
// It remembers the zoom (the map camera's orthographic size) of its last refresh; the detail
// markers that pop up as the player zooms in hang off that refresh.
#include "game/Platform.h"
#include "game/core/SceneSingleton.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/Camera.h"

namespace longhaul {

class MapView : public SceneSingleton<MapView> {
public:
    // Zoom (orthographic size) below which a detail marker may pop up.
    float zoomThreshold = 3000.0f;
    // Active while the map is open; optional.
    Ref<GameObject> mapRoot;
    bool isOpen = false;
    // Zoom of the previous refresh.
    float lastZoom = 0.0f;
    // The map controller's camera, found on demand.
    Ref<Camera> mapCamera;

    // The first view to wake becomes the instance; a later one destroys its own object.
    void Awake() override;

    // Fills mapCamera from the map controller when it is empty.
    void FindCamera();
    // Shows the map root, marks the view open and refreshes at the camera's zoom (the default
    // zoom without a camera).
    void Open();
    // The same, hiding the map root and marking the view closed.
    void Close();
    // The minimap's name for Close.
    void Reopen() { Close(); }
    // Refreshes the markers for that zoom; without a map camera nothing happens.
    void RefreshMarkers(bool tween, float zoom);

private:
    void SetOpen(bool open);
};

ENGINE_REFLECT_DECLARE(MapView);

}  // namespace longhaul
