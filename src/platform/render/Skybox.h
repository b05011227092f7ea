#pragma once
#include "platform/assets/Material.h"
#include "platform/core/Component.h"
#include "platform/reflect/Reflect.h"

namespace engine {

// The sky a camera on the same object clears to instead of the scene's, when enabled and given
// a material.
class Skybox final : public Behaviour {
public:
    Ref<Material> material;
};

ENGINE_REFLECT_DECLARE(Skybox);

}  // namespace engine
