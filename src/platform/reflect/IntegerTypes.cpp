// Registrations of the integer primitives; the names come from the engine-type table, keyed by the C++
// spelling. Kept apart from the other built-ins so that no file instantiates too many collection
// types at once.
#include <cstdint>
#include <string>

#include "platform/reflect/Reflect.h"

namespace engine {

ENGINE_REFLECT_DEFINE(int8_t, EngineType("int8_t"));
ENGINE_REFLECT_DEFINE(uint8_t, EngineType("uint8_t"));
ENGINE_REFLECT_DEFINE(int16_t, EngineType("int16_t"));
ENGINE_REFLECT_DEFINE(uint16_t, EngineType("uint16_t"));
ENGINE_REFLECT_DEFINE(int32_t, EngineType("int32_t"));
ENGINE_REFLECT_DEFINE(uint32_t, EngineType("uint32_t"));
ENGINE_REFLECT_DEFINE(int64_t, EngineType("int64_t"));
ENGINE_REFLECT_DEFINE(uint64_t, EngineType("uint64_t"));

}  // namespace engine
