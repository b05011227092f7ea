/*
 * Makes a surface mesh once, when the object wakes: Awake asks BuildMesh for it and passes it to
 * the filter. A width above zero selects the strip, anything else the fan. Normals are computed
 * from the triangles, so the index order in both branches decides which side faces up.
 */
#include "game/world/RoadSurface.h"

#include "platform/render/MeshFilter.h"

namespace longhaul {

namespace {

// The horizontal right of a travel direction in the left-handed frame (right of +z is +x).
Vector3 RightOf(const Vector3& along) {
    // Height is dropped so that the strip stays level across on a slope. Coinciding points or a
    // vertical step leave no direction, and +x is used instead of dividing by zero.
    const Vector3 flat(along.x, 0.0f, along.z);
    const float length = flat.magnitude();
    return length > 1e-6f ? Vector3(flat.z / length, 0.0f, -flat.x / length) : Vector3(1.0f, 0.0f, 0.0f);
}

}  // namespace

Ref<Mesh> RoadSurface::BuildMesh() const {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    if (width > 0.0f) {
        if (points.size() < 2) return nullptr;
        const float half = width * 0.5f;
        const size_t n = points.size();
        for (size_t i = 0; i < n; ++i) {
            // The direction runs from the previous point to the next, which shares a bend between
            // both segments; the two end points use their single neighbour.
            const Vector3 right = RightOf(points[i + 1 < n ? i + 1 : i] - points[i > 0 ? i - 1 : 0]);
            vertices.push_back(points[i] - right * half);
            vertices.push_back(points[i] + right * half);
        }
        for (int i = 0; i + 1 < static_cast<int>(n); ++i) {
            // Each point owns two vertices, left then right: segment 1 joins 2, 3, 4 and 5 as
            // triangles (2, 4, 5) and (2, 5, 3).
            const int left = 2 * i, right = left + 1, nextLeft = left + 2, nextRight = left + 3;
            triangles.insert(triangles.end(), {left, nextLeft, nextRight, left, nextRight, right});
        }
    } else {
        if (points.size() < 3) return nullptr;
        Vector3 middle = Vector3::zero;
        for (const Vector3& p : points) middle += p;
        middle = middle / static_cast<float>(points.size());
        vertices.push_back(middle);
        vertices.insert(vertices.end(), points.begin(), points.end());
        const int n = static_cast<int>(points.size());
        // Vertex 0 is the middle, so outline points start at 1. The remainder closes the ring:
        // with four points the last triangle is (0, 4, 1).
        for (int i = 0; i < n; ++i) triangles.insert(triangles.end(), {0, 1 + i, 1 + (i + 1) % n});
    }
    Ref<Mesh> mesh = Object::Create<Mesh>();
    mesh->SetName(gameObject() ? gameObject()->name() + " Surface" : std::string("Road Surface"));
    mesh->SetVertices(std::move(vertices));
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

void RoadSurface::Awake() {
    if (points.empty()) return;  // nothing authored yet
    Ref<Mesh> mesh = BuildMesh();
    if (!mesh) {
        Debug::LogWarning("RoadSurface: too few points for a surface", this);
        return;
    }
    Ref<MeshFilter> filter = GetComponent<MeshFilter>();
    if (!filter) filter = gameObject()->AddComponent<MeshFilter>();
    filter->SetMesh(mesh);
}

ENGINE_REFLECT_DEFINE(RoadSurface, "RoadSurface", Base<MonoBehaviour>(), Field("points", &RoadSurface::points),
                      Field("width", &RoadSurface::width));

}  // namespace longhaul
