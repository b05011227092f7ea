#pragma once
// A mesh drawn on a canvas: its vertices in the object's own space (x and y; depth is ignored),
// carried through the object's transform onto the canvas and drawn at the object's place in the
// sibling order, filled with the material's colour (and the texture it was given) times the
// renderer's colour. Without a mesh or a material it draws nothing.
#include <cstdint>
#include <vector>

#include "platform/math/Matrix4x4.h"
#include "platform/math/Vector2.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Graphic.h"

namespace engine {

class Material;
class Mesh;
class Texture;

class CanvasRenderer : public Graphic {
public:
    CanvasRenderer() { raycastTarget = false; }

    // Drops the mesh, the material and the texture.
    void Clear();
    void SetMesh(const Ref<Mesh>& mesh);
    // The texture drawn over the mesh's UVs; none draws the material's colour alone.
    void SetMaterial(const Ref<Material>& material, const Ref<Texture>& texture);
    void SetColor(const Color& value) { color = value; }
    // Whether the rect masks above clip it (they do unless turned off).
    void EnableRectClipping() { rectClipping_ = true; }
    void DisableRectClipping() { rectClipping_ = false; }
    bool hasRectClipping() const { return rectClipping_; }

    const Ref<Mesh>& mesh() const { return mesh_; }
    const Ref<Material>& material() const { return material_; }
    const Ref<Texture>& texture() const { return texture_; }
    // Whether there is anything to draw.
    bool drawable() const;
    // The material's colour (white when it has none).
    Color materialColor() const;

    // The draw list's use: the vertices in screen pixels for a matrix from the object's space to
    // the canvas's and the canvas's half size and scale, and the mesh's triangles (index triples);
    // both stay valid until the next call.
    const std::vector<Vector2>& ScreenVertices(const Matrix4x4& toCanvas, Vector2 half, float scale);
    const std::vector<int>& Triangles();
    const std::vector<Vector2>& UVs();

private:
    Ref<Mesh> mesh_;
    Ref<Material> material_;
    Ref<Texture> texture_;
    bool rectClipping_ = true;
    std::vector<Vector2> screen_;
    std::vector<int> triangles_;
    // The triangles of the current mesh at this version.
    uint64_t trianglesVersion_ = 0;
    bool trianglesFresh_ = false;
};

ENGINE_REFLECT_DECLARE(CanvasRenderer);

}  // namespace engine
