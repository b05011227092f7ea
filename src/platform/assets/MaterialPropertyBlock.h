#pragma once
#include "platform/assets/ShaderPropertySheet.h"

namespace engine {

// Per-renderer property values laid over a shared material's (named setters and getters,
// Clear, isEmpty from ShaderPropertySheet).
class MaterialPropertyBlock : public ShaderPropertySheet {};

}  // namespace engine
