/*
 * Registers Texture with the reflection system, with Object as its base.
 */
#include "platform/assets/Texture.h"

#include "platform/reflect/Reflect.h"

namespace engine {

ENGINE_REFLECT_DEFINE(Texture, EngineType("Texture"), Base<Object>());

}  // namespace engine
