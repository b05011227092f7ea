/*
 * Evaluates a chain of cubic Bezier segments through control points kept in local space. A
 * parameter from 0 to 1 is split evenly among the segments, whatever their length: Locate finds
 * the segment, Segment builds its four points, and the result is transformed to world space.
 * Distance queries instead use a table of accumulated world lengths, rebuilt on the next query
 * after an edit to the points marks it dirty.
 */
#include "platform/kits/BezierSpline.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace engine {

Ref<BezierSpline> BezierSpline::Create(const std::string& name, const Vector3& position) {
    Ref<GameObject> object = GameObject::Create(name);
    object->transform()->SetPosition(position);
    return object->AddComponent<BezierSpline>();
}

Vector3 BezierSpline::GetControlPointPosition(int i) const {
    // at() throws on a bad index; a negative one turns into a huge size_t and throws too.
    return transform()->TransformPoint(points_.at(size_t(i)).localPosition);
}

void BezierSpline::SetControlPoint(int i, const BezierControlPoint& point) {
    points_.at(size_t(i)) = point;
    dirty_ = true;
}

void BezierSpline::AddControlPoint(const BezierControlPoint& point) {
    points_.push_back(point);
    dirty_ = true;
}

void BezierSpline::RemoveControlPoint(int i) {
    points_.erase(points_.begin() + std::ptrdiff_t(std::clamp(i, 0, int(points_.size()) - 1)));
    dirty_ = true;
}

void BezierSpline::Clear() {
    points_.clear();
    dirty_ = true;
}

// The offset from point i to the next Bezier point. Stored handles are used when automatic ones
// are off, when there is a single point, or at the ends without autoEndTangents.
Vector3 BezierSpline::HandleOut(int i) const {
    const BezierControlPoint& p = points_[size_t(i)];
    const int n = int(points_.size());
    if (!p.autoHandles || n < 2) return p.handleOut;
    if (i == 0 || i == n - 1) {
        if (!autoEndTangents) return p.handleOut;
        const Vector3 chord = i == 0 ? points_[1].localPosition - p.localPosition
                                     : p.localPosition - points_[size_t(n - 2)].localPosition;
        // A third of the chord spaces the Bezier points evenly: ends at x = 0 and x = 3 give 0, 1,
        // 2, 3, a straight segment run at constant speed.
        return chord / 3.0f;
    }
    // The Catmull-Rom tangent, half the span between the neighbours, divided by 3 for Bezier form.
    // Neighbours at x = 0 and x = 12 give a handle of 2.
    return (points_[size_t(i + 1)].localPosition - points_[size_t(i - 1)].localPosition) / 6.0f;
}

Vector3 BezierSpline::HandleIn(int i) const {
    const BezierControlPoint& p = points_[size_t(i)];
    const int n = int(points_.size());
    if (!p.autoHandles || n < 2) return p.handleIn;
    if ((i == 0 || i == n - 1) && !autoEndTangents) return p.handleIn;
    // Mirroring the outgoing handle makes direction and speed match on both sides of the point.
    return HandleOut(i) * -1.0f;
}

void BezierSpline::Segment(int s, Vector3 (&b)[4]) const {
    const Vector3 a = points_[size_t(s)].localPosition;
    const Vector3 d = points_[size_t(s + 1)].localPosition;
    b[0] = a;
    b[1] = a + HandleOut(s);
    b[2] = d + HandleIn(s + 1);
    b[3] = d;
}

// Needs at least two points, which callers check first. With three segments, t = 0.5 gives x =
// 1.5, so segment 1 and u = 0.5.
int BezierSpline::Locate(float t, float& u) const {
    const int segments = int(points_.size()) - 1;
    const float x = std::clamp(t, 0.0f, 1.0f) * float(segments);
    // At t = 1 the floor is one past the last segment; the cap picks the last one and leaves u =
    // 1.
    const int s = std::min(int(std::floor(x)), segments - 1);
    u = x - float(s);
    return s;
}

namespace {

Vector3 Bezier(const Vector3 (&b)[4], float u) {
    const float v = 1.0f - u;
    return b[0] * (v * v * v) + b[1] * (3.0f * v * v * u) + b[2] * (3.0f * v * u * u) + b[3] * (u * u * u);
}

Vector3 BezierDerivative(const Vector3 (&b)[4], float u) {
    const float v = 1.0f - u;
    return (b[1] - b[0]) * (3.0f * v * v) + (b[2] - b[1]) * (6.0f * v * u) + (b[3] - b[2]) * (3.0f * u * u);
}

}  // namespace

Vector3 BezierSpline::GetPosition(float t) const {
    if (points_.empty()) return transform()->position();
    if (points_.size() == 1) return GetControlPointPosition(0);
    float u = 0.0f;
    const int s = Locate(t, u);
    Vector3 b[4];
    Segment(s, b);
    return transform()->TransformPoint(Bezier(b, u));
}

Vector3 BezierSpline::GetTangent(float t) const {
    if (points_.size() < 2) return Vector3::zero;
    float u = 0.0f;
    const int s = Locate(t, u);
    Vector3 b[4];
    Segment(s, b);
    Vector3 d = BezierDerivative(b, u);
    // A handle of zero length makes the derivative vanish at that end, so the segment's chord
    // supplies the direction.
    if (d.sqrMagnitude() < 1e-12f) d = b[3] - b[0];  // coincident handles at a segment end
    return transform()->TransformDirection(d).normalized();
}

Vector3 BezierSpline::GetUp(float t) const {
    const Vector3 tangent = GetTangent(t);
    if (tangent.sqrMagnitude() < 1e-12f) return Vector3::up;
    // Removes the part of world up that lies along the tangent, leaving a perpendicular vector. On
    // a vertical tangent nothing remains, so forward is used the same way.
    Vector3 up = Vector3::up - tangent * Vector3::Dot(Vector3::up, tangent);
    if (up.sqrMagnitude() < 1e-8f) up = Vector3::forward - tangent * Vector3::Dot(Vector3::forward, tangent);
    return up.normalized();
}

// Fills the table with the running length at evenly spaced parameters: one entry for the start,
// then kSamplesPerSegment per segment. With fewer than two points it stays empty, which the
// distance queries check for. Lengths are sums of straight steps between samples, so a curve
// measures slightly short.
void BezierSpline::EnsureTable() const {
    if (!dirty_) return;
    table_.clear();
    dirty_ = false;
    if (points_.size() < 2) return;
    table_.push_back(0.0f);
    float total = 0.0f;
    for (int s = 0; s + 1 < int(points_.size()); ++s) {
        Vector3 b[4];
        Segment(s, b);
        Vector3 previous = transform()->TransformPoint(b[0]);
        for (int k = 1; k <= kSamplesPerSegment; ++k) {
            const Vector3 p = transform()->TransformPoint(Bezier(b, float(k) / float(kSamplesPerSegment)));
            total += Vector3::Distance(previous, p);
            previous = p;
            table_.push_back(total);
        }
    }
}

float BezierSpline::GetLength() const {
    EnsureTable();
    return table_.empty() ? 0.0f : table_.back();
}

float BezierSpline::GetSegmentStart(int i) const {
    const int segments = int(points_.size()) - 1;
    if (segments <= 0) return 0.0f;
    // The parameter at which control point i lies: with four points, i = 1 gives 1/3.
    return float(std::clamp(i, 0, segments)) / float(segments);
}

float BezierSpline::ParameterToDistance(float t) const {
    EnsureTable();
    if (table_.empty()) return 0.0f;
    const float x = std::clamp(t, 0.0f, 1.0f) * float(table_.size() - 1);
    // Capped so that k + 1 stays inside the table; at t = 1 this reads the last entry with u = 1.
    const size_t k = std::min(size_t(x), table_.size() - 2);
    const float u = x - float(k);
    return table_[k] + (table_[k + 1] - table_[k]) * u;
}

float BezierSpline::DistanceToParameter(float d) const {
    EnsureTable();
    if (table_.size() < 2 || table_.back() <= 0.0f) return 0.0f;
    const float x = std::clamp(d, 0.0f, table_.back());
    // Finds the first entry beyond x; since the table starts at 0, k is at least 1. For lengths 0,
    // 2, 6 and d = 3, k is 2 and u is 0.25, giving (1 + 0.25) / 2 = 0.625.
    const size_t k = size_t(std::upper_bound(table_.begin(), table_.end(), x) - table_.begin());
    // No entry lies beyond x when d reaches the full length, so the answer is the end of the
    // spline.
    if (k >= table_.size()) return 1.0f;
    const float step = table_[k] - table_[k - 1];
    const float u = step > 0.0f ? (x - table_[k - 1]) / step : 0.0f;
    return (float(k - 1) + u) / float(table_.size() - 1);
}

ENGINE_REFLECT_DEFINE(BezierSpline, "BezierSpline", Base<MonoBehaviour>(),
                      Field("autoEndTangents", &BezierSpline::autoEndTangents));

}  // namespace engine
