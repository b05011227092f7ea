#pragma once
// The interface image: its colour and the filled part of it (0..1); the record of what it shows.
#include "platform/assets/Sprite.h"
#include "platform/core/Component.h"
#include "platform/ui/Graphic.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"

namespace engine {

class Image : public Graphic {
public:
    // Simple draws the whole sprite; Filled draws the filled part.
    enum class Type { Simple, Filled };
    Type type = Type::Simple;
    // What it shows; none draws a plain rectangle of the colour.
    Ref<Sprite> sprite;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1; NaN fills nothing.
    void SetFillAmount(float value);

private:
    float fillAmount_ = 1.0f;
};

ENGINE_REFLECT_DECLARE(Image::Type);
ENGINE_REFLECT_DECLARE(Image);

}  // namespace engine
