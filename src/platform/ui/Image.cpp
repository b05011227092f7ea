/*
 * Bounds the fill fraction and registers the image's members for reflection by name.
 */
#include "platform/ui/Image.h"

#include <cmath>

#include "platform/math/Mathf.h"

namespace engine {

void Image::SetFillAmount(float value) { fillAmount_ = std::isnan(value) ? 0.0f : Mathf::Clamp01(value); }

ENGINE_REFLECT_DEFINE(Image::Type, "Image+Type", Enumerator("Simple", Image::Type::Simple),
                      Enumerator("Filled", Image::Type::Filled));
// fillAmount is registered with its setter, so a reflected write is clamped like a direct one.
ENGINE_REFLECT_DEFINE(Image, "Image", Base<Graphic>(), Field("sprite", &Image::sprite), Field("type", &Image::type),
                      Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount));

}  // namespace engine
