#include "platform/ui/Text.h"

namespace engine {

ENGINE_REFLECT_DEFINE(Text, "Text", Base<Behaviour>(), Field("text", &Text::text),
                      Field("color", &Text::color));

}  // namespace engine
