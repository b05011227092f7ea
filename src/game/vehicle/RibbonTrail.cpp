/*
 * Movement of the object adds pairs of edge points, and each new pair is joined to the previous
 * one by a quad. Time or length removes pairs from the front, so the ribbon also shrinks while the
 * object stands still. Points are kept in the mesh filter's space, and the mesh is rewritten only
 * in frames that changed them.
 */
#include "game/vehicle/RibbonTrail.h"

#include "platform/assets/Mesh.h"
#include "platform/render/MeshFilter.h"

namespace longhaul {

void RibbonTrail::Start() {
    mesh = Object::Create<Mesh>();
    if (!meshFilter) return;
    meshFilter->SetMesh(mesh);
    meshTransform = meshFilter->transform();
    lastPoint = meshTransform->InverseTransformPoint(transform()->position());
}

void RibbonTrail::Update() {
    if (!meshFilter || !meshFilter->transform()) return;
    meshTransform = meshFilter->transform();
    bool changed = false;
    timer += Time::deltaTime();
    if (timer > segmentInterval || float(vertices.size()) > maxVertices) {
        timer = 0.0f;
        if (vertices.size() >= 2) {
            TrimOldest();
            changed = true;
        }
    }
    currentPoint = meshTransform->InverseTransformPoint(transform()->position());
    if (Vector3::Distance(lastPoint, currentPoint) > minSegmentDistance) {
        // AddSegment compares currentPoint with lastPoint, so lastPoint may move only afterwards.
        // It stays put below the minimum distance, letting slow movement add up.
        AddSegment();
        lastPoint = currentPoint;
        changed = true;
    }
    if (changed) ApplyMesh();
}

void RibbonTrail::AddSegment() {
    const Vector3 p = transform()->position();
    const Vector3 half = transform()->forward() * (width * 0.5f);
    vertices.push_back(meshTransform->InverseTransformPoint(p + half));
    vertices.push_back(meshTransform->InverseTransformPoint(p - half));
    const int n = int(vertices.size());
    if (n >= 4) {
        int j = n - 2, k = n - 4;
        // Movement towards negative x swaps the pairs, which reverses the winding and keeps the
        // ribbon facing the same side.
        if (Vector3::Dot(currentPoint - lastPoint, Vector3(1, 0, 0)) < 0.0f) std::swap(j, k);
        AddQuad(j, j + 1, k, k + 1);
    }
}

void RibbonTrail::AddQuad(int a, int b, int c, int d) {
    for (int i : {b, a, d, a, c, d}) triangles.push_back(i);
}

void RibbonTrail::TrimOldest() {
    vertices.erase(vertices.begin(), vertices.begin() + 2);
    if (triangles.size() >= 6) {
        triangles.erase(triangles.begin(), triangles.begin() + 6);
        // Indices follow the removed pair: a quad on vertices 2 to 5 now uses 0 to 3.
        for (int& i : triangles) i -= 2;
    }
}

void RibbonTrail::ApplyMesh() {
    if (!mesh) return;
    mesh->Clear();
    mesh->SetVertices(vertices);
    mesh->SetTriangles(triangles);
}

ENGINE_REFLECT_DEFINE(RibbonTrail, "RibbonTrail", Base<MonoBehaviour>(),
                      Field("minSegmentDistance", &RibbonTrail::minSegmentDistance), Field("width", &RibbonTrail::width),
                      Field("segmentInterval", &RibbonTrail::segmentInterval),
                      Field("maxVertices", &RibbonTrail::maxVertices), Field("meshFilter", &RibbonTrail::meshFilter));

}  // namespace longhaul
