#pragma once
// The rig root of the full map's orthographic camera: the rectangular area the map may be panned
// over, the zoom range (the camera's orthographic size, metres of half the visible height), and
// from them the pan limits and the pan speed at the current zoom. It moves nothing itself: the
// touch input and the map controller read it.
#include "game/Platform.h"
#include "game/core/SceneSingleton.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class MapCameraRig : public SceneSingleton<MapCameraRig> {
public:
    bool started = false;
    float minZoom = 2700.0f;
    float maxZoom = 27000.0f;
    // Centre of the pan area, absolute; taken from the rig's position when it starts.
    Vector3 center;
    // Extent of the pan area.
    Vector3 size;
    // Pan speed at minZoom, world units per screen pixel.
    float panFactorBase = 7.0f;
    float zoom = 2700.0f;

    // Derived by Recompute.
    Vector3 scaledSize;
    Vector3 panMin;
    Vector3 panMax;
    float panFactor = 0.0f;

    void Awake() override { Initialise(); }
    void Start() override { Initialise(); }

    float GetZoom() const { return zoom; }
    float GetPanFactor() const { return panFactor; }

    // zoom = z clamped to minZoom..maxZoom (below minZoom first, then above maxZoom), the derived
    // values recomputed; returns the new zoom.
    float SetZoom(float z);
    float AddZoom(float delta) { return SetZoom(zoom + delta); }
    // (x, z) clamped to the pan limits; y passes through.
    Vector3 ClampPosition(float x, float y, float z) const;
    Vector3 ClampPosition(const Vector3& p) const { return ClampPosition(p.x, p.y, p.z); }

    // Takes the zoom as it is and derives the scaled size, the pan limits around the area's
    // scene centre (so they follow the floating origin) and the pan factor.
    void Recompute(float z);
    // The area's centre in scene coordinates.
    Vector3 GetLocalCenter() const;

    // The authoring view's wire boxes: the area at the rig, and the scaled area at the centre,
    // plain and grown by the zoom.
    void DrawGizmos() const;

private:
    void Initialise();
};

ENGINE_REFLECT_DECLARE(MapCameraRig);

}  // namespace longhaul
