/*
 * Draws tyre marks as strips of quads in one dynamic mesh of fixed size. BuildMesh allocates
 * everything and must run first; until then AddMark returns -1. Each accepted mark becomes a
 * segment in a ring, and a segment with a live predecessor is joined to it by a quad that replaces
 * the oldest one when the mesh is full. Adding only changes the arrays and marks them dirty, and
 * UpdateMesh applies the fade and uploads them together.
 */
#include "game/vehicle/TyreMarks.h"

#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace longhaul {

void TyreMarks::BuildMesh() {
    // AddMark stores positions as given, so the object sits at the origin unrotated; any other
    // pose would shift the marks.
    transform()->SetPositionAndRotation(Vector3::zero, Quaternion::identity);
    Ref<MeshFilter> filter = GetComponent<MeshFilter>();
    if (!filter) filter = gameObject()->AddComponent<MeshFilter>();
    if (!GetComponent<MeshRenderer>()) {
        auto renderer = gameObject()->AddComponent<MeshRenderer>();
        renderer->shadowCastingMode = ShadowCastingMode::Off;
        renderer->SetSharedMaterial(material);
    }
    if (maxMarks < kMinMarks) maxMarks = kMinMarks;
    // Twice as many segments as quads: 100 marks give 200 segments, 400 vertices and 600 indices.
    ringSize_ = maxMarks * 2;
    segments_.assign(size_t(ringSize_), TyreMarkSegment{});
    const size_t vertexCount = size_t(maxMarks) * 4;
    vertices_.assign(vertexCount, Vector3::zero);
    normals_.assign(vertexCount, Vector3::zero);
    tangents_.assign(vertexCount, Vector4());
    colours_.assign(vertexCount, Color(0, 0, 0, 0));
    uvs_.resize(vertexCount);
    triangles_.resize(size_t(maxMarks) * 6);
    quadIntensities_.assign(size_t(maxMarks), Vector2::zero);
    const float m = textureMargin;
    for (int k = 0; k < maxMarks; ++k) {
        const size_t v = size_t(k) * 4;
        uvs_[v] = Vector2(0, m);
        uvs_[v + 1] = Vector2(1, m);
        uvs_[v + 2] = Vector2(0, 1 - m);
        uvs_[v + 3] = Vector2(1, 1 - m);
        const int base = k * 4;
        // Two triangles sharing the edge between vertices 1 and 2. Indices and texture coordinates
        // depend only on the slot, so they are uploaded once and AddQuad leaves them alone.
        const int tri[6] = {base, base + 2, base + 1, base + 2, base + 3, base + 1};
        for (int i = 0; i < 6; ++i) triangles_[size_t(k) * 6 + size_t(i)] = tri[i];
    }
    mesh_ = Object::Create<Mesh>();
    mesh_->SetName("TyreMarks");
    mesh_->MarkDynamic();
    mesh_->SetVertices(vertices_);
    mesh_->SetNormals(normals_);
    mesh_->SetTangents(tangents_);
    mesh_->SetColors(colours_);
    mesh_->SetUV(uvs_);
    mesh_->SetTriangles(triangles_);
    mesh_->RecalculateBounds();
    filter->SetMesh(mesh_);
    segmentCounter_ = 0;
    quadCounter_ = 0;
    dirty_ = false;
}

// Returns the index to pass as previous with the next mark of the same strip. A result of -1 means
// nothing was stored, and passing it on starts a new strip.
int TyreMarks::AddMark(int previous, Vector3 position, Vector3 normal, float intensity, float multiplier, float width) {
    if (!isActiveAndEnabled() || segments_.empty()) return -1;
    float w = VehicleMath::BiasCurve(intensity, intensityBias * 0.5f + 0.5f, bias_);
    if (markMode == 0) w *= multiplier;
    else if (markMode != 1) return -1;
    const float a = Mathf::Clamp01(w);
    if (!(a > 0.0f)) return -1;
    const Vector3 p = position + normal * groundOffset;
    // Indices are write serials (slot = serial mod ring size), so that a previous segment the
    // ring has since overwritten is told apart from a live one on every pass of the ring.
    if (previous >= 0 && Vector3::Distance(p, segments_[size_t(previous % ringSize_)].position) < minSegmentDistance) {
        // Distance is measured from the stored segment, so short steps add up: with a minimum of
        // 0.1, steps of 0.04 are skipped at 0.04 and 0.08 and stored at 0.12.
        return previous;
    }
    const int serial = segmentCounter_;
    TyreMarkSegment& s = segments_[size_t(serial % ringSize_)];
    s.position = p;
    s.normal = normal;
    s.intensity = Mathf::Min(a, 1.0f);
    s.previous = previous;
    // With a ring of 200, serial 250 uses slot 50, which serial 50 used before. Only 51 to 249 are
    // still live, hence the strict comparisons.
    if (previous >= 0 && previous > serial - ringSize_ && previous < serial) {
        TyreMarkSegment& prev = segments_[size_t(previous % ringSize_)];
        const Vector3 x = Vector3::Cross(p - prev.position, normal).normalized();
        const Vector3 o = x * (width * 0.5f);
        s.left = p + o;
        s.right = p - o;
        s.tangent = Vector4(x.x, x.y, x.z, 1.0f);
        // The first segment of a strip had no direction when it was stored, so it takes its edges
        // from the second, before AddQuad copies them.
        if (prev.previous < 0) {
            prev.tangent = s.tangent;
            prev.left = prev.position + o;
            prev.right = prev.position - o;
        }
        AddQuad(prev, s);
    } else {
        s.previous = -1;  // nothing to join: this segment starts a strip
    }
    ++segmentCounter_;
    return serial;
}

void TyreMarks::AddQuad(const TyreMarkSegment& a, const TyreMarkSegment& b) {
    const int k = quadCounter_ % maxMarks;
    const size_t v = size_t(k) * 4;
    vertices_[v] = a.left;
    vertices_[v + 1] = a.right;
    vertices_[v + 2] = b.left;
    vertices_[v + 3] = b.right;
    normals_[v] = normals_[v + 1] = a.normal;
    normals_[v + 2] = normals_[v + 3] = b.normal;
    tangents_[v] = tangents_[v + 1] = a.tangent;
    tangents_[v + 2] = tangents_[v + 3] = b.tangent;
    colours_[v].a = colours_[v + 1].a = a.intensity;
    colours_[v + 2].a = colours_[v + 3].a = b.intensity;
    // Keeps the unfaded values. UpdateMesh overwrites the vertex alpha, and fading from that alpha
    // would compound with every upload.
    quadIntensities_[size_t(k)] = Vector2(a.intensity, b.intensity);
    if (quadCounter_ == 0) {
        // Collapses the unused quads onto the first mark. Left at the origin, they would stretch
        // the recalculated bounds all the way there.
        for (size_t i = 4; i < vertices_.size(); ++i) vertices_[i] = vertices_[0];
    }
    ++quadCounter_;
    dirty_ = true;
}

void TyreMarks::UpdateMesh() {
    if (!dirty_ || !mesh_) return;
    dirty_ = false;
    const int n = int(float(maxMarks) * fadeFraction);
    if (n > 0) {
        const bool full = quadCounter_ >= maxMarks;
        // Position in the fade counts back from a full mesh. With maxMarks 100 and n 50, 80 quads
        // start at 20, so quads 0 to 29 fade from 0.4 to 0.98; 40 quads start at 60 and none fade.
        // After 250 quads the oldest is in slot 50 and starts at 0.
        const int s = full ? 0 : maxMarks - quadCounter_;
        int quad = full ? quadCounter_ % maxMarks : 0;  // the oldest
        for (int i = s; i < n; ++i, quad = (quad + 1) % maxMarks) {
            const Vector2 cd = quadIntensities_[size_t(quad)];
            const size_t v = size_t(quad) * 4;
            const float f = float(i) / float(n);
            colours_[v].a = colours_[v + 1].a = f * cd.x;
            // The newer edge is one step further on: at full intensity with n 50 and i 20 the
            // edges get 0.4 and 0.42, and 0.42 is also where the next quad begins.
            colours_[v + 2].a = colours_[v + 3].a = 1.0f / float(n) + f * cd.y;
        }
    }
    mesh_->MarkDynamic();
    mesh_->SetVertices(vertices_);
    mesh_->SetNormals(normals_);
    mesh_->SetTangents(tangents_);
    mesh_->SetColors(colours_);
    mesh_->RecalculateBounds();
    ++uploads_;
}

void TyreMarks::Clear() {
    if (!isActiveAndEnabled() || !mesh_) return;
    segmentCounter_ = 0;
    quadCounter_ = 0;
    // Quads with all corners on one point have no area, so the marks vanish while the arrays keep
    // their size for reuse.
    for (Vector3& v : vertices_) v = Vector3::zero;
    mesh_->SetVertices(vertices_);
    dirty_ = true;
}

ENGINE_REFLECT_DEFINE(TyreMarkSegment, "TyreMarkSegment", Field("position", &TyreMarkSegment::position),
                      Field("normal", &TyreMarkSegment::normal), Field("tangent", &TyreMarkSegment::tangent),
                      Field("left", &TyreMarkSegment::left), Field("right", &TyreMarkSegment::right),
                      Field("intensity", &TyreMarkSegment::intensity), Field("previous", &TyreMarkSegment::previous));

ENGINE_REFLECT_DEFINE(TyreMarks, "TyreMarks", Base<MonoBehaviour>(), Field("markMode", &TyreMarks::markMode),
                      Field("intensityBias", &TyreMarks::intensityBias), Field("maxMarks", &TyreMarks::maxMarks),
                      Field("minSegmentDistance", &TyreMarks::minSegmentDistance),
                      Field("groundOffset", &TyreMarks::groundOffset), Field("textureMargin", &TyreMarks::textureMargin),
                      Field("fadeFraction", &TyreMarks::fadeFraction), Field("material", &TyreMarks::material));

}  // namespace longhaul
