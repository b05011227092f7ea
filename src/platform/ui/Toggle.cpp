#include "platform/ui/Toggle.h"

#include "platform/core/Reset.h"

namespace engine {
void Toggle::SetIsOn(bool value) {
    if (isOn_ == value) return;
    isOn_ = value;
    const auto listeners = listeners_;
    for (const auto& listener : listeners) listener(value);
}

ENGINE_REFLECT_DEFINE(Toggle, "Toggle", Base<Behaviour>(), Property("isOn", &Toggle::isOn, &Toggle::SetIsOnWithoutNotify));
ENGINE_REFLECT_DEFINE(RawImage, "RawImage", Base<Behaviour>(), Field("texture", &RawImage::texture));

}  // namespace engine
