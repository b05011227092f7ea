#pragma once
#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"

namespace engine {

// A flare drawn around a light source at its object's position.
class LensFlare final : public Behaviour {
public:
    float brightness = 1.0f;
    Color color = Color::white;
};

ENGINE_REFLECT_DECLARE(LensFlare);

}  // namespace engine
