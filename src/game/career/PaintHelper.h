#pragma once
// Operations on paint records: a truck's paint is a part of its Paint slot whose definition names
// two materials and carries three default colours. The record holds three saved colours and a
// saved material mode, and while the paint shop is open three preview colours and a preview mode.
#include <memory>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/career/PartDefinition.h"
#include "platform/math/Color.h"

namespace longhaul {

class PartSlot;
class TruckPartRecord;
class TruckRecord;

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

    // The first slot of the truck's definition of the Paint kind; none without one.
    static Ref<PartSlot> FindPaintSlot(const TruckRecord& truck);
    // The truck's installed paint record; none without one.
    static std::shared_ptr<TruckPartRecord> FindPaintRecord(const TruckRecord& truck);
    // The paint shop's list, in slot order, of the paints not hidden from it: the truck's own
    // record (its preview restored), or a fresh record of an unowned paint that the truck does
    // not hold.
    static std::vector<std::shared_ptr<TruckPartRecord>> CollectPaintRecords(const TruckRecord& truck);
    // Index 0..2; any other index is logged and changes nothing.
    static void SetPreviewColour(TruckPartRecord& record, int index, const Color& colour);
    static void SetPreviewMode(TruckPartRecord& record, int mode);
    // The preview takes the saved colours and mode.
    static void RestorePreview(TruckPartRecord& record);
    static void RevertPreview(TruckPartRecord& record) { RestorePreview(record); }
    // The preview takes the definition's default colours and mode 2.
    static void ResetPreview(TruckPartRecord& record);
    // The saved values take the preview's, and the record is installed on the truck.
    static void CommitPreview(const std::shared_ptr<TruckPartRecord>& record, TruckRecord& truck);
};

}  // namespace longhaul
