#include "platform/ui/UiTypes.h"

#include "platform/reflect/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace engine {

void RegisterUiTypes() {
    engine::RegisterTypes<Text, Slider, Toggle, RawImage, Image>();
}

}  // namespace engine
