#pragma once
// A developer view of the content's cargo: every cargo definition in a row with its name label and
// one trailer per entry beside it.
#include <string_view>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class CargoDefinition;

class CargoGallery : public MonoBehaviour {
public:
    static constexpr std::string_view kLabelSuffix = " label";
    static constexpr int kLabelFontSize = 30;
    static constexpr float kRowSpacing = 20.0f;
    static constexpr float kEntrySpacing = 7.5f;
    static constexpr float kLabelX = -5.0f;

    // Definition i gets its label at (-5, 0, 20 i) and entry j its trailer at (7.5 j, 0, 20 i).
    static void Build();
    // Destroys at once every label and every trailer in the scene.
    static void Clear();
    // Spawns the trailer of the definition's entry at the position, keeping the trailers there.
    static void SpawnEntry(const Ref<CargoDefinition>& definition, int entryIndex, const Vector3& position);
};

ENGINE_REFLECT_DECLARE(CargoGallery);

}  // namespace longhaul
