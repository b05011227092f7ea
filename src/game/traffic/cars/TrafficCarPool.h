#pragma once
// The fixed set of sensor-driven traffic cars: the cars are children of the pool's object,
// initialised and switched off at start, taken by the spawners and given back. Main thread only.
#include <vector>

#include "game/Platform.h"
#include "game/core/SceneSingleton.h"
#include "platform/reflect/Reflect.h"

namespace longhaul::cars {

class TrafficCarController;

class TrafficCarPool : public SceneSingleton<TrafficCarPool> {
public:
    std::vector<Ref<TrafficCarController>> freeCars;
    Ref<TrafficCarController> lastTaken;

    // Every child with a car: Init, into the free list, switched off.
    void Start() override;

    int FreeCount() const { return int(freeCars.size()); }
    // The first free car, out of the list; none when the list is empty.
    Ref<TrafficCarController> Take();
    // Back to the end of the list (a car is out with one spawner only, so no duplicate check).
    void Release(const Ref<TrafficCarController>& car);
};

ENGINE_REFLECT_DECLARE(TrafficCarPool);

}  // namespace longhaul::cars
