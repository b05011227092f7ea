#pragma once
#include "platform/assets/Material.h"
#include "platform/core/Component.h"
#include "platform/reflect/Reflect.h"

namespace engine {

enum class ParticleRenderMode { Billboard, Stretch };

// How the particles of the particle component on the same object are drawn. Without one, or
// without a material, they are soft round spots in their own colour. The material's main texture
// (its alpha the particle's cover) and colour tint them. Billboards face the camera, turned
// clockwise by the particle's rotation; stretched
// particles lie along their velocity, lengthScale x their size plus velocityScale x their speed
// long and their size wide.
class ParticleSystemRenderer final : public Behaviour {
public:
    Ref<Material> material;
    ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
    float lengthScale = 2.0f;
    float velocityScale = 0.0f;
};

ENGINE_REFLECT_DECLARE(ParticleRenderMode);
ENGINE_REFLECT_DECLARE(ParticleSystemRenderer);

}  // namespace engine
