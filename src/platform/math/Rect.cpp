/*
 * Registers Rect and its four fields by name with the reflection system.
 */
#include "platform/math/Rect.h"

#include "platform/reflect/Reflect.h"

namespace engine {

ENGINE_REFLECT_DEFINE(Rect, EngineType("Rect"), Field("x", &Rect::x), Field("y", &Rect::y), Field("width", &Rect::width),
               Field("height", &Rect::height));

}  // namespace engine
