/*
 * Each setter stores its field and calls Apply, which writes the pivot's place into the
 * Transform's x and y and then moves on to the children if the rectangle itself changed. Sizes are
 * not cached for reading: rect() asks the parent for its rectangle, which asks its own parent, up
 * to the first object without a rectangle parent. The copy in applied_ only decides whether the
 * children must be placed again. CanvasScaleFactor stands apart and works from its arguments
 * alone.
 */
#include "platform/ui/RectTransform.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace engine {

namespace {
Vector2 Mul(Vector2 a, Vector2 b) { return Vector2(a.x * b.x, a.y * b.y); }
Vector2 Lerp(Vector2 a, Vector2 b, Vector2 t) { return Vector2(a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y); }
const Vector2 kOne{1.0f, 1.0f};
}  // namespace

void RectTransform::OnComponentAwake() { Apply(); }

void RectTransform::SetAnchorMin(Vector2 value) {
    anchorMin_ = value;
    Apply();
}
void RectTransform::SetAnchorMax(Vector2 value) {
    anchorMax_ = value;
    Apply();
}
void RectTransform::SetPivot(Vector2 value) {
    pivot_ = value;
    Apply();
}
void RectTransform::SetAnchoredPosition(Vector2 value) {
    anchoredPosition_ = value;
    Apply();
}
void RectTransform::SetSizeDelta(Vector2 value) {
    sizeDelta_ = value;
    Apply();
}

// The pivot splits the size: its share lies below the anchored position and the rest above. With
// size 100, pivot 0.25 and position 0, the offsets are -25 and 75.
Vector2 RectTransform::offsetMin() const { return anchoredPosition_ - Mul(sizeDelta_, pivot_); }
Vector2 RectTransform::offsetMax() const { return anchoredPosition_ + Mul(sizeDelta_, kOne - pivot_); }

void RectTransform::SetOffsetMin(Vector2 value) {
    // The upper corner stays put because the size loses what the lower corner gains, and the pivot
    // moves by its share of that. With pivot 0.5, position 0 and size 100, moving offsetMin from
    // -50 to -30 gives size 80 and position 10, so offsetMax is still 10 + 40 = 50.
    const Vector2 offset = value - offsetMin();
    sizeDelta_ = sizeDelta_ - offset;
    anchoredPosition_ = anchoredPosition_ + Mul(offset, kOne - pivot_);
    Apply();
}

void RectTransform::SetOffsetMax(Vector2 value) {
    const Vector2 offset = value - offsetMax();
    sizeDelta_ = sizeDelta_ + offset;
    anchoredPosition_ = anchoredPosition_ + Mul(offset, pivot_);
    Apply();
}

// Only the direct parent counts. A plain object in between ends the chain, and the rectangle is
// then measured in an empty area.
RectTransform* RectTransform::parentRectTransform() const {
    const Ref<GameObject> object = gameObject();
    if (!object) return nullptr;
    Transform* parent = object->transform()->parentRaw();
    if (!parent) return nullptr;
    return parent->gameObject()->GetComponent<RectTransform>().get();
}

Rect RectTransform::parentRect() const {
    const RectTransform* parent = parentRectTransform();
    return parent ? parent->rect() : Rect();
}

Rect RectTransform::rect() const {
    const Rect parent = parentRect();
    // With a parent 200 wide, anchors at 0.25 and 0.75 and a size delta of 10, the width is 200 *
    // 0.5 + 10 = 110. When both anchors coincide, the size is the size delta alone.
    const Vector2 size = Mul(Vector2(parent.width, parent.height), anchorMax_ - anchorMin_) + sizeDelta_;
    return Rect(-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y);
}

// The point anchoredPosition is counted from: the pivot's share of the way between the anchors, in
// the parent's space. A parent 200 wide with pivot 0.5 starts at x = -100, so anchors 0 and 1 with
// pivot 0.25 give -100 + 200 * 0.25 = -50.
Vector2 RectTransform::AnchorReference() const {
    const Rect parent = parentRect();
    const Vector2 anchor = Lerp(anchorMin_, anchorMax_, pivot_);
    return Vector2(parent.x + parent.width * anchor.x, parent.y + parent.height * anchor.y);
}

Vector2 RectTransform::localPosition2D() const { return AnchorReference() + anchoredPosition_; }

void RectTransform::SetLocalPosition2D(Vector2 value) {
    anchoredPosition_ = value - AnchorReference();
    Apply();
}

void RectTransform::GetWorldCorners(Vector3 (&corners)[4]) const {
    const Rect r = rect();
    const Ref<Transform> t = gameObject()->transform();
    corners[0] = t->TransformPoint(Vector3(r.x, r.y, 0.0f));
    corners[1] = t->TransformPoint(Vector3(r.x, r.y + r.height, 0.0f));
    corners[2] = t->TransformPoint(Vector3(r.x + r.width, r.y + r.height, 0.0f));
    corners[3] = t->TransformPoint(Vector3(r.x + r.width, r.y, 0.0f));
}

void RectTransform::Apply() {
    // Counted before any comparison, so setting a value equal to the old one also raises it.
    // Callers that want to avoid needless work compare first.
    ++s_changes;
    const Ref<GameObject> object = gameObject();
    if (!object) return;
    const Ref<Transform> t = object->transform();
    const Vector2 p = localPosition2D();
    const Vector3 old = t->localPosition();
    // The z is carried over, since the rectangle decides only x and y.
    if (old.x != p.x || old.y != p.y) t->SetLocalPosition(Vector3(p.x, p.y, old.z));
    // The children are placed in this rectangle: when it changes (a canvas fitted to a new screen
    // size, a popup resized), they are placed again.
    const Rect now = rect();
    // A pure move ends here: the children's positions are relative to this Transform, so only a
    // new size or pivot affects them. This also stops the recursion at each child whose own
    // rectangle stays the same.
    if (now.x == applied_.x && now.y == applied_.y && now.width == applied_.width && now.height == applied_.height) return;
    applied_ = now;
    for (Transform* child : t->children()) {
        if (RectTransform* r = child->gameObject()->GetComponent<RectTransform>().get()) r->Apply();
    }
}

float CanvasScaleFactor(const CanvasScaleSetting& setting, float screenWidth, float screenHeight) {
    if (setting.referenceResolution.x <= 0.0f || setting.referenceResolution.y <= 0.0f || screenWidth <= 0.0f ||
        screenHeight <= 0.0f) {
        return 1.0f;
    }
    // Averaging logarithms lets opposite ratios cancel: twice the width and half the height give 1
    // at m = 0.5. For the reference 1366 x 768, a 2732 x 768 screen has logarithms 1 and 0, so the
    // factor is 2^0.5, about 1.41.
    const float logWidth = std::log2(screenWidth / setting.referenceResolution.x);
    const float logHeight = std::log2(screenHeight / setting.referenceResolution.y);
    const float m = setting.matchWidthOrHeight;
    return std::exp2(logWidth * (1.0f - m) + logHeight * m);
}

// Registered with the setters instead of the bare fields, so that a value written through
// reflection also runs Apply.
ENGINE_REFLECT_DEFINE(RectTransform, EngineType("RectTransform"), Base<Component>(),
                      Property("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin),
                      Property("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax),
                      Property("pivot", &RectTransform::pivot, &RectTransform::SetPivot),
                      Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition),
                      Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta));

}  // namespace engine
