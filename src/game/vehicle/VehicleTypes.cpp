#include "game/vehicle/VehicleTypes.h"

#include "game/vehicle/JobTrailer.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/VehicleChassis.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

void RegisterVehicleTypes() {
    engine::RegisterTypes<TrailerRoot, PlayerTruckController, VehicleChassis>();
}

}  // namespace longhaul
