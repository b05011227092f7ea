#include "platform/ui/UiTypes.h"

#include "platform/reflect/Reflect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace engine {

void RegisterUiTypes() {
    engine::RegisterTypes<Text, Slider>();
}

}  // namespace engine
