/*
 * Builds screen lines on stretched rectangles of their own and the geometry that goes with them.
 * Callers edit points, Draw copies them into drawn_, and ScreenPoints converts that copy to screen
 * pixels in screen_, so edits stay out of sight until the next Draw. The static helpers use no
 * line's state: MakeRoundedRect writes a closed outline into a point list, and MakeFillMesh can
 * turn such an outline into a filled mesh.
 */
#include "platform/kits/ScreenLine.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/math/Mathf.h"
#include "platform/ui/RectTransform.h"

namespace engine {

Ref<ScreenLine> ScreenLine::Create(const std::string& name, const Ref<GameObject>& owner, float width, Joins joins) {
    Ref<GameObject> object = GameObject::Create(name);
    Ref<RectTransform> rect = object->AddComponent<RectTransform>();
    if (owner) object->transform()->SetParent(owner->transform(), false);
    // Anchors on opposite corners with zero offsets make the rectangle coincide with the parent's,
    // and the bottom-left pivot puts the origin of the points in that corner.
    rect->SetAnchorMin({0.0f, 0.0f});
    rect->SetAnchorMax({1.0f, 1.0f});
    rect->SetPivot({0.0f, 0.0f});
    rect->SetOffsetMin({0.0f, 0.0f});
    rect->SetOffsetMax({0.0f, 0.0f});
    if (owner) object->SetLayer(owner->layer());
    Ref<ScreenLine> line = object->AddComponent<ScreenLine>();
    line->lineWidth = width;
    line->joins = joins;
    return line;
}

void ScreenLine::Draw() { drawn_ = points; }

int ScreenLine::MakeRoundedRect(std::vector<Vector2>& out, Vector2 a, Vector2 b, float radius, int segments, int first) {
    // At least one step per arc, because the angle below is divided by segments.
    segments = std::max(segments, 1);
    first = std::max(first, 0);
    const float xMin = std::min(a.x, b.x), xMax = std::max(a.x, b.x);
    const float yMin = std::min(a.y, b.y), yMax = std::max(a.y, b.y);
    // Corners (0, 0) and (100, 40) with radius 30 give r = 20, so arcs on the short sides meet
    // without overlapping.
    const float r = std::clamp(radius, 0.0f, 0.5f * std::min(xMax - xMin, yMax - yMin));
    // Arc centres and start angles, anticlockwise from the bottom-right corner.
    const Vector2 centres[4] = {{xMax - r, yMin + r}, {xMax - r, yMax - r}, {xMin + r, yMax - r}, {xMin + r, yMin + r}};
    const float starts[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
    const int count = 4 * (segments + 1) + 1;
    // The list only grows; entries past the outline keep their old values.
    if (static_cast<int>(out.size()) < first + count) out.resize(static_cast<size_t>(first + count));
    int index = first;
    for (int corner = 0; corner < 4; ++corner) {
        for (int step = 0; step <= segments; ++step) {
            const float angle = (starts[corner] + 90.0f * static_cast<float>(step) / static_cast<float>(segments)) * Mathf::Deg2Rad;
            out[static_cast<size_t>(index++)] = {centres[corner].x + r * std::cos(angle), centres[corner].y + r * std::sin(angle)};
        }
    }
    // A copy of the first point leaves no rounding gap and lets MakeFillMesh recognise the closing
    // point.
    out[static_cast<size_t>(index)] = out[static_cast<size_t>(first)];
    return index + 1;
}

Ref<Mesh> ScreenLine::MakeFillMesh(const std::vector<Vector2>& points, float depth) {
    Ref<Mesh> mesh = Object::Create<Mesh>();
    size_t count = points.size();
    if (count > 1 && points.front() == points.back()) --count;
    if (count < 3) return mesh;
    // The fan covers the shape properly only if every edge can be seen from the mean, as in a
    // convex outline.
    Vector2 mean;
    for (size_t i = 0; i < count; ++i) mean += points[i];
    mean /= static_cast<float>(count);
    std::vector<Vector3> vertices;
    vertices.reserve(count + 1);
    vertices.emplace_back(mean.x, mean.y, depth);
    for (size_t i = 0; i < count; ++i) vertices.emplace_back(points[i].x, points[i].y, depth);
    std::vector<int> triangles;
    triangles.reserve(3 * count);
    // Point i is vertex i + 1, after the mean at vertex 0. The modulo joins the last point to the
    // first: four points end with triangle (0, 4, 1).
    for (size_t i = 0; i < count; ++i) {
        triangles.push_back(0);
        triangles.push_back(static_cast<int>(i) + 1);
        triangles.push_back(static_cast<int>((i + 1) % count) + 1);
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetTriangles(std::move(triangles));
    return mesh;
}

const std::vector<Vector2>& ScreenLine::ScreenPoints(Vector2 origin, float scale) {
    screen_.resize(drawn_.size());
    for (size_t i = 0; i < drawn_.size(); ++i) screen_[i] = origin + drawn_[i] * scale;
    return screen_;
}

ENGINE_REFLECT_DEFINE(ScreenLine::Joins, "ScreenLine+Joins", Enumerator("None", ScreenLine::Joins::None),
                      Enumerator("Weld", ScreenLine::Joins::Weld));
ENGINE_REFLECT_DEFINE(ScreenLine, "ScreenLine", Base<Graphic>(), Field("points", &ScreenLine::points),
                      Field("lineWidth", &ScreenLine::lineWidth), Field("joins", &ScreenLine::joins),
                      Field("textureScale", &ScreenLine::textureScale), Field("active", &ScreenLine::active));

}  // namespace engine
