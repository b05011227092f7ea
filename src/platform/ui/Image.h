#pragma once
// The interface image: its colour and the filled part of it (0..1); the record of what it shows.
#include "platform/assets/Sprite.h"
#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"

namespace engine {

class Image : public Behaviour {
public:
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    // What it shows; none draws a plain rectangle of the colour.
    Ref<Sprite> sprite;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1; NaN fills nothing.
    void SetFillAmount(float value);

private:
    float fillAmount_ = 1.0f;
};

ENGINE_REFLECT_DECLARE(Image);

}  // namespace engine
