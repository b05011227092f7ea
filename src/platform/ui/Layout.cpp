/*
 * Computes layout in two passes per axis and decides when they run. Sizes are gathered from the
 * leaves up, because a parent's totals read those its child groups have stored; rectangles are
 * then placed from the root down, because a child group needs the size its parent gave it.
 * LayoutUtility is where groups and fitters ask for a size, whether it comes from an element, a
 * nested group or a text. Changes queue the topmost group in one shared list, which a Render-phase
 * hook empties; direct requests run the same passes at once.
 */
#include "platform/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Reset.h"
#include "platform/core/Transform.h"
#include "platform/time/PlayerLoop.h"
#include "platform/ui/LayoutRebuilder.h"

namespace engine {

namespace {

// A disabled or inactive group counts as no group here, so it takes no part in the passes and ends
// a chain of nested groups. The returned pointer does not own the group.
LayoutGroup* GroupOf(const Transform& t) {
    Ref<LayoutGroup> group = t.gameObject()->GetComponent<LayoutGroup>();
    return group && group->isActiveAndEnabled() ? group.get() : nullptr;
}

RectTransform* RectOf(const Transform& t) { return t.gameObject()->GetComponent<RectTransform>().get(); }

struct Rebuilds {
    std::vector<Ref<Transform>> dirty;
    int hookId = 0;
    static Rebuilds& Get() {
        static Rebuilds r;
        return r;
    }
    // Keeps each root in the queue once, however many changes mark it in a frame. The hook is
    // registered with the first root queued; hookId 0 means there is none yet.
    void Add(Transform& root) {
        for (const Ref<Transform>& t : dirty) {
            if (t.get() == &root) return;
        }
        dirty.push_back(MakeRef(&root));
        if (hookId == 0) hookId = PlayerLoop::AddHook(LoopPhase::Render, [] { LayoutRebuilder::RebuildDirty(); });
    }
};

// Clearing hookId along with the queue makes the next Add register the hook again.
ResetHook g_reset([] {
    Rebuilds& r = Rebuilds::Get();
    r.dirty.clear();
    r.hookId = 0;
    LayoutRebuilder::ResetRequests();
});

// The topmost transform of the chain of layout groups above (and including) `t`.
Transform* LayoutRoot(Transform& t) {
    // The climb stops at the first ancestor without an active group. With group A over a plain
    // object over group B, the root of B is B, not A. The result is null when neither t nor its
    // parent has an active group.
    Transform* root = GroupOf(t) ? &t : nullptr;
    for (Transform* p = t.parentRaw(); p && GroupOf(*p); p = p->parentRaw()) root = p;
    return root;
}

// Children come first: a group's totals are built from the totals its child groups stored in this
// same pass.
void CalculateInputs(Transform& t, int axis) {
    for (Transform* child : t.children()) CalculateInputs(*child, axis);
    if (LayoutGroup* group = GroupOf(t)) {
        if (axis == 0) group->CalculateLayoutInputHorizontal();
        else group->CalculateLayoutInputVertical();
    }
}

// The order within one object matters: the fitter sets the rectangle's size, the group then
// divides that size among its children, and only then do the children lay out their own contents.
void SetLayouts(Transform& t, int axis) {
    if (Ref<ContentSizeFitter> fitter = t.gameObject()->GetComponent<ContentSizeFitter>(); fitter && fitter->enabled()) {
        const ContentSizeFitter::FitMode mode = axis == 0 ? fitter->horizontalFit : fitter->verticalFit;
        RectTransform* rect = RectOf(t);
        if (rect && mode != ContentSizeFitter::FitMode::Unconstrained) {
            const float size = mode == ContentSizeFitter::FitMode::MinSize ? LayoutUtility::GetMinSize(*rect, axis)
                                                                           : LayoutUtility::GetPreferredSize(*rect, axis);
            Vector2 delta = rect->sizeDelta();
            (axis == 0 ? delta.x : delta.y) = size;
            rect->SetSizeDelta(delta);
        }
    }
    if (LayoutGroup* group = GroupOf(t)) {
        if (axis == 0) group->SetLayoutHorizontal();
        else group->SetLayoutVertical();
    }
    for (Transform* child : t.children()) SetLayouts(*child, axis);
}

// The horizontal axis is finished before the vertical one starts, because heights can depend on
// final widths: a flexible grid, for example, derives its rows from the width it was given. The
// first call also fills the child lists that the other three use.
void Rebuild(Transform& root) {
    CalculateInputs(root, 0);
    SetLayouts(root, 0);
    CalculateInputs(root, 1);
    SetLayouts(root, 1);
}

}  // namespace

void LayoutRebuilder::MarkLayoutForRebuild() {
    ++requests_;
    // Emptying the queue first leaves the frame's hook nothing to repeat, and also covers queued
    // roots.
    RebuildDirty();
    for (const Ref<LayoutGroup>& group : Object::FindObjectsOfType<LayoutGroup>()) {
        Transform& t = *group->gameObject()->transform();
        // Only topmost groups start a rebuild; nested ones are reached by the recursion from their
        // root.
        if (LayoutRoot(t) == &t) {
            Rebuild(t);
            ++rebuilds_;
        }
    }
}

void LayoutRebuilder::MarkLayoutForRebuild(Transform& transform) {
    // An object without a group starts at its parent, since its change matters to the group that
    // places it. Nothing is queued when neither the parent nor the grandparent has an active
    // group.
    Transform* start = GroupOf(transform) ? &transform : transform.parentRaw();
    if (!start) return;
    if (Transform* root = LayoutRoot(*start)) Rebuilds::Get().Add(*root);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& rect) {
    // Starts at the given rectangle and not at its layout root, so groups above it keep their old
    // totals and placement. The queue is left as it is.
    Rebuild(*rect.gameObject()->transform());
    ++rebuilds_;
}

void LayoutRebuilder::RebuildDirty() {
    Rebuilds& r = Rebuilds::Get();
    if (r.dirty.empty()) return;
    // The list is moved out before the loop, so a layout marked dirty during a rebuild joins the
    // next run and does not change the vector being walked.
    const std::vector<Ref<Transform>> dirty = std::move(r.dirty);
    r.dirty.clear();
    for (const Ref<Transform>& t : dirty) {
        if (!t) continue;
        Rebuild(*t);
        ++rebuilds_;
    }
}

int LayoutRebuilder::pendingCount() { return static_cast<int>(Rebuilds::Get().dirty.size()); }

// --- sizes ---

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) {
    // An enabled LayoutElement wins if its value is set; 0 counts as set, and a negative value
    // falls through to the group. A group answers with the totals of its last input pass, so they
    // are current only after CalculateInputs has reached it. A text without either has a minimum
    // of 0.
    const Ref<GameObject> object = rect.gameObject();
    if (Ref<LayoutElement> e = object->GetComponent<LayoutElement>(); e && e->enabled()) {
        const float v = axis == 0 ? e->minWidth : e->minHeight;
        if (v >= 0.0f) return v;
    }
    if (LayoutGroup* g = GroupOf(*object->transform())) return g->GetTotalMinSize(axis);
    return 0.0f;
}

float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) {
    const Ref<GameObject> object = rect.gameObject();
    // The minimum is the floor for every result below: minWidth 80 with preferredWidth 50 gives
    // 80. The sources are tried in the order element, group, text, and the first that applies ends
    // the search.
    float value = GetMinSize(rect, axis);
    if (Ref<LayoutElement> e = object->GetComponent<LayoutElement>(); e && e->enabled()) {
        const float v = axis == 0 ? e->preferredWidth : e->preferredHeight;
        if (v >= 0.0f) return std::max(value, v);
    }
    if (LayoutGroup* g = GroupOf(*object->transform())) return std::max(value, g->GetTotalPreferredSize(axis));
    if (Ref<Text> text = object->GetComponent<Text>(); text && text->enabled()) {
        return std::max(value, axis == 0 ? text->preferredWidth() : text->preferredHeight());
    }
    return value;
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) {
    // The flexible size is a weight for sharing out spare space, not a length. Zero, the default,
    // means the object asks for none.
    const Ref<GameObject> object = rect.gameObject();
    if (Ref<LayoutElement> e = object->GetComponent<LayoutElement>(); e && e->enabled()) {
        const float v = axis == 0 ? e->flexibleWidth : e->flexibleHeight;
        if (v >= 0.0f) return v;
    }
    if (LayoutGroup* g = GroupOf(*object->transform())) return g->GetTotalFlexibleSize(axis);
    return 0.0f;
}

// --- groups ---

RectTransform* LayoutGroup::rectTransform() const { return RectOf(*gameObject()->transform()); }

void LayoutGroup::SetDirty() {
    if (gameObject()) LayoutRebuilder::MarkLayoutForRebuild(*gameObject()->transform());
}

// Gathers the children that take part and computes no totals, so each concrete group calls this
// first and adds its own. The list is refilled only in the horizontal pass and reused by the
// vertical one, so running the vertical pass alone would work on an old list. The pointers are
// borrowed from the children.
void LayoutGroup::CalculateLayoutInputHorizontal() {
    rectChildren_.clear();
    for (Transform* child : gameObject()->transform()->children()) {
        if (!child->gameObject()->activeInHierarchy()) continue;
        RectTransform* rect = RectOf(*child);
        if (!rect) continue;
        Ref<LayoutElement> e = child->gameObject()->GetComponent<LayoutElement>();
        if (e && e->enabled() && e->ignoreLayout) continue;
        rectChildren_.push_back(rect);
    }
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
    totalMin_[axis] = totalMin;
    totalPreferred_[axis] = totalPreferred;
    totalFlexible_[axis] = totalFlexible;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpace) const {
    const RectTransform* rect = rectTransform();
    const float available = rect ? (axis == 0 ? rect->rect().width : rect->rect().height) : 0.0f;
    const float inner = available - (axis == 0 ? padding.horizontal() : padding.vertical());
    // The alignment value is read as a cell of a 3 by 3 table, row by row: the remainder gives the
    // column and the quotient the row, each turned into 0, 0.5 or 1. Value 4 gives 0.5 on both
    // axes. With width 200, padding 10 on both sides and 100 required, the offset is 10 + (180 -
    // 100) * 0.5 = 50. If the required space exceeds the inner space, the offset can fall before
    // the padding.
    const int a = static_cast<int>(childAlignment);
    const float along = axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
    return static_cast<float>(axis == 0 ? padding.left : padding.top) + (inner - requiredSpace) * along;
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) {
    // Both anchors sit on the parent's top left corner, so sizeDelta is the size itself and
    // positions count from that corner.
    child.SetAnchorMin(Vector2(0.0f, 1.0f));
    child.SetAnchorMax(Vector2(0.0f, 1.0f));
    Vector2 sizeDelta = child.sizeDelta();
    Vector2 anchored = child.anchoredPosition();
    if (axis == 0) {
        sizeDelta.x = size;
        // The anchored position is that of the pivot, so the pivot's share of the size is added:
        // pos 10, size 40 and pivot 0.5 give 30. Only this axis is changed, which lets the two
        // passes run apart.
        anchored.x = pos + size * child.pivot().x;
    } else {
        sizeDelta.y = size;
        // Layout positions grow downwards while y grows upwards, hence the signs, and the pivot is
        // measured from the bottom. Pos 10, size 40 and pivot 0.5 give -30.
        anchored.y = -pos - size * (1.0f - child.pivot().y);
    }
    child.SetSizeDelta(sizeDelta);
    child.SetAnchoredPosition(anchored);
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}

// Computes the group's totals for one axis. Along the line of children the sizes and the gaps add
// up; across it the largest child decides. With padding 10 + 10, spacing 5 and three children of
// minimum 30, the minimum is 20 + 90 + 10 = 120 along the line and 50 across it.
void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    const float combinedPadding = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    // True when the axis runs across the line of children: axis 1 for a horizontal group, axis 0
    // for a vertical one.
    const bool alongOtherAxis = isVertical != (axis == 1);
    float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0.0f;
    const auto& children = rectChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        RectTransform& child = *children[i];
        float min, preferred, flexible;
        if (control) {
            min = LayoutUtility::GetMinSize(child, axis);
            preferred = LayoutUtility::GetPreferredSize(child, axis);
            flexible = LayoutUtility::GetFlexibleSize(child, axis);
        } else {
            // Equal minimum and preferred sizes keep the interpolation in SetChildrenAlongAxis
            // from shrinking a child the group does not control.
            min = preferred = axis == 0 ? child.sizeDelta().x : child.sizeDelta().y;
            flexible = 0.0f;
        }
        // Forced expansion gives each child a weight of at least 1, so even children that ask for
        // nothing share the spare space.
        if (expand) flexible = std::max(flexible, 1.0f);
        if (alongOtherAxis) {
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min + (i > 0 ? spacing : 0.0f);
            totalPreferred += preferred + (i > 0 ? spacing : 0.0f);
            totalFlexible += flexible;
        }
    }
    // Keeps the preferred total from falling below the minimum, so the interpolation in
    // SetChildrenAlongAxis has no negative range.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

// Turns the stored totals into rectangles, so the input pass for the same axis must have run on
// the current children. Each child is measured by the same rules as in CalcAlongAxis; if the two
// differed, the child sizes would no longer add up to the totals used here.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    const RectTransform* own = rectTransform();
    if (!own) return;
    const float size = axis == 0 ? own->rect().width : own->rect().height;
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const bool alongOtherAxis = isVertical != (axis == 1);
    const auto& children = rectChildren();
    if (alongOtherAxis) {
        const float inner = size - static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
        for (RectTransform* child : children) {
            const float min = LayoutUtility::GetMinSize(*child, axis);
            const float preferred = LayoutUtility::GetPreferredSize(*child, axis);
            float flexible = LayoutUtility::GetFlexibleSize(*child, axis);
            if (expand) flexible = std::max(flexible, 1.0f);
            float childSize = axis == 0 ? child->sizeDelta().x : child->sizeDelta().y;
            // Across the line each child is sized on its own. With size 200, inner 180, minimum 50
            // and preferred 100, it gets 100 without a flexible weight and 180 with one.
            if (control) childSize = std::clamp(inner, min, flexible > 0.0f ? size : std::max(min, preferred));
            SetChildAlongAxis(*child, axis, GetStartOffset(axis, childSize), childSize);
        }
        return;
    }
    float pos = static_cast<float>(axis == 0 ? padding.left : padding.top);
    const float totalPreferred = GetTotalPreferredSize(axis);
    const float totalMin = GetTotalMinSize(axis);
    const float totalFlexible = GetTotalFlexibleSize(axis);
    // When no child takes spare space, the whole line is shifted by the alignment. The total
    // includes the padding and GetStartOffset adds it again, so it is taken off first. Size 300,
    // padding 10 + 10 and total 120 start a centred line at 10 + (280 - 100) * 0.5 = 100.
    if (totalFlexible == 0.0f && totalPreferred < size) pos = GetStartOffset(axis, totalPreferred - static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical()));
    float minMaxLerp = 0.0f;
    // Places the group between its minimum and preferred totals: 100 and 200 with size 150 give
    // 0.5, so a child of 20 to 60 gets 40. Below the minimum it stays 0, and the children keep
    // their minimum and overflow. Equal totals are skipped, as they would divide by zero.
    if (totalMin != totalPreferred) minMaxLerp = std::clamp((size - totalMin) / (totalPreferred - totalMin), 0.0f, 1.0f);
    float itemFlexibleMultiplier = 0.0f;
    // The space each unit of weight receives: size 300, preferred total 200 and total weight 2
    // give 50.
    if (size > totalPreferred && totalFlexible > 0.0f) itemFlexibleMultiplier = (size - totalPreferred) / totalFlexible;
    for (RectTransform* child : children) {
        float min, preferred, flexible;
        if (control) {
            min = LayoutUtility::GetMinSize(*child, axis);
            preferred = LayoutUtility::GetPreferredSize(*child, axis);
            flexible = LayoutUtility::GetFlexibleSize(*child, axis);
        } else {
            min = preferred = axis == 0 ? child->sizeDelta().x : child->sizeDelta().y;
            flexible = 0.0f;
        }
        if (expand) flexible = std::max(flexible, 1.0f);
        float childSize = min + (preferred - min) * minMaxLerp;
        childSize += flexible * itemFlexibleMultiplier;
        SetChildAlongAxis(*child, axis, pos, childSize);
        pos += childSize + spacing;
    }
}

// The result is at least 1, as the callers divide by it.
int GridLayoutGroup::Columns() const {
    const int n = static_cast<int>(rectChildren().size());
    if (constraint == Constraint::FixedColumnCount) return std::max(1, constraintCount);
    if (constraint == Constraint::FixedRowCount) {
        const int rows = std::max(1, constraintCount);
        // Rounds up so that the rows hold every child: 7 children in 3 rows need (7 + 2) / 3 = 3
        // columns.
        return std::max(1, (n + rows - 1) / rows);
    }
    const RectTransform* own = rectTransform();
    const float width = own ? own->rect().width : 0.0f;
    // A row has one gap fewer than it has cells, so one spacing is added to make each column cost
    // a cell plus a gap. Width 320, cell 100 and spacing 10 give 330 / 110 = 3 columns. The small
    // extra keeps rounding from losing a column that fits exactly.
    const float inner = width - static_cast<float>(padding.horizontal()) + spacing.x + 0.001f;
    return std::max(1, static_cast<int>(std::floor(inner / (cellSize.x + spacing.x))));
}

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int columns = Columns();
    // Counts a gap for each column and takes the last one off: three cells of 100 with spacing 10
    // need 320 plus the padding.
    const float width = static_cast<float>(padding.horizontal()) + (cellSize.x + spacing.x) * static_cast<float>(columns) - spacing.x;
    SetLayoutInputForAxis(width, width, 0.0f, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    const int n = static_cast<int>(rectChildren().size());
    // The columns are counted again here because the horizontal placement may have changed the
    // width since the first pass. The row count rounds up, so a part-filled last row gets its full
    // height.
    const int columns = Columns();
    const int rows = (n + columns - 1) / columns;
    const float height = static_cast<float>(padding.vertical()) + (cellSize.y + spacing.y) * static_cast<float>(rows) - spacing.y;
    SetLayoutInputForAxis(height, height, 0.0f, 1);
}

// Fills row by row in sibling order: with 3 columns, child 5 goes to column 2, row 1. Each child
// gets the cell size, whatever its own layout sizes say.
void GridLayoutGroup::SetCells(int axis) {
    const int columns = Columns();
    const auto& children = rectChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        if (axis == 0) {
            SetChildAlongAxis(*children[i], 0, static_cast<float>(padding.left) + (cellSize.x + spacing.x) * static_cast<float>(column), cellSize.x);
        } else {
            SetChildAlongAxis(*children[i], 1, static_cast<float>(padding.top) + (cellSize.y + spacing.y) * static_cast<float>(row), cellSize.y);
        }
    }
}

ENGINE_REFLECT_DEFINE(LayoutElement, "LayoutElement", Base<Behaviour>(), Field("ignoreLayout", &LayoutElement::ignoreLayout),
                      Field("minWidth", &LayoutElement::minWidth), Field("minHeight", &LayoutElement::minHeight),
                      Field("preferredWidth", &LayoutElement::preferredWidth),
                      Field("preferredHeight", &LayoutElement::preferredHeight),
                      Field("flexibleWidth", &LayoutElement::flexibleWidth),
                      Field("flexibleHeight", &LayoutElement::flexibleHeight));
ENGINE_REFLECT_DEFINE(RectOffset, "RectOffset", Field("left", &RectOffset::left), Field("right", &RectOffset::right),
                      Field("top", &RectOffset::top), Field("bottom", &RectOffset::bottom));
// The registered base is Behaviour and not the shared group classes, so inherited fields such as
// padding and spacing are listed again for each group type.
ENGINE_REFLECT_DEFINE(HorizontalLayoutGroup, "HorizontalLayoutGroup", Base<Behaviour>(),
                      Field("padding", &HorizontalLayoutGroup::padding), Field("spacing", &HorizontalLayoutGroup::spacing),
                      Field("childForceExpandWidth", &HorizontalLayoutGroup::childForceExpandWidth),
                      Field("childForceExpandHeight", &HorizontalLayoutGroup::childForceExpandHeight),
                      Field("childControlWidth", &HorizontalLayoutGroup::childControlWidth),
                      Field("childControlHeight", &HorizontalLayoutGroup::childControlHeight));
ENGINE_REFLECT_DEFINE(VerticalLayoutGroup, "VerticalLayoutGroup", Base<Behaviour>(),
                      Field("padding", &VerticalLayoutGroup::padding), Field("spacing", &VerticalLayoutGroup::spacing),
                      Field("childForceExpandWidth", &VerticalLayoutGroup::childForceExpandWidth),
                      Field("childForceExpandHeight", &VerticalLayoutGroup::childForceExpandHeight),
                      Field("childControlWidth", &VerticalLayoutGroup::childControlWidth),
                      Field("childControlHeight", &VerticalLayoutGroup::childControlHeight));
ENGINE_REFLECT_DEFINE(GridLayoutGroup::Constraint, "GridLayoutGroup+Constraint",
                      Enumerator("Flexible", GridLayoutGroup::Constraint::Flexible),
                      Enumerator("FixedColumnCount", GridLayoutGroup::Constraint::FixedColumnCount),
                      Enumerator("FixedRowCount", GridLayoutGroup::Constraint::FixedRowCount));
ENGINE_REFLECT_DEFINE(GridLayoutGroup, "GridLayoutGroup", Base<Behaviour>(), Field("padding", &GridLayoutGroup::padding),
                      Field("cellSize", &GridLayoutGroup::cellSize), Field("spacing", &GridLayoutGroup::spacing),
                      Field("constraint", &GridLayoutGroup::constraint),
                      Field("constraintCount", &GridLayoutGroup::constraintCount));
ENGINE_REFLECT_DEFINE(ContentSizeFitter::FitMode, "ContentSizeFitter+FitMode",
                      Enumerator("Unconstrained", ContentSizeFitter::FitMode::Unconstrained),
                      Enumerator("MinSize", ContentSizeFitter::FitMode::MinSize),
                      Enumerator("PreferredSize", ContentSizeFitter::FitMode::PreferredSize));
ENGINE_REFLECT_DEFINE(ContentSizeFitter, "ContentSizeFitter", Base<Behaviour>(),
                      Field("horizontalFit", &ContentSizeFitter::horizontalFit),
                      Field("verticalFit", &ContentSizeFitter::verticalFit));

}  // namespace engine
