#pragma once
// One part a truck owns: its definition, whether it is fitted, and (for paint) the colours and
// material mode as bought and as being tried in the paint shop.
#include <vector>

#include "game/Platform.h"
#include "game/career/PartDefinition.h"
#include "game/career/PlacedRecord.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class TruckPartRecord : public PlacedRecord {
public:
    // Material mode of new and reset paint.
    static constexpr int kDefaultMaterialMode = 2;

    // The loader's constructor: empty colour lists, both modes 2, not installed.
    TruckPartRecord() = default;
    // A record of the definition with its colours initialised (InitColours).
    explicit TruckPartRecord(Ref<PartDefinition> definition);

    // Saved fields in order (previewColours and previewMode are not saved).
    bool installed = false;
    Ref<PartDefinition> definition;
    std::vector<Color> savedColours;
    std::vector<Color> previewColours;
    int savedMode = kDefaultMaterialMode;
    int previewMode = kDefaultMaterialMode;

    // Paint records take their definition's default colours; other kinds keep empty lists. A
    // definition without a slot is logged and keeps empty lists.
    void InitColours();
};

ENGINE_REFLECT_DECLARE_CLASS(TruckPartRecord);

}  // namespace longhaul
