#pragma once
// Layout pieces of the menu screens: a grid fitter that sizes the cells to fill the width, and a
// horizontal group that gives children with a preferred width exactly that width and shares the
// rest equally among the others.
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Layout.h"

namespace longhaul {

// Once, when it starts: cell width = trunc((own width - (n - 1) x spacing - left and right
// padding) / n) - 1 for n columns (the grid's constraint count); the cell height is kept.
class GridCellFitter : public MonoBehaviour {
public:
    Ref<GridLayoutGroup> grid;
    bool fitted = false;

    void Fit();

protected:
    void Start() override { Fit(); }
};

// Children with a layout element whose preferred width is above 0 get that width; the others
// share (width - their sum - spacing x (n - 1)) equally. The first child starts at the left
// padding; the right padding is not reserved.
class FillHorizontalLayoutGroup : public HorizontalLayoutGroup {
public:
    void SetLayoutHorizontal() override;
};

ENGINE_REFLECT_DECLARE(GridCellFitter);
ENGINE_REFLECT_DECLARE(FillHorizontalLayoutGroup);

}  // namespace longhaul
