#pragma once
// The interface slider: a value between minValue and maxValue (a progress bar shows 0 to 1). Its
// drawing comes with the rendering back end; until then it is the slider's model.
#include "platform/core/Component.h"
#include "platform/reflect/Reflect.h"

namespace engine {

class Slider : public Behaviour {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;

    float value() const { return value_; }
    // Kept between minValue and maxValue.
    void SetValue(float v);

private:
    float value_ = 0.0f;
};

ENGINE_REFLECT_DECLARE(Slider);

}  // namespace engine
