#include "platform/core/Object.h"

#include "platform/reflect/Reflect.h"

namespace engine {

const std::string& Object::EmptyName() {
    static const std::string empty;
    return empty;
}

void Object::SetName(std::string name) {
    if (name_) *name_ = std::move(name);
    else if (!name.empty()) name_ = std::make_unique<std::string>(std::move(name));
}

ENGINE_REFLECT_DEFINE(Object, EngineType("Object"));

}  // namespace engine
