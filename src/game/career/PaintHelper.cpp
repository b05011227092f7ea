#include "game/career/PaintHelper.h"

#include <string>

#include "game/career/TruckPartRecord.h"
#include "platform/assets/Material.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Shader.h"

namespace longhaul {

void PaintHelper::InitPaintColours(TruckPartRecord& record) {
    if (record.definition) {
        record.definition->defaultColours = ReadDefaultColours(record.definition.get());
        record.savedColours = record.definition->defaultColours;
        record.previewColours = record.definition->defaultColours;
    }
    record.savedMode = TruckPartRecord::kDefaultMaterialMode;
}

std::vector<Color> PaintHelper::CopyColours(const std::vector<Color>& colours) {
    if (colours.size() != 3) {
        Debug::LogError("PaintHelper.CopyColours: a paint has three colours, not " + std::to_string(colours.size()));
        return {};
    }
    return colours;
}

std::vector<Color> PaintHelper::ReadDefaultColours(const PartDefinition* definition) {
    std::vector<Color> colours(3, Color(1.0f, 1.0f, 1.0f, 1.0f));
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
    if (material->HasProperty(kColourA)) colours[0] = material->GetColor(kColourA);
    if (material->HasProperty(kColourB)) colours[1] = material->GetColor(kColourB);
    if (material->HasProperty(kColourC)) colours[2] = material->GetColor(kColourC);
    if (material->HasProperty(kColourD)) colours[2] = material->GetColor(kColourD);
    return colours;
}

}  // namespace longhaul
