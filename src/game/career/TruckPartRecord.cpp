#include "game/career/TruckPartRecord.h"

#include "game/career/PaintHelper.h"

namespace longhaul {

TruckPartRecord::TruckPartRecord(Ref<PartDefinition> partDefinition) : definition(std::move(partDefinition)) {
    InitColours();
}

void TruckPartRecord::InitColours() {
    if (!definition || !definition->slot) {
        Debug::LogError("TruckPartRecord.InitColours: the part " + (definition ? definition->name() : std::string("(none)")) +
                        " has no slot");
        return;
    }
    if (definition->slot->kind == PartKind::Paint) PaintHelper::InitPaintColours(*this);
}

}  // namespace longhaul
