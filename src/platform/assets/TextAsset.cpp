/*
 * Hands a TextAsset's bytes out as a text copy that skips a leading three-byte UTF-8 mark, and
 * registers the class for reflection.
 */
#include "platform/assets/TextAsset.h"
#include "platform/reflect/Reflect.h"

namespace engine {

std::string TextAsset::text() const {
    constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
    std::string_view view = data_;
    if (view.starts_with(kUtf8Bom)) view.remove_prefix(kUtf8Bom.size());
    return std::string(view);
}

ENGINE_REFLECT_DEFINE(TextAsset, EngineType("TextAsset"), Base<Object>());

}  // namespace engine
