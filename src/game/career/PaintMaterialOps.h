#pragma once
// Puts paint values on a renderer's own material: colour 0 on property A, colour 1 on B, colour 2
// on C when the material has it, else on D; and the material mode on property M.
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/math/Color.h"

namespace engine {
class Renderer;
}  // namespace engine

namespace longhaul {

class PaintMaterialOps {
public:
    static constexpr std::string_view kModeProperty = "_PaintMode";

    // Modes 0, 1 and 2 write -0.9, -0.3 and 0.0; any other mode leaves the property.
    void SetMode(Renderer& renderer, int mode) const;
    // A list of other than three colours is logged and changes nothing.
    void SetColours(Renderer& renderer, const std::vector<Color>& colours) const;
    // Index 0, 1 or 2; any other index changes nothing.
    void SetColour(Renderer& renderer, int index, const Color& colour) const;
};

}  // namespace longhaul
