#include "platform/assets/Mesh.h"

#include <algorithm>
#include <string>

#include "platform/io/Debug.h"
#include "platform/reflect/Reflect.h"

namespace engine {

Mesh::Mesh(const Mesh& other)
    : Object(),
      bindposes(other.bindposes),
      bounds(other.bounds),
      vertices_(other.vertices_),
      normals_(other.normals_),
      tangents_(other.tangents_),
      uv_(other.uv_),
      uv2_(other.uv2_),
      colors_(other.colors_),
      colors32_(other.colors32_),
      boneWeights_(other.boneWeights_),
      submeshes_(other.submeshes_),
      dynamic_(other.dynamic_) {
    SetName(other.name());
}

void Mesh::Fail(const char* operation, const std::string& problem) const {
    Debug::LogError(std::string("Mesh.") + operation + ": " + problem, this);
}

template <class T>
bool Mesh::SetChannel(std::vector<T>& channel, std::vector<T>& values, const char* operation) {
    if (!values.empty() && values.size() != vertices_.size()) {
        Fail(operation, std::to_string(values.size()) + " entries for " + std::to_string(vertices_.size()) +
                            " vertices");
        return false;
    }
    channel = std::move(values);
    return true;
}

void Mesh::SetVertices(std::vector<Vector3> vertices) {
    int highest = -1;
    for (const auto& submesh : submeshes_)
        for (int index : submesh) highest = std::max(highest, index);
    if (size_t(highest + 1) > vertices.size()) {
        Fail("SetVertices", std::to_string(vertices.size()) + " vertices, but the triangles use vertex " +
                                std::to_string(highest));
        return;
    }
    const size_t count = vertices.size();
    vertices_ = std::move(vertices);
    auto fit = [count](auto& channel) {
        if (!channel.empty()) channel.resize(count);
    };
    fit(normals_);
    fit(tangents_);
    fit(uv_);
    fit(uv2_);
    fit(colors_);
    fit(colors32_);
    fit(boneWeights_);
}

void Mesh::SetNormals(std::vector<Vector3> normals) { SetChannel(normals_, normals, "SetNormals"); }
void Mesh::SetTangents(std::vector<Vector4> tangents) { SetChannel(tangents_, tangents, "SetTangents"); }
void Mesh::SetUV(std::vector<Vector2> uv) { SetChannel(uv_, uv, "SetUV"); }
void Mesh::SetUV2(std::vector<Vector2> uv) { SetChannel(uv2_, uv, "SetUV2"); }
void Mesh::SetBoneWeights(std::vector<BoneWeight> weights) { SetChannel(boneWeights_, weights, "SetBoneWeights"); }

std::vector<Color> Mesh::colors() const {
    if (colors32_.empty()) return colors_;
    return {colors32_.begin(), colors32_.end()};
}

void Mesh::SetColors(std::vector<Color> colors) {
    if (SetChannel(colors_, colors, "SetColors")) colors32_.clear();
}

std::vector<Color32> Mesh::colors32() const {
    if (colors_.empty()) return colors32_;
    return {colors_.begin(), colors_.end()};
}

void Mesh::SetColors32(std::vector<Color32> colors) {
    if (SetChannel(colors32_, colors, "SetColors32")) colors_.clear();
}

void Mesh::SetSubMeshCount(int count) {
    if (count < 0) {
        Fail("SetSubMeshCount", "negative count " + std::to_string(count));
        return;
    }
    submeshes_.resize(size_t(count));
}

std::vector<int> Mesh::triangles() const {
    std::vector<int> all;
    for (const auto& submesh : submeshes_) all.insert(all.end(), submesh.begin(), submesh.end());
    return all;
}

bool Mesh::CheckTriangles(const std::vector<int>& triangles, const char* operation) const {
    if (triangles.size() % 3 != 0) {
        Fail(operation, std::to_string(triangles.size()) + " indices is not a whole number of triangles");
        return false;
    }
    for (size_t i = 0; i < triangles.size(); ++i) {
        if (triangles[i] < 0 || triangles[i] >= vertexCount()) {
            Fail(operation, "index " + std::to_string(triangles[i]) + " at " + std::to_string(i) + " is outside the " +
                                std::to_string(vertexCount()) + " vertices");
            return false;
        }
    }
    return true;
}

void Mesh::SetTriangles(std::vector<int> triangles) {
    if (!CheckTriangles(triangles, "SetTriangles")) return;
    submeshes_.assign(1, std::move(triangles));
    RecalculateBounds();
}

void Mesh::SetTriangles(std::vector<int> triangles, int submesh, bool calculateBounds) {
    if (submesh < 0 || submesh >= subMeshCount()) {
        Fail("SetTriangles", "submesh " + std::to_string(submesh) + " does not exist (" +
                                 std::to_string(subMeshCount()) + " submeshes)");
        return;
    }
    if (!CheckTriangles(triangles, "SetTriangles")) return;
    submeshes_[size_t(submesh)] = std::move(triangles);
    if (calculateBounds) RecalculateBounds();
}

std::vector<int> Mesh::GetTriangles(int submesh) const {
    if (submesh < 0 || submesh >= subMeshCount()) {
        Fail("GetTriangles", "submesh " + std::to_string(submesh) + " does not exist (" +
                                 std::to_string(subMeshCount()) + " submeshes)");
        return {};
    }
    return submeshes_[size_t(submesh)];
}

void Mesh::RecalculateNormals() {
    std::vector<Vector3> normals(vertices_.size(), Vector3::zero);
    for (const auto& submesh : submeshes_) {
        for (size_t i = 0; i + 2 < submesh.size(); i += 3) {
            const int a = submesh[i], b = submesh[i + 1], c = submesh[i + 2];
            // The cross product's length is twice the triangle's area: the weighting.
            const Vector3 face = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            normals[a] += face;
            normals[b] += face;
            normals[c] += face;
        }
    }
    for (Vector3& n : normals) n.Normalize();
    normals_ = std::move(normals);
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds = Bounds();
        return;
    }
    Vector3 min = vertices_.front(), max = vertices_.front();
    for (const Vector3& v : vertices_) {
        min = Vector3::Min(min, v);
        max = Vector3::Max(max, v);
    }
    bounds.SetMinMax(min, max);
}

void Mesh::Clear(bool keepVertexLayout) {
    (void)keepVertexLayout;  // no vertex layout is kept apart from the lists
    vertices_.clear();
    normals_.clear();
    tangents_.clear();
    uv_.clear();
    uv2_.clear();
    colors_.clear();
    colors32_.clear();
    boneWeights_.clear();
    for (auto& submesh : submeshes_) submesh.clear();
    bounds = Bounds();
}

ENGINE_REFLECT_DEFINE(BoneWeight, EngineType("BoneWeight"), Field("boneIndex0", &BoneWeight::boneIndex0),
                      Field("boneIndex1", &BoneWeight::boneIndex1), Field("boneIndex2", &BoneWeight::boneIndex2),
                      Field("boneIndex3", &BoneWeight::boneIndex3), Field("weight0", &BoneWeight::weight0),
                      Field("weight1", &BoneWeight::weight1), Field("weight2", &BoneWeight::weight2),
                      Field("weight3", &BoneWeight::weight3));

ENGINE_REFLECT_DEFINE(Mesh, EngineType("Mesh"), Base<Object>());

}  // namespace engine
