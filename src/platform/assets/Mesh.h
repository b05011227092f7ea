#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Object.h"
#include "platform/math/Bounds.h"
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/math/Vector4.h"

namespace engine {

// Up to four bones that move a skinned vertex, with their weights.
struct BoneWeight {
    int boneIndex0 = 0;
    int boneIndex1 = 0;
    int boneIndex2 = 0;
    int boneIndex3 = 0;
    float weight0 = 0.0f;
    float weight1 = 0.0f;
    float weight2 = 0.0f;
    float weight3 = 0.0f;
};

class Mesh;

// One part of a combined mesh: a sub-mesh of a mesh, carried into the result by a matrix.
struct CombineInstance {
    Ref<Mesh> mesh;
    int subMeshIndex = 0;
    Matrix4x4 transform = Matrix4x4::identity;
};

// Vertex data and triangle lists (one per submesh). Every per-vertex list is either empty or
// holds one entry per vertex. A setter given a list that breaks this, or triangle indices
// outside the vertices, logs an error naming the mesh and changes nothing.
class Mesh : public Object {
public:
    Mesh() = default;
    // A copy of the name, every per-vertex list, the triangles, bind poses and bounds of `other`.
    Mesh(const Mesh& other);

    int vertexCount() const { return int(vertices_.size()); }

    const std::vector<Vector3>& vertices() const { return vertices_; }
    // A new vertex count resizes the other per-vertex lists (new entries zero). Refused when
    // triangles use vertices past the new count.
    void SetVertices(std::vector<Vector3> vertices);
    const std::vector<Vector3>& normals() const { return normals_; }
    void SetNormals(std::vector<Vector3> normals);
    const std::vector<Vector4>& tangents() const { return tangents_; }
    void SetTangents(std::vector<Vector4> tangents);
    const std::vector<Vector2>& uv() const { return uv_; }
    void SetUV(std::vector<Vector2> uv);
    const std::vector<Vector2>& uv2() const { return uv2_; }
    void SetUV2(std::vector<Vector2> uv);
    // One colour list, read and written as floats or as bytes; it is kept the way it was set.
    std::vector<Color> colors() const;
    void SetColors(std::vector<Color> colors);
    std::vector<Color32> colors32() const;
    void SetColors32(std::vector<Color32> colors);
    const std::vector<BoneWeight>& boneWeights() const { return boneWeights_; }
    void SetBoneWeights(std::vector<BoneWeight> weights);

    // Bind pose of each bone (inverse of its transform at bind time).
    std::vector<Matrix4x4> bindposes;
    Bounds bounds;

    int subMeshCount() const { return int(submeshes_.size()); }
    // Dropped submeshes lose their triangles; added ones start empty.
    void SetSubMeshCount(int count);
    // Every submesh's triangles, one after the other.
    std::vector<int> triangles() const;
    // Replaces all triangles with one submesh.
    void SetTriangles(std::vector<int> triangles);
    // Replaces one submesh's triangles.
    void SetTriangles(std::vector<int> triangles, int submesh, bool calculateBounds = true);
    // Empty (and an error) for a submesh that does not exist.
    std::vector<int> GetTriangles(int submesh) const;

    // Smooth normals: each vertex gets the area-weighted mean of its triangles' normals
    // (clockwise triangles face the viewer).
    void RecalculateNormals();
    // The box around every vertex (empty at the origin without vertices).
    void RecalculateBounds();
    // Counts changes of the vertex data and triangles: every mutator bumps it (drawing back ends
    // upload a mesh again when it moved on).
    uint64_t version() const { return version_; }

    void MarkDynamic() { dynamic_ = true; }
    bool isDynamic() const { return dynamic_; }
    // Replaces this mesh with the entries' meshes: their vertices one after the other (carried by
    // each entry's matrix when useMatrices; normals and tangents turn with it), and the
    // triangles of each entry's sub-mesh, all in one sub-mesh when mergeSubMeshes, else one
    // sub-mesh per entry. A list that some entries lack is filled with zeros (colours white).
    // An entry without a mesh, or naming a sub-mesh its mesh lacks, is skipped with an error.
    void CombineMeshes(std::span<const CombineInstance> entries, bool mergeSubMeshes = true, bool useMatrices = true);

    // Drops vertices, per-vertex lists and triangles; the submesh count stays.
    void Clear(bool keepVertexLayout = true);

private:
    template <class T>
    bool SetChannel(std::vector<T>& channel, std::vector<T>& values, const char* operation);
    bool CheckTriangles(const std::vector<int>& triangles, const char* operation) const;
    void Fail(const char* operation, const std::string& problem) const;

    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector4> tangents_;
    std::vector<Vector2> uv_;
    std::vector<Vector2> uv2_;
    std::vector<Color> colors_;
    std::vector<Color32> colors32_;
    std::vector<BoneWeight> boneWeights_;
    std::vector<std::vector<int>> submeshes_{1};
    bool dynamic_ = false;
    uint64_t version_ = 0;
};

}  // namespace engine
