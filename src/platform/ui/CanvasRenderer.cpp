/*
 * Holds the mesh, material and texture of one canvas element and turns the mesh into pixel
 * positions, triangle indices and UVs. Positions are recomputed on each call, while the index list
 * is a copy refreshed when the mesh was set again or its version moved on.
 */
#include "platform/ui/CanvasRenderer.h"

#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Texture.h"

namespace engine {

void CanvasRenderer::Clear() {
    mesh_ = nullptr;
    material_ = nullptr;
    texture_ = nullptr;
    trianglesFresh_ = false;
}

void CanvasRenderer::SetMesh(const Ref<Mesh>& mesh) {
    mesh_ = mesh;
    trianglesFresh_ = false;
}

void CanvasRenderer::SetMaterial(const Ref<Material>& material, const Ref<Texture>& texture) {
    material_ = material;
    texture_ = texture;
}

bool CanvasRenderer::drawable() const { return mesh_ && material_ && mesh_->vertexCount() > 0; }

Color CanvasRenderer::materialColor() const { return material_ ? material_->color() : Color::white; }

const std::vector<Vector2>& CanvasRenderer::ScreenVertices(const Matrix4x4& toCanvas, Vector2 half, float scale) {
    screen_.clear();
    if (!mesh_) return screen_;
    for (const Vector3& v : mesh_->vertices()) {
        const Vector3 p = toCanvas.MultiplyPoint3x4(v);
        // Adding the half size before scaling moves the origin from the centre to a corner: x =
        // -300 with half.x = 400 and scale 2 gives 200.
        screen_.emplace_back((p.x + half.x) * scale, (p.y + half.y) * scale);
    }
    return screen_;
}

const std::vector<int>& CanvasRenderer::Triangles() {
    if (!mesh_) {
        triangles_.clear();
        // Two meshes can carry equal version numbers, so the flag catches a swapped mesh and the
        // version catches edits to the same one.
        trianglesFresh_ = false;
    } else if (!trianglesFresh_ || trianglesVersion_ != mesh_->version()) {
        triangles_ = mesh_->triangles();
        trianglesVersion_ = mesh_->version();
        trianglesFresh_ = true;
    }
    return triangles_;
}

const std::vector<Vector2>& CanvasRenderer::UVs() {
    static const std::vector<Vector2> none;
    return mesh_ ? mesh_->uv() : none;
}

ENGINE_REFLECT_DEFINE(CanvasRenderer, "CanvasRenderer", Base<Graphic>());

}  // namespace engine
