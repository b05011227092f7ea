#pragma once
// The visible surface of a road piece, a junction or a yard: a flat mesh made at load from an
// outline in the object's own space, handed to the object's MeshFilter (added when missing).
// - With a width, the points are a centre line and the mesh is a strip of that width along it,
//   its edges square to the line at every point (a road).
// - Without one, the points are a convex outline, clockwise seen from above, filled as a fan
//   from their middle (a junction's disc, a yard's rectangle).
// The scene files stay small and the surface always matches the outline it was written with.
#include <vector>

#include "game/Platform.h"
#include "platform/assets/Mesh.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class RoadSurface : public MonoBehaviour {
public:
    std::vector<Vector3> points;
    // Full width of the strip (m); 0 fills the outline instead.
    float width = 0.0f;

    // Builds the mesh into the MeshFilter; without points it does nothing, with too few it
    // logs a warning.
    void Awake() override;

    // The surface's mesh, its faces up; null when the points cannot make one (fewer than two
    // for a strip, three for an outline).
    Ref<Mesh> BuildMesh() const;
};

ENGINE_REFLECT_DECLARE(RoadSurface);

}  // namespace longhaul
