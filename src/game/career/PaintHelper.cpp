/*
 * Works out a paint's default colours and moves colours and mode between a record's saved and
 * preview values. A new record starts from the defaults; after that, painting edits the preview
 * alone, until CommitPreview makes it the saved state and asks the part shop to install the
 * record. RestorePreview goes the other way and drops uncommitted edits. The functions keep no
 * state of their own: they work on the record, the truck and the paint definition passed to them.
 */
#include "game/career/PaintHelper.h"

#include <string>

#include "game/career/GameServices.h"
#include "game/career/PartShop.h"
#include "game/career/TruckDefinition.h"
#include "game/career/TruckPartRecord.h"
#include "game/career/TruckRecord.h"
#include "platform/assets/Material.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Shader.h"

namespace longhaul {

void PaintHelper::InitPaintColours(TruckPartRecord& record) {
    if (record.definition) {
        // ResetPreview takes its colours from the definition, so the list read here has to be
        // stored there as well as in the record.
        record.definition->defaultColours = ReadDefaultColours(record.definition.get());
        record.savedColours = record.definition->defaultColours;
        record.previewColours = record.definition->defaultColours;
    }
    record.savedMode = TruckPartRecord::kDefaultMaterialMode;
}

std::vector<Color> PaintHelper::CopyColours(const std::vector<Color>& colours) {
    // A list of 2 or 4 colours comes back empty, not cut or padded, so a caller that assigns the
    // result ends up with three colours or none.
    if (colours.size() != 3) {
        Debug::LogError("PaintHelper.CopyColours: a paint has three colours, not " + std::to_string(colours.size()));
        return {};
    }
    return colours;
}

std::vector<Color> PaintHelper::ReadDefaultColours(const PartDefinition* definition) {
    std::vector<Color> colours(3, Color(1.0f, 1.0f, 1.0f, 1.0f));
    // Material A's name is needed even by a paint with its own colours, because this test comes
    // before the useOwnColours one.
    if (!definition || definition->materialAName.empty()) {
        Debug::LogError("PaintHelper.ReadDefaultColours: the paint " + (definition ? definition->name() : std::string("(none)")) +
                        " names no material A");
        return colours;
    }
    if (definition->useOwnColours) return definition->defaultColours;
    const std::string path = std::string(kPaintMaterialFolder) + "/" + definition->materialAName;
    Ref<Material> material = Resources::Load<Material>(path);
    if (!material) {
        Debug::LogError("PaintHelper.ReadDefaultColours: no paint material " + path);
        return colours;
    }
    if (material->shader && material->shader->name() == kPlainShaderName) return colours;
    // A colour whose property the material lacks stays white: with property A alone the result is
    // A's colour, white, white.
    if (material->HasProperty(kColourA)) colours[0] = material->GetColor(kColourA);
    if (material->HasProperty(kColourB)) colours[1] = material->GetColor(kColourB);
    if (material->HasProperty(kColourC)) colours[2] = material->GetColor(kColourC);
    if (material->HasProperty(kColourD)) colours[2] = material->GetColor(kColourD);
    return colours;
}

Ref<PartSlot> PaintHelper::FindPaintSlot(const TruckRecord& truck) {
    const Ref<TruckDefinition>& definition = truck.GetDefinition();
    if (!definition) return {};
    for (const Ref<PartSlot>& slot : definition->slots) {
        if (slot && slot->kind == PartKind::Paint) return slot;
    }
    return {};
}

std::shared_ptr<TruckPartRecord> PaintHelper::FindPaintRecord(const TruckRecord& truck) {
    // Without a paint slot this passes null, which the shop matches to no part, so the result is
    // null too.
    return GameServices::GetPartShop().FindInstalledPart(truck, FindPaintSlot(truck).get());
}

std::vector<std::shared_ptr<TruckPartRecord>> PaintHelper::CollectPaintRecords(const TruckRecord& truck) {
    std::vector<std::shared_ptr<TruckPartRecord>> records;
    const Ref<PartSlot> slot = FindPaintSlot(truck);
    if (!slot) return records;
    for (const Ref<PartDefinition>& paint : slot->parts) {
        if (!paint || paint->hiddenInPaintShop) continue;
        if (std::shared_ptr<TruckPartRecord> owned = GameServices::GetPartShop().FindPartRecord(paint.get(), truck)) {
            // An owned record is the truck's own object, not a copy, so uncommitted edits from an
            // earlier preview would still show without this.
            RestorePreview(*owned);
            records.push_back(std::move(owned));
        } else {
            // This record is not in the truck's parts, and InstallPart ignores it until it has
            // been added there.
            records.push_back(std::make_shared<TruckPartRecord>(paint));
        }
    }
    return records;
}

void PaintHelper::SetPreviewColour(TruckPartRecord& record, int index, const Color& colour) {
    // The bound is the list's real length: when CopyColours has left the preview empty, even index
    // 0 is refused.
    if (index < 0 || static_cast<size_t>(index) >= record.previewColours.size()) {
        Debug::LogError("PaintHelper.SetPreviewColour: no preview colour " + std::to_string(index));
        return;
    }
    record.previewColours[static_cast<size_t>(index)] = colour;
}

void PaintHelper::SetPreviewMode(TruckPartRecord& record, int mode) { record.previewMode = mode; }

void PaintHelper::RestorePreview(TruckPartRecord& record) {
    record.previewColours = CopyColours(record.savedColours);
    record.previewMode = record.savedMode;
}

// The saved values stay untouched, so RestorePreview can still undo a reset.
void PaintHelper::ResetPreview(TruckPartRecord& record) {
    record.previewColours = record.definition ? CopyColours(record.definition->defaultColours) : std::vector<Color>{};
    record.previewMode = TruckPartRecord::kDefaultMaterialMode;
}

void PaintHelper::CommitPreview(const std::shared_ptr<TruckPartRecord>& record, TruckRecord& truck) {
    if (!record) return;
    // The saved values change even when the truck does not hold the record, but InstallPart then
    // does nothing; an unowned paint has to be added to the truck first to end up installed.
    record->savedColours = CopyColours(record->previewColours);
    record->savedMode = record->previewMode;
    GameServices::GetPartShop().InstallPart(record, truck);
}

}  // namespace longhaul
