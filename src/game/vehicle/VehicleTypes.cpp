#include "game/vehicle/VehicleTypes.h"

#include "game/vehicle/JobTrailer.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleBehaviour.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

void RegisterVehicleTypes() {
    engine::RegisterTypes<TrailerRoot, PlayerTruckController, TyreType, TyreCoefficientSets, AxleSettings,
                          VehicleAxleSetup, TyreWheel, InputSourceKind, SurfaceSettings, CenterOfMassIgnore,
                          VehicleChassis, VehicleInput, KeyboardVehicleInput, MouseVehicleInput,
                          MobileVehicleInput, TouchVehicleInput, SteeringWheelFollower, InputMaterialFader,
                          SpeedGaugeGUI, TruckAudio>();
    engine::RegisterTypes<VehicleBehaviour, VehicleStabiliser>();
}

}  // namespace longhaul
