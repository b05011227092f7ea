/*
 * Copies a mesh's arrays at construction for editing; without a mesh both copies stay empty and
 * Update does nothing.
 */
#include "game/environment/MeshSnapshot.h"

namespace longhaul {

MeshSnapshot::MeshSnapshot(const Ref<Mesh>& source) : mesh(source) {
    if (!mesh) return;
    vertices = mesh->vertices();
    normals = mesh->normals();
}

void MeshSnapshot::Update() {
    if (!mesh) return;
    mesh->SetVertices(vertices);
    mesh->SetNormals(normals);
}

}  // namespace longhaul
