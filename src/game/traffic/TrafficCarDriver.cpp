#include "game/traffic/TrafficCarDriver.h"

namespace longhaul {

ENGINE_REFLECT_DEFINE(TrafficCarDriver, "TrafficCarDriver", Base<MonoBehaviour>(),
                      Field("bodyInterpolation", &TrafficCarDriver::bodyInterpolation));

}  // namespace longhaul
