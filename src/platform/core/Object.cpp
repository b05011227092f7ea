#include "platform/core/Object.h"

#include "platform/reflect/Reflect.h"

namespace engine {

ENGINE_REFLECT_DEFINE(Object, EngineType("Object"));

}  // namespace engine
