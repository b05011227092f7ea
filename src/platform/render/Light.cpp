/*
 * Registers the light types, the light's fields and the reflection probe's intensity with the
 * reflection system. Both components name Behaviour as their base, and each enumerator is tied to
 * its own name string.
 */
#include "platform/render/Light.h"

namespace engine {

ENGINE_REFLECT_DEFINE(LightType, "LightType", Enumerator("Spot", LightType::Spot),
                      Enumerator("Directional", LightType::Directional), Enumerator("Point", LightType::Point));
ENGINE_REFLECT_DEFINE(Light, EngineType("Light"), Base<Behaviour>(), Field("type", &Light::type),
                      Field("color", &Light::color), Field("intensity", &Light::intensity),
                      Field("range", &Light::range), Field("spotAngle", &Light::spotAngle));
ENGINE_REFLECT_DEFINE(ReflectionProbe, "ReflectionProbe", Base<Behaviour>(),
                      Field("intensity", &ReflectionProbe::intensity));

}  // namespace engine
