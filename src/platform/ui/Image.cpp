#include "platform/ui/Image.h"

#include <cmath>

#include "platform/math/Mathf.h"

namespace engine {

void Image::SetFillAmount(float value) { fillAmount_ = std::isnan(value) ? 0.0f : Mathf::Clamp01(value); }

ENGINE_REFLECT_DEFINE(Image, "Image", Base<Behaviour>(), Field("color", &Image::color), Field("sprite", &Image::sprite),
                      Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount));

}  // namespace engine
