/*
 * Writes a paint's mode and colours into the material of a given renderer. SetColours checks the
 * list and passes each entry to SetColour, which picks the property; the object holds no state, so
 * one instance can serve any renderer.
 */
#include "game/career/PaintMaterialOps.h"

#include <string>

#include "game/career/PaintHelper.h"
#include "platform/assets/Material.h"
#include "platform/render/Renderer.h"

namespace longhaul {

void PaintMaterialOps::SetMode(Renderer& renderer, int mode) const {
    float value = 0.0f;
    switch (mode) {
        case 0: value = -0.9f; break;
        case 1: value = -0.3f; break;
        case 2: value = 0.0f; break;
        // An unknown mode returns before the material is requested, so the renderer keeps the look
        // it had.
        default: return;
    }
    if (Ref<Material> material = renderer.material()) material->SetFloat(kModeProperty, value);
}

void PaintMaterialOps::SetColours(Renderer& renderer, const std::vector<Color>& colours) const {
    // The length is checked before the first write, so a wrong list never leaves a material half
    // recoloured.
    if (colours.size() != 3) {
        Debug::LogError("PaintMaterialOps.SetColours: a paint has three colours, not " + std::to_string(colours.size()));
        return;
    }
    for (int i = 0; i < 3; ++i) SetColour(renderer, i, colours[static_cast<size_t>(i)]);
}

void PaintMaterialOps::SetColour(Renderer& renderer, int index, const Color& colour) const {
    if (index < 0 || index > 2) return;
    const Ref<Material> material = renderer.material();
    if (!material) return;
    if (index == 0) material->SetColor(PaintHelper::kColourA, colour);
    else if (index == 1) material->SetColor(PaintHelper::kColourB, colour);
    else {
        // Materials name their third colour C or D; D is the fallback and is written without a
        // check that it exists.
        const bool c = material->HasProperty(PaintHelper::kColourC);
        material->SetColor(c ? PaintHelper::kColourC : PaintHelper::kColourD, colour);
        Debug::Log(std::string("PaintMaterialOps.SetColour: colour 2 on ") + (c ? "C" : "D"));
    }
}

}  // namespace longhaul
