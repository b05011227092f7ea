#pragma once
// A ground probe on one of the truck's wheels, on an object that carries the truck's heading (not
// the spinning wheel visual). Its collider, tagged kTag, is what a job point counts to tell a
// parked truck; Probe looks straight down from a component for a job point.
#include <string_view>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class RaycastProbe : public MonoBehaviour {
public:
    static constexpr std::string_view kTag = "ParkingProbe";
    static constexpr float kRayHeight = 10.0f;
    static constexpr float kRayLength = 30.0f;

    // A ray from kRayHeight above the component, kRayLength down, through every hit in order: true
    // at the first collider that carries a job point (one log line); each other hit logs a line.
    static bool Probe(const Component& component);
};

ENGINE_REFLECT_DECLARE(RaycastProbe);

}  // namespace longhaul
