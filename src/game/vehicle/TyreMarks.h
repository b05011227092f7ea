#pragma once
// Tyre marks as one dynamic mesh in world coordinates, fed from a ring of segments: each wheel
// passes back the index AddMark returned, and consecutive segments of a strip make quads.
#include <vector>

#include "game/Platform.h"
#include "game/vehicle/VehicleMath.h"
#include "platform/math/Vector4.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Material;
class Mesh;
}  // namespace engine

namespace longhaul {

struct TyreMarkSegment {
    Vector3 position;
    Vector3 normal;
    Vector4 tangent;
    Vector3 left;
    Vector3 right;
    float intensity = 0.0f;
    int previous = -1;  // index of the segment before it; -1: starts a strip
};

class TyreMarks : public MonoBehaviour {
public:
    static constexpr int kMinMarks = 10;

    int markMode = 0;  // 0: intensity x multiplier; 1: intensity alone; other: no marks
    float intensityBias = 0.0f;
    int maxMarks = 1024;
    float minSegmentDistance = 0.1f;
    float groundOffset = 0.02f;
    float textureMargin = 0.05f;
    float fadeFraction = 0.5f;
    Ref<Material> material;

    void Start() override { BuildMesh(); }
    void LateUpdate() override { UpdateMesh(); }

    void BuildMesh();
    // The new segment's index (its write serial), `previous` when the point is too close to
    // it, or -1 when nothing was added (pass -1 to start a strip).
    int AddMark(int previous, Vector3 position, Vector3 normal, float intensity, float multiplier, float width);
    void Clear();
    // Uploads the changed quads with their fade; does nothing when nothing changed.
    void UpdateMesh();

    const Ref<Mesh>& mesh() const { return mesh_; }
    const std::vector<TyreMarkSegment>& segments() const { return segments_; }
    int quadCount() const { return quadCounter_; }
    int uploads() const { return uploads_; }
    const std::vector<Color>& colours() const { return colours_; }

private:
    void AddQuad(const TyreMarkSegment& a, const TyreMarkSegment& b);

    std::vector<TyreMarkSegment> segments_;
    int segmentCounter_ = 0;
    int ringSize_ = 0;
    int quadCounter_ = 0;
    bool dirty_ = false;
    int uploads_ = 0;
    BiasCache bias_;
    Ref<Mesh> mesh_;
    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector4> tangents_;
    std::vector<Color> colours_;
    std::vector<Vector2> uvs_;
    std::vector<int> triangles_;
    std::vector<Vector2> quadIntensities_;
};

ENGINE_REFLECT_DECLARE(TyreMarkSegment);
ENGINE_REFLECT_DECLARE(TyreMarks);

}  // namespace longhaul
