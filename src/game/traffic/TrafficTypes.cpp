// Type registrations of the traffic's components, so that scene and tile files can build them.
#include "game/traffic/TrafficArea.h"
#include "game/traffic/TrafficCarDriver.h"
#include "game/traffic/TrafficManager.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

ENGINE_REFLECT_DEFINE(TrafficArea, "TrafficArea", Base<MonoBehaviour>(), Field("boundsSize", &TrafficArea::boundsSize));
ENGINE_REFLECT_DEFINE(TrafficCarDriver, "TrafficCarDriver", Base<MonoBehaviour>(),
                      Field("bodyInterpolation", &TrafficCarDriver::bodyInterpolation));
ENGINE_REFLECT_DEFINE(TrafficManager, "TrafficManager", Base<MonoBehaviour>());

}  // namespace longhaul
