#include "platform/ui/Slider.h"

#include <algorithm>

namespace engine {

void Slider::SetValue(float v) {
    const float low = std::min(minValue, maxValue);
    const float high = std::max(minValue, maxValue);
    value_ = std::clamp(v, low, high);
}

ENGINE_REFLECT_DEFINE(Slider, "Slider", Base<Behaviour>(), Field("minValue", &Slider::minValue),
                      Field("maxValue", &Slider::maxValue));

}  // namespace engine
