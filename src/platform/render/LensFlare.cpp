/*
 * Registers the lens flare's brightness and colour fields with the reflection system.
 */
#include "platform/render/LensFlare.h"

namespace engine {

ENGINE_REFLECT_DEFINE(LensFlare, EngineType("LensFlare"), Base<Behaviour>(), Field("brightness", &LensFlare::brightness),
                      Field("color", &LensFlare::color));

}  // namespace engine
