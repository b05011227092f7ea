/*
 * Keeps a mesh's per-vertex lists and sub-mesh triangles consistent, and derives normals, bounds
 * and combined meshes from them. Vertices come first: the other setters check list lengths and
 * triangle indices against vertices_. A setter that rejects its input logs through Fail and leaves
 * the lists alone. Accepted changes to vertex data or triangles bump version_. SetTriangles can
 * refresh bounds, but SetVertices does not, so moving vertices calls for RecalculateBounds
 * afterwards.
 */
#include "platform/assets/Mesh.h"

#include <algorithm>
#include <string>

#include "platform/io/Debug.h"
#include "platform/reflect/Reflect.h"

namespace engine {

// Object is default-constructed, so the body has to carry the name over. version_ is left out and
// starts at 0 in the copy. A new per-vertex list has to be added here too, or copies lose it.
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

// values is the calling setter's own parameter, so its storage can be moved into channel. An empty
// list passes and drops the channel; otherwise lengths must match, so 3 normals for 4 vertices are
// refused.
template <class T>
bool Mesh::SetChannel(std::vector<T>& channel, std::vector<T>& values, const char* operation) {
    if (!values.empty() && values.size() != vertices_.size()) {
        Fail(operation, std::to_string(values.size()) + " entries for " + std::to_string(vertices_.size()) +
                            " vertices");
        return false;
    }
    channel = std::move(values);
    ++version_;
    return true;
}

void Mesh::SetVertices(std::vector<Vector3> vertices) {
    int highest = -1;
    for (const auto& submesh : submeshes_)
        for (int index : submesh) highest = std::max(highest, index);
    // Without triangles highest stays -1, the bound is 0 and even an empty vertex list passes.
    // With 5 as the highest index, 6 vertices pass and 5 are refused, because RecalculateNormals
    // later indexes vertices_ unchecked.
    if (size_t(highest + 1) > vertices.size()) {
        Fail("SetVertices", std::to_string(vertices.size()) + " vertices, but the triangles use vertex " +
                                std::to_string(highest));
        return;
    }
    const size_t count = vertices.size();
    vertices_ = std::move(vertices);
    ++version_;
    // Empty means absent, so empty channels stay empty; filled ones are cut or padded to one entry
    // per vertex. Going from 4 to 6 vertices keeps 4 normals and adds 2.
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

// At most one of colors_ and colors32_ holds entries, so an empty byte list makes the float list
// the answer.
std::vector<Color> Mesh::colors() const {
    if (colors32_.empty()) return colors_;
    return {colors32_.begin(), colors32_.end()};
}

void Mesh::SetColors(std::vector<Color> colors) {
    // Clearing waits for success, so a refused list keeps the old colours. If the byte list
    // stayed, colors() would go on returning it instead of the new floats.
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
    ++version_;
}

std::vector<int> Mesh::triangles() const {
    std::vector<int> all;
    for (const auto& submesh : submeshes_) all.insert(all.end(), submesh.begin(), submesh.end());
    return all;
}

// Checks against the current vertex count, so vertices must be set before triangles. An empty list
// passes, 7 indices fail because 7 % 3 is 1, and 4 vertices allow indices 0 to 3.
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
    ++version_;
    RecalculateBounds();
}

// The sub-mesh must already exist, so SetSubMeshCount comes first. bounds depends on vertices
// alone, so a caller filling several sub-meshes can pass calculateBounds as false and recompute
// once.
void Mesh::SetTriangles(std::vector<int> triangles, int submesh, bool calculateBounds) {
    if (submesh < 0 || submesh >= subMeshCount()) {
        Fail("SetTriangles", "submesh " + std::to_string(submesh) + " does not exist (" +
                                 std::to_string(subMeshCount()) + " submeshes)");
        return;
    }
    if (!CheckTriangles(triangles, "SetTriangles")) return;
    submeshes_[size_t(submesh)] = std::move(triangles);
    ++version_;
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
        // Written as i + 2 because size() - 2 would wrap to a huge number for an empty sub-mesh.
        for (size_t i = 0; i + 2 < submesh.size(); i += 3) {
            const int a = submesh[i], b = submesh[i + 1], c = submesh[i + 2];
            // The cross product's length is twice the triangle's area: the weighting.
            const Vector3 face = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            // A right triangle with legs of 2 adds a vector of length 4, one with legs of 1 a
            // length of 1, so the larger pulls four times as hard.
            normals[a] += face;
            normals[b] += face;
            normals[c] += face;
        }
    }
    for (Vector3& n : normals) n.Normalize();
    normals_ = std::move(normals);
    ++version_;
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds = Bounds();
        return;
    }
    // Starting from a real vertex keeps the origin out: x values from 3 to 5 give 3 to 5, not 0 to
    // 5.
    Vector3 min = vertices_.front(), max = vertices_.front();
    for (const Vector3& v : vertices_) {
        min = Vector3::Min(min, v);
        max = Vector3::Max(max, v);
    }
    bounds.SetMinMax(min, max);
}

// The first pass picks usable entries and notes which channels at least one of them has; the
// second builds local lists. Members are replaced at the end, so this mesh may itself be an entry.
// An entry brings its mesh's whole vertex list, so two sub-meshes of one 100-vertex mesh give 200
// vertices.
void Mesh::CombineMeshes(std::span<const CombineInstance> entries, bool mergeSubMeshes, bool useMatrices) {
    std::vector<const CombineInstance*> used;
    bool normals = false, tangents = false, uv = false, uv2 = false, colors = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const CombineInstance& entry = entries[i];
        if (!entry.mesh) {
            Fail("CombineMeshes", "entry " + std::to_string(i) + " has no mesh");
            continue;
        }
        if (entry.subMeshIndex < 0 || entry.subMeshIndex >= entry.mesh->subMeshCount()) {
            Fail("CombineMeshes", "entry " + std::to_string(i) + " names sub-mesh " + std::to_string(entry.subMeshIndex) +
                                      " of a mesh with " + std::to_string(entry.mesh->subMeshCount()));
            continue;
        }
        const Mesh& m = *entry.mesh;
        normals |= !m.normals_.empty();
        tangents |= !m.tangents_.empty();
        uv |= !m.uv_.empty();
        uv2 |= !m.uv2_.empty();
        colors |= !m.colors_.empty() || !m.colors32_.empty();
        used.push_back(&entry);
    }

    std::vector<Vector3> vertices, normalList;
    std::vector<Vector4> tangentList;
    std::vector<Vector2> uvList, uv2List;
    std::vector<Color> colorList;
    // Sized by the accepted entries, so a skipped one leaves no gap: without entry 0, entry 1
    // fills sub-mesh 0.
    std::vector<std::vector<int>> submeshes(mergeSubMeshes ? 1 : used.size());
    for (size_t e = 0; e < used.size(); ++e) {
        const CombineInstance& entry = *used[e];
        const Mesh& m = *entry.mesh;
        // Shift for this entry's indices: after a 4-vertex mesh, index 2 of the next becomes 6.
        const int base = int(vertices.size());
        const size_t count = m.vertices_.size();
        // Normals turn with the inverse transpose, so that scaled meshes keep them upright.
        const Matrix4x4 normalMatrix = entry.transform.inverse().transpose();
        for (const Vector3& v : m.vertices_) vertices.push_back(useMatrices ? entry.transform.MultiplyPoint3x4(v) : v);
        auto append = [count](auto& out, const auto& in, auto fill, auto carry) {
            // A mesh without this channel still adds count entries; otherwise later entries'
            // values would land on the wrong vertices.
            if (in.empty()) {
                out.insert(out.end(), count, fill);
                return;
            }
            for (const auto& value : in) out.push_back(carry(value));
        };
        if (normals)
            append(normalList, m.normals_, Vector3::zero, [&](const Vector3& n) {
                return useMatrices ? normalMatrix.MultiplyVector(n).normalized() : n;
            });
        if (tangents)
            append(tangentList, m.tangents_, Vector4(), [&](const Vector4& t) {
                if (!useMatrices) return t;
                // Tangents lie in the surface and take the plain matrix, unlike normals; w is not
                // a direction and passes unchanged.
                const Vector3 turned = entry.transform.MultiplyVector(Vector3(t.x, t.y, t.z)).normalized();
                return Vector4(turned.x, turned.y, turned.z, t.w);
            });
        if (uv) append(uvList, m.uv_, Vector2(), [](const Vector2& value) { return value; });
        if (uv2) append(uv2List, m.uv2_, Vector2(), [](const Vector2& value) { return value; });
        if (colors) append(colorList, m.colors(), Color::white, [](const Color& value) { return value; });
        std::vector<int>& target = submeshes[mergeSubMeshes ? 0 : e];
        for (int index : m.submeshes_[size_t(entry.subMeshIndex)]) target.push_back(base + index);
    }

    vertices_ = std::move(vertices);
    normals_ = std::move(normalList);
    tangents_ = std::move(tangentList);
    uv_ = std::move(uvList);
    uv2_ = std::move(uv2List);
    colors_ = std::move(colorList);
    // colorList holds floats, so the byte list has to go. Bone weights and bind poses are not
    // combined, and the old ones would not match the new vertices.
    colors32_.clear();
    boneWeights_.clear();
    bindposes.clear();
    submeshes_ = std::move(submeshes);
    if (submeshes_.empty()) submeshes_.resize(1);
    ++version_;
    RecalculateBounds();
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
    // Emptied, not removed, so SetTriangles with a sub-mesh index works again without
    // SetSubMeshCount. bindposes is left as it is.
    for (auto& submesh : submeshes_) submesh.clear();
    ++version_;
    bounds = Bounds();
}

ENGINE_REFLECT_DEFINE(BoneWeight, EngineType("BoneWeight"), Field("boneIndex0", &BoneWeight::boneIndex0),
                      Field("boneIndex1", &BoneWeight::boneIndex1), Field("boneIndex2", &BoneWeight::boneIndex2),
                      Field("boneIndex3", &BoneWeight::boneIndex3), Field("weight0", &BoneWeight::weight0),
                      Field("weight1", &BoneWeight::weight1), Field("weight2", &BoneWeight::weight2),
                      Field("weight3", &BoneWeight::weight3));

ENGINE_REFLECT_DEFINE(Mesh, EngineType("Mesh"), Base<Object>());

}  // namespace engine
