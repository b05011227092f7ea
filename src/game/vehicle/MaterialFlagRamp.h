#pragma once
// The brake-lamp glow under its second name: the ramp of a lamp material's float property while
// the truck's input brakes.
#include "game/vehicle/VehicleInput.h"

namespace longhaul {

using MaterialFlagRamp = InputMaterialFader;

}  // namespace longhaul
