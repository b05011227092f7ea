#pragma once
// On the player truck: keeps the selected truck record's saved pose equal to the truck object's
// absolute position and rotation every frame, so that any save (the autosave among them) stores
// where the truck stands and a continued career spawns it there.
#include <memory>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class TruckRecord;

class TruckPoseRecorder : public MonoBehaviour {
public:
    // The selected truck of the current profile, taken at start; none while no truck is selected.
    std::shared_ptr<TruckRecord> truckRecord;

    // Without a career (a scene with no game manager, as the test ground) nothing is recorded;
    // with one but without a world manager, one error line says so.
    void Start() override;
    // While the game manager's player truck is set and keeps its pose-tracking flag.
    void Update() override;
};

ENGINE_REFLECT_DECLARE(TruckPoseRecorder);

}  // namespace longhaul
