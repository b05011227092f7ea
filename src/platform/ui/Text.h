#pragma once
// The interface text component: the string a label shows and its colour. Its drawing comes with
// the rendering back end; until then it is the label's model.
#include <string>

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"

namespace engine {

class Text : public Behaviour {
public:
    std::string text;
    Color color{0.0f, 0.0f, 0.0f, 1.0f};
};

ENGINE_REFLECT_DECLARE(Text);

}  // namespace engine
