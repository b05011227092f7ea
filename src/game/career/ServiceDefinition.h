#pragma once
// The data of a service point (repair, rest, meter service): the whole-number price the popups
// charge. Service zones pass it with their trigger event.
#include "game/Platform.h"
#include "platform/assets/ScriptableObject.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class ServiceDefinition : public ScriptableObject {
public:
    int price = 0;  // money
};

// The service zone's settings object is the same data.
using ServiceZoneSettings = ServiceDefinition;

ENGINE_REFLECT_DECLARE(ServiceDefinition);

}  // namespace longhaul
