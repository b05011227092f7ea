/*
 * Builds part records so that paint starts with colours while other kinds of part go without, and
 * registers the record's fields with reflection.
 */
#include "game/career/TruckPartRecord.h"

#include "game/career/PaintHelper.h"

namespace longhaul {

// The argument has been moved into the member before the body runs, so InitColours works from the
// member.
TruckPartRecord::TruckPartRecord(Ref<PartDefinition> partDefinition) : definition(std::move(partDefinition)) {
    InitColours();
}

void TruckPartRecord::InitColours() {
    if (!definition || !definition->slot) {
        // Covers two cases: a null definition, logged as "(none)", and a definition whose slot is
        // null.
        Debug::LogError("TruckPartRecord.InitColours: the part " + (definition ? definition->name() : std::string("(none)")) +
                        " has no slot");
        return;
    }
    if (definition->slot->kind == PartKind::Paint) PaintHelper::InitPaintColours(*this);
}

ENGINE_REFLECT_DEFINE_CLASS(TruckPartRecord, "TruckPartRecord", Base<PlacedRecord>(),
                            Field("installed", &TruckPartRecord::installed), Field("definition", &TruckPartRecord::definition),
                            Field("savedColours", &TruckPartRecord::savedColours),
                            Field("previewColours", &TruckPartRecord::previewColours),
                            Field("savedMode", &TruckPartRecord::savedMode), Field("previewMode", &TruckPartRecord::previewMode));

}  // namespace longhaul
