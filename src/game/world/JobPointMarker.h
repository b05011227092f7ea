#pragma once
// A drop point of a delivery location: its kind (1 or 2) and showing it with the drop-point
// marker. The parking check on the point comes with the parking screens.
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class JobPointMarker : public MonoBehaviour {
public:
    static constexpr std::string_view kMarkerLayer = "DropPointMarker";

    int kind = 1;

    // Activates the object, places the drop-point marker on it with its other look and moves
    // the object to kMarkerLayer (when the physics settings name it).
    void Activate();
    void Deactivate();
};

ENGINE_REFLECT_DECLARE(JobPointMarker);

}  // namespace longhaul
