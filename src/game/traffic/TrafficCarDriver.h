#pragma once
// The driver of one traffic car. So far it only carries the interpolation switch of the car's
// body, which the floating origin turns off for the length of a shift; the driving itself comes
// with the traffic.
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class TrafficCarDriver : public MonoBehaviour {
public:
    // Whether the car's body is drawn interpolated between physics steps.
    bool bodyInterpolation = true;
};

ENGINE_REFLECT_DECLARE(TrafficCarDriver);

}  // namespace longhaul
