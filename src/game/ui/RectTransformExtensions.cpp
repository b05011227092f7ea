/*
 * Places and resizes rectangles by working from the pivot. The corner methods read the current
 * size and pivot and turn the wanted corner into a pivot position, so set the size and pivot
 * before placing a corner.
 */
#include "game/ui/RectTransformExtensions.h"

namespace longhaul {

void RectTransformExtensions::SetDefaultScale(RectTransform& t) {
    t.gameObject()->transform()->SetLocalScale(Vector3(1.0f, 1.0f, 1.0f));
}

void RectTransformExtensions::SetPivotAndAnchors(RectTransform& t, Vector2 v) {
    t.SetPivot(v);
    t.SetAnchorMin(v);
    t.SetAnchorMax(v);
}

Vector2 RectTransformExtensions::GetSize(const RectTransform& t) {
    const Rect r = t.rect();
    return Vector2(r.width, r.height);
}

void RectTransformExtensions::SetPositionOfPivot(RectTransform& t, Vector2 p) { t.SetLocalPosition2D(p); }

// The pivot lies a fraction of the size away from the corner: with size (100, 40), pivot (0.5,
// 0.5) and p (10, 20), it goes to (60, 40).
void RectTransformExtensions::SetLeftBottomPosition(RectTransform& t, Vector2 p) {
    const Vector2 s = GetSize(t), v = t.pivot();
    t.SetLocalPosition2D(Vector2(p.x + v.x * s.x, p.y + v.y * s.y));
}

void RectTransformExtensions::SetLeftTopPosition(RectTransform& t, Vector2 p) {
    const Vector2 s = GetSize(t), v = t.pivot();
    t.SetLocalPosition2D(Vector2(p.x + v.x * s.x, p.y - (1.0f - v.y) * s.y));
}

void RectTransformExtensions::SetRightBottomPosition(RectTransform& t, Vector2 p) {
    const Vector2 s = GetSize(t), v = t.pivot();
    t.SetLocalPosition2D(Vector2(p.x - (1.0f - v.x) * s.x, p.y + v.y * s.y));
}

void RectTransformExtensions::SetRightTopPosition(RectTransform& t, Vector2 p) {
    const Vector2 s = GetSize(t), v = t.pivot();
    t.SetLocalPosition2D(Vector2(p.x - (1.0f - v.x) * s.x, p.y - (1.0f - v.y) * s.y));
}

// The growth is split between the two sides by the pivot. From width 100 to 140 with pivot x 0.25,
// the left edge moves out by 10 and the right by 30.
void RectTransformExtensions::SetSize(RectTransform& t, Vector2 size) {
    const Vector2 delta = size - GetSize(t);
    const Vector2 v = t.pivot();
    t.SetOffsetMin(t.offsetMin() - Vector2(delta.x * v.x, delta.y * v.y));
    t.SetOffsetMax(t.offsetMax() + Vector2(delta.x * (1.0f - v.x), delta.y * (1.0f - v.y)));
}

void RectTransformExtensions::SetWidth(RectTransform& t, float width) { SetSize(t, Vector2(width, GetHeight(t))); }

void RectTransformExtensions::SetHeight(RectTransform& t, float height) { SetSize(t, Vector2(GetWidth(t), height)); }

}  // namespace longhaul
