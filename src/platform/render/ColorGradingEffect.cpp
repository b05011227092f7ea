/*
 * Registers both lookup textures and the blend amount between them with reflection, on top of what
 * Behaviour registers.
 */
#include "platform/render/ColorGradingEffect.h"

namespace engine {

ENGINE_REFLECT_DEFINE(ColorGradingEffect, "ColorGradingEffect", Base<Behaviour>(),
                      Field("lookupTexture", &ColorGradingEffect::lookupTexture),
                      Field("blendLookupTexture", &ColorGradingEffect::blendLookupTexture),
                      Field("blendAmount", &ColorGradingEffect::blendAmount));

}  // namespace engine
