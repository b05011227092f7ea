/*
 * Switches a filter between a shared mesh and its own copy; the own_ flag decides whether the next
 * read through mesh() must copy first.
 */
#include "platform/render/MeshFilter.h"

namespace engine {

void MeshFilter::SetSharedMesh(const Ref<Mesh>& mesh) {
    mesh_ = mesh;
    own_ = false;
}

Ref<Mesh> MeshFilter::mesh() {
    // Without this test each read would make another copy and lose earlier edits.
    if (mesh_ && own_) return mesh_;
    Ref<Mesh> instance = mesh_ ? Object::Create<Mesh>(*mesh_) : Object::Create<Mesh>();
    if (mesh_) instance->SetName(mesh_->name() + " Instance");
    mesh_ = instance;
    own_ = true;
    return mesh_;
}

void MeshFilter::SetMesh(const Ref<Mesh>& mesh) {
    mesh_ = mesh;
    own_ = true;
}

ENGINE_REFLECT_DEFINE(MeshFilter, EngineType("MeshFilter"), Base<Component>(),
                      Property("sharedMesh", &MeshFilter::sharedMesh, &MeshFilter::SetSharedMesh));

}  // namespace engine
