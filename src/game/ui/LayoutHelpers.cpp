/*
 * Sizes the children of menu layout containers from the container's own width. The grid fitter
 * writes one cell size into its grid and then latches, while the horizontal group recomputes every
 * child's place and width on each layout call.
 */
#include "game/ui/LayoutHelpers.h"

#include <cmath>

namespace longhaul {

void GridCellFitter::Fit() {
    if (fitted) return;
    if (!grid) grid = GetComponent<GridLayoutGroup>();
    Ref<RectTransform> rect = GetComponent<RectTransform>();
    // Returns without latching, so a later call can still fit once both components exist.
    if (!grid || !rect) return;
    const int n = std::max(1, grid->constraintCount);
    // Width 1000, 3 columns, spacing 10 and padding 20 on both sides: (1000 - 20 - 40) / 3 =
    // 313.3, stored as 312.
    const float width = (rect->rect().width - static_cast<float>(n - 1) * grid->spacing.x -
                         static_cast<float>(grid->padding.left) - static_cast<float>(grid->padding.right)) /
                        static_cast<float>(n);
    grid->cellSize = Vector2(std::trunc(width) - 1.0f, grid->cellSize.y);
    fitted = true;
    grid->SetDirty();
}

void FillHorizontalLayoutGroup::SetLayoutHorizontal() {
    Ref<RectTransform> own = GetComponent<RectTransform>();
    if (!own) return;
    const auto& children = rectChildren();
    const float width = own->rect().width;
    float fixedSum = 0.0f;
    int fixedCount = 0;
    // -1 marks a child that takes a share; a disabled layout element counts as none.
    auto fixedWidth = [](const RectTransform& child) {
        Ref<LayoutElement> e = child.gameObject()->GetComponent<LayoutElement>();
        return e && e->enabled() && e->preferredWidth > 0.0f ? e->preferredWidth : -1.0f;
    };
    for (const RectTransform* child : children) {
        const float w = fixedWidth(*child);
        if (w > 0.0f) {
            fixedSum += w;
            ++fixedCount;
        }
    }
    const int n = static_cast<int>(children.size());
    // Width 500, spacing 10, three children, one fixed at 100: the others get (500 - 100 - 20) / 2
    // = 190. With no sharing child the division by 0 is skipped.
    const float shared = n > fixedCount ? (width - fixedSum - spacing * static_cast<float>(n - 1)) / static_cast<float>(n - fixedCount) : 0.0f;
    float x = static_cast<float>(padding.left);
    for (RectTransform* child : children) {
        const float w = fixedWidth(*child);
        const float size = w > 0.0f ? w : shared;
        SetChildAlongAxis(*child, 0, x, size);
        x += size + spacing;
    }
}

ENGINE_REFLECT_DEFINE(GridCellFitter, "GridCellFitter", Base<MonoBehaviour>(), Field("grid", &GridCellFitter::grid),
                      Field("fitted", &GridCellFitter::fitted));
ENGINE_REFLECT_DEFINE(FillHorizontalLayoutGroup, "FillHorizontalLayoutGroup", Base<HorizontalLayoutGroup>());

}  // namespace longhaul
