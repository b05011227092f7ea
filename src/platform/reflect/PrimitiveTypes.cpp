// Registrations of the other primitives; the names come from the engine-type table, keyed by the C++
// spelling. Kept apart from the other built-ins so that no file instantiates too many collection
// types at once.
#include <cstdint>
#include <string>

#include "platform/reflect/Reflect.h"

namespace engine {

ENGINE_REFLECT_DEFINE(bool, EngineType("bool"));
ENGINE_REFLECT_DEFINE(char16_t, EngineType("char16_t"));
ENGINE_REFLECT_DEFINE(float, EngineType("float"));
ENGINE_REFLECT_DEFINE(double, EngineType("double"));
ENGINE_REFLECT_DEFINE(std::string, EngineType("std::string"));
ENGINE_REFLECT_DEFINE(Decimal, EngineType("Decimal"));
ENGINE_REFLECT_DEFINE(DateTime, EngineType("DateTime"));

}  // namespace engine
