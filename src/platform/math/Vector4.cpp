/*
 * Registers Vector4 with the reflection system, exposing its four components by field name.
 */
#include "platform/math/Vector4.h"

#include "platform/reflect/Reflect.h"

namespace engine {

ENGINE_REFLECT_DEFINE(Vector4, EngineType("Vector4"), Field("x", &Vector4::x), Field("y", &Vector4::y), Field("z", &Vector4::z),
               Field("w", &Vector4::w));

}  // namespace engine
