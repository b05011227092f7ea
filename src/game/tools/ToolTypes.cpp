/*
 * Hands UniformScaler to the engine's type registry.
 */
#include "game/tools/ToolTypes.h"

#include "game/tools/UniformScaler.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

void RegisterToolTypes() { engine::RegisterTypes<UniformScaler>(); }

}  // namespace longhaul
