#pragma once
// Layout helpers on interface rectangles.
#include "game/Platform.h"
#include "platform/ui/RectTransform.h"

namespace longhaul {

// Static helpers on rectangles: sizes, corners placed at points, resizing around the pivot.
class RectTransformExtensions {
public:
    static void SetDefaultScale(RectTransform& t);
    static void SetPivotAndAnchors(RectTransform& t, Vector2 v);
    static Vector2 GetSize(const RectTransform& t);
    static float GetWidth(const RectTransform& t) { return t.rect().width; }
    static float GetHeight(const RectTransform& t) { return t.rect().height; }
    static void SetPositionOfPivot(RectTransform& t, Vector2 p);
    static void SetLeftBottomPosition(RectTransform& t, Vector2 p);
    static void SetLeftTopPosition(RectTransform& t, Vector2 p);
    static void SetRightBottomPosition(RectTransform& t, Vector2 p);
    static void SetRightTopPosition(RectTransform& t, Vector2 p);
    // Resizes around the pivot: the pivot point stays where it is.
    static void SetSize(RectTransform& t, Vector2 size);
    static void SetWidth(RectTransform& t, float width);
    static void SetHeight(RectTransform& t, float height);
};

}  // namespace longhaul
