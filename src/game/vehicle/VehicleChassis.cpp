#include "game/vehicle/VehicleChassis.h"

namespace longhaul {

ENGINE_REFLECT_DEFINE(VehicleChassis, "VehicleChassis", Base<MonoBehaviour>(),
                      Field("airDensity", &VehicleChassis::airDensity),
                      Field("centerOfMass", &VehicleChassis::centerOfMass));

}  // namespace longhaul
