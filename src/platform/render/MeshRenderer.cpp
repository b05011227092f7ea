/*
 * Supplies the renderer's local bounds from the mesh filter beside it.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/GameObject.h"
#include "platform/render/MeshFilter.h"

namespace engine {

bool MeshRenderer::LocalBounds(Bounds& local) const {
    Ref<MeshFilter> filter = GetComponent<MeshFilter>();
    if (!filter) return false;
    // Reading sharedMesh rather than mesh() keeps a bounds query from making a copy.
    Ref<Mesh> mesh = filter->sharedMesh();
    if (!mesh) return false;
    local = mesh->bounds;
    return true;
}

ENGINE_REFLECT_DEFINE(MeshRenderer, EngineType("MeshRenderer"), Base<Renderer>());

}  // namespace engine
