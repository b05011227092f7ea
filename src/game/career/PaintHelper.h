#pragma once
// Operations on paint records: a truck's paint is a part of its Paint slot whose definition names
// two materials and carries three default colours. So far the record set-up is here; the paint
// shop's preview operations come with the paint shop.
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/career/PartDefinition.h"
#include "platform/math/Color.h"

namespace longhaul {

class TruckPartRecord;

class PaintHelper {
public:
    // The content folder of the paint materials.
    static constexpr std::string_view kPaintMaterialFolder = "materials/paint";
    // Colour properties of a paint material: colour 0, 1 and 2 (C, else D for colour 2).
    static constexpr std::string_view kColourA = "_PaintColorA";
    static constexpr std::string_view kColourB = "_PaintColorB";
    static constexpr std::string_view kColourC = "_PaintColorC";
    static constexpr std::string_view kColourD = "_PaintColorD";
    // A material with this shader carries no paint colours.
    static constexpr std::string_view kPlainShaderName = "Longhaul/PlainPaint";

    // A new paint record: the definition's default colours become ReadDefaultColours (the
    // asset's list is replaced in memory), the saved and preview colours two separate copies of
    // them, the saved mode 2.
    static void InitPaintColours(TruckPartRecord& record);
    // A copy of a list of exactly three colours; any other length logs an error and gives none.
    static std::vector<Color> CopyColours(const std::vector<Color>& colours);
    // The default colours of a paint definition: its own list when it uses its own colours,
    // else the colour properties of material A; three whites when that material is missing or
    // plain.
    static std::vector<Color> ReadDefaultColours(const PartDefinition* definition);
};

}  // namespace longhaul
