#pragma once
#include "platform/assets/Texture.h"
#include "platform/core/Component.h"
#include "platform/reflect/Reflect.h"

namespace engine {

// A colour-grading pass of the camera on the same object: the image's colours are looked up in
// lookupTexture, blended blendAmount (0..1) of the way towards blendLookupTexture. A record the
// drawing back end reads; it may leave the pass undrawn.
class ColorGradingEffect final : public Behaviour {
public:
    Ref<Texture> lookupTexture;
    Ref<Texture> blendLookupTexture;
    float blendAmount = 0.0f;
};

ENGINE_REFLECT_DECLARE(ColorGradingEffect);

}  // namespace engine
