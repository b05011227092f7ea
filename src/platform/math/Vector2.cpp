/*
 * Registers Vector2 and its two components with the reflection system.
 */
#include "platform/math/Vector2.h"

#include "platform/reflect/Reflect.h"

namespace engine {

ENGINE_REFLECT_DEFINE(Vector2, EngineType("Vector2"), Field("x", &Vector2::x), Field("y", &Vector2::y));

}  // namespace engine
