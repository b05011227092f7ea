/*
 * Holds the zoom and pan limits of the full map and answers clamping requests against them.
 * Derived values are set in Recompute alone, reached from start-up and from SetZoom, which clamps
 * first.
 */
#include "game/screens/MapCameraRig.h"

#include "game/core/Gizmos.h"
#include "game/world/WorldManager.h"

namespace longhaul {

void MapCameraRig::Initialise() {
    center = transform()->position();
    Recompute(zoom);
    StaticInstanceSlot<MapCameraRig, SceneSingleton<MapCameraRig>>() = MakeRef(this);
    started = true;
}

float MapCameraRig::SetZoom(float z) {
    if (z < minZoom) z = minZoom;
    if (z > maxZoom) z = maxZoom;
    Recompute(z);
    return zoom;
}

// Uses the limits of the last Recompute, so a caller changing both zoom and position calls SetZoom
// first.
Vector3 MapCameraRig::ClampPosition(float x, float y, float z) const {
    return Vector3(Mathf::Clamp(x, panMin.x, panMax.x), y, Mathf::Clamp(z, panMin.z, panMax.z));
}

void MapCameraRig::Recompute(float z) {
    zoom = z;
    // Keeps each axis at 1 or more, even for a flat area.
    scaledSize = Vector3::Max(size * z, Vector3::one);
    const Vector3 c = GetLocalCenter();
    panMin = c - size / 2.0f;
    panMax = c + size / 2.0f;
    // Pan speed grows in proportion to zoom: with the defaults it is 7 at 2700 and 70 at 27000.
    // minZoom must not be 0.
    panFactor = panFactorBase / minZoom * z;
}

Vector3 MapCameraRig::GetLocalCenter() const { return WorldManager::ToLocal(center); }

void MapCameraRig::DrawGizmos() const {
    const Vector3 c = GetLocalCenter();
    Gizmos::DrawCube(transform()->position(), size);
    Gizmos::DrawCube(c, scaledSize);
    Gizmos::DrawCube(c, scaledSize + Vector3::one * zoom);
}

ENGINE_REFLECT_DEFINE(MapCameraRig, "MapCameraRig", Base<MonoBehaviour>(), Field("started", &MapCameraRig::started),
                      Field("minZoom", &MapCameraRig::minZoom), Field("maxZoom", &MapCameraRig::maxZoom),
                      Field("center", &MapCameraRig::center), Field("size", &MapCameraRig::size),
                      Field("panFactorBase", &MapCameraRig::panFactorBase), Field("zoom", &MapCameraRig::zoom));

}  // namespace longhaul
