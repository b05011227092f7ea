#pragma once
// The colour-grading camera effect: blends the camera's picture towards a lookup texture by the
// blend amount while enabled. The record of what the effect would draw; a back end may leave it
// undrawn.
#include "platform/assets/Texture.h"
#include "platform/core/Component.h"
#include "platform/reflect/Reflect.h"

namespace engine {

class ColorGradingEffect : public Behaviour {
public:
    float blendAmount = 0.0f;
    Ref<Texture> lookupTexture;
};

ENGINE_REFLECT_DECLARE(ColorGradingEffect);

}  // namespace engine
