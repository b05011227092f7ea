/*
 * Registers Vector3 with the reflection system under its three component names.
 */
#include "platform/math/Vector3.h"

#include "platform/reflect/Reflect.h"

namespace engine {

ENGINE_REFLECT_DEFINE(Vector3, EngineType("Vector3"), Field("x", &Vector3::x), Field("y", &Vector3::y), Field("z", &Vector3::z));

}  // namespace engine
