#pragma once
// Automatic layout: layout elements state their sizes, layout groups place their children's
// rectangles. A group first gathers its input per axis (CalculateLayoutInputHorizontal/Vertical:
// the minimum, preferred and flexible totals of its children, padding and spacing included), then
// places the children per axis (SetLayoutHorizontal/Vertical). Changes mark the layout dirty;
// dirty layouts are rebuilt once per frame, before drawing (the loop's Render phase), or at once on
// request.
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Vector2.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace engine {

class Transform;

// Sizes a child states for the layout; -1 is unset.
class LayoutElement : public Behaviour {
public:
    bool ignoreLayout = false;
    float minWidth = -1.0f;
    float minHeight = -1.0f;
    float preferredWidth = -1.0f;
    float preferredHeight = -1.0f;
    float flexibleWidth = -1.0f;
    float flexibleHeight = -1.0f;
};

struct RectOffset {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};

class LayoutGroup : public Behaviour {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    virtual void CalculateLayoutInputHorizontal();
    virtual void CalculateLayoutInputVertical() = 0;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;

    // The children that take part: active, with a rectangle, not ignoring layout; in sibling order.
    const std::vector<RectTransform*>& rectChildren() const { return rectChildren_; }
    float GetTotalMinSize(int axis) const { return totalMin_[axis]; }
    float GetTotalPreferredSize(int axis) const { return totalPreferred_[axis]; }
    float GetTotalFlexibleSize(int axis) const { return totalFlexible_[axis]; }

    // Anchors the child to the group's top left and places it at `pos` from the start edge of the
    // axis (left, or top) with `size`.
    static void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size);

    // Marks this group's layout for the next rebuild.
    void SetDirty();

protected:
    void OnComponentEnable() override { SetDirty(); }
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
    RectTransform* rectTransform() const;
    // The start offset of a child of `size` along an axis with the child alignment.
    float GetStartOffset(int axis, float requiredSpace) const;

private:
    std::vector<RectTransform*> rectChildren_;
    float totalMin_[2] = {0, 0};
    float totalPreferred_[2] = {0, 0};
    float totalFlexible_[2] = {0, 0};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;
    bool childControlWidth = true;
    bool childControlHeight = true;

protected:
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    Vector2 cellSize{100.0f, 100.0f};
    Vector2 spacing{};
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetCells(0); }
    void SetLayoutVertical() override { SetCells(1); }

private:
    int Columns() const;
    void SetCells(int axis);
};

// Sizes its rectangle to the preferred size of its content (a scroll view's content).
class ContentSizeFitter : public Behaviour {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::PreferredSize;
};

class LayoutUtility {
public:
    static float GetMinSize(const RectTransform& rect, int axis);
    static float GetPreferredSize(const RectTransform& rect, int axis);
    static float GetFlexibleSize(const RectTransform& rect, int axis);
};

ENGINE_REFLECT_DECLARE(LayoutElement);
ENGINE_REFLECT_DECLARE(RectOffset);
ENGINE_REFLECT_DECLARE(HorizontalLayoutGroup);
ENGINE_REFLECT_DECLARE(VerticalLayoutGroup);
ENGINE_REFLECT_DECLARE(GridLayoutGroup::Constraint);
ENGINE_REFLECT_DECLARE(GridLayoutGroup);
ENGINE_REFLECT_DECLARE(ContentSizeFitter::FitMode);
ENGINE_REFLECT_DECLARE(ContentSizeFitter);

}  // namespace engine
