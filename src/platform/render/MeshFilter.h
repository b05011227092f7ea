#pragma once
#include "platform/assets/Mesh.h"
#include "platform/core/Component.h"
#include "platform/reflect/Reflect.h"

namespace engine {

// Hands a mesh to the renderer of its game object. The filter holds one mesh: the shared asset
// it was given, or its own instance once `mesh` made one. Changing the instance leaves the
// asset and every other filter that shares it alone.
class MeshFilter final : public Component {
public:
    // The mesh the filter draws (its own instance once there is one), without making a copy.
    Ref<Mesh> sharedMesh() const { return mesh_; }
    // The given mesh is shared: the next `mesh` read copies it.
    void SetSharedMesh(const Ref<Mesh>& mesh);

    // The filter's own mesh. The first read copies the shared mesh into a new instance named
    // "<name> Instance" and keeps it; without any mesh it makes an empty one.
    Ref<Mesh> mesh();
    // The given mesh becomes the filter's own: reads return it without copying.
    void SetMesh(const Ref<Mesh>& mesh);

    // True when the held mesh is the filter's own (made by `mesh` or given through SetMesh).
    bool ownsMesh() const { return own_ && mesh_; }

private:
    Ref<Mesh> mesh_;
    bool own_ = false;
};

ENGINE_REFLECT_DECLARE(MeshFilter);

}  // namespace engine
