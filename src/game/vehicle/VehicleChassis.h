#pragma once
// The player truck's root vehicle component. So far it only carries the values other parts read;
// the rigid body, suspension and driving come with the truck physics.
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class VehicleChassis : public MonoBehaviour {
public:
    static constexpr float kDefaultAirDensity = 1.2041f;  // kg per cubic metre

    // Read every update by the air-drag component on the same object.
    float airDensity = kDefaultAirDensity;
    // In the truck's local frame.
    Vector3 centerOfMass;
};

ENGINE_REFLECT_DECLARE(VehicleChassis);

}  // namespace longhaul
