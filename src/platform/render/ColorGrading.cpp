/*
 * Registers the blend amount and lookup texture with reflection, on top of what Behaviour
 * registers.
 */
#include "platform/render/ColorGrading.h"

namespace engine {

ENGINE_REFLECT_DEFINE(ColorGradingEffect, "ColorGradingEffect", Base<Behaviour>(),
                      Field("blendAmount", &ColorGradingEffect::blendAmount),
                      Field("lookupTexture", &ColorGradingEffect::lookupTexture));

}  // namespace engine
