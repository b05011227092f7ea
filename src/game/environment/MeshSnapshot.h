#pragma once
// A mesh with copies of its vertex and normal arrays, written back by Update.
#include <vector>

#include "game/Platform.h"
#include "platform/assets/Mesh.h"

namespace longhaul {

class MeshSnapshot {
public:
    MeshSnapshot() = default;
    explicit MeshSnapshot(const Ref<Mesh>& mesh);

    // Writes both copies back to the mesh; nothing once the mesh is gone.
    void Update();

    Ref<Mesh> mesh;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
};

}  // namespace longhaul
